/*
 * Checks how one world tick of pointer input becomes a walking request, a check request and a
 * cursor. Each call to ComputeWalkInput takes a cursor state that carries over between calls and a
 * pointer sample whose aim is an angle off the leader's facing. FollowCursorDirection is tested
 * apart, as a plain function of the direction already shown and a facing.
 */
#include "field/walk_input.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WalkInput, RequestsFromTheAngle) {
    struct Case {
        const char* name;
        bool ownCell;
        int d;
        bool run;
        int move, turn;
    };
    // The sign of the angle picks the turn: 8 gives 2 and -8 gives 1. Stepping back swaps them, so
    // 105 gives 1 and -105 gives 2.
    const Case cases[] = {
        {"own cell", true, 0, false, 0, 0},      {"straight ahead", false, 7, false, 1, 0},
        {"walks and turns", false, 8, false, 1, 2}, {"turns the other way", false, -8, false, 1, 1},
        {"47 still walks", false, 47, false, 1, 2}, {"48 turns on the spot", false, 48, false, 0, 2},
        {"104 turns", false, -104, false, 0, 1},    {"105 steps back", false, 105, false, 3, 1},
        {"back turns toward", false, -105, false, 3, 2}, {"a run", false, 0, true, 2, 0},
    };
    for (const Case& c : cases) {
        WalkCursorState cur;
        WalkPointer p;
        p.buttonHeld = true;
        p.runRequested = c.run;
        p.aim = LeaderAim{c.ownCell, c.d, 0};
        WalkResult r = ComputeWalkInput(cur, p, true);
        EXPECT_EQ(r.input.WalkMove, c.move) << c.name;
        EXPECT_EQ(r.input.WalkTurn, c.turn) << c.name;
        EXPECT_EQ(r.cursor, WalkCursorKind::Walk) << c.name;
    }
}

TEST(WalkInput, CheckCursorAndScript) {
    WalkCursorState cur;
    WalkPointer p;
    p.buttonHeld = true;
    p.aim = LeaderAim{false, 0, 0};
    p.secondaryDown = true;
    WalkResult r = ComputeWalkInput(cur, p, true);
    EXPECT_EQ(r.input.WalkCheck, 1);
    EXPECT_EQ(r.input.WalkMove, 0);
    // The secondary button is still down here, so the running script alone is what drops the
    // check.
    p.scriptRunning = true;
    r = ComputeWalkInput(cur, p, true);
    EXPECT_EQ(r.input.WalkCheck, 0);
    EXPECT_EQ(r.cursor, WalkCursorKind::Wait);
    // Running advances the cursor's phase every world tick, walking every second one.
    WalkCursorState walkCur, runCur;
    WalkPointer w;
    w.buttonHeld = true;
    w.aim = LeaderAim{false, 0, 0};
    WalkPointer run = w;
    run.runRequested = true;
    for (int i = 0; i < 4; ++i) {
        ComputeWalkInput(walkCur, w, true);
        ComputeWalkInput(runCur, run, true);
    }
    EXPECT_EQ(walkCur.CursorPhase, 2);
    EXPECT_EQ(runCur.CursorPhase, 4);
    struct Dir {
        int32_t current;
        uint8_t facing;
        int32_t expected;
    };
    // Facing 152 is the middle of direction 0; its neighbours' sectors hold it.
    for (Dir d : {Dir{0, 152, 0}, Dir{0, 128, 0}, Dir{0, 176, 0}, Dir{0, 192, 1}, Dir{1, 176, 1},
                  Dir{3, 0, 3}, Dir{0, 112, 6}, Dir{2, 128, 7}})
        EXPECT_EQ(FollowCursorDirection(d.current, d.facing), d.expected) << int(d.facing);
}

}  // namespace
}  // namespace qv
