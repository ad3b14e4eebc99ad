#include "tools/gamedata/game_build.h"

namespace qv::gamedata {

std::span<const GameBuildStep> GameBuildSteps() {
    static const GameBuildStep steps[] = {
        {"data lists and catalogues", BuildDataLists},
    };
    return steps;
}

}  // namespace qv::gamedata
