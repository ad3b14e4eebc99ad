#pragma once
// The picture panels' BMP files: uncompressed 8-bit pictures with a 256-colour table. Every
// size and offset is checked against the file; anything else is refused.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv {

struct Bmp8 {
    int width = 0;
    int height = 0;
    std::array<uint8_t, 256 * 4> colors{};  // blue, green, red, reserved per entry
    std::vector<uint8_t> pixels;            // width x height, bottom row first as stored
};

inline constexpr int kBmpMaxSide = 4096;

std::optional<Bmp8> ReadBmp8(std::span<const uint8_t> file);

}  // namespace qv
