/*
 * Turns scenario text into the game's binary files, loads them with the game's own loader and runs
 * the scripts, so a disagreement between the builder and the reader shows up as a wrong table or
 * flag. A second test feeds it faulty text and compares the messages word for word.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/pak.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "platform/paths.h"
#include "platform/sjis.h"
#include "support/temp_dir.h"
#include "tools/gamedata/scenario_files.h"

namespace qv::gamedata {
namespace {

// One of each kind of line. The labels under [init] and [code] are the names the object, trigger
// and event lines refer to; "-" stands where the object has no check script.
constexpr const char* kVillage = R"(# a small square
door 4 5 0 2 0 7 0 0
box 6 6 0 0 0 7 12 0 0
talker 2 2 0 1 0 0 0 64 1 30 0
  say "こんにちは"
  say "また来てね"
object 8 8 0 0 1 0 1 0 well -
trigger 3 3 0 0 enter
event 0 0 0 1 arrive
shop 10 "いらっしゃい" "どうも" "まいど" "ありがとう" 1 2 3
[init]
well:
  flag[5] = 1
  end
[code]
enter:
  flag[6] += 1
  end
arrive:
  Mes "ようこそ"
  end
)";

TEST(ScenarioFiles, TextBuildsFilesTheGameLoads) {
    auto built = BuildScenarioFiles(kVillage);
    ASSERT_EQ(built.error, "");
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "SCR");
    for (const auto& [ext, bytes] : built.files)
        std::ofstream(dir.path() / "SCR" / ("VILLAGE" + ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The game folder is set before the pak and scenario code starts, and tables and variables are
    // cleared so that nothing from an earlier test can satisfy a check.
    platform::SetGameFolder(dir.path());
    PakInit();
    ResetScenarioTables();
    ClearScriptVariables();
    ASSERT_EQ(LoadScenario("VILLAGE.MAP"), 0);
    EXPECT_EQ(DoorCount, 1);
    EXPECT_EQ(Doors[0].cell, (std::array<uint8_t, 3>{4, 5, 0}));
    EXPECT_EQ(TreasureBoxes[0].moveRequest, 12);
    ASSERT_EQ(TalkerCount, 1);
    // Message numbers do not follow the order of the text here: 1 is the second say line and 2 the
    // first.
    EXPECT_EQ(platform::SjisToUtf8(TalkerMessage(Talkers[0], 1)).value(), "また来てね");
    EXPECT_EQ(platform::SjisToUtf8(TalkerMessage(Talkers[0], 2)).value(), "こんにちは");
    EXPECT_EQ(ShopItemList(0).size(), 3u);
    EXPECT_EQ(platform::SjisToUtf8(ShopText(Shops[0].textOffsets[3])).value(), "ありがとう");

    // Runs the [init] script of the object, which sets flag 5.
    RunObjectInitScripts();
    EXPECT_EQ(FlagArray[5], 1);
    // The cell of the trigger line, so "enter" is started; it is then stepped to its end and
    // raises flag 6 from 0 to 1.
    QueueTrigger(kTriggerEntered, 3, 3, 0, 0);
    ASSERT_EQ(DispatchTriggers(), 1);
    while (ScriptStep(nullptr) == kScriptContinues) {
    }
    EXPECT_EQ(FlagArray[6], 1);
    // The object without a check script starts an empty one.
    QueueTrigger(kTriggerCheck, 8, 8, 0, 0);
    EXPECT_EQ(DispatchTriggers(), 1);
    EXPECT_EQ(ScriptStep(nullptr), kScriptEnded);
    // These tables are global, so they are released for the next test.
    FreeScenarioTables();
    PakFreeAll();
}

TEST(ScenarioFiles, ErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"door 1 2 3\n", "line 1: door X Y Z FACING MODEL COND A B"},
        {"say \"x\"\n", "line 1: say \"text\" after a talker"},
        {"\nbogus 1\n", "line 2: unknown line 'bogus'"},
        {"trigger 1 1 0 0 nowhere\n", "no [code] label 'nowhere'"},
        {"[code]\nend\nflag[1] = \n", "[code] line 3: unknown operand ''"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildScenarioFiles(c.text).error, c.error) << c.text;
}

}  // namespace
}  // namespace qv::gamedata
