/*
 * Whole-file reading and writing in binary mode, so line endings pass through unchanged.
 */
#include "tools/gamedata/files.h"

#include <fstream>
#include <iterator>

namespace qv::gamedata {

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty vector, which callers can tell from the nullopt of a file that
    // did not open.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> ReadFileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFileBytes(const std::filesystem::path& p, std::span<const uint8_t> bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Flushed before the test because a write error may show only when buffered bytes leave the
    // stream. A failed open also ends up false here.
    return bool(out.flush());
}

}  // namespace qv::gamedata
