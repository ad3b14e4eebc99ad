/*
 * Checks the frame clock, the random encounter roll and the state machines that drive the title
 * screen and the game. The clock tests put a test clock in place of the real one, move it by a
 * known time and compare the units a tick returns. The encounter tests set the flags, counter and
 * step flag, call RollRandomEncounter and look at GameState, which stays at 10 without a battle
 * and becomes 40 when one starts. The last tests set a state number and run ticks to see which
 * state follows. These values are global, so the tests set them before each roll or tick.
 */
#include <gtest/gtest.h>

#include <set>

#include "field/battle_port.h"
#include "field/catalogues.h"
#include "field/state.h"
#include "field/roster.h"
#include "field/variables.h"
#include "platform/clock.h"
#include "platform/rand.h"
#include "support/fake_field_view.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// Gives a test or loop pass a known start; its destructor removes the test clock and restores
// speed and modes even when a check has failed.
struct ClockReset {
    ClockReset() {
        platform::SetTestClock(1000);
        InitFrameClock();
        // Has to match the test clock, or the first tick would count the gap between the two as
        // elapsed time.
        LastClockTime = 1000;
        GameSpeed = 256;
        BattleClockMode = EndingClockMode = 0;
    }
    ~ClockReset() {
        platform::SetTestClock(std::nullopt);
        GameSpeed = 256;
        BattleClockMode = EndingClockMode = 0;
    }
};

