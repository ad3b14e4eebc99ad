/*
 * Tests the battle sequence from both ends: appending commands to the global list, and playing
 * them. The player fixture replaces the clock, frame update and sound with hooks, so a test
 * decides how long a frame takes and what happens in it. A test appends commands, calls the player
 * once per expected stop, then compares the position, battle state and affected objects. Because
 * all of this state is global, Reset must run before a new sequence is tried within one test.
 */
#include "battle/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/records.h"
#include "battle/stage.h"
#include "battle/state.h"
#include "platform/message_box.h"
#include "platform/rand.h"
#include "recording_battle_view.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// Fixed point with 16 fraction bits: U(4) is 262144. Multiplying instead of shifting also works
// for negative values.
constexpr int32_t U(int v) { return v * 65536; }

TEST(AppendSequenceCommand, AppendsAtTheCountAndWritesAtAPositionShorteningTheList) {
    ClearBattleSequence();
    // Position -1 means append, and the result is the index the command was written to.
    EXPECT_EQ(AppendSequenceCommand(-1, SeqShow, 12, 1, 1), 0);
    EXPECT_EQ(AppendSequenceCommand(-1, SeqWait, 0, 0, 300), 1);
    EXPECT_EQ(AppendSequenceCommand(-1, SeqEnd), 2);
    EXPECT_EQ(SequenceCount, 3);
    EXPECT_EQ(BattleSequence[1], (SequenceCommand{SeqWait, 0, 0, 300, 0, 0, 0, 0, 0}));
    // Writing at a smaller position shortens the list to that position + 1.
    EXPECT_EQ(AppendSequenceCommand(1, SeqCameraTarget, 0, 0, 1, 2, 3, 4, 5, 6), 1);
    EXPECT_EQ(SequenceCount, 2);
    EXPECT_EQ(BattleSequence[1], (SequenceCommand{SeqCameraTarget, 0, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(AppendSequenceCommand, RefusesPastTheEnd) {
    ClearBattleSequence();
    // Writing to the last position makes the list full at once, although nothing before it was
    // written.
    EXPECT_EQ(AppendSequenceCommand(kSequenceLength - 1, SeqNop), kSequenceLength - 1);
    EXPECT_EQ(SequenceCount, kSequenceLength);
    EXPECT_EQ(AppendSequenceCommand(-1, SeqEnd), -1);
    EXPECT_EQ(AppendSequenceCommand(kSequenceLength, SeqEnd), -1);
    EXPECT_EQ(SequenceCount, kSequenceLength);
    EXPECT_EQ(BattleSequence[kSequenceLength - 1].opcode, SeqNop);
    ClearBattleSequence();
    EXPECT_EQ(SequenceCount, 0);
    // Clearing must empty the commands themselves too, not only set the count to 0.
    EXPECT_EQ(BattleSequence[kSequenceLength - 1], SequenceCommand{});
}

// A player with a fake clock and frame update: each frame takes `delta` units and runs
// `onFrame`, counted.
class SequencePlayer : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        frame_.battleView = &view_;
        // The hooks capture this fixture, so TearDown has to put the previous ones back before the
        // fixture is destroyed.
        previous_ = SetSequencePlayerHooks({
            [this] { return delta_; },
            [this](uint32_t dt) {
                frames_.push_back(dt);
                if (onFrame_) onFrame_();
            },
            [this] { return lastDelta_; },
            [this](int n) { sounds_.push_back(n); },
        });
    }
    void TearDown() override { SetSequencePlayerHooks(previous_); }

    // Puts back the state that the player reads or changes. Tests that try several cases call it
    // between them, and must set delta_ or onFrame_ again afterwards where they need other values.
    void Reset() {
        frames_.clear();
        sounds_.clear();
        view_.fades.clear();
        onFrame_ = nullptr;
        ClearBattleSequence();
        CurrentAction = BattleAction{};
        LoopMark = 0;
        WaitAccumulator = 0;
        Flash = FlashState{};
        PositionRegisters.fill(PositionRegister{});
        CameraMode = kCameraAuto;
        BattleCameraTarget = BattleCameraDefault = BattleCameraCurrent = BattleCamera{};
        // Any value but -1 would do: it lets a test see that SeqEnd sets the mask to -1.
        ElementTintMask = 5;
        BattleState = kBattleStatePlay;
        for (int side : {kSideParty, kSideEnemy, kSideEffect})
            for (int i = 0; i < SideCount(side); ++i) ClearBattlerSlot(side, i);
        BattlePartyCount = 2;
        EnemyCount = 1;
    }

    // Plays calls until SeqEnd (at most `limit`); returns how many calls it took.
    int PlayToEnd(int limit = 50) {
        // A call may play several commands, so the result counts stops, not commands. Reaching the
        // limit gives -1.
        for (int n = 1; n <= limit; ++n) {
            PlayBattleSequence();
            if (BattleState == kBattleStateApply) return n;
        }
        return -1;
    }

    test::RecordingMainFrame frame_;
    test::RecordingBattleView view_;
    SequencePlayerHooks previous_;
    // The length of a frame for waits; lastDelta_ is separate and sets the pace of a flash.
    uint32_t delta_ = 30;
    uint32_t lastDelta_ = 30;
    std::vector<uint32_t> frames_;
    std::vector<int> sounds_;
    std::function<void()> onFrame_;
};

TEST_F(SequencePlayer, PlaysCommandsWithoutWaitsInOneCallAndDrawsNoFrame) {
    AppendSequenceCommand(-1, SeqSound, 7);
    AppendSequenceCommand(-1, SeqShow, 12, 0, 1);
    AppendSequenceCommand(-1, SeqSetFacing, kKindPartyModel, 1, 0x1C0);
    AppendSequenceCommand(-1, SeqAddFacing, kKindPartyModel, 1, 0x150);
    AppendSequenceCommand(-1, SeqSetEffect, 207);
    AppendSequenceCommand(-1, SeqLoopMark);
    AppendSequenceCommand(-1, SeqEnd);
    EXPECT_EQ(PlayToEnd(1), 1);
    EXPECT_TRUE(frames_.empty());
    EXPECT_EQ(sounds_, std::vector<int>{7});
    EXPECT_EQ(EnemyPopupLabels[0].visible, 1);
    // Setting keeps only the low byte, 0x1C0 to 0xC0, and adding uses the low byte of 0x150. The
    // sum 0x110 is stored as it is.
    EXPECT_EQ(PartyModels[1].yaw, 0xC0 + 0x50);  // added without wrapping at 256
    EXPECT_EQ(SpecialEffect, 207);
    EXPECT_EQ(CurrentAction.sequencePosition, 6);  // SeqEnd does not advance
    // The mark set at position 5 is gone: SeqEnd takes it back to 0.
    EXPECT_EQ(LoopMark, 0);
    EXPECT_EQ(ElementTintMask, -1);
    // Reset does not touch this one, so the test clears it itself.
    SpecialEffect = 0;
}

TEST_F(SequencePlayer, WaitCountsFrameDeltasUntilItsTime) {
    struct Case {
        uint32_t delta;
        int32_t wait;
        int calls;
    };
    // A wait ends in the frame where the summed time reaches it. At 30 a frame, 60 takes two
    // frames and 61 takes three, as 60 is still short. A wait of 0 still draws one frame.
    for (Case c : {Case{30, 60, 2}, Case{600, 60, 1}, Case{30, 61, 3}, Case{0, 0, 1}}) {
        Reset();
        delta_ = c.delta;
        AppendSequenceCommand(-1, SeqWait, 0, 0, c.wait);
        AppendSequenceCommand(-1, SeqEnd);
        EXPECT_EQ(PlayToEnd(), c.calls + 1) << c.delta << " " << c.wait;  // the last call only ends
        EXPECT_EQ(int(frames_.size()), c.calls);
        // Time beyond the wait is dropped: a frame of 600 against a wait of 60 carries nothing
        // over to the next wait.
        EXPECT_EQ(WaitAccumulator, 0u);
    }
}

TEST_F(SequencePlayer, LoopBodyRunsOnceMoreInTheFrameItsConditionHolds) {
    // Mark, a sound every frame, loop until enemy 0 has arrived (on the third frame).
    AppendSequenceCommand(-1, SeqWalkTo, kKindEnemyModel, 0, U(120), U(110), 0);
    AppendSequenceCommand(-1, SeqLoopMark);
    AppendSequenceCommand(-1, SeqSound, 3);
    AppendSequenceCommand(-1, SeqLoopArrived, kKindEnemyModel, 0, 0);
    AppendSequenceCommand(-1, SeqEnd);
    onFrame_ = [this] {
        if (frames_.size() == 3) EnemyBattlers[0].moveState = kMoveArrived;
    };
    // Each of the first three calls plays the sound, draws one frame and then tests the condition.
    // It fails twice and jumps back to the mark; in the third frame the enemy arrives, and the
    // fourth call only meets SeqEnd.
    EXPECT_EQ(PlayToEnd(), 4);
    EXPECT_EQ(frames_.size(), 3u);
    EXPECT_EQ(sounds_, (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(EnemyPlacements[0].targetX, 120);
    EXPECT_EQ(EnemyPlacements[0].targetY, 110);
}

TEST_F(SequencePlayer, WaitsForAnimationEventsFramesAndHome) {
    SceneObject& m = PartyModels[0];
    AppendSequenceCommand(-1, SeqWaitAnimEvent, kKindPartyModel, 0, 3);
    AppendSequenceCommand(-1, SeqWaitFrame, kKindPartyModel, 0, 0x10001);  // only the low 16 bits count
    AppendSequenceCommand(-1, SeqReturnHome, kKindPartyModel, 0);
    AppendSequenceCommand(-1, SeqWaitHome, kKindPartyModel, 0, 0);
    AppendSequenceCommand(-1, SeqEnd);
    onFrame_ = [&] {
        switch (frames_.size()) {
        // Event 3 is bit 2. The low byte holds the present events and the next byte the earlier
        // ones, so 0x0404 is no rise and 0x0004 is one.
        case 1: m.eventHistory = 0x0404; break;  // event 3 set, but it was set before too
        case 2: m.eventHistory = 0x0004; break;  // rose now
        case 3: m.loopCount = 1; break;
        case 4: m.loopCount = 2; break;
        case 5: PartyBattlers[0].moveState = kMoveHome; break;
        }
    };
    PlayBattleSequence();
    EXPECT_EQ(CurrentAction.sequencePosition, 0);
    PlayBattleSequence();
    EXPECT_EQ(CurrentAction.sequencePosition, 1);
    PlayBattleSequence();
    EXPECT_EQ(CurrentAction.sequencePosition, 1);  // one loop is not enough for a1 + 1 = 2
    PlayBattleSequence();
    EXPECT_EQ(CurrentAction.sequencePosition, 2);
    PlayBattleSequence();  // sends it home; the frame brings it there
    EXPECT_EQ(CurrentAction.sequencePosition, 4);
    PlayBattleSequence();
    EXPECT_EQ(BattleState, kBattleStateApply);
    // More than two loops also ends an event wait.
    Reset();
    // No event is set here, so only the loop count can let the wait finish.
    PartyModels[0].loopCount = 3;
    AppendSequenceCommand(-1, SeqWaitAnimEvent, kKindPartyModel, 0, 1);
    PlayBattleSequence();
    EXPECT_EQ(CurrentAction.sequencePosition, 1);
}

TEST_F(SequencePlayer, MovementCommandsSetTargetsStatesAndPlacement) {
    // The x value is 100.5; the target keeps whole units, so 100 is expected below.
    PositionRegisters[4] = {U(100) + 0x8000, U(90), U(3)};
    // With kFromRegister in place of x, the next operand is a register number, here 4, and the
    // whole position comes from that register. The speed stays in the last operand.
    AppendSequenceCommand(-1, SeqWalkToAtSpeed, kKindPartyModel, 1, kFromRegister, 4, 0, U(4));
    PlayBattleSequence();
    EXPECT_EQ(PartyPlacements[1].targetX, 100);
    EXPECT_EQ(PartyPlacements[1].targetY, 90);
    EXPECT_EQ(PartyPlacements[1].targetZ, 3);
    EXPECT_EQ(PartyBattlers[1].speed, U(4));
    EXPECT_EQ(PartyBattlers[1].moveState, kMoveAtSpeed);

    struct Case {
        int32_t op;
        int32_t state;
    };
    for (Case c : {Case{SeqWalkTo, kMoveToTarget}, Case{SeqSlideTo, kMoveKeepFacing},
                   Case{SeqSlideToAtSpeed, kMoveAtSpeedKeepFacing}, Case{SeqTurnTo, kMoveTurnToTarget},
                   Case{SeqReturnHome, kMoveReturn}}) {
        // The next command must land at index 0 and be played from there, so both the list and the
        // position start over.
        ClearBattleSequence();
        CurrentAction.sequencePosition = 0;
        // One operand list serves all five commands. SeqTurnTo reads the 200 as a facing, which is
        // checked after the loop, while the walking and sliding commands read it as a position.
        AppendSequenceCommand(-1, c.op, kKindEffectModel, 15, 200, U(1), 0);
        PlayBattleSequence();
        EXPECT_EQ(EffectActors[15].moveState, c.state) << c.op;
    }
    EXPECT_EQ(EffectActorPlacements[15].targetFacing, 200);

    ClearBattleSequence();
    CurrentAction.sequencePosition = 0;
    AppendSequenceCommand(-1, SeqPlaceAt, kKindEnemyModel, 0, U(130) + 5, U(112), U(8));
    PlayBattleSequence();
    EXPECT_EQ(EnemyPlacements[0].homeX, 130);
    EXPECT_EQ(EnemyPlacements[0].targetY, 112);
    // Placing sets home, target and model at once. The fraction of 5 is lost on the way, so the
    // model stands exactly on the whole unit.
    EXPECT_EQ(EnemyModels[0].x, U(130));
    EXPECT_EQ(EnemyModels[0].z, U(8));
    EXPECT_EQ(EnemyBattlers[0].moveState, kMoveArrived);
}

TEST_F(SequencePlayer, RegisterArithmetic) {
    AppendSequenceCommand(-1, SeqRegSet, 0, 0, 1, U(10), -U(6), U(3));
    AppendSequenceCommand(-1, SeqRegSet, 0, 0, 2, U(1), U(2), U(3));
    AppendSequenceCommand(-1, SeqRegAdd, 0, 0, 1, 2);
    AppendSequenceCommand(-1, SeqRegMul, 0, 0, 1, U(1) / 2);
    AppendSequenceCommand(-1, SeqRegDiv, 0, 0, 2, U(4));
    AppendSequenceCommand(-1, SeqRegSet, 0, 0, 3, 7, 8, 9);
    AppendSequenceCommand(-1, SeqRegDiv, 0, 0, 3, 0);
    AppendSequenceCommand(-1, SeqEnd);
    PlayBattleSequence();
    // Register 1 goes from (10, -6, 3) to (11, -4, 6) when register 2 is added, then to (5.5, -2,
    // 3) when multiplied by one half. Register 2 is divided by 4 only after the addition.
    EXPECT_EQ(PositionRegisters[1], (PositionRegister{U(11) / 2, -U(2), U(3)}));
    EXPECT_EQ(PositionRegisters[2], (PositionRegister{U(1) / 4, U(2) / 4, U(3) / 4}));
    EXPECT_EQ(PositionRegisters[3], PositionRegister{});  // division by 0 zeroes
}

TEST_F(SequencePlayer, JitterDrawsOnlyForNonZeroAmplitudes) {
    platform::SRand(77);
    PositionRegisters[0] = {U(50), U(50), U(50)};
    AppendSequenceCommand(-1, SeqRegJitter, 0, 0, 0, 4, 0, int32_t(0x80000002u));
    AppendSequenceCommand(-1, SeqEnd);
    PlayBattleSequence();
    // The same seed replays the draws the player made. There must be exactly two, x then z: a draw
    // for the zero amplitude of y would shift the second one.
    platform::SRand(77);
    // An amplitude of 4 gives whole steps from -4 to 3, since the remainder 0 to 79 is divided by
    // 10 before 4 is taken off.
    const int32_t dx = platform::Rand() % 80 / 10 - 4;
    const int32_t dz = platform::Rand() % 40 / 10 - 2;  // the sign bit of the amplitude is dropped
    EXPECT_EQ(PositionRegisters[0], (PositionRegister{U(50 + dx), U(50), U(50 + dz)}));
}

TEST_F(SequencePlayer, CameraCommandsOnlyInTheAutomaticMode) {
    BattleCameraTarget.focal = U(320);
    AppendSequenceCommand(-1, SeqCameraTarget, 0, 0, U(1), U(2), U(3), 224, 8, U(72));
    AppendSequenceCommand(-1, SeqCameraCut);
    AppendSequenceCommand(-1, SeqEnd);
    // In a mode other than the automatic one both camera commands are passed over, but the
    // sequence still runs on to its end.
    CameraMode = 3;
    PlayBattleSequence();
    EXPECT_EQ(BattleCameraTarget, (BattleCamera{0, 0, 0, 0, 0, 0, U(320)}));
    EXPECT_EQ(BattleCameraCurrent, BattleCamera{});
    EXPECT_EQ(BattleCameraDefault, BattleCamera{});

    CameraMode = kCameraAuto;
    // Rewinds to play the same list again, now with the mode that lets the camera commands work.
    CurrentAction.sequencePosition = 0;
    BattleState = kBattleStatePlay;
    PlayBattleSequence();
    // The focal value is no operand of the command, so the 320 set at the start has to survive.
    const BattleCamera expected{U(1), U(2), U(3), 224, 8, U(72), U(320)};
    EXPECT_EQ(BattleCameraTarget, expected);
    EXPECT_EQ(BattleCameraDefault, expected);
    EXPECT_EQ(BattleCameraCurrent, expected);
}

TEST_F(SequencePlayer, FlashRunsToItsEndWithinTheCall) {
    // Rising red at speed 1: from the full colour back to the scene in steps of the delta.
    lastDelta_ = 85;
    AppendSequenceCommand(-1, SeqFlash, kFlashRed, 1);
    AppendSequenceCommand(-1, SeqEnd);
    // A single call is enough: the flash draws all its steps before the player moves on to the
    // next command.
    PlayBattleSequence();
    EXPECT_EQ(BattleState, kBattleStateApply);
    // Reaching 255 exactly is not past it: one more step stops there.
    EXPECT_EQ(view_.fades, (std::vector<std::array<int32_t, 4>>{
                               {255, 0, 0, 171}, {255, 0, 0, 86}, {255, 0, 0, 1}, {255, 0, 0, 1}}));
    EXPECT_EQ(Flash.active, 0);

    // Falling white from the scene at speed 2, on frames that took no time: it still ends.
    Reset();
    lastDelta_ = 0;
    AppendSequenceCommand(-1, SeqFlash, kFlashRed | kFlashGreen | kFlashBlue | kFlashFalling | kFlashFromFull, 2);
    AppendSequenceCommand(-1, SeqEnd);
    PlayBattleSequence();
    EXPECT_EQ(BattleState, kBattleStateApply);
    ASSERT_FALSE(view_.fades.empty());
    // A frame of no time counts as 30 units, otherwise the flash would never finish. The first
    // step leaves 255 - 30 = 225, halved by speed 2 to 112, so the weight is 144.
    EXPECT_EQ(view_.fades.front(), (std::array<int32_t, 4>{255, 255, 255, 256 - (255 - 30) / 2}));
    EXPECT_EQ(view_.fades.back(), (std::array<int32_t, 4>{255, 255, 255, 256}));
}

TEST_F(SequencePlayer, MalformedCommandsEndTheProgramWithTheirPosition) {
    struct Case {
        SequenceCommand bad;
        int at;
        const char* text;
    };
    // The second field is the index the bad command is written to, and the message must name the
    // position where the player stopped. In the last row the command itself is valid, but the
    // position after it lies outside the list.
    const Case cases[] = {
        {{SeqShow, 5, 0}, 1, "Sequence Error in 1"},                 // a kind SeqShow does not take
        {{38, 0, 0}, 1, "Sequence Error in 1"},                      // no such opcode
        {{SeqRegSet, 0, 0, 8}, 1, "Sequence Error in 1"},            // register 8
        {{SeqRegFromAttach, 10, 0, 8, 0}, 1, "Sequence Error in 1"}, // attachment slot 8
        {{SeqWalkTo, 10, 5}, 1, "Sequence Error in 1"},              // enemy slot 5
        {{SeqSetModel, 4, 0, 3}, 1, "Sequence Error in 1"},          // shadows have no reload
        {{SeqSpawnSprite, 0, 3, kFromRegister, -1}, 1, "Sequence Error in 1"},
        {{SeqWaitArrived, 2, 0}, 1, "Sequence Error in 1"},          // a label is no battler
        {{SeqNop}, kSequenceLength - 1, "Sequence Error in 4096"},   // runs off the end
    };
    for (const Case& c : cases) {
        Reset();
        AppendSequenceCommand(-1, SeqNop);
        // Written straight into the array, with a valid command at index 0 in front, so the
        // reported 1 shows that the player had moved on before it failed.
        BattleSequence[size_t(c.at)] = c.bad;
        // The last case starts at the final entry, so the player does not have to walk through the
        // whole list.
        CurrentAction.sequencePosition = c.at == 1 ? 0 : c.at;
        platform::ScriptedMessageBoxes boxes;
        // Turns the abort that follows the message box into an exception, so the test program
        // survives and can check the text.
        platform::ScopedAbortCatcher catcher;
        EXPECT_THROW(PlayBattleSequence(), platform::AbortCalled) << c.text;
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, c.text);
    }
}

}  // namespace
}  // namespace qv
