// The BMP reader on arbitrary bytes: it refuses or reads within the file, whole or into a
// fixed-size image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/bmp8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    auto bmp = qv::platform::ReadBmp8(file);
    if (bmp && bmp->pixels.size() != size_t(bmp->width) * size_t(bmp->height)) __builtin_trap();
    std::vector<uint8_t> bytes(64 * 40);
    qv::platform::Surface8 image{64, 40, 64, bytes.data()};
    qv::platform::ReadBmp8Into(file, image);
    return 0;
}