TEST(FrameClock, UnitsPerTick) {
    // Units are milliseconds * speed / 256 rounded down: 30 ms at 64 is 7.5 and gives 7. A tick is
    // capped at 150, in battle at 600; the ending mode lifts the first cap but not the battle one.
    struct Case {
        const char* what;
        int32_t speed;
        int battle, ending;
        uint32_t ms, units;
    } cases[] = {
        {"100 %, 20 ms", 256, 0, 0, 20, 20},
        {"100 %, 200 ms capped", 256, 0, 0, 200, 150},
        {"battle, 1 s", 256, 1, 0, 1000, 600},
        {"battle, 400 ms", 256, 1, 0, 400, 400},
        {"ending, 1 s uncapped", 256, 0, 1, 1000, 1000},
        {"ending in battle keeps the battle cap", 256, 1, 1, 1000, 600},
        {"25 %, 30 ms", 64, 0, 0, 30, 7},
        {"200 %, 50 ms", 512, 0, 0, 50, 100},
        {"no time", 256, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so the time and modes of one row do not reach the next.
        ClockReset reset;
        GameSpeed = c.speed;
        SetBattleClock(c.battle);
        SetEndingClock(c.ending);
        platform::AdvanceTestClock(c.ms);
        EXPECT_EQ(TickFrameClock(), c.units) << c.what;
        EXPECT_EQ(GetFrameDelta(), c.units) << c.what;
    }
}

TEST(FrameClock, TimerWrapAndSpeedSetting) {
    ClockReset reset;
    platform::SetTestClock(0xFFFFFFF0u);
    LastClockTime = 0xFFFFFFF0u;
    // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits. The unsigned difference from the last time is still
    // 0x20 = 32, while a plain comparison would make the clock seem to run backwards.
    platform::AdvanceTestClock(0x20);  // wraps past zero
    EXPECT_EQ(TickFrameClock(), 32u);
    // Short frames at a slow speed add up instead of each rounding to nothing.
    GameSpeed = 64;
    uint32_t total = 0;
    // Each tick is worth 0.25 units; 30 of them make 7.5, of which 7 whole units are returned.
    for (int i = 0; i < 30; ++i) {
        platform::AdvanceTestClock(1);
        total += TickFrameClock();
    }
    EXPECT_EQ(total, 7u);
    // The stored speed is the factor times 256, so 0.5 becomes 128; a negative factor is held at
    // 0.
    SetGameSpeed(0.5);
    EXPECT_EQ(GameSpeed, 128);
    EXPECT_DOUBLE_EQ(GetGameSpeed(), 0.5);
    SetGameSpeed(-3.0);
    EXPECT_EQ(GameSpeed, 0);
}

struct EncounterCase {
    const char* what;
    uint8_t freeSteps;
    int32_t counter;
    bool stepped;
    uint8_t freeAfter;
    int32_t counterAfter;
};

// A step uses up a free step first, and while one was available the counter neither drops nor
// rolls. Without free steps the counter drops by one, even from 0 to -1.
TEST(RandomEncounter, CounterAndFreeSteps) {
    const EncounterCase cases[] = {
        {"a step counts down", 0, 5, true, 0, 4},
        {"no step, no count", 0, 5, false, 0, 5},
        {"free steps protect the counter", 3, 5, true, 2, 5},
        {"the last free step leaves the counter", 1, 1, true, 0, 1},
        {"a spent counter does not roll while protected", 2, 0, true, 1, 0},
        {"a spent counter keeps rolling without protection", 0, 0, true, 0, -1},
    };
    for (const auto& c : cases) {
        GameState = 10;
        SetFlag(kFlagEncounterFreeSteps, c.freeSteps);
        SetFlag(kFlagEncounterArea, 7);
        EncounterCounter = c.counter;
        // Takes away a step left over from before, so that the row without a step really has none.
        TakeStepFlag();
        if (c.stepped) SetStepFlag();
        RollRandomEncounter();
        EXPECT_EQ(GetFlag(kFlagEncounterFreeSteps), c.freeAfter) << c.what;
        EXPECT_EQ(EncounterCounter, c.counterAfter) << c.what;
        EXPECT_EQ(GameState, 10) << c.what;  // the stand-in area has no formations
    }
    SetFlag(kFlagEncounterFreeSteps, 0);
    SetFlag(kFlagEncounterArea, 0);
}

// The counter starts at 1, so one step spends it and brings the roll. Chance 100 beats every draw,
// as draws run from 0 to 99, yet weights that add up to 0 or area number 0 still prevent the
// battle.
TEST(RandomEncounter, RollStartsABattleOnlyFromAnAreaWithWeights) {
    struct Case {
        const char* what;
        uint16_t areaId, chance;
        uint16_t weights[2];
        int32_t stateAfter;
    } cases[] = {
        {"sure roll", 7, 100, {0, 5}, 40},
        {"no chance", 7, 0, {0, 5}, 10},
        {"zero weights", 7, 100, {0, 0}, 10},
        {"area 0", 0, 100, {0, 5}, 10},
    };
    for (const auto& c : cases) {
        AreaRecord area;
        area.id = c.areaId;
        area.chance = c.chance;
        area.count = 2;
        area.formations = {3, 4};
        area.weights = {c.weights[0], c.weights[1]};
        // The record with id 0xFFFF marks the end of the area table.
        AreaRecord end;
        end.id = 0xFFFF;
        AreaCatalogue = {area, end};
        GameState = 10;
        SetFlag(kFlagEncounterArea, uint8_t(c.areaId));
        EncounterCounter = 1;
        SetStepFlag();
        RollRandomEncounter();
        EXPECT_EQ(GameState, c.stateAfter) << c.what;
        if (c.stateAfter == 40) {
            // The next counter is a draw from 0 to 24 plus 5, hence 5 to 29.
            EXPECT_GE(EncounterCounter, 5) << c.what;
            EXPECT_LE(EncounterCounter, 29) << c.what;
        } else {
            EXPECT_EQ(EncounterCounter, 0) << c.what;  // stays spent: the next step rolls again
        }
    }
    AreaCatalogue.clear();
    SetFlag(kFlagEncounterArea, 0);
    GameState = 0;
}

TEST(RandomEncounter, TheRollFollowsItsDrawsForAnySeed) {
    // Takes the place of the battle code and notes just the formation and the escape setting, so a
    // roll can be checked without running a battle.
    struct Recorder : BattlePort {
        void BeginBattle(int id) override { formation = id; }
        void SetEscapeForbidden(int v) override { forbidden = v; }
        void ClearRememberedCommands() override {}
        int Step() override { return 1; }
        void SetCameraMode(int) override {}
        int32_t CameraMode() const override { return 0; }
        int formation = -1, forbidden = -1;
    } port;
    BattlePort* previous = GetBattlePort();
    // The port is a local object, so the previous one has to be set again before the test returns.
    SetBattlePort(&port);
    AreaRecord area;
    area.id = 7;
    area.chance = 60;
    area.count = 3;
    area.formations = {11, 12, 13};
    area.weights = {2, 5, 3};
    AreaRecord end;
    end.id = 0xFFFF;
    AreaCatalogue = {area, end};
    SetFlag(kFlagEncounterArea, 7);
    int battles = 0, misses = 0;
    std::set<int> picked;
    for (uint32_t k = 1; k <= 40; ++k) {
        const uint32_t seed = k * 2654435761u;  // spread out: near seeds give near first draws
        // The three draws in their order: the chance, the weighted pick, the next counter.
        platform::SRand(seed);
        // These lines repeat the arithmetic of the roll, so their order and divisors must match
        // it. The pick runs from 0 to 9 and the weights 2, 5 and 3 split it: 0 to 1 gives
        // formation 11, 2 to 6 gives 12, and 7 to 9 gives 13.
        const int chanceDraw = platform::Rand() % 1000 / 10;
        const int pick = platform::Rand() % 100 / 10;  // sum of the weights 10, times 10
        const int nextCounter = platform::Rand() % 250 / 10 + 5;
        const int want = pick < 2 ? 11 : pick < 7 ? 12 : 13;
        // Seeding again with the same value gives the roll the very draws predicted above.
        platform::SRand(seed);
        // The checks expect no -1 after a battle, so a value left at -1 shows that the port was
        // not called.
        port.formation = port.forbidden = -1;
        GameState = 10;
        EncounterCounter = 1;
        SetStepFlag();
        RollRandomEncounter();
        if (chanceDraw >= 60) {
            ++misses;
            EXPECT_EQ(GameState, 10) << seed;
            EXPECT_EQ(port.formation, -1) << seed;
            EXPECT_EQ(EncounterCounter, 0) << seed;
            continue;
        }
        ++battles;
        EXPECT_EQ(GameState, 40) << seed;
        EXPECT_EQ(port.formation, want) << seed;
        picked.insert(port.formation);
        EXPECT_EQ(port.forbidden, 0) << seed;
        EXPECT_EQ(EncounterCounter, nextCounter) << seed;
    }
    // Both outcomes and all three formations have to turn up, or the loop would have left a path
    // untested.
    EXPECT_GT(battles, 0);
    EXPECT_GT(misses, 0);
    EXPECT_EQ(picked.size(), 3u);
    SetBattlePort(previous);
    AreaCatalogue.clear();
    SetFlag(kFlagEncounterArea, 0);
    GameState = 0;
}

TEST(StateMachines, TheTitleScreenNamesTheFieldViewMain) {
    test::RecordingMainFrame frame;
    test::FakeFieldView view;
    view.caption = "\x91\xba";  // a map name left from a game
    // Unloading first makes the next tick the one that enters the title screen, whatever an
    // earlier test left behind.
    UnloadTitleScreen();
    TitleScreenTick();  // the first tick enters the title screen
    EXPECT_EQ(view.caption, "\x83\x81\x83\x43\x83\x93");  // メイン
    EXPECT_TRUE(view.pictureMode);
    UnloadTitleScreen();
}

TEST(StateMachines, TopStatesHandOver) {
    TopState = 10;
    GameState = 0;
    RunTopState();  // enters the game and runs the new game in the same tick
    EXPECT_EQ(TopState, 20);
    EXPECT_EQ(PreviousTopState, 20);
    EXPECT_EQ(GameState, 10);  // no event 1 to start
    TopState = 99;
    RunTopState();
    EXPECT_EQ(PreviousTopState, 99);
    // The movie and the book return to where they were started from.
    for (int32_t state : {30, 40}) {
        TopState = 20;
        // The first tick stays in the new state and the second goes back to the previous one, so
        // this has to hold 20 before the state changes.
        PreviousTopState = 20;
        TopState = state;
        RunTopState();
        EXPECT_EQ(TopState, state);
        RunTopState();
        EXPECT_EQ(TopState, 20);
        EXPECT_EQ(ResumeTopState, 20);
    }
    GameState = 40;
    RunGameState();  // the battle ends at once and is won
    EXPECT_EQ(GameState, 10);
    // State 50 hands over to 20 in one tick, and it takes a second tick to come back to 10.
    GameState = 50;
    RunGameState();
    EXPECT_EQ(GameState, 20);
    RunGameState();  // no script: ends at once
    EXPECT_EQ(GameState, 10);
    TopState = 0;
    GameState = 0;
}

}  // namespace
}  // namespace qv
