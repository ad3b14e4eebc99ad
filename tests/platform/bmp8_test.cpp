#include "platform/bmp8.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/bmp_bytes.h"

namespace qv::platform {
namespace {

using test::BmpBytes;
using test::BmpLayout;

// Pixel (x, y) from the top, as BmpBytes stores it for a bottom-up or top-down picture.
int Expected(const BmpLayout& l, int x, int y) {
    const int rows = l.height < 0 ? -l.height : l.height;
    const int k = l.height < 0 ? y : rows - 1 - y;
    return 10 * k + x + 1;
}

TEST(Bmp8, ReadsWhatOrdinaryWritersWrite) {
    struct Case {
        const char* name;
        BmpLayout layout;
        int colors;
    };
    const Case cases[] = {
        {"the game's own layout", {}, 256},
        {"a 124-byte info header", {.infoSize = 124}, 256},
        {"a 108-byte info header", {.infoSize = 108}, 256},
        {"the old 12-byte core header", {.infoSize = 12}, 256},
        {"a 16-colour table", {.colorsUsed = 16}, 16},
        {"a gap before the pixels", {.gap = 37}, 256},
        {"an odd width, rows padded", {.width = 5, .height = 3}, 256},
        {"a width of one", {.width = 1, .height = 3}, 256},
        {"rows stored top-down", {.width = 6, .height = -3}, 256},
    };
    for (const Case& c : cases) {
        auto bmp = ReadBmp8(BmpBytes(c.layout));
        ASSERT_TRUE(bmp) << c.name;
        const int h = c.layout.height < 0 ? -c.layout.height : c.layout.height;
        ASSERT_EQ(bmp->width, c.layout.width) << c.name;
        ASSERT_EQ(bmp->height, h) << c.name;
        EXPECT_EQ(bmp->colorCount, c.colors) << c.name;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < bmp->width; ++x)
                EXPECT_EQ(bmp->pixels[size_t(y * bmp->width + x)], Expected(c.layout, x, y)) << c.name;
        // Colour 5 is red 5, green 250, blue 7; entries past the table are black.
        EXPECT_EQ(bmp->colors[4 * 5 + 2], 5) << c.name;
        EXPECT_EQ(bmp->colors[4 * 5 + 1], 250) << c.name;
        EXPECT_EQ(bmp->colors[4 * 5 + 0], 7) << c.name;
        if (c.colors < 256) {
            EXPECT_EQ(bmp->colors[4 * 200 + 1], 0) << c.name;
        }
    }
}

TEST(Bmp8, DecodesRunLengthPictures) {
    // 4 x 3, bottom-up: the bottom row is a run and a literal stretch cut at the width, the
    // middle row one pixel, then a delta jumps to the top row's last pixel.
    BmpLayout l{.width = 4, .height = 3, .compression = 1};
    l.rle = {3, 9, 0, 3, 1, 2, 3, 0,  // run, literal of 3 (padded) -> bottom row 9 9 9 1
             0, 0,                   // end of line
             1, 7, 0, 2, 2, 1,       // 7 at x 0, then delta (+2, +1) -> top row, x 3
             1, 8,                   // 8 at (3, top)
             0, 1};                  // end of picture
    auto bmp = ReadBmp8(BmpBytes(l));
    ASSERT_TRUE(bmp);
    EXPECT_TRUE(bmp->compressed);
    const std::vector<uint8_t> want = {0, 0, 0, 8,  //
                                       7, 0, 0, 0,  //
                                       9, 9, 9, 1};
    EXPECT_EQ(bmp->pixels, want);
}

TEST(Bmp8, RefusesWhatIsNotAnEightBitPicture) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto bytes = [](BmpLayout l) { return BmpBytes(l); };
    std::vector<uint8_t> notBm = bytes({});
    notBm[0] = 'X';
    std::vector<uint8_t> cut = bytes({.width = 8, .height = 4});
    cut.pop_back();
    cut.resize(cut.size() - 4);  // the top row loses its last bytes
    std::vector<uint8_t> badOffset = bytes({});
    for (int i = 0; i < 4; ++i) badOffset[10 + i] = 0xF0;
    BmpLayout endless{.compression = 1};
    endless.rle = {2, 5, 0, 0};  // no end-of-picture mark and too few lines
    const Case cases[] = {
        {"not BM", notBm},
        {"24 bits", bytes({.bits = 24})},
        {"4 bits", bytes({.bits = 4})},
        {"bit fields", bytes({.compression = 3})},
        {"top-down RLE", bytes({.height = -2, .compression = 1})},
        {"no width", bytes({.width = 0})},
        {"a huge side", bytes({.width = 100000, .height = 1})},
        {"pixels cut short", cut},
        {"offset past the end", badOffset},
        {"an RLE stream that never ends", bytes(endless)},
        {"nothing", {}},
    };
    for (const Case& c : cases) EXPECT_FALSE(ReadBmp8(c.bytes)) << c.name;
}

TEST(Bmp8, ReadsIntoAFixedImageKeepingWhatTheFileLacks) {
    // A 4 x 3 picture into a 6 x 2 image: the top two picture rows land, the rest stays 0x55.
    std::vector<uint8_t> image(6 * 2, 0x55);
    Surface8 s{6, 2, 6, image.data()};
    BmpLayout l{.width = 4, .height = 3};
    ASSERT_TRUE(ReadBmp8Into(BmpBytes(l), s));
    const std::vector<uint8_t> want = {21, 22, 23, 24, 0x55, 0x55,  //
                                       11, 12, 13, 14, 0x55, 0x55};
    EXPECT_EQ(image, want);

    // A file cut after its first stored row (the bottom one) fills only that row.
    auto cut = BmpBytes(l);
    cut.resize(cut.size() - 8);
    std::vector<uint8_t> tall(4 * 3, 0x55);
    ASSERT_TRUE(ReadBmp8Into(cut, Surface8{4, 3, 4, tall.data()}));
    const std::vector<uint8_t> wantTall = {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 1, 2, 3, 4};
    EXPECT_EQ(tall, wantTall);

    // Not a picture: the image is left alone.
    std::vector<uint8_t> junk(100, 1);
    EXPECT_FALSE(ReadBmp8Into(junk, s));
    EXPECT_EQ(image, want);
}

}  // namespace
}  // namespace qv::platform
