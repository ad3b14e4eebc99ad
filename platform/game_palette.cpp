/*
 * Holds the palette twice, as entries and as packed 32-bit pixels. The constructor fills both ends
 * from the fixed tables and the middle from the colour planes, then packs everything. SetEntries
 * writes both arrays together, so they stay in step.
 */
#include "platform/game_palette.h"

namespace qv::platform {
namespace {

// The twenty colours a palette display keeps for itself, the first ten and the last ten.
constexpr uint8_t kSystemLow[10][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},
    {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
constexpr uint8_t kSystemHigh[10][3] = {
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};

uint32_t Pack(const PaletteEntry& e) {
    return 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
}

}  // namespace

GamePalette::GamePalette(std::span<const uint8_t> planes768) {
    for (int i = 0; i < 10; ++i) {
        entries_[size_t(i)] = {kSystemLow[i][0], kSystemLow[i][1], kSystemLow[i][2], 0};
        entries_[size_t(246 + i)] = {kSystemHigh[i][0], kSystemHigh[i][1], kSystemHigh[i][2], 0};
    }
    for (int i = 0; i < kGameColorCount; ++i) {
        // Plane entry 0 lands on palette entry 10 and entry 235 on 245; the last 20 bytes of each
        // plane go unused.
        PaletteEntry& e = entries_[size_t(kFirstGameColor + i)];
        e.flags = kPcReserved;
        // A shorter span is ignored whole, leaving these entries black but still flagged.
        if (planes768.size() >= 768) {
            e.red = planes768[size_t(i)];
            e.green = planes768[size_t(256 + i)];
            e.blue = planes768[size_t(512 + i)];
        }
    }
    for (size_t i = 0; i < 256; ++i) rgb_[i] = Pack(entries_[i]);
}

void GamePalette::SetEntries(int first, std::span<const PaletteEntry> entries) {
    for (size_t k = 0; k < entries.size(); ++k) {
        long i = long(first) + long(k);
        // With first = -2 and five entries, the first two are skipped and the others land on 0 to
        // 2.
        if (i < 0 || i > 255) continue;
        entries_[size_t(i)] = entries[k];
        rgb_[size_t(i)] = Pack(entries[k]);
    }
}

}  // namespace qv::platform
