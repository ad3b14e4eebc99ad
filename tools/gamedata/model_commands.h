#pragma once
#include <filesystem>

#include "tools/gamedata/commands.h"

namespace qv::gamedata {

// Points the game folder at `game` and empties the pack layer and the five character caches.
void StartCharacterCaches(const std::filesystem::path& game);

// qvdata model figure|door|box|marker|shadow|well CHRDIR NAME
int ModelShapeCommand(const Args& args);
// qvdata model sample CHRDIR: every character file of the sample game
int ModelSampleCommand(const Args& args);
// qvdata model palette GAMEDIR: data\global.pal, shade.tbl and trans.tbl with the model ramps
int ModelPaletteCommand(const Args& args);
// qvdata render-model X.MIM OUT.png [FRAME [SCALE]]
int RenderModelCommand(const Args& args);

}  // namespace qv::gamedata
