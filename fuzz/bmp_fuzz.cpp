// The picture panel's BMP reader on arbitrary bytes: it refuses or reads within the file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/bmp8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto bmp = qv::ReadBmp8(std::span<const uint8_t>(data, size));
    if (bmp && bmp->pixels.size() != size_t(bmp->width) * size_t(bmp->height)) __builtin_trap();
    return 0;
}
