#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/lists.h"
#include "engine/scene.h"
#include "engine/sound.h"
#include "field/catalogues.h"
#include "field/commands.h"
#include "field/items.h"
#include "field/map.h"
#include "field/message_display.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "map_fixture.h"
#include "platform/paths.h"
#include "platform/rand.h"
#include "platform/sjis.h"
#include "platform/clock.h"
#include "support/fake_field_view.h"
#include "support/recording_main_frame.h"
#include "support/name_lists.h"
#include "support/temp_dir.h"
#include "tools/gamedata/script_asm.h"

namespace qv {
namespace {

// Stands in for the two windows: remembers what was shown and answers questions at once.
struct RecordingMessages : MessageDisplay {
    // The text arrives as Shift-JIS and is kept as UTF-8, so tests can compare it with plain
    // literals from this source.
    void ShowMessage(const char* t) override { messages.push_back(platform::SjisToUtf8Lossy(t)); }
    // LastChoice is set before the call returns, so a script can branch on the answer without
    // anyone closing a window.
    void ShowChoice(const char* a, const char* b) override {
        choices.push_back(platform::SjisToUtf8Lossy(a) + "/" + platform::SjisToUtf8Lossy(b));
        LastChoice = answer;
    }
    std::vector<std::string> messages;
    std::vector<std::string> choices;
    int answer = 1;
};

// A field view that records the blends and colour scales and lets the test clock run on by
// a step with each blend, as a real one takes time to show it.
struct FadingFieldView : test::FakeFieldView {
    // The amount is stored before the clock moves, so the first blend shows a fade at elapsed time
    // 0 and the second at one step. If the clock stood still, a fade that follows it would make no
    // progress.
    void SetPaletteBlend(int32_t r, int32_t g, int32_t b, int32_t amount) override {
        blends.push_back({r, g, b, amount});
        platform::AdvanceTestClock(step);
    }
    // The fourth element is only filler, so that scales can share the array type of the blends;
    // expected values carry the same 0.
    void SetColorScale(int32_t r, int32_t g, int32_t b) override { scales.push_back({r, g, b, 0}); }
    std::vector<std::array<int32_t, 4>> blends;
    std::vector<std::array<int32_t, 4>> scales;
    // Milliseconds per blend. At 40, a fade over 255 takes eight blends: 0, 40, 80 and so on to
    // 240, then 255.
    uint32_t step = 40;
};

// The amounts of a run of blends, and whether they all use one colour.
std::vector<int32_t> Amounts(const std::vector<std::array<int32_t, 4>>& blends, size_t from, size_t to) {
    std::vector<int32_t> out;
    // A fade that is too short gives a shorter list, which fails the comparison instead of reading
    // past the vector.
    for (size_t i = from; i < to && i < blends.size(); ++i) out.push_back(blends[i][3]);
    return out;
}

using test::MakeList;

class CommandsTest : public ::testing::Test {
protected:
    // Table-driven tests also call this by hand between cases, so it must work on used state as
    // well as fresh state. It leaves the recorded messages alone; those tests clear them
    // themselves.
    void SetUp() override {
        frame.messages = &shown;
        ResetScriptState();
        ClearScriptVariables();
        // Run copies only as many bytes as the script has, so without this the tail of a longer
        // earlier script would stay behind a shorter one.
        EventCode.fill(0);
        CharacterRoster = {};
        PartyActors = {};
        PartyMotion = {};
        for (int i = 0; i < kCharacterCount; ++i) {
            // The assignment above wiped these pointers, so they are linked again here. Placing a
            // member writes through them, which is why tests can read positions from PartyMotion.
            PartyActors[size_t(i)].object = &PartyMotion[size_t(i)];
            CharacterRoster[size_t(i)].id = uint16_t(i);
        }
        // Only the first PartyCount entries are members; the zeros behind them do not mean
        // character 0.
        PartyIds = {0, 1, 2, 0, 0, 0};
        PartyCount = 3;
        // With a count of 0, even object 0 or talker 0 is out of range, so a test that wants one
        // must raise the count.
        ObjectCount = 0;
        TalkerCount = 0;
        ItemCatalogue.clear();
        ItemRecord potion;
        potion.id = 3;
        std::strcpy(potion.name.data(), "Potion");
        ItemRecord end;
        // The id -1 closes the catalogue, which leaves item 3 as its one real entry.
        end.id = -1;
        ItemCatalogue = {potion, end};
    }
    void TearDown() override {
        ItemCatalogue.clear();
        AreaCatalogue.clear();
    }

