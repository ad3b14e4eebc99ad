// One input is one save file in slot 0: its header is read as the slot list reads it, the game
// loads it (and runs a few nodes of the script it resumes), and it is marked as cleared.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/lists.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/variables.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/name_lists.h"

namespace {

using namespace qv;

std::filesystem::path SetUpFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv-save-fuzz-XXXXXX").string();
    std::filesystem::path folder = mkdtemp(tmpl.data());
    std::filesystem::create_directories(folder / "SAVE");
    platform::SetGameFolder(folder);
    platform::SetTestClock(0);
    platform::SetTestClockStep(1000);  // fades end at once
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return platform::Answer::Ok; });
    MapList = test::MakeList({"TOWN", "FIELD"});
    MapNameList = test::MakeList({"Town", "A place with a name too long for its column"});
    UserModelList = test::MakeList({"HERO"});
    UserNameList = test::MakeList({"Alto"});
    ResetScenarioTables();
    return folder / "SAVE" / "SAVEDATA.000";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = SetUpFolder();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    ResetScriptState();
    ClearScriptVariables();
    (void)ReadSaveHeader(0);
    if (LoadGame(0))
        for (int n = 0; n < 16 && ScriptStep(nullptr) == kScriptContinues; ++n) {
        }
    SaveSlot = 0;
    MarkSaveCleared();
    return 0;
}
