#include "frame/bmp8.h"

#include <cstring>

#include "platform/byte_reader.h"

namespace qv {

std::optional<Bmp8> ReadBmp8(std::span<const uint8_t> file) {
    constexpr size_t kFileHeader = 14, kInfoHeader = 40, kColorTable = 256 * 4;
    if (file.size() < kFileHeader + kInfoHeader + kColorTable) return std::nullopt;
    platform::ByteReader r(file);
    if (r.U16() != 0x4D42) return std::nullopt;  // "BM"
    r.U32();                                     // file size, not trusted
    r.U16();
    r.U16();
    const uint32_t pixelOffset = r.U32();
    r.U32();  // header size: the colour table follows the 40 bytes read here
    const int32_t width = int32_t(r.U32());
    const int32_t height = int32_t(r.U32());
    r.U16();  // planes
    const uint16_t bits = r.U16();
    const uint32_t compression = r.U32();
    if (bits != 8 || compression != 0) return std::nullopt;
    // Top-down pictures (negative height) are not among the game's; they are refused.
    if (width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide)
        return std::nullopt;
    Bmp8 bmp;
    bmp.width = width;
    bmp.height = height;
    std::memcpy(bmp.colors.data(), file.data() + kFileHeader + kInfoHeader, kColorTable);
    // Rows are stored padded to four bytes; the panel keeps them unpadded.
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    const size_t need = stride * size_t(height);
    if (pixelOffset > file.size() || file.size() - pixelOffset < need) return std::nullopt;
    bmp.pixels.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(bmp.pixels.data() + size_t(y) * size_t(width),
                    file.data() + pixelOffset + size_t(y) * stride, size_t(width));
    return bmp;
}

}  // namespace qv