    // Assembles the text into the event block and runs it to its end; returns the last result.
    int Run(const std::string& text) {
        auto a = gamedata::AssembleScript(text);
        EXPECT_EQ(a.error, "");
        std::memcpy(EventCode.data(), a.code.data(), a.code.size());
        // The first call hands over the block and starts the script; the later calls pass null to
        // go on from where it stopped. Even the shortest script here must need more than this one
        // step.
        EXPECT_EQ(ScriptStep(EventCode.data()), kScriptContinues);
        int r = kScriptContinues;
        // The cap keeps a script that never finishes from hanging the test; Run then returns
        // kScriptContinues.
        for (int steps = 0; steps < 1000 && r == kScriptContinues; ++steps) r = ScriptStep(nullptr);
        return r;
    }

    test::RecordingMainFrame frame;
    RecordingMessages shown;
};

// The limit of 250 covers carried and worn copies together. With 248 carried and 2 worn the total
// is already 250, so a new copy is refused; with 1 worn it is 249, so the copy is kept and the
// count becomes 249.
TEST_F(CommandsTest, ItemGainAndLoss) {
    struct Case {
        const char* what;
        std::string script;
        int start;        // inventory count of the id before
        int equipped;     // copies of it worn by character 1
        int id;
        int expect;       // count after
        std::vector<std::string> messages;
    } cases[] = {
        {"gain", "Item 0, 3\nend", 4, 0, 3, 5, {"\\n\\n「Potion」を手に入れた。"}},
        {"a 251st copy is thrown away", "Item 0, 3\nend", 248, 2, 3, 248,
         {"\\n\\n「Potion」を手に入れた。が、持てないから捨てた。"}},
        {"the 250th is kept", "Item 0, 3\nend", 248, 1, 3, 249, {"\\n\\n「Potion」を手に入れた。"}},
        {"loss", "Item 1, 3\nend", 2, 0, 3, 1, {}},
        {"loss of none", "Item 1, 3\nend", 0, 0, 3, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        shown.messages.clear();
        InventoryCounts[size_t(c.id)] = uint8_t(c.start);
        // The worn copies fill character 1's slots from 0 upward, one id per slot.
        for (int k = 0; k < c.equipped; ++k) CharacterRoster[1].equip[size_t(k)] = uint16_t(c.id);
        Run(c.script);
        // Losing an item that is not carried must leave 0, not wrap round to 255.
        EXPECT_EQ(InventoryCounts[size_t(c.id)], c.expect);
        EXPECT_EQ(shown.messages, c.messages);
    }
}

TEST_F(CommandsTest, APauseRunsItsGameTimeAndATickBudgetEndsIt) {
    // A thousand units a unit of its argument: 2000 units at the 150-unit cap a tick is 14 ticks.
    const double speed = GetGameSpeed();
    SetGameSpeed(1.0);
    platform::SetTestClock(0);
    // Each step is far above the 150-unit cap, so a tick always counts the full 150: 2000 / 150 is
    // 13.3, hence 14 ticks.
    platform::SetTestClockStep(1000);
    TickFrameClock();  // the clock's last reading, from this test's clock
    SetTickBudget(1000);
    Run("Pause 2\nend");
    EXPECT_EQ(TickBudgetLeft(), 1000 - 14);
    // The longest pause a script can ask for runs for 18 hours; a spent budget ends it.
    SetTickBudget(20);
    Run("Pause 65535\nend");
    EXPECT_TRUE(TickBudgetSpent());
    // The budget, clock and speed are global, and SetUp sets none of them directly, so they are
    // put back here for the tests that follow.
    SetTickBudget(-1);
    platform::SetTestClockStep(0);
    platform::SetTestClock(std::nullopt);
    SetGameSpeed(speed);
}

TEST_F(CommandsTest, ItemOutsideTheInventoryIsRefused) {
    // The whole table is compared, so a write that wrapped onto some other id would show up too.
    VariableTable before = InventoryCounts;
    Run("Item 0, 8192\nItem 1, 65535\nend");
    EXPECT_EQ(InventoryCounts, before);
    EXPECT_TRUE(shown.messages.empty());
}

// The flag receives the id less 7800: 7805 gives 5 and 7999 gives 199. Losing such an item marks
// its position just as gaining one does.
TEST_F(CommandsTest, CollectablesMarkTheirPosition) {
    Run("Item 0, 7805\nend");
    EXPECT_EQ(GetFlag(kFlagCollectPosition), 5);
    Run("Item 1, 7999\nend");
    EXPECT_EQ(GetFlag(kFlagCollectPosition), 199);
    EXPECT_GE(frame.Count("RefreshItemList"), 2);
}

TEST_F(CommandsTest, JoinAndLeave) {
    struct Case {
        const char* what;
        std::vector<int32_t> party;
        std::string script;
        std::vector<int32_t> expect;
    } cases[] = {
        {"join", {0, 1}, "Join 4\nend", {0, 1, 4}},
        {"join twice", {0, 1}, "Join 1\nend", {0, 1}},
        {"no seventh member", {0, 1, 2, 3, 4, 5}, "Join 5\nend", {0, 1, 2, 3, 4, 5}},
        {"no id of 6 or more", {0}, "Join 6\nJoin 200\nend", {0}},
        {"leave from the middle", {0, 1, 2}, "Leave 1\nend", {0, 2}},
        {"the leader leaves", {0, 1, 2}, "Leave 0\nend", {1, 2}},
        {"the only member stays", {3}, "Leave 3\nend", {3}},
        {"one not in the party", {0, 1}, "Leave 4\nend", {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // SetUp has just put 0, 1, 2 here, and a shorter party must not keep any of them behind
        // its own members.
        PartyIds = {};
        for (size_t i = 0; i < c.party.size(); ++i) PartyIds[i] = c.party[i];
        PartyCount = int32_t(c.party.size());
        Run(c.script);
        // Compares only the live part of the array, in order, so the members who stay must also
        // close up without changing places.
        std::vector<int32_t> got(PartyIds.begin(), PartyIds.begin() + PartyCount);
        EXPECT_EQ(got, c.expect);
    }
}

// Every slot is handed back without looking at its content, so an empty slot raises the count of
// id 0. The limit of 250 does not apply on this path: 250 becomes 251, and only 255 holds.
TEST_F(CommandsTest, RemoveReturnsEveryEquipmentSlot) {
    CharacterRoster[2].equip = {3, 0, 5, 0, 7};
    InventoryCounts[3] = 250;
    InventoryCounts[5] = 1;
    InventoryCounts[7] = 255;
    Run("Remove 2\nend");
    EXPECT_EQ(CharacterRoster[2].equip, (std::array<uint16_t, kEquipSlotCount>{}));
    EXPECT_EQ(InventoryCounts[0], 2);  // the two empty slots
    EXPECT_EQ(InventoryCounts[3], 251);
    EXPECT_EQ(InventoryCounts[5], 2);
    EXPECT_EQ(InventoryCounts[7], 255);  // a full count stays full
    EXPECT_EQ(frame.Count("RefreshParty"), 1);
    SetFlag(kFlagPartyRefreshPending, 1);
    Run("Remove 9\nend");  // the leader, with nothing on; the party refresh waits for the end
    // The counts carry over from the first run: 2 from before plus the leader's five empty slots
    // make 7.
    EXPECT_EQ(InventoryCounts[0], 7);
}

TEST_F(CommandsTest, MessagesAndAChoiceThatBranches) {
    // Both answers are tried because the script reads the choice from flag[8190]: 1 jumps to the
    // label, 0 falls through to the other assignment.
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer);
        SetUp();
        shown = {};
        shown.answer = answer;
        Run("Mes \"こんにちは\\p\"\n"
            "Ask \"はい\", \"いいえ\"\n"
            "if flag[8190] == 1 goto yes\n"
            "flag[1] = 2\n"
            "end\n"
            "yes:\n"
            "flag[1] = 1\n"
            "end\n");
        EXPECT_EQ(shown.messages, std::vector<std::string>{"こんにちは\\p"});
        EXPECT_EQ(shown.choices, std::vector<std::string>{"はい/いいえ"});
        EXPECT_EQ(GetFlag(1), answer ? 1 : 2);
    }
}

TEST_F(CommandsTest, PlacingWalkers) {
    // The number 9 addresses the leader, whoever that is, while 1 addresses a member directly.
    Run("MyPos 9, (3, 4, 1)\nMyPos 1, (7, 8, 0)\nObjPos 0, (1, 1, 1)\nend");
    const ActorRecord& leader = PartyActors[0];
    EXPECT_EQ(leader.cell, (std::array<uint8_t, 3>{3, 4, 1}));
    // Positions are fixed point with 16 fraction bits per cell. Cell 3 starts at 3 << 16 = 196608,
    // and x and y add the centre offset while z does not.
    EXPECT_EQ(PartyMotion[0].x, (3 << 16) + kCellCentre);
    EXPECT_EQ(PartyMotion[0].y, (4 << 16) + kCellCentre);
    EXPECT_EQ(PartyMotion[0].z, 1 << 16);
    EXPECT_EQ(PartyActors[1].cell, (std::array<uint8_t, 3>{7, 8, 0}));
    EXPECT_EQ(Objects[0].cell, (std::array<uint8_t, 3>{}));  // no objects loaded
}

TEST_F(CommandsTest, DispOffHidesTheWholePartyUntilTheEnd) {
    // Stepped by hand rather than through Run, because the end of a script shows the leader again
    // and the hidden state has to be seen before that.
    auto a = gamedata::AssembleScript("DispOff\nflag[1] = 1\nend");
    std::memcpy(EventCode.data(), a.code.data(), a.code.size());
    ScriptStep(EventCode.data());
    ScriptStep(nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PartyActors[size_t(i)].hidden, 1) << i;
    while (ScriptStep(nullptr) == kScriptContinues) {
    }
    EXPECT_EQ(PartyActors[0].hidden, 0);  // the end shows the leader again
}

TEST_F(CommandsTest, FightOnceDraws) {
    AreaRecord none;
    EXPECT_EQ(DrawAreaFormation(none), -1);  // area 0
    AreaRecord small;
    small.id = 4;
    small.count = 2;
    small.formations = {11, 12};
    small.weights = {3, 5};
    for (uint32_t seed : {1u, 2u, 77u}) {
        platform::SRand(seed);
        int r = platform::Rand() % 8;
        // Seeding again makes the function draw the same number as the line above. The weights add
        // up to 8, so 0 to 2 pick formation 11 and 3 to 7 pick 12.
        platform::SRand(seed);
        EXPECT_EQ(DrawAreaFormation(small), r < 3 ? 11 : 12);
    }
    AreaRecord zero = small;
    // Weights that add up to 0 leave nothing to draw from, so the answer is the same -1 as for
    // area 0.
    zero.weights = {0, 0};
    EXPECT_EQ(DrawAreaFormation(zero), -1);

    // Three equal weights summing past one draw's reach: the third must come up too.
    AreaRecord large;
    large.id = 5;
    large.count = 3;
    large.formations = {21, 22, 23};
    // The third formation owns the values 60000 to 89999 of the 90000, so the draw has to reach
    // that high for it to appear.
    large.weights = {30000, 30000, 30000};
    platform::SRand(9);
    int seen[3] = {};
    // The subtraction turns formations 21 to 23 into indexes 0 to 2, so the draw must return one
    // of these three each time.
    for (int i = 0; i < 300; ++i) ++seen[DrawAreaFormation(large) - 21];
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST_F(CommandsTest, FightOnceWithoutABattleGoesOn) {
    AreaRecord end;
    end.id = 0xFFFF;
    // The catalogue holds nothing but its end record, so area 0 yields no battle and the script
    // runs on to its end.
    AreaCatalogue = {end};
    EXPECT_EQ(Run("Fight\x88\xea\x94\xad 0\nflag[3] = 1\nend"), kScriptEnded);
    EXPECT_EQ(GetFlag(3), 1);
    // This form stops the script with kScriptBattle before the next line, so flag[3] keeps the 1
    // from the first run.
    EXPECT_EQ(Run("Fight 2\nflag[3] = 2\nend"), kScriptBattle);
    EXPECT_EQ(GetFlag(3), 1);
}

TEST_F(CommandsTest, LightAndPresets) {
    ShortVector before;
    GetLightVector(before);
    // Neither text gives a usable direction: one is not a number, the other is far beyond 16 bits.
    // The light must stay exactly as it was.
    Run("Light 1, \"abc\"\nLight 0, \"1e300,0,0\"\nend");
    ShortVector after;
    GetLightVector(after);
    EXPECT_EQ(after, before);

    Run("Light 1, \"0,3,4\"\nend");
    GetLightVector(after);
    // The parts are read back rather than assumed to be 0, 3, 4, so the check holds however the
    // command scales the vector.
    const int16_t parts[3] = {after.x, after.y, after.z};
    for (int i = 0; i < 3; ++i) {
        // Each part takes two flags, low byte first: x at offsets 0 and 1, y at 2 and 3, z at 4
        // and 5. The cast back to a signed type restores negatives; -2, for example, would be
        // stored as 0xFE, 0xFF.
        uint16_t stored = uint16_t(GetFlag(kFlagLightDirection + 2 * i) | GetFlag(kFlagLightDirection + 2 * i + 1) << 8);
        EXPECT_EQ(int16_t(stored), parts[i]);
    }
    Run("Effect 36\nend");
    EXPECT_EQ(GetFlag(kFlagLightPreset), 36);
}

TEST_F(CommandsTest, ProgKeywords) {
    TopState = 20;
    GameState = 10;
    // Keywords must match exactly: lower case or a trailing blank makes them unknown, and the
    // state stays at 20.
    Run("Prog 0, \"clr\"\nProg 0, \"CLR \"\nend");
    EXPECT_EQ(TopState, 20);
    Run("Prog 0, \"MOVIE\"\nend");
    EXPECT_EQ(TopState, 30);
    Run("Prog 0, \"CLR\"\nend");
    EXPECT_EQ(TopState, 0);
    EXPECT_EQ(GameState, 0);
    EXPECT_GE(frame.Count("SetPartyWindowEnabled(1)"), 1);
}

TEST_F(CommandsTest, EndingRemembersAndRestoresSpeedAndSound) {
    // The speed must differ from the 1.0 that the ending sets, or restoring it could not be told
    // from leaving it alone.
    SetGameSpeed(0.5);
    SoundSetEnable(1);
    Run("Prog 1, \"ENDING\"\nend");
    EXPECT_EQ(GetGameSpeed(), 1.0);
    EXPECT_EQ(SoundGetEnable(), 0);
    EXPECT_EQ(EndingClockMode, 1);
    // This is a separate script, so the remembered speed and sound setting must outlive the one
    // that saved them.
    Run("Prog 0, \"ENDING\"\nend");
    EXPECT_EQ(GetGameSpeed(), 0.5);
    EXPECT_EQ(SoundGetEnable(), 1);
    EXPECT_EQ(EndingClockMode, 0);
    SetGameSpeed(1.0);
}

TEST_F(CommandsTest, ProgBitmapReadsBottomUpAndOffsetsColours) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "FACE");
    // A 640 x 400 8-bit BMP: pixel offset at byte 10; row k of the file is picture row 399 - k.
    std::vector<uint8_t> bmp(1078 + 640 * 400, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    bmp[10] = uint8_t(1078 & 0xFF), bmp[11] = uint8_t(1078 >> 8);
    bmp[14] = 40;                                        // info header
    bmp[18] = uint8_t(640 & 0xFF), bmp[19] = uint8_t(640 >> 8);
    bmp[22] = uint8_t(400 & 0xFF), bmp[23] = uint8_t(400 >> 8);
    bmp[26] = 1, bmp[28] = 8;                            // one plane, 8 bits
    // Only the first pixel of a row is set, which tells the rows apart. The remainder keeps values
    // at 199 or less, so adding 10 still fits a byte.
    for (int k = 0; k < 400; ++k) bmp[1078 + size_t(k) * 640] = uint8_t(k % 200);
    std::ofstream(dir.path() / "FACE" / "END.BMP", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
    platform::SetGameFolder(dir.path());
    // The number before the keyword is an index into this list: 1 is END.BMP and 5 is past the
    // end.
    BitmapList = MakeList({"FACE\\TITLE.BMP", "FACE\\END.BMP"});
    test::LentBuffers lent;

    Run("Prog 5, \"BITMAP\"\nend");  // no such entry: nothing drawn
    // 0xEE is what the lent buffer holds beforehand, so it shows that nothing was written.
    EXPECT_EQ(lent.color[0], 0xEE);
    Run("Prog 1, \"BITMAP\"\nend");
    // The top picture row is the last file row: 399 % 200 + 10 = 209. The buffer has 656 bytes per
    // row, so picture row 399, which is file row 0, starts at 399 * 656.
    EXPECT_EQ(lent.color[0], 399 % 200 + 10);
    EXPECT_EQ(lent.color[399 * 656], 0 + 10);
    EXPECT_EQ(lent.color[1], 10);
    EXPECT_EQ(lent.color[656 * 415 + 655], uint8_t(0xEE + 10));  // the whole buffer moves up by 10
    BitmapList.Clear();
}

TEST_F(CommandsTest, AMotionWaitWithoutAModelWaitsOutItsBudget) {
    SceneObject shape{};  // never animated: its loop count and events stay as they are
    // A model that never moves and no model at all must both end the same way, by running out of
    // time.
    for (SceneObject* instance : {&shape, static_cast<SceneObject*>(nullptr)}) {
        for (uint32_t condition : {2u, 0x30000u}) {
            ActorRecord walker{};
            walker.moveRequest = 1;
            platform::SetTestClock(1000);
            // Takes the clock's reading at 1000, so that the first wait call measures from there
            // and not from an earlier test.
            TickFrameClock();
            int calls = 0;
            int r = WaitForMotion(&walker, instance, condition);
            while (r && calls < 1000) {
                platform::AdvanceTestClock(100);  // 100 units a call
                // The first call hands over the walker; these pass nulls and go on with the wait
                // already under way.
                r = WaitForMotion(nullptr, nullptr, 0);
                ++calls;
            }
            // 150 calls use up the 15000 units; the next one passes the budget.
            EXPECT_EQ(calls, 151) << condition;
            // The request is cleared although the motion never finished, so the walker is not left
            // waiting.
            EXPECT_EQ(walker.moveRequest, 0) << condition;
        }
    }
}

TEST_F(CommandsTest, EventTimers) {
    ClearEventTimers();
    Events[0].number = 9;  // the number an entry carries does not matter, only their count
    // Five events make 4 the last number a timer command accepts.
    EventCount = 5;
    struct Case {
        std::string script;
        int e;
        EventTimer expect;
    } cases[] = {
        {"Interval 4, 3\nend", 4, {kTimerRepeat, 3, 0}},
        {"OneTime 4, 7\nend", 4, {kTimerOnce, 7, 0}},
        {"Interval 4, 0\nend", 4, {kTimerOff, 0, 0}},
        {"OneTime 5, 7\nend", 5, {kTimerOff, 0, 0}},     // past the five numbered events
        {"Interval 300, 2\nend", 0, {kTimerOff, 0, 0}},  // past the timers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A stale value shows that a command restarts the count. The timers are not cleared
        // between cases, so "Interval 4, 0" has to switch off the timer that the case before it
        // set.
        EventTimers[size_t(c.e)].elapsed = 99;
        Run(c.script);
        const EventTimer& t = EventTimers[size_t(c.e)];
        EXPECT_EQ(t.mode, c.expect.mode);
        EXPECT_EQ(t.interval, c.expect.interval);
        if (c.e == 4) {
            EXPECT_EQ(t.elapsed, 0);
        }
    }
    EventCount = 0;
    ClearEventTimers();
}

TEST_F(CommandsTest, ObjectsAndTalkersOutsideTheirTablesAreLeftAlone) {
    SceneObject& inst = ObjectInstances[0];
    Objects[0].object = &inst;
    Objects[1] = {};
    ObjectCount = 1;
    // ObjSpd keeps the low byte, 258 - 256 = 2, and ObjDir turns direction 3 into a yaw of 3 * 32
    // = 96. Object 1 and talker 0 lie at or past their counts, so their cells must not change.
    Run("ObjPos 0, (2, 3, 0)\nObjPos 1, (4, 4, 0)\nObjSpd 0, 258\nObjDir 0, 3\n"
        "TlkrPos 0, (1, 1, 0)\nObjCenter 5\nend");
    EXPECT_EQ(Objects[0].cell, (std::array<uint8_t, 3>{2, 3, 0}));
    EXPECT_EQ(inst.x, (2 << 16) + kCellCentre);
    EXPECT_EQ(Objects[0].speedClass, 2);
    EXPECT_EQ(Objects[0].targetYaw, 96);
    EXPECT_EQ(Objects[1].cell, (std::array<uint8_t, 3>{}));
    EXPECT_EQ(Talkers[0].cell, (std::array<uint8_t, 3>{}));

    // Model numbers past the list, or variants past a byte, would wrap onto another model.
    ObjectList = MakeList({"villager", "elder"});
    Objects[0].modelName = 1;
    Objects[0].variant = 3;
    Run("ObjModel 0, 258\nObjAnim 0, 259\nend");
    EXPECT_EQ(Objects[0].modelName, 1);
    EXPECT_EQ(Objects[0].variant, 3);
    Run("ObjAnim 0, 5\nend");
    EXPECT_EQ(Objects[0].variant, 5);
    // Choosing a model also puts the variant back to 0, here from 5.
    Run("ObjModel 0, 0\nend");
    EXPECT_EQ(Objects[0].modelName, 0);
    EXPECT_EQ(Objects[0].variant, 0);
    ObjectList.Clear();
    Objects[0] = {};
    ObjectCount = 0;
}

TEST_F(CommandsTest, EffectsFadeWithTheClock) {
    platform::SetTestClock(1000);
    struct Case {
        int n;
        std::array<int32_t, 3> colour;
        std::vector<int32_t> amounts;  // with the clock 40 ms on per blend
        // Fades that uncover the picture end with one more blend, black with amount 1, after the
        // 0; fades that cover it stop at 255.
        bool endsOnOne;
    } cases[] = {
        {2, {255, 0, 0}, {255, 215, 175, 135, 95, 55, 15, 0}, true},
        {0, {0, 0, 0}, {255, 215, 175, 135, 95, 55, 15, 0}, true},
        {15, {255, 255, 255}, {0, 40, 80, 120, 160, 200, 240, 255}, false},
        {9, {0, 0, 255}, {0, 40, 80, 120, 160, 200, 240, 255}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        FadingFieldView view;
        Run("Effect " + std::to_string(c.n) + "\nend");
        ASSERT_FALSE(view.blends.empty());
        EXPECT_EQ(Amounts(view.blends, 0, c.amounts.size()), c.amounts);
        for (size_t i = 0; i < c.amounts.size(); ++i)
            EXPECT_EQ((std::array<int32_t, 3>{view.blends[i][0], view.blends[i][1], view.blends[i][2]}), c.colour);
        // The exact count catches extra blends. The amounts are clamped at the ends: after 15
        // comes 0 rather than -25, and after 240 comes 255 rather than 280.
        EXPECT_EQ(view.blends.size(), c.amounts.size() + (c.endsOnOne ? 1 : 0));
        if (c.endsOnOne) {
            EXPECT_EQ(view.blends.back(), (std::array<int32_t, 4>{0, 0, 0, 1}));
        }
    }
    struct Preset {
        int n;
        std::array<int32_t, 4> scale;
    } presets[] = {{33, {100, 100, 160, 0}}, {35, {512, 256, 256, 0}}, {36, {0, 0, 0, 0}},
                   {37, {220, 128, 0, 0}}, {16, {255, 255, 255, 0}}, {200, {255, 255, 255, 0}}};
    // Presets set one colour scale and do not fade. Numbers 16 and 200 give the plain 255, 255,
    // 255, yet their number is still stored in the flag.
    for (const auto& p : presets) {
        FadingFieldView view;
        Run("Effect " + std::to_string(p.n) + "\nend");
        EXPECT_TRUE(view.blends.empty());
        ASSERT_EQ(view.scales.size(), 1u);
        EXPECT_EQ(view.scales[0], p.scale);
        EXPECT_EQ(GetFlag(kFlagLightPreset), p.n);
    }
    platform::SetTestClock(std::nullopt);
}

TEST_F(CommandsTest, ChangeMapLoadsPlacesAndFades) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "MAP");
    MapFiles files = test::MakeMapFiles();
    const std::pair<const char*, std::optional<std::vector<uint8_t>>*> parts[] = {
        {"PTB", &files.ptb}, {"PTM", &files.ptm}, {"MPB", &files.mpb}, {"MPM", &files.mpm},
        {"MPZ", &files.mpz}, {"MPH", &files.mph}, {"PAL", &files.pal}};
    // Each file stream is a temporary that closes at the end of its statement, so the data is on
    // disk before the map is loaded.
    for (const auto& [ext, bytes] : parts)
        std::ofstream(dir.path() / "MAP" / (std::string("TOWN.") + ext), std::ios::binary)
            .write(reinterpret_cast<const char*>((*bytes)->data()), std::streamsize((*bytes)->size()));
    platform::SetGameFolder(dir.path());
    MapList = MakeList({"FIELD", "TOWN"});
    MapNameList = MakeList({"Field", "Town"});
    InitMapBuffers();
    test::LentBuffers lent;
    platform::SetTestClock(5000);
    FadingFieldView view;
    view.step = 100;
    CurrentMapIndex = 0;

    // A map number past the list still ends the script with kScriptMapChanged, but the current map
    // stays and no fade starts.
    EXPECT_EQ(Run("ChangeMap 7, (1, 1, 0)\nend"), kScriptMapChanged);  // no such map
    EXPECT_EQ(CurrentMapIndex, 0);
    EXPECT_TRUE(view.blends.empty());

    // Hidden beforehand, so the check below shows that the map change itself brings the leader
    // back.
    PartyActors[0].hidden = 1;
    EXPECT_EQ(Run("ChangeMap 1, (5, 6, 0)\nflag[2] = 1\nend"), kScriptMapChanged);
    EXPECT_EQ(GetFlag(2), 0);  // the script ends with the map change
    EXPECT_EQ(CurrentMapIndex, 1);
    EXPECT_EQ(PartyActors[0].cell, (std::array<uint8_t, 3>{5, 6, 0}));
    EXPECT_EQ(PartyMotion[0].x, (5 << 16) + kCellCentre);
    EXPECT_EQ(PartyActors[0].hidden, 0);
    EXPECT_EQ(view.clears, 1);
    EXPECT_GE(view.presents, 1);
    // Out to black, then in from black, ending on the faint blend of 1.
    EXPECT_EQ(Amounts(view.blends, 0, view.blends.size()),
              (std::vector<int32_t>{0, 100, 200, 255, 255, 155, 55, 0, 1}));
    // The three colour parts add up to 0, which means black for both halves of the fade.
    for (const auto& b : view.blends) EXPECT_EQ(b[0] + b[1] + b[2], 0);
    platform::SetTestClock(std::nullopt);
    MapList.Clear();
    MapNameList.Clear();
    FreeMapBuffers();
}

}  // namespace
}  // namespace qv
