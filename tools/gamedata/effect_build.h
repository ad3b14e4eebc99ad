#pragma once
// The battle effects of the sample game: the effect models the builders load by number
// (data.lst entry 3) and the sprite sheets sprite.lst names for conditions, elements and
// effects.
#include <string>
#include <vector>

#include "tools/gamedata/game_build.h"
#include "tools/gamedata/model_files.h"

namespace qv::gamedata {

// The effect model numbers the spells, items and abilities show.
const std::vector<int>& EffectModelNumbers();
// A sheet of eight 32 x 32 frames side by side (256 x 32 texels) for sprite.lst entry n.
TimImage EffectSheet(int n);
// The sheet names of sprite.lst entries 5 to 64 ("cond05", "fx10" ...).
std::string EffectSheetName(int n);

bool BuildBattleEffects(GameBuild& build, std::string* error);

}  // namespace qv::gamedata
