/*
 * Filters catalogue text down to its useful lines and converts the values on them. Each reading
 * method of CatalogueText builds on the one below it, and all share a single cursor, so a line
 * that is skipped is gone until Rewind. LineScanner then works through one line, carrying its
 * position, its failure state and a count of conversions that parsers compare with the number of
 * values they expect.
 */
#include "field/catalogue_text.h"

#include <limits>

#include "platform/message_box.h"

namespace qv {

bool CatalogueText::NextLine(std::string_view& line) {
    bool endedWithLf = false;
    if (!lines_.Next(line, endedWithLf)) return false;
    // The line buffer holds 1023 characters; the rest of a longer line is dropped.
    if (line.size() > kCatalogueLineMax) line = line.substr(0, kCatalogueLineMax);
    return true;
}

bool CatalogueText::NextCatalogueLine(std::string_view& line) {
    while (NextLine(line))
        if (!line.empty() && line[0] != '#') return true;
    return false;
}

// Version lines are passed over and do not end a section, so records after a later '@' line are
// returned too.
bool CatalogueText::NextDataLine(std::string_view& line) {
    while (NextCatalogueLine(line))
        if (line[0] != '@') return true;
    return false;
}

// The search starts at the current position and stops just behind the match, so the next read
// gives that version's first line; a failed search leaves the text used up.
bool CatalogueText::SkipToVersion(int version) {
    std::string_view line;
    while (NextCatalogueLine(line)) {
        if (line[0] != '@') continue;
        LineScanner scan(line.substr(1));
        int32_t v = 0;
        if (scan.Int(v) && v == version) return true;
    }
    return false;
}

void LineScanner::SkipSpace() {
    while (pos_ < s_.size() && IsScanSpace(s_[pos_])) ++pos_;
}

bool LineScanner::Int(int32_t& v) {
    if (failed_) return false;
    SkipSpace();
    size_t p = pos_;
    bool negative = false;
    if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) negative = s_[p++] == '-';
    if (p >= s_.size() || s_[p] < '0' || s_[p] > '9') {
        failed_ = true;
        return false;
    }
    int64_t value = 0;
    // The limit is one above the largest int32_t so that -2147483648 survives the negation; a
    // positive value that reaches it is brought down afterwards.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    while (p < s_.size() && s_[p] >= '0' && s_[p] <= '9') {
        value = value * 10 + (s_[p++] - '0');
        if (value > kLimit) value = kLimit;  // saturate, never overflow
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    v = int32_t(value);
    pos_ = p;
    ++count_;
    return true;
}

bool LineScanner::Hex(uint32_t& v) {
    if (failed_) return false;
    SkipSpace();
    size_t p = pos_;
    bool negative = false;
    if (p < s_.size() && (s_[p] == '+' || s_[p] == '-')) negative = s_[p++] == '-';
    auto digit = [&](size_t i) -> int {
        if (i >= s_.size()) return -1;
        char c = s_[i];
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // The prefix counts only when a hex digit follows: "0xg" reads as 0 and leaves "xg" for the
    // next conversion.
    if (p + 1 < s_.size() && s_[p] == '0' && (s_[p + 1] == 'x' || s_[p + 1] == 'X') &&
        digit(p + 2) >= 0)
        p += 2;
    if (digit(p) < 0) {
        failed_ = true;
        return false;
    }
    uint32_t value = 0;
    // Digits beyond eight push the high ones out, so "123456789" gives 0x23456789.
    for (int d; (d = digit(p)) >= 0; ++p) value = (value << 4) | uint32_t(d);
    v = negative ? uint32_t(0) - value : value;
    pos_ = p;
    ++count_;
    return true;
}

bool LineScanner::Char(char& c) {
    if (failed_ || pos_ >= s_.size()) {
        failed_ = true;
        return false;
    }
    c = s_[pos_++];
    ++count_;
    return true;
}

bool LineScanner::Word(std::string_view& w) {
    if (failed_) return false;
    SkipSpace();
    size_t p = pos_;
    while (p < s_.size() && !IsScanSpace(s_[p])) ++p;
    if (p == pos_) {
        failed_ = true;
        return false;
    }
    w = s_.substr(pos_, p - pos_);
    pos_ = p;
    ++count_;
    return true;
}

int32_t ScanIntLine(std::string_view line) {
    int32_t v = 0;
    // Text after the number is ignored: "12abc" gives 12.
    LineScanner(line).Int(v);
    return v;
}

void FatalCatalogueError(const std::string& text) {
    platform::MessageBox(nullptr, text, platform::kDefaultCaption, platform::Buttons::Ok);
    // Abort must not return, because this function is declared [[noreturn]].
    platform::Abort();
}

char UpperAscii(char c) {
    // A Shift-JIS trail byte can also lie in a..z, so double-byte text must not be passed through
    // byte by byte.
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

}  // namespace qv
