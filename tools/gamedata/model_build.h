#pragma once
#include <string>

#include "tools/gamedata/game_build.h"

namespace qv::gamedata {

// The sample's CHR folder (made, not read from the sources) and the render tables with the
// model ramps (data\global.pal, shade.tbl, trans.tbl) unless an earlier step gave them.
bool BuildCharacterModels(GameBuild& build, std::string* error);

}  // namespace qv::gamedata
