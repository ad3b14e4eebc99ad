#pragma once
#include "tools/gamedata/commands.h"

namespace qv::gamedata {

// qvdata model figure|door|box|marker|shadow CHRDIR NAME
int ModelShapeCommand(const Args& args);
// qvdata model palette GAMEDIR: data\global.pal, shade.tbl and trans.tbl with the model ramps
int ModelPaletteCommand(const Args& args);
// qvdata render-model X.MIM OUT.png [FRAME [SCALE]]
int RenderModelCommand(const Args& args);

}  // namespace qv::gamedata
