/*
 * Checks scenario loading and what runs on the loaded tables: scripts, triggers, doors, shops,
 * talkers and timers. A test writes a complete set of empty files, replaces the ones it cares
 * about with bytes built by hand, and calls LoadScenario, which fills the global tables. It then
 * queues triggers, asks for doors or advances the clock, and steps the started scripts until they
 * end. Results are read from flags, gold and table entries, so the test scripts do little more
 * than write a flag or count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/pak.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "platform/byte_writer.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "support/recording_main_frame.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Little-endian bytes written field by field, as the scenario files lay them out.
struct Bytes : platform::ByteWriterOf<Bytes> {
    // The base class is given Bytes as its parameter, so U8 and the like return a Bytes and these
    // additions can stand anywhere in a chain.
    Bytes& Cell(int x, int y, int z) { return U8(uint8_t(x)).U8(uint8_t(y)).U8(uint8_t(z)); }
    // A zero-terminated text.
    Bytes& Text(const char* s) { return Raw(std::span(reinterpret_cast<const uint8_t*>(s), std::strlen(s) + 1)); }
};

// One door record of 10 bytes: the cell, two zero bytes, the condition type, then its operands A
// and B as 16-bit words.
Bytes Door(int x, int y, int z, int type, int a, int b) {
    Bytes d;
    d.Cell(x, y, z).U8(0).U8(0).U8(type).U16(a).U16(b);
    return d;
}

// The tables, flags and party are globals, so SetUp clears them for each test. CurrentMapIndex is
// 3, and treasure flags are kept per map, so a test must set them for map 3.
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "SCR");
        platform::SetGameFolder(dir.path());
        PakInit();
        ResetScriptState();
        ClearScriptVariables();
        ResetScenarioTables();
        PartyIds = {0, 1, 2, 0, 0, 0};
        PartyCount = 3;
        PartyActors = {};
        CurrentMapIndex = 3;
    }
    void TearDown() override {
        platform::SetTestClock(std::nullopt);
        FreeScenarioTables();
        PakFreeAll();
    }
    // An existing file is truncated, so a test can call WriteEmpty first and then write over just
    // the files it needs.
    void Write(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir.path() / "SCR" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.Data().data()), std::streamsize(bytes.Data().size()));
    }
    // A scenario with every file present and empty.
    void WriteEmpty(const std::string& base) {
        // Doors, boxes and talkers open with one count, objects and events with four, shops with
        // two. With all of them zero the files are valid and load with result 0.
        Bytes zero;
        zero.I32(0);
        Bytes four;
        four.I32(0).I32(0).I32(0).I32(0);
        Bytes shops;
        shops.I32(0).I32(0);
        Write(base + ".DR", zero);
        Write(base + ".TR", zero);
        Write(base + ".TK", zero);
        Write(base + ".OB", four);
        Write(base + ".EV", four);
        Write(base + ".SP", shops);
    }
    // Events: one location trigger (kind, cell) and numbered events, with code.
    Bytes Events(const std::vector<std::array<int, 5>>& triggers,
                 const std::vector<std::array<int, 5>>& events, const std::vector<int32_t>& offsets,
                 const std::vector<uint8_t>& code) {
        // Inside the fixture this method hides the global table of the same name. The four counts
        // come first, then the 6-byte triggers and events, the offsets and the code. The last
        // number of a trigger or event picks an entry of offsets, and that entry is a byte
        // position in the code.
        Bytes e;
        e.I32(int32_t(triggers.size())).I32(int32_t(events.size())).I32(int32_t(offsets.size()));
        e.I32(int32_t(code.size()));
        for (auto& t : triggers) e.Cell(t[0], t[1], t[2]).U8(t[3]).U16(t[4]);
        for (auto& t : events) e.Cell(t[0], t[1], t[2]).U8(t[3]).U16(t[4]);
        for (auto o : offsets) e.I32(o);
        return e.Raw(code);
    }

    test::TempDir dir;
    test::RecordingMainFrame frame;
};

// Code that sets a flag to a value and ends.
std::vector<uint8_t> SetFlagCode(int flag, int value) {
    // Twelve bytes of assignment and three of end, 15 in all, which is where a second script
    // placed behind it begins. The flag number is split low byte first: 300 becomes 44, 1. The
    // value has to fit in one byte.
    return {1, '=', 1, uint8_t(flag), uint8_t(flag >> 8), 0, 0, 7, 0, 0, uint8_t(value), 0,
            2, 0,   0};
}

TEST_F(ScenarioTest, ResultCodeNamesTheLastMissingOrRefusedFile) {
    struct Case {
        const char* what;
        std::vector<std::string> drop;
        int expect;
    } cases[] = {
        {"all present", {}, 0},
        {"no shops", {".SP"}, kScenarioNoShops},
        {"no talkers only", {".TK"}, kScenarioNoTalkers},
        {"doors and events", {".DR", ".EV"}, kScenarioNoEvents},
    };
    for (const auto& c : cases) {
        // Brings back the files that the round before removed.
        WriteEmpty("TOWN");
        for (const auto& ext : c.drop) std::filesystem::remove(dir.path() / "SCR" / ("TOWN" + ext));
        // The load must not stop at the first gap: without .DR and .EV the code names the events,
        // the later of the two. The .MAP ending also shows that the name's extension is replaced.
        EXPECT_EQ(LoadScenario("TOWN.MAP"), c.expect) << c.what;
    }
}

TEST_F(ScenarioTest, MalformedFilesAreRefusedWhole) {
    struct Case {
        const char* what;
        const char* ext;
        Bytes bytes;
        int expect;
    };
    Bytes tooManyDoors;
    tooManyDoors.I32(kMaxDoors + 1);
    // Writes one record more than the table holds, to match the count. The file is complete, so
    // only the capacity check can refuse it.
    for (int i = 0; i <= kMaxDoors; ++i) tooManyDoors.Raw(Door(i, 0, 0, 7, 0, 0).Data());
    Bytes shortDoors;
    shortDoors.I32(2).Raw(Door(1, 1, 0, 7, 0, 0).Data());
    Bytes negativeCount;
    negativeCount.I32(-1);
    Bytes codeTooLong;
    // The size alone is over the limit and no code follows it.
    codeTooLong.I32(0).I32(0).I32(0).I32(int32_t(kCodeBlockSize) + 1);
    Bytes shopWithoutEnd;
    shopWithoutEnd.I32(1).I32(0).I32(0).I32(0).I32(0).U16(0).U8(10).U8(0);
    shopWithoutEnd.I32(1).I32(0).U16(5).U16(0);  // one item, no end mark
    Bytes poolTooLong;
    poolTooLong.I32(0).I32(0);
    for (size_t i = 0; i <= kShopTextPoolSize; ++i) poolTooLong.U8('a');
    Bytes talkerBlockTooLong;
    talkerBlockTooLong.I32(0);
    for (size_t i = 0; i <= kMessageBlockSize; ++i) talkerBlockTooLong.U8(0);
    Case cases[] = {
        {"doors over capacity", ".DR", tooManyDoors, kScenarioNoDoors},
        {"doors cut short", ".DR", shortDoors, kScenarioNoDoors},
        {"negative box count", ".TR", negativeCount, kScenarioNoBoxes},
        {"event code over its block", ".EV", codeTooLong, kScenarioNoEvents},
        {"shop list without end mark", ".SP", shopWithoutEnd, kScenarioNoShops},
        {"shop text pool over its block", ".SP", poolTooLong, kScenarioNoShops},
        {"talker messages over their block", ".TK", talkerBlockTooLong, kScenarioNoTalkers},
    };
    for (const auto& c : cases) {
        // All six files are made good again in each round, so the result code can come only from
        // the one replaced next.
        WriteEmpty("BAD");
        Write(std::string("BAD") + c.ext, c.bytes);
        EXPECT_EQ(LoadScenario("BAD"), c.expect) << c.what;
        EXPECT_EQ(DoorCount, 0) << c.what;
        EXPECT_EQ(ShopCount, 0) << c.what;
    }
}

TEST_F(ScenarioTest, BoxOpenedBeforeStaysOpenAndShopListsEndAtTheirMark) {
    WriteEmpty("T");
    Bytes boxes;
    boxes.I32(2);
    boxes.Cell(4, 4, 0).U8(0).U8(0).U8(7).U16(12).U16(0).U16(0);
    boxes.Cell(5, 4, 0).U8(0).U8(0).U8(7).U16(13).U16(0).U16(0);
    Write("T.TR", boxes);
    Bytes shops;
    shops.I32(2);
    // The second word is the offset of text 1 in the pool: "hello" and its zero take 6 bytes, so
    // "bye" starts at 6.
    shops.I32(0).I32(6).I32(0).I32(0).U16(0).U8(10).U8(0);  // items 0.. up to the end mark
    shops.I32(0).I32(0).I32(0).I32(0).U16(2).U8(8).U8(0);   // first index is the end mark
    shops.I32(3);
    for (int id : {101, 102, 0xFFFF}) shops.I32(0).U16(id).U16(0);
    shops.Text("hello").Text("bye");
    Write("T.SP", shops);
    // Map 3, box 1: the flag has to be set before loading, since the load reads it to choose the
    // box's first state.
    SetTreasureFlag(3, 1, 1);
    ASSERT_EQ(LoadScenario("T"), 0);
    EXPECT_EQ(TreasureBoxes[0].walkState, kClosed);
    EXPECT_EQ(TreasureBoxes[1].walkState, kOpening);
    EXPECT_EQ(TreasureBoxes[0].moveRequest, 12);
    OpenTreasureBox(1);  // already opened: nothing happens
    EXPECT_EQ(TreasureBoxes[1].walkState, kOpening);
    auto first = ShopItemList(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], 102);
    EXPECT_TRUE(ShopItemList(1).empty());
    // There are only two shops; an index past them gives an empty list.
    EXPECT_TRUE(ShopItemList(2).empty());
    EXPECT_STREQ(ShopText(Shops[0].textOffsets[1]), "bye");
    EXPECT_EQ(ShopText(5000), nullptr);
}

TEST_F(ScenarioTest, TalkerMessagesFollowTheChain) {
    WriteEmpty("T");
    Bytes tk;
    tk.I32(1).Cell(2, 2, 0).U8(0).U8(0).U8(0).U8(0).U16(0).U8(0).U8(0);
    tk.U8(kOperandConstant).U16(0).U16(2).I32(0);  // selector: the constant 2
    // Each message starts with the 16-bit offset of the next one. "one" takes 2 + 4 = 6 bytes, so
    // "two" is at 6 and "three" at 12; index 2 is reached by following 0, 6, 12.
    tk.U16(6).Text("one");                         // at 0, next at 6
    tk.U16(12).Text("two");                        // at 6, next at 12
    tk.U16(0).Text("three");                       // at 12
    Write("T.TK", tk);
    ASSERT_EQ(LoadScenario("T"), 0);
    EXPECT_STREQ(TalkerMessage(Talkers[0], 0), "one");
    EXPECT_STREQ(TalkerMessage(Talkers[0], 2), "three");
    EXPECT_STREQ(TalkerMessage(Talkers[0], 3), "one");  // the chain wraps to offset 0
    // A start far outside the message block must give a null pointer.
    Talkers[0].firstMessage = 100000;
    EXPECT_EQ(TalkerMessage(Talkers[0], 0), nullptr);
}

TEST_F(ScenarioTest, InitScriptsAreCutAfter4096Nodes) {
    WriteEmpty("T");
    // One object whose init script adds to the gold 5000 times before setting flag 9.
    std::vector<uint8_t> code;
    // Each node is 12 bytes, so the whole code is 5000 * 12 + 15 = 60015 bytes.
    for (int i = 0; i < 5000; ++i) code.insert(code.end(), {1, '+', 6, 0, 0, 0, 0, 7, 0, 0, 1, 0});
    auto tail = SetFlagCode(9, 1);
    code.insert(code.end(), tail.begin(), tail.end());
    Bytes ob;
    // The third count is the length of the init code and the fourth that of the check code; only
    // the first is used here.
    ob.I32(1).I32(1).I32(int32_t(code.size())).I32(0);
    ob.Cell(1, 1, 0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0).U16(0);
    ob.I32(0).I32(0).Raw(code);
    Write("T.OB", ob);
    Write("T.EV", Events({}, {{0, 0, 0, 0, 0}}, {0}, SetFlagCode(10, 7)));
    ASSERT_EQ(LoadScenario("T"), 0);
    // Cleared after loading, so the gold counts exactly the nodes that RunObjectInitScripts ran:
    // 4096 of 5000, and flag 9 is never reached.
    Gold = 0;
    RunObjectInitScripts();
    EXPECT_EQ(FlagArray[9], 0);
    EXPECT_EQ(Gold, 4096);
    EXPECT_EQ(FlagArray[10], 7);  // event 0 ran to its end
}

TEST_F(ScenarioTest, QueueKeepsOneEntryPerKindAndCell) {
    // A negative kind is not queued. Of the next three calls the second repeats a kind and cell,
    // and its different last argument doesn't make it a new entry, which leaves two.
    QueueTrigger(-1, 0, 0, 0, 0);
    QueueTrigger(kTriggerEntered, 1, 2, 0, 0);
    QueueTrigger(kTriggerEntered, 1, 2, 0, 9);
    QueueTrigger(kTriggerCheck, 1, 2, 0, 0);
    EXPECT_EQ(TriggerCount, 2);
    // Splitting i over x and y gives 2000 different cells (300 becomes 44, 1), and z = 1 keeps
    // them apart from those above. The queue stops one short of its slots and drops the rest.
    for (int i = 0; i < 2000; ++i) QueueTrigger(kTriggerCheck, uint8_t(i), uint8_t(i >> 8), 1, 0);
    EXPECT_EQ(TriggerCount, kTriggerQueueSlots - 1);
}

TEST_F(ScenarioTest, DispatchMatchesKindsAndPrefersObjectsOverBoxes) {
    WriteEmpty("T");
    auto code = SetFlagCode(20, 1);
    auto check = SetFlagCode(21, 1);
    Write("T.EV", Events({{3, 3, 0, kTriggerEntered, 0}}, {}, {0}, code));
    Bytes ob;
    ob.I32(1).I32(1).I32(0).I32(int32_t(check.size()));
    // The object stands one level above the box, so it can win only if the lookup allows a height
    // difference of 1.
    ob.Cell(6, 6, 1).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U16(0).U16(0);
    ob.I32(0).I32(0).Raw(check);
    Write("T.OB", ob);
    Bytes boxes;
    boxes.I32(1).Cell(6, 6, 0).U8(0).U8(0).U8(7).U16(5).U16(0).U16(0);
    Write("T.TR", boxes);
    ASSERT_EQ(LoadScenario("T"), 0);

    QueueTrigger(kTriggerCheck, 3, 3, 0, 0);  // examining a cell with an entry trigger
    EXPECT_EQ(DispatchTriggers(), 0);
    QueueTrigger(kTriggerEntered, 3, 3, 0, 0);
    EXPECT_EQ(DispatchTriggers(), 1);
    while (ScriptStep(nullptr) == kScriptContinues) {
    }
    EXPECT_EQ(FlagArray[20], 1);

    QueueTrigger(kTriggerCheck, 6, 6, 0, 0);  // object (z within 1) and box in one cell
    EXPECT_EQ(DispatchTriggers(), 1);
    while (ScriptStep(nullptr) == kScriptContinues) {
    }
    EXPECT_EQ(FlagArray[21], 1);
    EXPECT_EQ(TreasureBoxes[0].walkState, kClosed);
    // The first trigger, which matched nothing, is gone as well: dispatching uses up entries
    // whether or not they start a script.
    EXPECT_EQ(TriggerCount, 0);
}

TEST_F(ScenarioTest, DoorsOpenByTheirConditionAndSideBySide) {
    WriteEmpty("T");
    Bytes doors;
    doors.I32(4);
    doors.Raw(Door(2, 2, 0, 0, 0, 0).Data());  // type 0 never opens
    doors.Raw(Door(5, 5, 0, 7, 0, 0).Data());  // type 7 with B = 0 always opens
    doors.Raw(Door(6, 5, 0, 1, 1, 0).Data());  // beside it, locked by its own flag: opens with it
    doors.Raw(Door(7, 5, 1, 7, 0, 0).Data());  // next along but one higher: stays
    Write("T.DR", doors);
    ASSERT_EQ(LoadScenario("T"), 0);
    // The request is the door index with a marker bit added. Even a script's request doesn't open
    // type 0.
    TryOpenDoor(0 | kDoorAskedByScript);
    EXPECT_EQ(Doors[0].walkState, kClosed);
    EXPECT_EQ(IsCellOccupied(2, 2, 0), 1);
    TryOpenDoor(1 | kDoorAskedByScript);
    EXPECT_EQ(Doors[1].walkState, kOpen);
    EXPECT_EQ(Doors[2].walkState, kOpen);
    EXPECT_EQ(Doors[3].walkState, kClosed);
    EXPECT_EQ(IsCellOccupied(5, 5, 0), 0);
}

TEST_F(ScenarioTest, StartersTakeAnyOffsetInsideTheCodeBlock) {
    WriteEmpty("T");
    std::vector<uint8_t> code = SetFlagCode(30, 1);
    // Offsets count as valid from 0 to 65535, whatever the length of the loaded code. The 15 bytes
    // here leave 40000 valid but empty, while 65536 and -1 are refused.
    Write("T.EV", Events({}, {{1, 1, 0, 0, 0}, {1, 1, 0, 1, 1}, {1, 1, 0, 2, 2}, {1, 1, 0, 3, 3}},
                         {0, 40000, 65536, -1}, code));
    ASSERT_EQ(LoadScenario("T"), 0);
    struct Case {
        int event;
        bool starts;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (auto c : cases) {
        EXPECT_EQ(StartEventScript(c.event) != 0, c.starts) << c.event;
        if (!c.starts) continue;
        // Past the loaded code the block is empty: that script ends on its first step.
        int steps = 0;
        while (ScriptStep(nullptr) == kScriptContinues && steps < 10) ++steps;
        // For event 0 the assignment continues and the next step ends, so one step is counted;
        // empty code ends at once and counts none.
        EXPECT_EQ(steps, c.event == 0 ? 1 : 0) << c.event;
    }
    EXPECT_EQ(FlagArray[30], 1);
}

TEST_F(ScenarioTest, TimersRunOverTheNumberedEntries) {
    WriteEmpty("T");
    std::vector<uint8_t> code = {1, '+', 1, 30, 0, 0, 0, 7, 0, 0, 1, 0, 2, 0, 0,   // flag 30
                                 1, '+', 1, 31, 0, 0, 0, 7, 0, 0, 1, 0, 2, 0, 0};  // flag 31
    // Entry 0 (number 1) lies inside the draw area, entries 1 and 2 far outside it.
    Write("T.EV", Events({}, {{75, 125, 0, 1, 0}, {1, 1, 0, 0, 1}, {1, 1, 0, 40, 0}}, {0, 15}, code));
    ASSERT_EQ(LoadScenario("T"), 0);
    EXPECT_EQ(SetEventTimer(40, 3, kTimerRepeat), 0);  // a number past the table's entries
    EXPECT_EQ(SetEventTimer(3, 3, kTimerRepeat), 0);
    EXPECT_EQ(SetEventTimer(2, 3, kTimerRepeat), 1);  // no event has number 2: it fires for nothing
    ASSERT_EQ(SetEventTimer(1, 3, kTimerRepeat), 1);
    ASSERT_EQ(SetEventTimer(0, 1, kTimerOnce), 1);
    platform::SetTestClock(1000);
    // This tick only sets the starting point; the frames counted below are 30 units each.
    TickFrameClock();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            platform::AdvanceTestClock(30);
            TickFrameClock();
            // A started script is run to its end within the same frame, so it is not still active
            // when the next trigger is due.
            if (DispatchTriggers())
                while (ScriptStep(nullptr) == kScriptContinues) {
                }
        }
    };
    // 33 frames make 990 units, so the one-second timer comes due in frame 34.
    frames(34);                   // 1020 units: timer 0 starts event number 0 (entry 1's code)
    EXPECT_EQ(FlagArray[31], 1);  // once, then off
    EXPECT_EQ(FlagArray[30], 0);
    EXPECT_EQ(FlagArray[8188], 1);  // from the cell of entry 0
    frames(67);  // timer 1 missed the frame timer 0 fired in: 3000 units one frame later
    EXPECT_EQ(FlagArray[30], 1);
    EXPECT_EQ(FlagArray[8188], 0);  // from the cell of entry 1
    // Timer 1 starts again from zero after firing, and 100 frames of 30 units are exactly its
    // 3000, so it fires once more here.
    frames(100);
    EXPECT_EQ(FlagArray[31], 1);
    EXPECT_EQ(FlagArray[30], 2);
    EXPECT_EQ(EventTimers[0].mode, kTimerOff);
}

}  // namespace
}  // namespace qv
