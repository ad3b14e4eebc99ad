/*
 * Turns a finished game folder into a CD folder: a QUORVAN directory with the game's files, and
 * beside it install.inf, which lists them, and title.bmp, a generated picture. CdBuildCommand
 * drives it in a fixed order: clear the old copy, walk the source, copy, add the note and the
 * program, then write the list. Two name lists and a byte total grow along the way, so anything
 * put on the CD must also be entered there. WriteBmp8 and WriteInstallInf only build bytes in
 * memory and touch no files.
 */
#include "tools/gamedata/cd_build.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/sjis.h"
#include "tools/gamedata/files.h"

namespace qv::gamedata {
namespace fs = std::filesystem;
namespace {

// Names both the folder made on the CD and the directory entry in install.inf, so the two agree.
constexpr char kCdFolder[] = "QUORVAN";
// The game's own profile, so a new installation replaces its settings.
constexpr char kIniFileName[] = "quorvan.INI";
constexpr char kDefaultDir[] = "QUORVAN";
constexpr char kFmvNote[] = "fmv.txt";
constexpr char kFmvNoteText[] =
    "FMVユーザーの方へ\n\n"
    "このサンプルゲームは、どの機種でも設定を変えずに動きます。\n"
    "画面が正しく表示されないときは、画面の色数を最大にしてから起動し直して下さい。\n";
constexpr int kTitleSize = 64;

// Works byte by byte on UTF-8 and on Shift-JIS alike: the second byte of a Shift-JIS character is
// 0x40 or higher, so it is never mistaken for a slash (0x2F).
std::string Backslashed(std::string p) {
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

// A quiet stone pattern in dark blues: a tile that repeats without seams.
std::vector<uint8_t> TitlePicture() {
    // The palette is a ramp that climbs fastest in blue: index 0 is (10, 14, 30) and index 255 is
    // (52, 65, 115).
    std::vector<uint32_t> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = uint32_t((10 + i / 6) << 16 | (14 + i / 5) << 8 | (30 + i / 3));
    std::vector<uint8_t> pixels(size_t(kTitleSize) * kTitleSize);
    for (int y = 0; y < kTitleSize; ++y) {
        for (int x = 0; x < kTitleSize; ++x) {
            // Each wave completes whole periods over the 64 pixels, which is what hides the seams;
            // a fractional count would show an edge.
            double a = std::sin(x * 2 * M_PI / kTitleSize) + std::cos(y * 4 * M_PI / kTitleSize);
            double b = std::sin((x + y) * 2 * M_PI / kTitleSize);
            // a + b stays within -3..3, so adding 3 and scaling by 255 / 6 spans 0..255. At x = y
            // = 0 the sum is 1, giving 170.
            int v = int((a + b + 3) * 255 / 6);
            pixels[size_t(y) * kTitleSize + size_t(x)] = uint8_t(std::clamp(v, 0, 255));
        }
    }
    return WriteBmp8(kTitleSize, kTitleSize, colours, pixels);
}

// Finds the folder of the running tool through Linux's /proc link, and falls back to the current
// folder if the link can't be read.
fs::path OwnFolder() {
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

}  // namespace

// Builds an uncompressed 8-bit BMP. Colours are 0xRRGGBB and may be fewer than 256; the pixels
// must hold at least width * height bytes, without padding.
std::vector<uint8_t> WriteBmp8(int width, int height, const std::vector<uint32_t>& rgbColours,
                               const std::vector<uint8_t>& topDownPixels) {
    // Rows bottom-up, each padded to four bytes.
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    // A row 5 pixels wide takes 8 bytes, one of 64 takes 64. The pixels start at byte 1078, after
    // the 14 and 40 byte headers and 256 four-byte colours.
    uint32_t pixelBytes = uint32_t(stride) * uint32_t(height);
    uint32_t fileSize = 14 + 40 + 1024 + pixelBytes;
    platform::ByteWriter out;
    out.FixedText("BM", 2).U32(fileSize).U32(0).U32(14 + 40 + 1024);
    out.U32(40).U32(uint32_t(width)).U32(uint32_t(height)).U16(1).U16(8).U32(0).U32(pixelBytes);
    out.U32(2835).U32(2835).U32(256).U32(256);
    for (int i = 0; i < 256; ++i) {
        uint32_t c = size_t(i) < rgbColours.size() ? rgbColours[size_t(i)] : 0;
        // BMP stores a colour as blue, green, red and a zero byte; missing colours become black so
        // the table keeps its full length.
        out.U8(uint8_t(c)).U8(uint8_t(c >> 8)).U8(uint8_t(c >> 16)).U8(0);
    }
    for (int y = height - 1; y >= 0; --y)
        out.Raw(std::span(topDownPixels).subspan(size_t(y) * size_t(width), size_t(width)))
            .Fill(stride - size_t(width), 0);
    return out.Take();
}

// Text is passed through in whatever encoding the caller gives. fileNum counts the files only;
// folders go first, each marked with "<".
std::string WriteInstallInf(const std::string& iniFileName, const std::string& defaultDir,
                            const std::string& directory, uint64_t installSizeMiB,
                            const std::vector<std::string>& folders,
                            const std::vector<std::string>& files) {
    std::string t;
    t += "iniFileName " + iniFileName + "\r\n";
    t += "defaultDir " + Backslashed(defaultDir) + "\r\n";
    t += "fileNum " + std::to_string(files.size()) + "\r\n";
    t += "directory " + Backslashed(directory) + "\r\n";
    t += "installSize " + std::to_string(installSizeMiB) + "\r\n";
    t += "[file]\r\n";
    for (const auto& f : folders) t += "<" + Backslashed(f) + "\r\n";
    for (const auto& f : files) t += Backslashed(f) + "\r\n";
    return t;
}

// Needs two arguments, the game folder and the output folder; a third names the program, otherwise
// it is looked for beside the tool. Returns 0 on success and 1 on failure.
int CdBuildCommand(const Args& args) {
    fs::path game = args[0], out = args[1];
    fs::path program = args.size() == 3 ? fs::path(args[2]) : OwnFolder() / "quorvan";
    std::error_code ec;
    if (!fs::is_directory(game, ec)) {
        std::fprintf(stderr, "qvdata: %s is not a folder\n", game.c_str());
        return 1;
    }
    // Old files would otherwise stay on the CD unlisted, and the copy below, which doesn't
    // overwrite, would stop at the first existing one.
    fs::remove_all(out / kCdFolder, ec);
    fs::create_directories(out / kCdFolder, ec);

    // A game folder someone has played from also holds their saves and perhaps settings: those
    // are the player's, never the CD's.
    auto upper = [](std::string t) {
        for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
        return t;
    };
    // Ignores case. SAVE counts only as the first part of the path, while an .INI name is left out
    // at any depth.
    auto players = [&](const fs::path& rel) {
        return upper(rel.begin()->string()) == "SAVE" || upper(rel.extension().string()) == ".INI";
    };
    std::vector<std::string> folders, files;
    uint64_t total = 0;
    for (fs::recursive_directory_iterator it(game, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path rel = fs::relative(it->path(), game);
        if (players(rel)) {
            // Without this, files inside a skipped folder named like "x.ini" would be listed
            // without their folder, since the test looks only at the first part and the final
            // extension.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) folders.push_back(rel.generic_string());
        else if (it->is_regular_file()) {
            files.push_back(rel.generic_string());
            total += it->file_size();
        }
    }
    std::sort(folders.begin(), folders.end());  // a folder comes before the folders in it
    std::sort(files.begin(), files.end());
    // copy_file doesn't create parent folders, so they must all exist before the first copy.
    for (const auto& f : folders) fs::create_directories(out / kCdFolder / f, ec);
    for (const auto& f : files) {
        if (ec || !fs::copy_file(game / f, out / kCdFolder / f, ec)) {
            std::fprintf(stderr, "qvdata: cannot copy %s: %s\n", (game / f).c_str(), ec.message().c_str());
            return 1;
        }
    }
    // The note the menu's "FMVﾕｰｻﾞｰの方へ" item opens, unless the game folder brings its own.
    if (!fs::exists(out / kCdFolder / kFmvNote, ec)) {
        const std::string_view note = kFmvNoteText;
        if (!WriteFileBytes(out / kCdFolder / kFmvNote,
                            std::span(reinterpret_cast<const uint8_t*>(note.data()), note.size()))) {
            std::fprintf(stderr, "qvdata: cannot write into %s\n", out.c_str());
            return 1;
        }
        files.push_back(kFmvNote);
        total += note.size();
    }
    // A missing program is only reported: the command goes on and makes a CD with data alone.
    if (fs::is_regular_file(program, ec)) {
        fs::copy_file(program, out / kCdFolder / "quorvan", fs::copy_options::overwrite_existing,
                      ec);
        files.push_back("quorvan");
        total += fs::file_size(program, ec);
    } else {
        std::fprintf(stderr, "qvdata: no game program at %s; the CD holds the data only\n",
                     program.c_str());
    }

    // install.inf is Shift-JIS, like every text of the game.
    auto toSjis = [](std::vector<std::string>& names) {
        for (auto& n : names) {
            auto s = platform::Utf8ToSjis(n);
            if (!s) return false;
            n = *s;
        }
        return true;
    };
    if (!toSjis(folders) || !toSjis(files)) {
        std::fprintf(stderr, "qvdata: a file name has no Shift-JIS spelling\n");
        return 1;
    }
    // Rounds up to whole MiB and adds one to spare: 1 byte gives 2, exactly 1 MiB also gives 2,
    // and one byte more gives 3.
    uint64_t sizeMiB = (total + (1u << 20) - 1) / (1u << 20) + 1;
    std::string inf = WriteInstallInf(kIniFileName, kDefaultDir, kCdFolder, sizeMiB, folders, files);
    auto title = TitlePicture();
    if (!WriteFileBytes(out / "install.inf",
                        std::span(reinterpret_cast<const uint8_t*>(inf.data()), inf.size())) ||
        !WriteFileBytes(out / "title.bmp", title)) {
        std::fprintf(stderr, "qvdata: cannot write into %s\n", out.c_str());
        return 1;
    }
    std::printf("CD folder %s: %zu files, %llu MiB\n", out.c_str(), files.size(),
                (unsigned long long)sizeMiB);
    return 0;
}

}  // namespace qv::gamedata
