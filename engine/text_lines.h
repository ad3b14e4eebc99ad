#pragma once
// Game text files read line by line the way a text-mode read sees them: CR LF turns into LF,
// and a line ends at its first zero byte as a C string would.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

class TextLineReader {
public:
    explicit TextLineReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // The next line without its line end. endedWithLf is false for a last line that stops at
    // the end of the file. Returns false when nothing is left.
    bool Next(std::string_view& line, bool& endedWithLf);
    void Rewind() { pos_ = 0; }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

inline bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first blank-delimited word of a line (what "%s" reads), or empty.
std::string_view FirstWord(std::string_view line);

// Cuts a Shift-JIS name to at most maxBytes; a lead byte left without its trail byte (by this
// cut or an earlier one) is dropped.
std::string_view CutSjis(std::string_view s, size_t maxBytes);

}  // namespace qv
