/*
 * Loads a bitmap file into memory and turns its bytes into a screen-sized tiled image. The two
 * steps share no state, and both report failure as nullopt.
 */
#include "installer/title_bitmap.h"

#include <cstring>
#include <fstream>

#include "platform/bmp8.h"
#include "platform/message_box.h"

namespace qv::installer {

std::optional<std::vector<uint8_t>> ReadBitmapFile(const std::filesystem::path& file) {
    // Opening at the end lets tellg give the size at once; the read then seeks back to the start.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        platform::MessageBox(nullptr, "File Open Error", "Error");
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    // 14 bytes is the length of a BMP file header. The upper limit is checked before the buffer is
    // allocated.
    if (size < 14 || uint64_t(size) > kMaxBitmapBytes) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return std::nullopt;
    return bytes;
}

std::optional<QImage> BuildBackdrop(std::span<const uint8_t> file, int screenWidth,
                                    int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return std::nullopt;
    auto bmp = platform::ReadBmp8(file);
    if (!bmp) return std::nullopt;
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i) {
        // Colour entries are four bytes, stored blue, green, red, unused, hence the reversed
        // indices.
        const uint8_t* c = bmp->colors.data() + 4 * i;
        colours[i] = qRgb(c[2], c[1], c[0]);
    }
    const int w = bmp->width, h = bmp->height;
    QImage image(screenWidth, screenHeight, QImage::Format_Indexed8);
    image.setColorTable(colours);
    for (int y = 0; y < screenHeight; ++y) {
        const uint8_t* row = bmp->pixels.data() + size_t(y % h) * size_t(w);
        uint8_t* out = image.scanLine(y);
        // The last copy in a row is cut to fit: a 640 wide picture on a 1024 wide screen copies
        // 640 bytes, then 384.
        for (int x = 0; x < screenWidth; x += w)
            std::memcpy(out + x, row, size_t(std::min(w, screenWidth - x)));
    }
    return image;
}

}  // namespace qv::installer
