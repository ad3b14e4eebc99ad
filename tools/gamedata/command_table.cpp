/*
 * One table ties the words of each sub-command to its handler, its usage text and the number of
 * words that may follow. RunCommand matches the command line against these rows and checks the
 * count before it calls the handler, while Usage finds a row by comparing the whole words text. A
 * handler that reports a usage error must therefore pass exactly the words of its row.
 */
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
    // Built on the first call and kept until exit, so a pointer to a row stays valid. "model" may
    // stand before "model sample" because RunCommand takes the longest match, not the first.
    static const std::vector<Command> table = {
        {"pack create", "OUT.pak FILE...", RunPackCreate, 2, kAnyArgs},
        {"pack list", "X.pak", RunPackList, 1, 1},
        {"pack extract", "X.pak MEMBER", RunPackExtract, 2, 2},
        {"map build", "MAP.txt MAPDIR NAME", MapBuildCommand, 3, 3},
        {"map render", "MAPDIR NAME OUT.png", MapRenderCommand, 3, 3},
        // installer CD
        {"cd build", "GAMEDIR OUTDIR [PROGRAM]", CdBuildCommand, 2, 3},
        {"wave effect", "NAME OUT.wav", WaveEffectCommand, 2, 2},
        {"midi build", "SONG.txt OUT.mid", MidiBuildCommand, 2, 2},
        {"sound build", "SAMPLEDIR GAMEDIR [PROGRAMDIR]", SoundBuildCommand, 2, 3},
        {"model", "figure|door|box|marker|shadow|well CHRDIR NAME", ModelShapeCommand, 3, 3},
        {"model sample", "CHRDIR", ModelSampleCommand, 1, 1},
        {"model palette", "GAMEDIR", ModelPaletteCommand, 1, 1},
        {"render-model", "X.MIM OUT.png [FRAME [SCALE]]", RenderModelCommand, 2, 4},
        {"script asm", "IN.txt OUT.bin", ScriptAsmCommand, 2, 2},
        {"script dis", "IN.bin", ScriptDisCommand, 1, 1},
        {"scenario build", "IN.txt OUTDIR NAME", ScenarioBuildCommand, 3, 3},
        {"movie build", "OUT.avi", MovieBuildCommand, 1, 1},
        // the sample game
        {"game build", "SAMPLEDIR OUTDIR [--pack]", GameBuildCommand, 2, 3},
        // the running game's hidden debug menu
        {"debug unlock", "", DebugUnlockCommand},
    };
    return table;
}

}  // namespace qv::gamedata
