#pragma once
// The sample's face pictures for the message and battle command windows: drawn, not read
// from anywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/game_build.h"

namespace qv::gamedata {

// The 8-bit BMP of a character's face; empty for a character without one.
std::vector<uint8_t> FacePicture(int character, int expression = 0);

// FACE\Fcc00.BMP for every character with a face, and for the party members Fcc02, Fcc03 and
// Fcc06, the faces of the battle command window.
bool BuildFacePictures(GameBuild& build, std::string* error);

}  // namespace qv::gamedata
