#pragma once
// BMP files laid out by hand the ways ordinary writers lay them out, for the reader's tests.
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qv::test {

struct BmpLayout {
    int32_t width = 4, height = 2;   // negative height: rows stored top-down
    uint32_t infoSize = 40;          // 12 (core), 40, 108, 124
    uint16_t bits = 8;
    uint32_t compression = 0;        // 1: RLE8, the stream given in rle
    uint32_t colorsUsed = 0;         // 0: the full 256
    uint32_t gap = 0;                // bytes between the colour table and the pixels
    std::vector<uint8_t> rle = {};
    // Colour i is (red i, green 255 - i, blue 7); pixel x of stored row k is 10 k + x + 1.
};

inline std::vector<uint8_t> BmpBytes(const BmpLayout& l) {
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const bool core = l.infoSize == 12;
    const size_t entries = l.colorsUsed ? l.colorsUsed : 256, entryBytes = core ? 3 : 4;
    const uint32_t offset = uint32_t(14 + l.infoSize + entries * entryBytes + l.gap);
    b.push_back('B'), b.push_back('M');
    u32(0), u32(0), u32(offset);  // file size filled in below
    u32(l.infoSize);
    if (core) {
        u16(uint32_t(l.width)), u16(uint32_t(l.height)), u16(1), u16(l.bits);
    } else {
        u32(uint32_t(l.width)), u32(uint32_t(l.height)), u16(1), u16(l.bits);
        u32(l.compression), u32(0), u32(2835), u32(2835), u32(l.colorsUsed), u32(0);
        b.resize(14 + l.infoSize, 0);
    }
    for (size_t i = 0; i < entries; ++i) {
        b.push_back(7), b.push_back(uint8_t(255 - i)), b.push_back(uint8_t(i));
        if (!core) b.push_back(0);
    }
    b.resize(offset, 0xEE);
    if (l.compression == 1) {
        b.insert(b.end(), l.rle.begin(), l.rle.end());
    } else {
        const int rows = std::abs(l.height);
        const size_t stride = (size_t(l.width) + 3) & ~size_t(3);
        for (int k = 0; k < rows; ++k)
            for (size_t x = 0; x < stride; ++x) b.push_back(x < size_t(l.width) ? uint8_t(10 * k + x + 1) : 0);
    }
    const uint32_t size = uint32_t(b.size());
    for (int i = 0; i < 4; ++i) b[2 + i] = uint8_t(size >> (8 * i));
    return b;
}

}  // namespace qv::test
