// Opens every member a fuzzed pack file names and reads it every way a loader does.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pak.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

// The folder is made on the first call and shared by all later inputs, which overwrite the same
// two files in it.
const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string tmpl = (fs::temp_directory_path() / "qv-pak-fuzz-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so tmpl has to be a modifiable
        // string.
        const char* made = ::mkdtemp(tmpl.data());
        fs::path p = made ? fs::path(made) : fs::temp_directory_path();
        fs::create_directories(p / "txt");
        qv::platform::SetGameFolder(p);
        return p;
    }();
    // Registered after the path exists, so it runs before the path is destroyed.
    static const bool cleanup = [] {
        return std::atexit([] {
                   std::error_code ec;
                   fs::remove_all(Folder(), ec);
               }) == 0;
    }();
    (void)cleanup;
    return folder;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the file is opened for reading.
void WriteFile(const fs::path& p, const uint8_t* data, size_t size) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void Exercise(qv::PakHandle h) {
    if (!h) return;
    std::vector<uint8_t> buf(4096);
    // Asks for 1000 items of 3 bytes, 3000 at most, which fits the 4096-byte buffer.
    while (qv::PakRead(buf.data(), 3, 1000, h) > 0) {
    }
    qv::PakSeek(h, 0, 2);
    long size = qv::PakTell(h);
    qv::PakSeek(h, size / 2, 0);
    // Steps back from the middle; in a 10-byte member that is 5 - 7, before the start.
    qv::PakSeek(h, -7, 1);
    char line[66];
    for (int k = 0; k < 64 && qv::PakGets(line, 63, h); ++k) {
    }
    qv::PakRewind(h);
    // Line limits cycle through 0 to 4. The count of 64 ends the loop even if such a small limit
    // makes no headway.
    for (int k = 0; k < 64 && qv::PakGets(line, k % 5, h); ++k) {
    }
    qv::PakSeek(h, 1, 2);
    qv::PakRead(buf.data(), 1, buf.size(), h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = Folder();
    WriteFile(dir / "data.pak", data, size);
    WriteFile(dir / "txt" / "plain.txt", data, size);
    qv::PakInit();

    // The names the directory holds, as far as the input has them.
    std::vector<std::string> names = {"m", "a"};
    if (size >= 4) {
        size_t count = size_t(data[0]) | size_t(data[1]) << 8;
        // Takes at most 12 entries of 48 bytes after the 4-byte head, and only whole ones: 100
        // bytes hold two.
        for (size_t j = 0; j < count && j < 12 && 4 + 48 * (j + 1) <= size; ++j) {
            std::string name;
            for (size_t i = 0; i < 32; ++i) {
                // Each name byte is stored with its position and its entry number added: in entry
                // 1, position 2, a stored 100 becomes 97, the letter a.
                char c = char(uint8_t(data[4 + 48 * j + i] - i - j));
                if (!c) break;
                name += c;
            }
            names.push_back(name);
        }
    }
    // The handles stay open together until all names have been tried, so several members are in
    // use at once.
    std::vector<qv::PakHandle> open;
    for (const auto& n : names) {
        qv::PakHandle h = qv::PakOpen("data\\" + n, "rb");
        Exercise(h);
        open.push_back(h);
    }
    for (auto h : open) qv::PakClose(h);
    if (auto whole = qv::PakReadWhole("DATA\\" + names.back())) (void)whole;

    qv::PakHandle plain = qv::PakOpen("TXT\\PLAIN.TXT", "rt");
    Exercise(plain);
    qv::PakClose(plain);
    qv::PakFreeAll();
    return 0;
}
