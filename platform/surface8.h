#pragma once
// An 8-bit palette image the renderers draw into: rows top-down, pitch = width.
// The view windows own the bytes and lend the surface; a surface never owns.
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::platform {

struct Surface8 {
    int width = 0;
    int height = 0;
    int pitch = 0;
    uint8_t* pixels = nullptr;

    uint8_t* Row(int y) const { return pixels + ptrdiff_t(y) * pitch; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    std::span<uint8_t> Bytes() const { return {pixels, size_t(pitch) * size_t(height)}; }
};

}  // namespace qv::platform
