/*
 * Mixes a base palette with a fade colour and scales the result by a light to give the battle
 * view's entries. The setters only change the state; ComputeBattleColors must run again before a
 * change shows in the output.
 */
#include "engine/battle_palette.h"

#include <algorithm>

namespace qv {

void SetBattleFade(BattleColorState& s, int32_t red, int32_t green, int32_t blue, int32_t weight) {
    const int32_t v[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        if (v[i] >= 0) s.fade[size_t(i)] = uint8_t(std::min(v[i], 255));
    if (weight >= 0) s.weight = uint8_t(std::min(weight, 255));
}

void SetBattleLight(BattleColorState& s, int32_t red, int32_t green, int32_t blue) {
    const int32_t v[3] = {red, green, blue};
    // Unlike the fade values, a light is not capped at 255, so that it can brighten.
    for (int i = 0; i < 3; ++i)
        if (v[i] >= 0) s.light[size_t(i)] = v[i];
}

void ComputeBattleColors(const BattleColorState& s,
                         std::span<platform::PaletteEntry, kBattleColorCount> out) {
    const int64_t w = s.weight, nw = 255 - w;
    // Base 200 with weight 0 and light 255 gives 200 * 255 * 255 >> 16 = 198; light 510 gives 396,
    // capped to 255.
    auto channel = [&](int plane, int i) {
        const int64_t base = s.base[size_t(256 * plane + i)];
        // A light well above neutral brightens; 64 bits keep a large one from wrapping.
        const int64_t v = ((int64_t(s.fade[size_t(plane)]) * w + base * nw) *
                           std::max<int64_t>(s.light[size_t(plane)], 0)) >> 16;
        return uint8_t(std::min<int64_t>(v, 255));
    };
    for (int i = 0; i < kBattleColorCount; ++i) {
        platform::PaletteEntry& e = out[size_t(i)];
        e.red = channel(0, i);
        e.green = channel(1, i);
        e.blue = channel(2, i);
        e.flags = platform::kPcReserved;
    }
}

}  // namespace qv
