#pragma once
// Stand-ins for functions other modules provide, each under its own name, until the module
// lands. Each line names the module that owns it.
#include <cstdint>

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "engine/music.h"
#include "engine/sound.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/script.h"
#include "field/save.h"
#include "field/scenario.h"
#include "field/script_commands.h"
#include "field/state.h"
#include "field/variables.h"
#include "frame/settings.h"  // the settings operations

namespace qv {

}  // namespace qv
