#pragma once
// The six scenario files of a map, written from a readable text:
//
//   door   X Y Z FACING MODEL COND A B
//   box    X Y Z FACING MODEL COND ITEM A B
//   talker X Y Z FACING WALKMODE MODEL SPEED YAW SELTYPE SELA SELB
//     say "text"                       (the talker's messages, in order)
//   object X Y Z FACING MODEL VARIANT WALKMODE SPEED INITLABEL CHECKLABEL   ("-" for none)
//   trigger X Y Z KIND LABEL
//   event   X Y Z NUMBER LABEL
//   shop RATE "greeting" "farewell" "after buying" "after selling" ITEM...
//   [init]  [check]  [code]              (script text for the three code blocks)
//
// Texts are UTF-8 here and Shift-JIS in the files.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedata/commands.h"
#include "tools/gamedata/game_build.h"

namespace qv::gamedata {

struct ScenarioFiles {
    std::map<std::string, std::vector<uint8_t>> files;  // ".DR" ... ".SP" -> bytes
    std::string error;                                  // "line N: ..." on failure
};

ScenarioFiles BuildScenarioFiles(std::string_view text);

// The sample's scr/NAME.txt files as SCR\NAME.DR ... SCR\NAME.SP.
bool BuildScenarios(GameBuild& build, std::string* error);

// qvdata scenario build IN.txt OUTDIR NAME
int ScenarioBuildCommand(const Args& args);

}  // namespace qv::gamedata
