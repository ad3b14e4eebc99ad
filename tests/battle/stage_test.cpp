/*
 * Drives the battle stage one frame at a time against a recording window and view, then checks the
 * globals it leaves behind. The fixture resets those globals; a test poses battlers, camera or
 * tint and calls UpdateBattleFrame with a time delta, or calls a single movement or easing step
 * directly. Model animation follows the raw delta, while battler movement and effect sprites
 * advance in whole steps of 30 units, with the remainder waiting in StepAccumulator. Positions are
 * 16.16 fixed point and angles count 256 to a full turn, so the expected numbers are in those
 * units.
 */
#include "battle/stage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "battle/battle.h"
#include "battle/records.h"
#include "battle/state.h"
#include "engine/anim_cache.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/render_state.h"
#include "engine/scene.h"
#include "recording_battle_view.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// v has to stay within -32768 to 32767, or the product overflows int.
constexpr int32_t U(int v) { return v * 65536; }

// A model of four vertices whose attachment slots 2 and 3 are marked, with an event track.
struct TestModel {
    // mim keeps the address of tmd, so a copied or moved TestModel would still point into the old
    // one; the fixture holds it in place as a member.
    TmdEntry tmd;
    MimEntry mim;
    MemBlock vertices{4 * sizeof(ShortVector)};
    // One byte per track and frame, tracks laid end to end: the entry for track t at frame f is t
    // * kAnimFrames + f.
    MemBlock events{size_t(kEventTracks) * kAnimFrames};

    TestModel() {
        const ShortVector v[4] = {{0, 0, 0}, {100, 0, 0}, {0, -200, 100}, {0, -200, 300}};
        std::memcpy(vertices.Data(), v, sizeof v);
        tmd.vertices = vertices.Handle();
        tmd.vertexCount = 4;
        tmd.attach[2] = {0, 0, 1, 0};  // midpoint (50, 0, 0)
        tmd.attach[3] = {0, 2, 3, 0};  // midpoint (0, -200, 200)
        mim.tmd = &tmd;
        mim.loopStart = 2;
        mim.loopEnd = 10;
        mim.speed = 60;
        mim.events = events.Handle();
    }
};

class BattleFrame : public ::testing::Test {
protected:
    void SetUp() override {
        gRenderState.TablesLoaded = true;
        frame_.battleView = &view_;
        InitBattleRenderer(view_.FrameBuffer());
        // The battler slots are globals, so a pose or movement state from an earlier test would
        // carry over without this.
        for (int side : {kSideParty, kSideEnemy, kSideEffect})
            for (int i = 0; i < SideCount(side); ++i) ClearBattlerSlot(side, i);
        BattlePartyCount = 1;
        EnemyCount = 1;
        for (SceneObject& s : EffectSprites) s = SceneObject{};
        StepAccumulator = 0;
        CameraMode = kCameraAuto;
        BattleState = kBattleStatePlay;
        // -1 means no spell is tinting the light. With TintApplied at 0 as well, frames send no
        // light to the view, which the tint test relies on when it counts them.
        ElementTintMask = -1;
        TintApplied = 0;
        SpecialEffect = SpecialEffectUses = SpecialEffectPower = 0;
        // Current and target start equal, so the easing has nothing to do until a test moves one
        // of them.
        BattleCameraCurrent = BattleCameraTarget = {U(128), U(128), U(12), 128, 16, U(80), U(320)};
    }

    // The party member 0 at home (120, 144, 0), shown with the test model.
    SceneObject& Member() {
        // Home, position and facing all agree here, so the member rests in kMoveHome until a test
        // displaces it. Calling this again puts position and yaw back, but leaves the movement
        // state alone.
        PartyPlacements[0].homeX = 120;
        PartyPlacements[0].homeY = 144;
        PartyPlacements[0].homeFacing = 192;
        PartyPlacements[0].targetFacing = 192;
        SceneObject& m = PartyModels[0];
        m.x = U(120);
        m.y = U(144);
        m.yaw = 192;
        m.descriptor = &model_.mim;
        m.visible = 1;
        return m;
    }

    test::RecordingMainFrame frame_;
    test::RecordingBattleView view_;
    TestModel model_;
};

