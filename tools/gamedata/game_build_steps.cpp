/*
 * Lists the steps that fill a GameBuild, each a label paired with the function that does the work.
 */
#include "tools/gamedata/battle_art.h"
#include "tools/gamedata/book_pictures.h"
#include "tools/gamedata/effect_build.h"
#include "tools/gamedata/face_pictures.h"
#include "tools/gamedata/game_build.h"
#include "tools/gamedata/map_files.h"
#include "tools/gamedata/model_build.h"
#include "tools/gamedata/movie_files.h"
#include "tools/gamedata/scenario_files.h"

namespace qv::gamedata {

std::span<const GameBuildStep> GameBuildSteps() {
    // Static because the returned span points into it. Order matters: BuildCharacterModels adds a
    // render table only where the data folder has none of that name, so a step with its own tables
    // must come before it.
    static const GameBuildStep steps[] = {
        {"data lists and catalogues", BuildDataLists},
        {"battle pictures", BuildBattleArt},
        {"character models", BuildCharacterModels},
        {"battle effects", BuildBattleEffects},
        {"field maps", BuildSampleMaps},
        {"scenario files", BuildScenarios},
        {"face pictures", BuildFacePictures},
        {"title pictures", BuildTitlePictures},
        {"collect book pictures", BuildBookPictures},
        {"opening movie", BuildOpeningMovie},
    };
    return steps;
}

}  // namespace qv::gamedata
