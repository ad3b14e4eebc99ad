#pragma once
// The one reader of 8-bit BMP pictures: faces, title and full-screen pictures, book pages,
// battle stages and the installer's backdrop. It takes what ordinary image editors write: any
// info-header size, short colour tables, padded rows, top-down rows and RLE8. Every size and
// offset is checked against the file; anything that is not an 8-bit picture is refused and the
// caller gives its own error.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/surface8.h"

namespace qv::platform {

struct Bmp8 {
    int width = 0;
    int height = 0;
    bool compressed = false;                // stored as RLE8
    int colorCount = 0;                     // entries the file's colour table holds
    std::array<uint8_t, 256 * 4> colors{};  // blue, green, red, reserved; missing entries zero
    std::vector<uint8_t> pixels;            // width x height, top row first
};

inline constexpr int kBmpMaxSide = 8192;

// The whole picture, or nullopt when it is not an 8-bit BMP or its pixels are cut short.
std::optional<Bmp8> ReadBmp8(std::span<const uint8_t> file);

// Reads a picture into a fixed-size image (the full-screen pictures and book pages): the
// picture's top-left corner on the image's, the part outside cut off, and what the file lacks
// (rows past its end, a smaller picture) left as it was. False, with the image untouched, when
// the file is not an 8-bit BMP at all.
bool ReadBmp8Into(std::span<const uint8_t> file, const Surface8& image);

}  // namespace qv::platform
