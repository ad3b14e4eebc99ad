#include "engine/battle_palette.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(BattlePaletteTest, FadeAndLightTable) {
    struct Case {
        uint8_t r, g, b;               // base colour of game colour 0
        uint8_t fr, fg, fb, weight;    // fade
        int32_t lr, lg, lb;            // light
        uint8_t er, eg, eb;            // expected
    };
    const Case cases[] = {
        // Neutral light, no fade: practically unchanged (x 255 x 255 / 65536).
        {200, 100, 50, 0, 0, 0, 0, 255, 255, 255, 198, 99, 49},
        {255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 253, 253, 253},
        // A full fade gives the fade colour, scaled by the light.
        {200, 100, 50, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0},
        {200, 100, 50, 255, 255, 255, 255, 255, 255, 255, 253, 253, 253},
        // Half way toward red.
        {0, 200, 0, 255, 0, 0, 128, 255, 255, 255, 127, 98, 0},
        // The tint pulse brightens past neutral and is cut at 255; a zero light is black.
        {200, 100, 50, 0, 0, 0, 0, 383, 383, 0, 255, 149, 0},
        // A light far above neutral does not wrap round.
        {255, 255, 255, 0, 0, 0, 0, 1 << 24, 255, 255, 255, 253, 253},
    };
    for (const Case& c : cases) {
        BattleColorState s;
        s.base[0] = c.r;
        s.base[256] = c.g;
        s.base[512] = c.b;
        s.fade = {c.fr, c.fg, c.fb};
        s.weight = c.weight;
        s.light = {c.lr, c.lg, c.lb};
        std::array<platform::PaletteEntry, kBattleColorCount> out;
        ComputeBattleColors(s, out);
        EXPECT_EQ(out[0].red, c.er) << int(c.r) << " w " << int(c.weight) << " l " << c.lr;
        EXPECT_EQ(out[0].green, c.eg) << int(c.g);
        EXPECT_EQ(out[0].blue, c.eb) << int(c.b);
        EXPECT_EQ(out[0].flags, platform::kPcReserved);
    }
}

TEST(BattlePaletteTest, StoredValuesKeepNegativesAndCutAt255) {
    BattleColorState s;
    SetBattleFade(s, 300, 20, -1, 128);
    SetBattleFade(s, -1, -1, 30, -1);
    EXPECT_EQ(s.fade[0], 255);
    EXPECT_EQ(s.fade[1], 20);
    EXPECT_EQ(s.fade[2], 30);
    EXPECT_EQ(s.weight, 128);
    SetBattleLight(s, 383, -1, 0);
    EXPECT_EQ(s.light[0], 383);
    EXPECT_EQ(s.light[1], kNeutralLight);
    EXPECT_EQ(s.light[2], 0);
    // Colours 0..143 only: the last one follows the plane's entry 143.
    s = {};
    s.base[143] = 255;
    s.base[144] = 255;
    std::array<platform::PaletteEntry, kBattleColorCount> out;
    ComputeBattleColors(s, out);
    EXPECT_EQ(out[143].red, 253);
}

}  // namespace
}  // namespace qv
