#pragma once
// The sample's face pictures for the message window: drawn, not read from anywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/game_build.h"

namespace qv::gamedata {

// The 8-bit BMP of a character's face (expression 0); empty for a character without one.
std::vector<uint8_t> FacePicture(int character);

// FACE\Fcc00.BMP for every character with a face.
bool BuildFacePictures(GameBuild& build, std::string* error);

}  // namespace qv::gamedata
