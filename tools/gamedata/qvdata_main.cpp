// qvdata: builds, inspects and renders the game's files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/gamedata/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return qv::gamedata::RunCommand(args);
}
