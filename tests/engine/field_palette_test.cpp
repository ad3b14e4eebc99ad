/*
 * Checks the colours ComputeFieldColors derives from a base palette, a scale per channel and a
 * blend colour with its amount. One made-up base palette is copied for each case, which sets its
 * own scale and blend and compares a single entry of the result.
 */
#include "engine/field_palette.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using platform::PaletteEntry;

// The field view's colours against a base palette where entry i is (i, 255 - i, i / 2).
TEST(FieldPalette, ScaleBlendGreyAndSepia) {
    FieldColorState base;
    for (int i = 0; i < 236; ++i) {
        // The base is three planes of 256 bytes, red, green, then blue: entry 100 is (100, 155,
        // 50).
        base.base[size_t(i)] = uint8_t(i);
        base.base[size_t(256 + i)] = uint8_t(255 - i);
        base.base[size_t(512 + i)] = uint8_t(i / 2);
    }
    struct Case {
        const char* name;
        std::array<int32_t, 3> scale;
        std::array<uint8_t, 3> blend;
        uint8_t amount;
        int index;
        PaletteEntry expected;
    };
    // A red scale of 0 with the others at 255 selects grey, a blue scale of 0 sepia. In the sepia
    // cases green is held to half the red and blue ends equal to it: entry 200 gives 54 for both,
    // though its blue alone would be 99.
    const Case cases[] = {
        // A scale of 255 is 255/256 of the colour: 100 * 255 * 255 / 65280 = 99.
        {"unchanged", {255, 255, 255}, {0, 0, 0}, 0, 100, {99, 154, 49, 1}},
        {"faded to black", {255, 255, 255}, {0, 0, 0}, 255, 100, {0, 0, 0, 1}},
        {"white flash", {255, 255, 255}, {255, 255, 255}, 255, 7, {254, 254, 254, 1}},
        // (255*128 + 100*127) * 255 / 65280 = 177
        {"half towards white", {255, 255, 255}, {255, 255, 255}, 128, 100, {177, 204, 152, 1}},
        {"doubled and limited", {510, 510, 510}, {0, 0, 0}, 0, 200, {255, 109, 199, 1}},
        {"a scale past 32 bits", {255, 100000000, 255}, {0, 0, 0}, 0, 10, {9, 255, 4, 1}},
        // 5*255/256 + 90*255/256 + 30*255/256 = 4 + 89 + 29
        {"grey", {0, 255, 255}, {0, 0, 0}, 0, 100, {122, 122, 122, 1}},
        {"grey faded out", {0, 255, 255}, {0, 0, 0}, 255, 100, {0, 0, 0, 1}},
        // green 154 and blue 49 against half the red, 49
        {"sepia", {255, 255, 0}, {0, 0, 0}, 0, 100, {99, 49, 49, 1}},
        {"sepia keeps a low green", {255, 255, 0}, {0, 0, 0}, 0, 200, {199, 54, 54, 1}},
    };
    for (const Case& c : cases) {
        FieldColorState s = base;
        s.scale = c.scale;
        s.blend = c.blend;
        s.amount = c.amount;
        std::array<PaletteEntry, kFieldColorCount> out;
        ComputeFieldColors(s, out);
        const PaletteEntry& e = out[size_t(c.index)];
        EXPECT_EQ((std::array<int, 4>{e.red, e.green, e.blue, e.flags}),
                  (std::array<int, 4>{c.expected.red, c.expected.green, c.expected.blue,
                                      c.expected.flags}))
            << c.name;
    }
}

}  // namespace
}  // namespace qv
