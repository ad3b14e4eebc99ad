#include "tools/gamedata/command_table.h"

#include "tools/gamedata/pak_writer.h"
#include "tools/gamedata/map_files.h"
#include "tools/gamedata/cd_build.h"
#include "tools/gamedata/sound_files.h"
#include "tools/gamedata/model_commands.h"
#include "tools/gamedata/scenario_files.h"
#include "tools/gamedata/script_asm.h"
#include "tools/gamedata/game_build.h"
#include "tools/gamedata/movie_files.h"

namespace qv::gamedata {

const std::vector<Command>& CommandTable() {
    static const std::vector<Command> table = {
        {"pack create", "OUT.pak FILE...", RunPackCreate},
        {"pack list", "X.pak", RunPackList},
        {"pack extract", "X.pak MEMBER", RunPackExtract},
        {"map build", "MAP.txt MAPDIR NAME", MapBuildCommand},
        {"map render", "MAPDIR NAME OUT.png", MapRenderCommand},
        // installer CD
        {"cd build", "GAMEDIR OUTDIR [PROGRAM]", CdBuildCommand},
        {"wave effect", "NAME OUT.wav", WaveEffectCommand},
        {"midi build", "SONG.txt OUT.mid", MidiBuildCommand},
        {"sound build", "SAMPLEDIR GAMEDIR [PROGRAMDIR]", SoundBuildCommand},
        {"model", "figure|door|box|marker|shadow|well CHRDIR NAME", ModelShapeCommand},
        {"model sample", "CHRDIR", ModelSampleCommand},
        {"model palette", "GAMEDIR", ModelPaletteCommand},
        {"render-model", "X.MIM OUT.png [FRAME [SCALE]]", RenderModelCommand},
        {"script asm", "IN.txt OUT.bin", ScriptAsmCommand},
        {"script dis", "IN.bin", ScriptDisCommand},
        {"scenario build", "IN.txt OUTDIR NAME", ScenarioBuildCommand},
        {"movie build", "OUT.avi", MovieBuildCommand},
        // the sample game
        {"game build", "SAMPLEDIR OUTDIR [--pack]", GameBuildCommand},
        // the running game's hidden debug menu
        {"debug unlock", "", DebugUnlockCommand},
    };
    return table;
}

}  // namespace qv::gamedata
