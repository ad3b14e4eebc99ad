/*
 * Walks a byte buffer line by line and cuts words and names out of it without copying, so the
 * views returned point into the caller's bytes and those must outlive them.
 */
#include "engine/text_lines.h"

#include "platform/sjis.h"

namespace qv {

bool TextLineReader::Next(std::string_view& line, bool& endedWithLf) {
    if (pos_ >= bytes_.size()) return false;
    size_t start = pos_;
    size_t end = start;
    while (end < bytes_.size() && bytes_[end] != '\n') ++end;
    endedWithLf = end < bytes_.size();
    pos_ = endedWithLf ? end + 1 : end;
    size_t len = end - start;
    const char* p = reinterpret_cast<const char*>(bytes_.data() + start);
    // Only a CR right before an LF goes; a last line without LF keeps its CR.
    if (endedWithLf && len > 0 && p[len - 1] == '\r') --len;
    for (size_t i = 0; i < len; ++i) {
        if (p[i] == '\0') {
            len = i;
            break;
        }
    }
    line = std::string_view(p, len);
    return true;
}

std::string_view FirstWord(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && IsScanSpace(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !IsScanSpace(line[j])) ++j;
    return line.substr(i, j - i);
}

std::string_view CutSjis(std::string_view s, size_t maxBytes) {
    size_t limit = s.size() < maxBytes ? s.size() : maxBytes;
    size_t i = 0;
    while (i < limit) {
        size_t step = platform::IsSjisLead(uint8_t(s[i])) ? 2 : 1;
        // With maxBytes 3, two double-byte characters stop at i = 2, because 2 + 2 exceeds 3.
        if (i + step > limit) break;
        i += step;
    }
    return s.substr(0, i);
}

}  // namespace qv
