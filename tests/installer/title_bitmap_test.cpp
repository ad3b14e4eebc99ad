#include "installer/title_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::installer {
namespace {

// The bytes after the 14-byte file header: info header, 256 colours, rows bottom first.
std::vector<uint8_t> Dib(uint32_t infoSize, int32_t w, int32_t h, size_t pixelBytes) {
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    u32(infoSize);
    u32(uint32_t(w));
    u32(uint32_t(h));
    b.resize(infoSize, 0);
    for (int i = 0; i < 256; ++i) b.insert(b.end(), {uint8_t(i), uint8_t(255 - i), 7, 0});
    for (size_t i = 0; i < pixelBytes; ++i) b.push_back(uint8_t(i + 1));
    return b;
}

TEST(TitleBitmap, TilesFromTheTopLeftWithRowsStoredBottomFirst) {
    // 4 x 2: stored rows are 1 2 3 4 (bottom) then 5 6 7 8 (top).
    auto image = BuildBackdrop(Dib(40, 4, 2, 8), 10, 3);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(10, 3));
    const std::vector<std::vector<int>> want = {
        {5, 6, 7, 8, 5, 6, 7, 8, 5, 6},
        {1, 2, 3, 4, 1, 2, 3, 4, 1, 2},
        {5, 6, 7, 8, 5, 6, 7, 8, 5, 6},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image->pixelIndex(x, y), want[y][x]) << x << "," << y;
    // Colour entries are blue, green, red, reserved.
    EXPECT_EQ(image->color(5), qRgb(7, 250, 5));
}

TEST(TitleBitmap, PicturesWeCannotTileAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
    };
    const Case cases[] = {
        {"width not a multiple of 4", Dib(40, 3, 2, 6)},
        {"pixels cut short", Dib(40, 4, 2, 7)},
        {"top-down height", Dib(40, 4, -2, 8)},
        {"zero width", Dib(40, 0, 2, 8)},
        {"info size past the end", [] {
             auto d = Dib(40, 4, 2, 8);
             d[0] = 0xFF, d[1] = 0xFF, d[2] = 0xFF, d[3] = 0x7F;
             return d;
         }()},
        {"huge picture", Dib(40, 1 << 20, 1 << 20, 8)},
        {"nothing", {}},
    };
    for (const auto& c : cases) EXPECT_FALSE(BuildBackdrop(c.dib, 640, 480)) << c.name;
}

}  // namespace
}  // namespace qv::installer
