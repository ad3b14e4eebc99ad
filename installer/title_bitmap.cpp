#include "installer/title_bitmap.h"

#include <cstring>
#include <fstream>

#include "platform/byte_reader.h"
#include "platform/message_box.h"

namespace qv::installer {

std::optional<std::vector<uint8_t>> ReadBitmapFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        platform::MessageBox(nullptr, "File Open Error", "Error");
        return std::nullopt;
    }
    uint8_t header[14];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    platform::ByteReader r(header);
    r.Skip(2);
    uint32_t fileSize = r.U32();
    if (fileSize < 14 || fileSize - 14 > kMaxBitmapBytes) return std::nullopt;
    std::vector<uint8_t> body(fileSize - 14);
    if (!in.read(reinterpret_cast<char*>(body.data()), std::streamsize(body.size())))
        return std::nullopt;
    return body;
}

std::optional<QImage> BuildBackdrop(std::span<const uint8_t> dib, int screenWidth,
                                    int screenHeight) {
    if (screenWidth <= 0 || screenHeight <= 0) return std::nullopt;
    platform::ByteReader r(dib);
    uint32_t infoSize = r.U32();
    int32_t w = r.I32();
    int32_t h = r.I32();
    if (!r.Ok() || w <= 0 || h <= 0 || w % 4 != 0 || w > 32768 || h > 32768)
        return std::nullopt;
    if (!r.Seek(infoSize)) return std::nullopt;
    QList<QRgb> colours(256);
    for (auto& c : colours) {
        uint8_t b = r.U8(), g = r.U8(), red = r.U8();
        r.U8();
        c = qRgb(red, g, b);
    }
    auto pixels = r.View(size_t(w) * size_t(h));
    if (!r.Ok()) return std::nullopt;

    QImage image(screenWidth, screenHeight, QImage::Format_Indexed8);
    image.setColorTable(colours);
    image.fill(0);
    for (int y = 0; y < screenHeight; ++y) {
        // Stored bottom row first.
        const uint8_t* row = pixels.data() + size_t(h - 1 - y % h) * size_t(w);
        uint8_t* out = image.scanLine(y);
        for (int x = 0; x < screenWidth; x += w)
            std::memcpy(out + x, row, size_t(std::min(w, screenWidth - x)));
    }
    return image;
}

}  // namespace qv::installer
