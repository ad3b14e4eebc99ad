/*
 * Checks how the installer's backdrop is made: BuildBackdrop decodes the bytes of an 8-bit BMP and
 * repeats the picture over an image of the size asked for, keeping colour indexes and the colour
 * table. Most inputs come from BmpBytes, which builds a file from a BmpLayout; one comes from Qt's
 * own writer and is also read directly with ReadBmp8.
 */
#include "installer/title_bitmap.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bmp8.h"
#include "support/bmp_bytes.h"
#include "support/temp_dir.h"

namespace qv::installer {
namespace {

using test::BmpBytes;
using test::BmpLayout;

TEST(TitleBitmap, TilesFromTheTopLeftWithRowsStoredBottomFirst) {
    // 4 x 2: stored rows are 1 2 3 4 (bottom) then 11 12 13 14 (top).
    auto image = BuildBackdrop(BmpBytes({}), 10, 3);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(10, 3));
    // Pixel (x, y) comes from (x mod 4, y mod 2) of the picture: column 8 starts again at 11, and
    // row 2 repeats row 0.
    const std::vector<std::vector<int>> want = {
        {11, 12, 13, 14, 11, 12, 13, 14, 11, 12},
        {1, 2, 3, 4, 1, 2, 3, 4, 1, 2},
        {11, 12, 13, 14, 11, 12, 13, 14, 11, 12},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image->pixelIndex(x, y), want[y][x]) << x << "," << y;
    // Colour entries are blue, green, red, reserved.
    EXPECT_EQ(image->color(5), qRgb(5, 250, 7));
}

TEST(TitleBitmap, EditorsPicturesTileAsDrawn) {
    // A 200-colour picture whose pixels sit past a gap, an odd width, and top-down rows.
    for (BmpLayout l : {BmpLayout{.colorsUsed = 200, .gap = 12}, BmpLayout{.width = 3, .height = 2},
                        BmpLayout{.width = 4, .height = -2}}) {
        auto image = BuildBackdrop(BmpBytes(l), 7, 2);
        ASSERT_TRUE(image);
        // A negative height means the first stored row, starting at 1, is the top one. With a
        // positive height the second stored row, starting at 11, is on top. At width 3 the seven
        // pixels are 11 12 13 11 12 13 11.
        const int top = l.height < 0 ? 1 : 11;
        for (int x = 0; x < 7; ++x) EXPECT_EQ(image->pixelIndex(x, 0), top + x % l.width) << l.width;
    }
}

TEST(TitleBitmap, ReadsAPictureQtWrote) {
    // An independent writer: Qt's own BMP output of a 7 x 5, 200-colour picture (Qt writes
    // fewer colours as a 4-bit picture).
    QImage drawn(7, 5, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 200; ++i) colours.push_back(qRgb(i, 255 - i, i / 2));
    drawn.setColorTable(colours);
    // The largest index is 6 + 30 * 4 = 126, inside the 200-entry table, and each pixel gets its
    // own value, so a swapped row or column shows.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) drawn.setPixel(x, y, uint(x + 30 * y));
    QByteArray saved;
    QBuffer out(&saved);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(drawn.save(&out, "BMP"));
    // The span only points into saved, so saved must stay alive and unchanged while file is used.
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(saved.constData()), size_t(saved.size()));
    auto bmp = platform::ReadBmp8(file);
    ASSERT_TRUE(bmp);
    ASSERT_EQ(bmp->width, 7);
    ASSERT_EQ(bmp->height, 5);
    // Pixels come out top row first and without the padding that fills each 7-byte row to 8 in the
    // file, hence the index y * 7 + x.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(bmp->pixels[size_t(y * 7 + x)], x + 30 * y) << x << "," << y;
    auto image = BuildBackdrop(file, 7, 5);
    ASSERT_TRUE(image);
    // Index 3 + 30 * 2 = 63 has the colour (63, 255 - 63, 63 / 2), which is (63, 192, 31).
    EXPECT_EQ(image->color(image->pixelIndex(3, 2)), qRgb(63, 192, 31));
}

TEST(TitleBitmap, PicturesWeCannotReadAreRefused) {
    // A single missing byte is enough for the picture to be refused.
    auto cut = BmpBytes({});
    cut.pop_back();
    for (const auto& bytes : {BmpBytes({.bits = 24}), cut, BmpBytes({.width = 0}), std::vector<uint8_t>{}})
        EXPECT_FALSE(BuildBackdrop(bytes, 640, 480));
}

TEST(TitleBitmap, ReadsTheWholeFile) {
    test::TempDir dir;
    const auto bytes = BmpBytes({});
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(dir.path() / "title.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(ReadBitmapFile(dir.path() / "title.bmp"), bytes);
}

}  // namespace
}  // namespace qv::installer
