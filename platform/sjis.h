#pragma once
// Shift-JIS (code page 932). Game text stays Shift-JIS bytes; it is converted only to be shown
// or to meet a file name on disk.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv::platform {

inline bool IsSjisLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// nullopt on malformed input (a lone lead byte, a byte that is no character).
std::optional<std::string> SjisToUtf8(std::string_view sjis);
std::optional<std::u16string> SjisToUtf16(std::string_view sjis);
std::optional<std::string> Utf8ToSjis(std::string_view utf8);
// For display: malformed bytes become U+FFFD instead of failing the whole text.
std::string SjisToUtf8Lossy(std::string_view sjis);

// Lower-cases ASCII A-Z, leaving both bytes of every two-byte character alone.
std::string SjisLower(std::string_view s);
// The first position of ch (an ASCII byte) that is not the trail byte of a two-byte character.
size_t SjisFind(std::string_view s, char ch, size_t from = 0);

}  // namespace qv::platform