TEST_F(BattleFrame, ZeroDeltaDrawsOnlyTheStageAndForgetsPendingSteps) {
    SceneObject& m = Member();
    m.x = U(123);  // three units from home: a step would send it walking
    // One unit short of a step, so if the zero delta kept the remainder, the next short frame
    // would step at once.
    StepAccumulator = 29;
    UpdateBattleFrame(0);
    EXPECT_EQ(StepAccumulator, 0u);
    EXPECT_EQ(SceneObjectCount, 0);
    EXPECT_EQ(PartyBattlers[0].moveState, kMoveHome);
    EXPECT_EQ(m.animTime, 0u);
    EXPECT_EQ(view_.presents, 1);
}

TEST_F(BattleFrame, ShortFrameAnimatesButTakesNoStepAndLeavesSprites) {
    SceneObject& m = Member();
    m.x = U(123);
    m.animTime = 500;
    TimEntry tex;
    MemBlock texels(256 * 32);
    tex.pixels = texels.Handle();
    tex.sizeClass = 5;
    EffectSprites[3].sprite = &tex;
    EffectSprites[3].loopCount = 1;
    EffectSprites[3].drawFlags = 2;
    EffectSprites[3].x = U(128);
    EffectSprites[3].y = U(128);
    UpdateBattleFrame(29);
    EXPECT_EQ(StepAccumulator, 29u);
    EXPECT_EQ(PartyBattlers[0].moveState, kMoveHome);
    // Animation does not wait for a step: 29 units at speed 60 per 30 add 58, giving 558, while
    // the sprite below stays on frame 0.
    EXPECT_EQ(m.animTime, 500u + 60 * 29 / 30);
    EXPECT_EQ(EffectSprites[3].animTime, 0u);
    // Model and its sprite are listed (the shadow has no model, so it is not).
    EXPECT_EQ(SceneObjectCount, 2);

    UpdateBattleFrame(1);  // the 30th unit: one step
    EXPECT_EQ(PartyBattlers[0].moveState, kMoveReturn);
    UpdateBattleFrame(60);  // two sprite steps: frames 1 and 2
    EXPECT_EQ(EffectSprites[3].animTime, 2u);
    // Six more steps take the sprite from frame 2 to 8.
    UpdateBattleFrame(30 * 6);  // past frame 7: the slot is free again
    EXPECT_EQ(EffectSprites[3].sprite, nullptr);
}

TEST_F(BattleFrame, AnimationLoopsAndEventsReadWithinTheirTables) {
    SceneObject& m = Member();
    // Loop 2..10 at 60 per 30 units: from 950, a frame of 30 reaches the end and wraps.
    m.animTime = 950;
    UpdateBattleFrame(30);
    // Times are in hundredths of a frame: 950 + 60 = 1010 passes the end at 1000, and the time
    // becomes exactly the loop start, 200, with the extra 10 dropped.
    EXPECT_EQ(m.animTime, 200u);
    EXPECT_EQ(m.loopCount, 1);
    // Crossing the loop start counts too.
    m.animTime = 150;
    UpdateBattleFrame(30);
    // 150 + 60 = 210 passes 200 without being pulled back to it; only the count changes.
    EXPECT_EQ(m.animTime, 210u);
    EXPECT_EQ(m.loopCount, 2);
    // A time far past the tables reads their last frame.
    model_.mim.loopEnd = 0xFFFFFFF;
    model_.events.Data()[2 * kAnimFrames + 255] = 1;  // track 2, last frame
    m.animTime = 900000;
    m.eventHistory = 0;
    UpdateBattleFrame(1);
    // Each track sets the bit of its own number, so track 2 gives 1 << 2 = 4.
    EXPECT_EQ(m.eventHistory & 0xFF, 0x04);
}

TEST_F(BattleFrame, DisplacedBattlerWalksHomeAndStops) {
    SceneObject& m = Member();
    m.x = U(123);
    UpdateBattleFrame(30);
    // The first step only notices the displacement and changes the state; the loop below does the
    // walking. Its limit of 200 keeps a battler that never arrives from hanging the test.
    EXPECT_EQ(PartyBattlers[0].moveState, kMoveReturn);
    int steps = 0;
    while (PartyBattlers[0].moveState != kMoveHome && steps < 200) {
        UpdateBattleFrame(30);
        ++steps;
    }
    EXPECT_EQ(PartyBattlers[0].moveState, kMoveHome);
    EXPECT_LT(steps, 60);
    EXPECT_NEAR(m.x, U(120), U(1) / 4);
}

