#pragma once
// The game's one 256-colour palette. Entries 0-9 and 246-255 are the fixed system colours;
// 10-245 are the game's and may be rewritten at any time (fades, tints, the faces' slots).
// Windows turn indices into colours through it when they present an 8-bit image.
#include <array>
#include <cstdint>
#include <span>

namespace qv::platform {

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

inline constexpr uint8_t kPcReserved = 0x01;  // an entry the game animates
inline constexpr int kFirstGameColor = 10;
inline constexpr int kGameColorCount = 236;

class GamePalette {
public:
    // System colours at both ends, the game colours from three 256-byte planes (red, green,
    // blue; plane entry i is palette entry 10 + i), or black when none are given.
    explicit GamePalette(std::span<const uint8_t> planes768 = {});

    // Writes entries [first, first + entries.size()) that lie inside the palette.
    void SetEntries(int first, std::span<const PaletteEntry> entries);
    const PaletteEntry& Entry(int i) const { return entries_[size_t(i & 255)]; }
    std::span<const PaletteEntry, 256> Entries() const { return entries_; }
    // 0xAARRGGBB per entry, alpha 255, for the presenters.
    const std::array<uint32_t, 256>& Rgb() const { return rgb_; }

private:
    std::array<PaletteEntry, 256> entries_{};
    std::array<uint32_t, 256> rgb_{};
};

}  // namespace qv::platform
