#pragma once
// The sample game's battle pictures: battle models of the party and the monsters with every
// pose the battle uses, equipment models, the label fonts, the stage floors, walls, skies and
// foreground frames, and the palette whose first 144 game colours the battle view fades.
#include <array>
#include <cstdint>
#include <string>

#include "tools/gamedata/game_build.h"
#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {

// Battle colours are game colours 0..143 (palette entries 10..153). Ramp 0 (colours 0..7) runs
// from black; ramps 1..9 (8..79) copy the model ramps; ramps 10..16 (80..135) are the stage's.
inline constexpr int kBattleModelRampBase = 8;
enum StageRamp { kSky = 10, kHaze, kGrass, kEarth, kStone, kWhite, kYellow, kBattleRampCount };
inline constexpr int kBattleColours = 144;

// A game colour of a battle ramp (0..16) at a shade 0..7.
int BattleColour(int ramp, int shade);
// A model ramp's colour in the battle's copy of it.
int InBattle(Ramp modelRamp, int shade);
// The model ramps' palette with the battle ramps filled in, and the shade table that darkens
// both sets of ramps.
std::array<uint8_t, 768> BattlePalette();
std::array<uint8_t, 4096> BattleShadeTable();
// A model texture moved into the battle colours.
TimImage BattleTexture(TimImage fieldTexture);

// The label fonts: 256 x 32 texels, letters in rows 0..15, digits and signs in rows 16..31.
TimImage LabelFont(int ramp);

// The battle descriptor of one pose (variant 0x80..0xA4) of a model with three keys: 0 moves
// (stride, bounce or flap), 1 strikes (arms up or a lunge), 2 falls over.
MimDescriptor BattlePose(int variant, bool figure);

// Adds CHR, data and DATA files; reads the sample's user.lst, enemy.lst and item.lst for the
// names it must give.
bool BuildBattleArt(GameBuild& build, std::string* error);

}  // namespace qv::gamedata