TEST_F(BattleFrame, MovesStopAtTheirTargetsIncludingOneAlreadyReached) {
    struct Case {
        int32_t state;
        int32_t speed;
        int targetX;
    };
    // The last three cases start on their target, so there is no direction to move in; the final
    // one has no speed either and must still arrive.
    for (Case c : {Case{kMoveToTarget, 0, 100}, Case{kMoveKeepFacing, 0, 100}, Case{kMoveAtSpeed, U(4), 100},
                   Case{kMoveAtSpeedKeepFacing, U(4), 100}, Case{kMoveToTarget, 0, 120},
                   Case{kMoveAtSpeed, U(4), 120}, Case{kMoveAtSpeed, 0, 120}}) {
        SceneObject& m = Member();
        PartyPlacements[0].targetX = uint8_t(c.targetX);
        PartyPlacements[0].targetY = 144;
        PartyBattlers[0].moveState = c.state;
        PartyBattlers[0].speed = c.speed;
        int steps = 0;
        while (PartyBattlers[0].moveState != kMoveArrived && steps < 400) {
            StepBattlerMovement(PartyPlacements[0], m, PartyBattlers[0]);
            ++steps;
        }
        EXPECT_EQ(PartyBattlers[0].moveState, kMoveArrived) << c.state << " " << c.targetX;
        EXPECT_NEAR(m.x, U(c.targetX), U(1)) << c.state;
        EXPECT_EQ(m.y, U(144));
        // The two keep-facing states slide the battler along with its yaw left at 192.
        const bool turns = c.state == kMoveToTarget || c.state == kMoveAtSpeed;
        // Toward -x (128); the quick move arrives while still finishing its turn.
        if (c.targetX == 100) {
            EXPECT_NEAR(m.yaw, turns ? 128 : 192, 2) << c.state;
        }
    }
}

TEST_F(BattleFrame, TurnsToItsTargetFacing) {
    SceneObject& m = Member();
    m.yaw = 10;
    PartyPlacements[0].targetFacing = 250;
    PartyBattlers[0].moveState = kMoveTurnToTarget;
    StepBattlerMovement(PartyPlacements[0], m, PartyBattlers[0]);
    // The short way from 10 to 250 is 16 down through zero, not 240 up. The first step is an
    // eighth of that plus one, 3, so yaw becomes 7.
    EXPECT_EQ(m.yaw, 10 - (16 / 8 + 1));
    for (int i = 0; i < 20 && PartyBattlers[0].moveState != kMoveArrived; ++i)
        StepBattlerMovement(PartyPlacements[0], m, PartyBattlers[0]);
    EXPECT_EQ(m.yaw, 250);
    EXPECT_EQ(PartyBattlers[0].moveState, kMoveArrived);
}

TEST_F(BattleFrame, FlyerBobsAroundItsHeight) {
    SceneObject& m = Member();
    PartyBattlers[0].flying = 1;
    PartyBattlers[0].phase = 15;
    StepBattlerMovement(PartyPlacements[0], m, PartyBattlers[0]);
    EXPECT_EQ(PartyBattlers[0].phase, 16);
    // Raised by the old phase's sine, lowered by the new one's.
    EXPECT_EQ(m.z, SineTable[60] - SineTable[64]);
}

TEST_F(BattleFrame, CameraEasesTowardItsTarget) {
    BattleCameraCurrent = {0, U(16), U(32), 0, 0, U(64), U(100)};
    BattleCameraTarget = {U(16), 0, U(32), 64, 32, U(80), U(320)};
    EaseBattleCamera();
    // Position and distance cover 15/16 of the gap in one call, as x does going from 0 to 15 of
    // 16. The angles move far less, 3 of 64 and 2 of 32, and the focal length jumps straight to
    // its target.
    EXPECT_EQ(BattleCameraCurrent, (BattleCamera{U(15), U(1), U(32), 3, 2, U(79), U(320)}));
}

