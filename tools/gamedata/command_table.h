#pragma once
#include <vector>

#include "tools/gamedata/commands.h"

namespace qv::gamedata {

// Every sub-command of qvdata. Each format's file adds its rows in command_table.cpp.
const std::vector<Command>& CommandTable();

}  // namespace qv::gamedata
