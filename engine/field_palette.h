#pragma once
// The field view's colours: palette entries 10 to 217 computed from the base colours through a
// colour scale, a blend towards one colour, and a grey or sepia mode. Entries 218 to 245 belong
// to the picture panels and are never touched, so faces keep their colours during a fade.
#include <array>
#include <cstdint>
#include <span>

#include "platform/game_palette.h"

namespace qv {

inline constexpr int kFieldFirstColor = 10;
inline constexpr int kFieldColorCount = 208;  // 10 .. 217

struct FieldColorState {
    std::array<uint8_t, 768> base{};           // BasePalette: planes red, green, blue
    std::array<int32_t, 3> scale{255, 255, 255};  // ColorScale; red 0 grey, else blue 0 sepia
    std::array<uint8_t, 3> blend{};            // BlendColor
    uint8_t amount = 0;                        // BlendAmount: 0 none, 255 the blend colour alone
};

// The colours of palette entries 10 .. 217, flagged as animated entries.
void ComputeFieldColors(const FieldColorState& s,
                        std::span<platform::PaletteEntry, kFieldColorCount> out);

}  // namespace qv