TEST_F(BattleFrame, MouseTurnsTheFixedViews) {
    struct Case {
        int32_t pitch;
        int32_t drag;
        int32_t expected;
    };
    // Dragging up 50 pixels is a pitch delta of +50: (50 + 4) / 5 = 10 lower.
    for (Case c : {Case{40, 50, 30}, Case{5, 50, 0}, Case{60, -50, 64}}) {
        // Selecting the mode again restarts yaw and distance, which is why every case can expect
        // the same two values; pitch is then set by hand. Pitch is held between 0 and 64, so 5 -
        // 10 gives 0 and 60 + 10 gives 64.
        GameBattlePort().SetCameraMode(2);
        BattleCameraTarget.pitch = c.pitch;
        view_.mousePitch = c.drag;
        view_.mouseYaw = 21;
        view_.mouseDistance = 100;
        UpdateBattleFrame(30);
        EXPECT_EQ(BattleCameraTarget.pitch, c.expected) << c.pitch << " " << c.drag;
        EXPECT_EQ(BattleCameraTarget.yaw, (128 + 5) & 255);
        // A drag of 100 becomes 20 notches of half a unit, moving the distance from 80 to 90.
        EXPECT_EQ(BattleCameraTarget.distance, U(80) + 20 * U(1) / 2);
    }
    // During the opening the fixed views hold still.
    BattleState = kBattleStateOpening;
    const BattleCamera before = BattleCameraTarget;
    view_.mousePitch = 50;
    UpdateBattleFrame(30);
    EXPECT_EQ(BattleCameraTarget, before);
    GameBattlePort().SetCameraMode(0);
    EXPECT_EQ(CameraMode, kCameraAuto);
}

TEST_F(BattleFrame, EyeViewLooksFromTheActorsAttachmentPoint) {
    EnemyModels[0].descriptor = &model_.mim;
    EnemyModels[0].x = U(128);
    EnemyModels[0].y = U(112);
    EnemyModels[0].yaw = 64;
    EnemyPlacements[0].homeX = 128;
    EnemyPlacements[0].homeY = 112;
    EnemyPlacements[0].homeFacing = EnemyPlacements[0].targetFacing = 64;
    CurrentAction.actorSide = kSideEnemy;
    CurrentAction.actorIndex = 0;
    GameBattlePort().SetCameraMode(4);
    UpdateBattleFrame(30);
    // Slot 3's midpoint (0, -200, 200) in model units: y flipped, scaled, turned a quarter.
    const int32_t s = ModelScale;
    const BattleCamera& t = BattleCameraTarget;
    // At yaw 64 the model's depth of 200 points along -x, and its y of -200 becomes height. The
    // margin of 8 is a tiny part of a unit and only absorbs rounding.
    EXPECT_NEAR(t.x, U(128) - 200 * s, 8);
    EXPECT_NEAR(t.y, U(112), 8);
    EXPECT_NEAR(t.z, 200 * s + U(2), 8);
    EXPECT_EQ(t.yaw, 64);
    EXPECT_EQ(t.pitch, 0);
    EXPECT_EQ(t.distance, -U(1) / 2);
    EXPECT_EQ(t.focal, U(160));
    // This view is taken at once, without easing.
    EXPECT_EQ(BattleCameraCurrent, t);

    // Nobody there: the side's standard eye.
    CurrentAction.actorIndex = 3;
    UpdateBattleFrame(30);
    EXPECT_EQ(BattleCameraTarget, (BattleCamera{U(128), U(64), U(10), 64, 0, -U(1) / 2, U(240)}));
}

TEST_F(BattleFrame, TintPulsesWhileASpellPlaysAndReturnsToWhite) {
    ElementTintMask = 2;  // red
    TintLevel = 380;
    TintDelta = 4;
    UpdateBattleFrame(30);
    // 380 + 4 = 384 passes the top of 383, so the level is held there and the pulse turns round.
    EXPECT_EQ(TintLevel, 383);
    EXPECT_EQ(TintDelta, -4);
    ASSERT_EQ(view_.lights.size(), 1u);
    // Mask 2 puts the pulsing level on red alone; the other two channels stay at 255.
    EXPECT_EQ(view_.lights[0], (std::array<int32_t, 3>{383, 255, 255}));
    ElementTintMask = 0;
    UpdateBattleFrame(30);
    EXPECT_EQ(TintLevel, 255);  // the plain light pulses between 128 and 255
    EXPECT_EQ(view_.lights[1], (std::array<int32_t, 3>{255, 255, 255}));
    ElementTintMask = -1;
    UpdateBattleFrame(30);
    UpdateBattleFrame(30);
    // Two frames without a spell add just one light: the tint is undone once and then left alone.
    EXPECT_EQ(view_.lights.size(), 3u);
    EXPECT_EQ(TintApplied, 0);
}

}  // namespace
}  // namespace qv
