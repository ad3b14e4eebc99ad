/*
 * Exercises saving and loading end to end on real files in a temporary game folder. The fixture
 * builds a one-event town, resets the global game state and picks slot 3; a test then saves from
 * inside a running script, changes or damages the file, loads it, and compares single globals or
 * whole save bodies. Since the game state is global, a test must alter it after saving, or a load
 * that restored nothing would still pass. The other rule held here is that a refused load leaves
 * the running game as it was and a failed save leaves the previous file.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/lists.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/state.h"
#include "field/variables.h"
#include "platform/byte_reader.h"
#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/recording_main_frame.h"
#include "support/name_lists.h"
#include "support/file_faults.h"
#include "support/temp_dir.h"
#include "tools/gamedata/scenario_files.h"

namespace qv {
namespace {

using platform::Answer;

// Message boxes are told apart by their text, so these two must match what LoadGame and SaveGame
// show on failure.
constexpr const char* kLoadFailed = "ロードゲームに失敗しました。";
constexpr const char* kSaveFailed = "セーブゲームに失敗しました。";
// Each flag takes one byte, so flag 5 lies at body byte 16 + 5 = 21.
constexpr size_t kFlagsAt = 16;  // where the flag table starts inside the body

// A town whose event 1 saves as its very first node, then marks that it went on.
constexpr const char* kTown = R"(event 0 0 0 1 start
[code]
start:
  Save
  flag[11] = 1
  end
)";

using test::MakeList;

// A file that can't be opened gives an empty vector, so a size check is enough to notice it.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The temporary stream truncates an older file and closes at the end of the statement, so a load
// on the next line sees all the bytes. It creates no folders: a test that hasn't saved yet must
// make SAVE first.
void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}
// Header words are four bytes each, so field 7 covers bytes 28 to 31. The caller must pass a file
// of at least (i + 1) * 4 bytes.
int32_t HeaderField(const std::vector<uint8_t>& file, int i) {
    return int32_t(platform::GetU32(&file[size_t(i) * 4]));
}
void SetHeaderField(std::vector<uint8_t>& file, int i, int32_t v) {
    platform::PutU32(&file[size_t(i) * 4], uint32_t(v));
}

// gtest builds a new fixture for each test, so the folder and main frame are fresh each time,
// while the tables, party and flags are globals that SetUp has to put back.
class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetGameFolder(dir.path());
        platform::SetTestClock(1000);
        platform::SetTestClockStep(50);  // fades end
        auto built = gamedata::BuildScenarioFiles(kTown);
        ASSERT_EQ(built.error, "");
        std::filesystem::create_directories(dir.path() / "SCR");
        for (const auto& [ext, bytes] : built.files) WriteBytes(dir.path() / "SCR" / ("TOWN" + ext), bytes);
        // TOWN has to be entry 1, because MakeProgress saves map index 1. With two entries, 2 is
        // the first index past the list, which the bad-save cases rely on.
        MapList = MakeList({"FIELD", "TOWN"});
        MapNameList = MakeList({"Field", "Town"});
        UserModelList = MakeList({"HERO"});
        ResetScriptState();
        ResetScenarioTables();
        ClearScriptVariables();
        CharacterRoster = {};
        PartyActors = {};
        PartyMotion = {};
        for (int i = 0; i < kCharacterCount; ++i) {
            // Emptying PartyActors also dropped these pointers, so each actor is tied to its
            // motion entry again before anything uses it.
            PartyActors[size_t(i)].object = &PartyMotion[size_t(i)];
            CharacterRoster[size_t(i)].id = uint16_t(i);
            // Levels differ by character so that a test can tell whose level was stored: leader 2
            // must give 12 in the header.
            CharacterRoster[size_t(i)].level = uint16_t(10 + i);
        }
        PartyIds = {2, 0, 0, 0, 0, 0};
        PartyCount = 1;
        // The script's "Save" names no slot; it writes to this one, which is why the tests look at
        // SlotPath(3).
        SaveSlot = 3;
    }
    // The clock, key and list settings are process-wide and would otherwise carry over into later
    // tests.
    void TearDown() override {
        ResetScriptState();
        platform::SetTestClock(std::nullopt);
        platform::SetTestClockStep(0);
        platform::SetTestKeyState(std::nullopt);
        MapList.Clear();
        MapNameList.Clear();
        UserModelList.Clear();
    }

    // Some progress to save: the town, flags, items, gold and a party of two.
    void MakeProgress() {
        CurrentMapIndex = 1;
        SetFlag(5, 55);
        SetItemCount(7, 3);
        SetTreasureFlag(1, 4, 1);
        Gold = 1234;
        FieldMode = 1;
        PartyIds = {2, 4, 0, 0, 0, 0};
        PartyCount = 2;
        CharacterRoster[2].hp = 77;
        PartyActors[2].cell = {5, 6, 0};
    }

    // The town's event 1 runs up to and through its "Save".
    void SaveFromTheTown() {
        ASSERT_EQ(LoadScenario("TOWN"), 0);
        // Passing a pointer only sets the script going there; the node itself runs on the next
        // call with nullptr. The code index leads through EventCodeOffsets to a byte position in
        // EventCode.
        ASSERT_EQ(ScriptStep(&EventCode[size_t(EventCodeOffsets[Events[0].codeIndex])]), kScriptContinues);
        ScriptStep(nullptr);  // "Save"
        // Stopping here keeps "flag[11] = 1" from running, so if flag 11 is set later, it was the
        // loaded script that did it.
        ResetScriptState();
    }

    // The name has room for one digit: slot 3 gives SAVEDATA.003.
    std::filesystem::path SlotPath(int slot) { return dir.path() / "SAVE" / ("SAVEDATA.00" + std::to_string(slot)); }

    // The running game as a save body would hold it.
    std::vector<uint8_t> Snapshot() {
        std::vector<uint8_t> b(kSaveBodySize);
        // This is the game's own writer before scrambling, so comparing two snapshots checks
        // everything a save holds, but nothing that the writer leaves out.
        WriteSaveBody(std::span<uint8_t, kSaveBodySize>(b.data(), kSaveBodySize));
        return b;
    }

    test::TempDir dir;
    test::RecordingMainFrame frame;
};

TEST_F(SaveTest, SaveThenLoadRestoresTheGameAndGoesOnAfterSave) {
    MakeProgress();
    SaveFromTheTown();
    EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 0);
    const auto file = ReadBytes(SlotPath(3));
    ASSERT_EQ(file.size(), kSaveHeaderSize + kSaveBodySize);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{4, 'V', 'Q', 'Z'}));
    EXPECT_EQ(HeaderField(file, 1), 26266);
    // The date is checked by range, as the test doesn't set it. Months count from 1, not from 0 as
    // in a C tm.
    EXPECT_GE(HeaderField(file, 2), 2000);
    EXPECT_TRUE(HeaderField(file, 3) >= 1 && HeaderField(file, 3) <= 12);
    EXPECT_EQ(HeaderField(file, 8), 1);   // map
    EXPECT_EQ(HeaderField(file, 9), 2);   // leader
    EXPECT_EQ(HeaderField(file, 10), 12); // its level
    EXPECT_EQ(HeaderField(file, 11), 0);  // event code
    EXPECT_EQ(HeaderField(file, 12), EventCodeOffsets[Events[0].codeIndex]);  // the "Save" node
    // The body is scrambled: the gold word does not show.
    EXPECT_NE(platform::GetU32(&file[kSaveHeaderSize + 12]), 1234u);

    // Taken before the globals are wiped, this is the picture the load has to bring back.
    const auto before = Snapshot();
    ClearScriptVariables();
    Gold = 0;
    FieldMode = 0;
    CurrentMapIndex = 0;
    PartyIds = {0, 0, 0, 0, 0, 0};
    PartyCount = 1;
    CharacterRoster[2].hp = 1;

    ASSERT_EQ(LoadGame(3), 1);
    EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 1);
    EXPECT_EQ(GetFlag(5), 55);
    EXPECT_EQ(GetItemCount(7), 3);
    EXPECT_EQ(GetTreasureFlag(1, 4), 1);
    EXPECT_EQ(Gold, 1234);
    EXPECT_EQ(FieldMode, 1);
    EXPECT_EQ(CurrentMapIndex, 1);
    EXPECT_EQ(PartyCount, 2);
    EXPECT_EQ(PartyIds[1], 4);
    EXPECT_EQ(CharacterRoster[2].hp, 77);
    // Everything but the flags the interpreter and the load itself keep.
    auto after = Snapshot();
    // These flags may rightly differ after a load, so their old bytes are copied over before the
    // comparison. Flag kFlagSaveLoadResult, for one, was 0 after the save and is 1 after the load.
    for (int f : {kFlagSaveLoadResult, kFlagRandomByte, kFlagPartySize, kFlagLeaderId, kFlagLastChoice})
        after[kFlagsAt + size_t(f)] = before[kFlagsAt + size_t(f)];
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + kSaveBodyFixedSize, after.begin()));

    ASSERT_TRUE(IsScriptActive());
    // The bound of ten steps keeps a script that never ends from hanging the test.
    for (int i = 0; i < 10 && ScriptStep(nullptr) == kScriptContinues; ++i) {
    }
    EXPECT_EQ(GetFlag(11), 1);  // right after "Save", not "Save" again
    EXPECT_EQ(ReadBytes(SlotPath(3)), file);
}

TEST_F(SaveTest, ShiftHeldLoadsWithoutGoingOn) {
    MakeProgress();
    SaveFromTheTown();
    // A value that neither a save nor a load writes, so the 0 seen below must have come out of the
    // file.
    SetFlag(kFlagSaveLoadResult, 7);
    platform::SetTestKeyState(platform::TestKeyState{true, false});
    ASSERT_EQ(LoadGame(3), 1);
    EXPECT_FALSE(IsScriptActive());
    EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 0);  // as saved
    EXPECT_EQ(Gold, 1234);
}

TEST_F(SaveTest, VersionThreeLoadsPlainAndMarkingRewritesItAsFour) {
    MakeProgress();
    std::vector<uint8_t> file(kSaveHeaderSize);
    // In little-endian order the first word is the bytes 3, 'V', 'Q', 'Z'. The 37 in field 7 is
    // the seconds and also the seed that scrambles the body.
    const int32_t header[13] = {0x5A515603, 26266, 1999, 12, 31, 23, 59, 37, 1, 2, 12, 0, 0};
    for (int i = 0; i < 13; ++i) SetHeaderField(file, i, header[i]);
    const auto body = Snapshot();
    file.insert(file.end(), body.begin(), body.end());
    std::filesystem::create_directories(dir.path() / "SAVE");
    WriteBytes(SlotPath(3), file);

    ClearScriptVariables();
    Gold = 0;
    ASSERT_EQ(LoadGame(3), 1);
    EXPECT_EQ(Gold, 1234);
    EXPECT_EQ(GetFlag(5), 55);
    ASSERT_TRUE(ReadSaveHeader(3).has_value());
    EXPECT_EQ(ReadSaveHeader(3)->year, 1999);

    MarkSaveCleared();
    EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 0);
    auto marked = ReadBytes(SlotPath(3));
    ASSERT_EQ(marked.size(), file.size());
    EXPECT_EQ(HeaderField(marked, 0), 0x5A515604);
    // The words after the version must survive the rewrite. Were field 7 to change without the
    // body being scrambled to match, the save would no longer unscramble.
    for (int i = 1; i < 13; ++i) EXPECT_EQ(HeaderField(marked, i), header[i]) << i;
    std::vector<uint8_t> plain(marked.begin() + kSaveHeaderSize, marked.end());
    EXPECT_NE(plain, body);
    UnscrambleSaveBody(plain, 37);
    EXPECT_EQ(plain[kFlagsAt + kFlagGameCleared], 1);
    // Marking may change only this one byte, so it is put back and the rest must then be equal.
    plain[kFlagsAt + kFlagGameCleared] = body[kFlagsAt + kFlagGameCleared];
    EXPECT_EQ(plain, body);

    ClearScriptVariables();
    ASSERT_EQ(LoadGame(3), 1);
    EXPECT_EQ(GetFlag(kFlagGameCleared), 1);
}

TEST_F(SaveTest, MarkingAnUnreadableSaveWritesNothing) {
    std::filesystem::create_directories(dir.path() / "SAVE");
    // 100 bytes are enough for the 13-word header but far too few for a body.
    const std::vector<uint8_t> junk(100, 0x04);
    WriteBytes(SlotPath(3), junk);
    MarkSaveCleared();
    EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 1);
    EXPECT_EQ(ReadBytes(SlotPath(3)), junk);
    std::filesystem::remove(SlotPath(3));
    SetFlag(kFlagSaveLoadResult, 9);
    MarkSaveCleared();  // no file: nothing at all
    EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 9);
    EXPECT_FALSE(std::filesystem::exists(SlotPath(3)));
}

TEST_F(SaveTest, ABadSaveIsRefusedBeforeAnythingChanges) {
    MakeProgress();
    SaveFromTheTown();
    const auto good = ReadBytes(SlotPath(3));
    const int32_t seed = HeaderField(good, 7);
    // Edits made in the plain body, scrambled again before writing.
    auto bodyEdit = [seed](size_t at, int32_t v) {
        // Captures by copy, because the returned function runs long after at and v have gone out
        // of scope.
        return [=](std::vector<uint8_t>& f) {
            std::span<uint8_t> body(f.data() + kSaveHeaderSize, kSaveBodySize);
            UnscrambleSaveBody(body, seed);
            platform::PutU32(&body[at], uint32_t(v));
            ScrambleSaveBody(body, seed);
        };
    };
    // The sum comes to 4 + 624 + 240 + 768 = 1636 bytes past the fixed part.
    const size_t partyCountAt = kSaveBodyFixedSize + 4 + 6 * 104 + 6 * 40 + 6 * 128;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> edit;
        // Loading and listing have separate answers because they check different things. In these
        // cases ReadSaveHeader goes by whether the header's body length fits the file size, so
        // "version 5" is listed but doesn't load, while a file with one extra byte loads but isn't
        // listed.
        bool loads;
        bool listed;
    };
    const Case cases[] = {
        {"short header", [](auto& f) { f.resize(51); }, false, false},
        {"short body", [](auto& f) { f.pop_back(); }, false, false},
        {"version 5", [](auto& f) { f[0] = 5; }, false, true},
        {"not VQZ", [](auto& f) { f[2] = 'X'; }, false, true},
        {"header body length", [](auto& f) { SetHeaderField(f, 1, 26265); f.pop_back(); }, false, true},
        {"body length word", bodyEdit(0, 26265), false, true},
        {"map past map.lst", [](auto& f) { SetHeaderField(f, 8, 2); }, false, true},
        {"negative map", [](auto& f) { SetHeaderField(f, 8, -1); }, false, true},
        {"body map past map.lst", bodyEdit(8, 2), false, true},
        {"leader 6", [](auto& f) { SetHeaderField(f, 9, 6); }, false, true},
        {"bank 2", [](auto& f) { SetHeaderField(f, 11, 2); }, false, true},
        {"bank none", [](auto& f) { SetHeaderField(f, 11, -1); }, false, true},
        {"offset 65536", [](auto& f) { SetHeaderField(f, 12, 65536); }, false, true},
        {"negative offset", [](auto& f) { SetHeaderField(f, 12, -1); }, false, true},
        {"party of none", bodyEdit(partyCountAt, 0), false, true},
        {"party of seven", bodyEdit(partyCountAt, 7), false, true},
        {"one byte too long", [](auto& f) { f.push_back(0); }, true, false},
        {"untouched", [](auto&) {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = good;
        c.edit(file);
        WriteBytes(SlotPath(3), file);
        EXPECT_EQ(ReadSaveHeader(3).has_value(), c.listed);

        ResetScriptState();
        ClearScriptVariables();
        Gold = 99;
        CurrentMapIndex = 0;
        PartyIds = {3, 1, 0, 0, 0, 0};
        PartyCount = 2;
        const auto before = Snapshot();
        platform::ScriptedMessageBoxes boxes;
        EXPECT_EQ(LoadGame(3), c.loads ? 1 : 0);
        if (c.loads) {
            EXPECT_EQ(Gold, 1234);
            for (const auto& r : boxes.Requests()) EXPECT_NE(r.text, kLoadFailed);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, kLoadFailed);
        EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 1);
        // The refused load itself set this flag, so it is cleared again before the snapshots are
        // compared.
        SetFlag(kFlagSaveLoadResult, 0);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(IsScriptActive());
    }
    // No file at all: quietly nothing.
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(LoadGame(4), 0);
    EXPECT_EQ(LoadGame(20), 0);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SaveTest, ADiskFullInTheMiddleOfASaveKeepsThePreviousOne) {
    MakeProgress();
    SaveFromTheTown();
    const auto previous = ReadBytes(SlotPath(3));

    Gold = 5;
    // Files may grow to 10000 bytes: the save stops half-way, as on a full disk.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write fails with an error that SaveGame can handle.
    auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 10000;
    setrlimit(RLIMIT_FSIZE, &small);
    platform::ScriptedMessageBoxes boxes;
    SetFlag(kFlagSaveLoadResult, 1);
    EXPECT_EQ(SaveGame(3), 0);
    // Restored before any check, since an ASSERT that leaves the test early would keep the limit
    // on for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldSignal);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, kSaveFailed);
    EXPECT_EQ(GetFlag(kFlagSaveLoadResult), 0);

    EXPECT_EQ(ReadBytes(SlotPath(3)), previous);
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "SAVE")) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no half-written leftovers
    ASSERT_EQ(LoadGame(3), 1);
    EXPECT_EQ(Gold, 1234);
}

TEST_F(SaveTest, AFaultAtAnyStepOfASaveLosesNothing) {
    MakeProgress();
    SaveFromTheTown();
    const auto previous = ReadBytes(SlotPath(3));
    platform::ScriptedMessageBoxes boxes;
    test::ExpectNothingLostAtAnyFault({
        SlotPath(3),
        previous,
        [&] {
            // The town's "Save", as the player makes it; a failure says so in a box.
            const size_t told = boxes.Count();
            Gold = 5;
            SaveFromTheTown();
            return boxes.Count() == told;
        },
        [&](const std::vector<uint8_t>& bytes) {
            // Complete, and it loads as the game that was saved.
            if (bytes.size() != previous.size()) return false;
            // Gold separates the two games: 5 in the new save, 1234 in the previous one. The
            // script is then reset because a load leaves it active.
            const bool loads = LoadGame(3) == 1 && Gold == 5;
            ResetScriptState();
            return loads;
        },
    });
    // The file keeps the mode it had.
    std::filesystem::permissions(SlotPath(3), std::filesystem::perms(0640));
    ASSERT_EQ(SaveGame(3), 1);
    EXPECT_EQ(std::filesystem::status(SlotPath(3)).permissions(), std::filesystem::perms(0640));
}

TEST_F(SaveTest, DataDeleteReportsWhetherTheFileWentForGood) {
    MakeProgress();
    SaveFromTheTown();
    // While the fault is set, the delete must report 0 and the file must still be there; setting
    // -1 lifts it for the second try.
    platform::SetFileFault(0, EIO);
    EXPECT_EQ(DeleteSaveSlot(3), 0);
    EXPECT_TRUE(std::filesystem::exists(SlotPath(3)));
    platform::SetFileFault(-1, 0);
    EXPECT_EQ(DeleteSaveSlot(3), 1);
    EXPECT_FALSE(std::filesystem::exists(SlotPath(3)));
}

TEST_F(SaveTest, NewGameResetLeavesCharacterZeroAlone) {
    PartyIds = {2, 4, 1, 0, 0, 0};
    PartyCount = 3;
    GameState = 10;
    ResetNewGame();
    EXPECT_EQ(PartyCount, 1);
    EXPECT_EQ(PartyIds[0], 0);
    EXPECT_EQ(GameState, 0);
}

}  // namespace
}  // namespace qv
