#pragma once
// The battle view's colours: game colours 0..143 (palette entries 10..153) from the global
// palette's planes, pulled toward a fade colour by a weight and scaled by a light colour (the
// element tint). The system colours and the picture slots are never touched.
#include <array>
#include <cstdint>
#include <span>

#include "platform/game_palette.h"

namespace qv {

inline constexpr int kBattleFirstColor = 10;
inline constexpr int kBattleColorCount = 144;  // 10 .. 153
inline constexpr int32_t kNeutralLight = 255;

struct BattleColorState {
    std::array<uint8_t, 768> base{};  // three planes of 256: red, green, blue
    std::array<uint8_t, 3> fade{};    // fade colour
    uint8_t weight = 0;               // 0 the base colour, 255 the fade colour alone
    std::array<int32_t, 3> light{kNeutralLight, kNeutralLight, kNeutralLight};
};

// Stores each non-negative value (fade values above 255 become 255).
void SetBattleFade(BattleColorState& s, int32_t red, int32_t green, int32_t blue, int32_t weight);
void SetBattleLight(BattleColorState& s, int32_t red, int32_t green, int32_t blue);

// The colours of palette entries 10..153, flagged as animated entries.
void ComputeBattleColors(const BattleColorState& s,
                         std::span<platform::PaletteEntry, kBattleColorCount> out);

}  // namespace qv
