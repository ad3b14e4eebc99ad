/*
 * Drives the party walker through StepPartyActors and checks positions, walk states, layers and
 * queued triggers. The fixture writes model files to a temporary folder, loads them through the
 * engine's caches and sets up a single leader; a test then loads the map, calls Place, and steps
 * with Tick or AdvanceWorld. Positions are 16.16 fixed point, a cell being 65536 wide, and 256 yaw
 * units make a full turn, with 0 along +X and 64 along +Y. Party, trigger and debug state is
 * global, so the fixture or the test itself has to put it back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/anim_cache.h"
#include "engine/geometry.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "engine/scene.h"
#include "field/map.h"
#include "field/map_fixture.h"
#include "field/roster.h"
#include "field/script.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "field/walk.h"
#include "field/main_frame.h"
#include "platform/key_state.h"
#include "platform/paths.h"
#include "support/fake_field_view.h"
#include "support/temp_dir.h"
#include "tools/gamedata/model_files.h"

namespace qv {
namespace {

using test::CellSpec;
using test::PutCell;

// The walking input the walker reads, set by each test, through a frame that lends it.
test::RecordingMainFrame gFrame;
// One view serves the whole fixture. Tick overwrites its walk input, and TearDown clears it so
// that no test inherits a request.
test::FakeFieldView gView;

constexpr int32_t kOne = 65536;

// One leader on a small hand-made map, with a one-triangle model for every animation number.
class Walking : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path() / "CHR");
        platform::SetGameFolder(dir_.path());
        TmdCacheInit(), TimCacheInit(), VdfCacheInit(), NdfCacheInit(), MimCacheInit();
        gamedata::TmdModel m;
        m.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
        m.normals = {{0, 0, 4096}};
        m.prims.push_back({gamedata::TmdPrimKind::Flat, {0, 1, 2}, {0, 0, 0}});
        Write("W.TMD", gamedata::WriteTmd(m));
        gamedata::TimImage t;
        t.height = 1;
        t.texels.assign(256, 3);
        Write("W.TIM", gamedata::WriteTim(t));
        // Sixteen descriptors, W00.MIM to W0f.MIM, share the one model and texture, so a variant
        // from 0 to 15 finds a file once UserModelList names the model W.
        for (int v = 0; v < 16; ++v) {
            gamedata::MimDescriptor d;
            d.loopStart = 0;
            d.loopEnd = 10;
            d.speed = 100;
            d.model = d.texture = "W";
            char name[16];
            std::snprintf(name, sizeof name, "W%02x.MIM", v);
            Write(name, gamedata::WriteMim(d));
        }
        ListEntry e;
        e.name[0] = 'W';
        UserModelList.Assign({e});

        files_ = test::MakeMapFiles();
        InitMapBuffers();
        PartyIds = {0, 1, 2, 3, 4, 5};
        PartyCount = 1;
        for (int id = 0; id < 6; ++id) PartyActors[size_t(id)] = ActorRecord{}, PartyMotion[size_t(id)] = SceneObject{};
        PartyActors[0].object = &PartyMotion[0];
        SetPartyActorModel(0, 0, kAnimStand);
        ASSERT_NE(PartyMotion[0].descriptor, nullptr);
        // Kind -1 empties the trigger queue, and taking the step flag clears it, so neither
        // carries over from the test before.
        QueueTrigger(-1, 0, 0, 0, 0);
        TakeStepFlag();
        ScriptRunning = 0;
        FieldMode = 0;
    }
    void TearDown() override {
        SetPartyActorModel(0, -1, -1);
        // The descriptor is released while its cache still exists; after MimCacheFree there would
        // be nothing left to release it to.
        if (PartyMotion[0].descriptor) MimRelease(PartyMotion[0].descriptor);
        PartyMotion[0] = SceneObject{};
        gView.walk = {};
        FreeMapBuffers();
        MimCacheFree(), VdfCacheFree(), NdfCacheFree(), TimCacheFree(), TmdCacheFree();
        UserModelList.Clear();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // A failed ASSERT leaves only this helper, but Google Test still skips the test body when
        // it happens during SetUp.
        ASSERT_TRUE(gamedata::WriteFileBytes((dir_.path() / "CHR" / name).string(), bytes));
    }
    void LoadMapWith(int x, int y, const CellSpec& c) {
        // The cell is changed in files_ and the whole map loaded again, so cells put by earlier
        // calls in the same test stay.
        PutCell(*files_.mph, x, y, c);
        ASSERT_EQ(LoadMapFiles(files_), 0);
    }
    // The leader in cell (10, 12) at the given fractions, in a walk state that can move at once.
    void Place(int32_t fx, int32_t fy, int yaw, int32_t state, int variant) {
        ActorRecord& a = PartyActors[0];
        SceneObject& o = PartyMotion[0];
        // Changing the model starts the animation over, so it must come before loopCount is set;
        // at loopCount 1 the walker may move on the very next tick.
        if (a.variant != variant) SetPartyActorModel(0, -1, variant);
        o.x = 10 * kOne + fx;
        o.y = 12 * kOne + fy;
        o.z = 0;
        o.yaw = uint16_t(yaw);
        o.loopCount = 1;
        a.cell = {10, 12, 0};
        a.walkState = state;
    }
    void Tick(int move, int turn = 0, int check = 0) {
        gView.walk = {move, turn, check};
        StepPartyActors();
    }
    SceneObject& O() { return PartyMotion[0]; }
    ActorRecord& A() { return PartyActors[0]; }

    test::TempDir dir_;
    MapFiles files_;
};

TEST_F(Walking, PullBackBeforeABlockedSide) {
    LoadMapWith(10, 12, CellSpec{{}, {}, 0x000F, 0x000F, 0, 0});  // +X blocked
    struct Case {
        int32_t start;
        std::vector<int32_t> fractions;
    } cases[] = {
        {0x9000, {0x7FBE, 0x7FBE, 0x7FBE}},
        {0x6000, {0x6000 + 5898, 0x6000 + 2 * 5898, 0x7FBE, 0x7FBE}},
    };
    for (const auto& c : cases) {
        Place(c.start, 0x8000, 0, kWalkWalk, kAnimWalk);
        // From 0x6000 the steps of 5898 go 24576, 30474, 36372. The last is past the line at
        // 0x7FBE (32702), which takes effect only on the following tick, when the walker is pulled
        // back to the line.
        for (int32_t f : c.fractions) {
            Tick(1);
            EXPECT_EQ(O().x & 0xFFFF, f) << std::hex << c.start;
            EXPECT_EQ(O().x >> 16, 10);
        }
    }
    // Walking away from the wall is free.
    Place(0x7FBE, 0x8000, 128, kWalkWalk, kAnimWalk);
    Tick(1);
    EXPECT_EQ(O().x & 0xFFFF, 0x7FBE - 5898);
}

// Pushing on into a wall from its centre line: the walker holds still there. Were the line
// itself counted as free, each tick would step 5898 past it and the next pull it back, and the
// walker would shake by nearly three pixels for as long as the button is held.
TEST_F(Walking, OnTheCentreLineOfABlockedSideTheWalkerHoldsStill) {
    LoadMapWith(10, 12, CellSpec{{}, {}, 0x000F, 0x000F, 0, 0});  // +X blocked
    Place(0x7FBE, 0x8000, 0, kWalkWalk, kAnimWalk);
    std::vector<int32_t> lineFree, held;
    int32_t f = 0x7FBE;
    for (int t = 0; t < 6; ++t) {
        // Models the rule the walker must not follow: 0x7FBE + 5898 is 0x96C8, past the line, so
        // the next tick returns to 0x7FBE.
        f = f > 0x7FBE ? 0x7FBE : f + 5898;  // free on the line, pulled back when past it
        lineFree.push_back(f);
        Tick(1);
        held.push_back(O().x & 0xFFFF);
    }
    EXPECT_EQ(lineFree, (std::vector<int32_t>{0x96C8, 0x7FBE, 0x96C8, 0x7FBE, 0x96C8, 0x7FBE}));
    auto on = ProjectWorldPoint(10 * kOne + 0x7FBE, 12 * kOne + 0x8000, 0);
    auto past = ProjectWorldPoint(10 * kOne + 0x96C8, 12 * kOne + 0x8000, 0);
    EXPECT_GE((past.sx - on.sx) >> 12, 2);  // whole pixels across the screen
    EXPECT_EQ(held, std::vector<int32_t>(6, 0x7FBE));
}

TEST_F(Walking, DebugKeysPickTheLayerAndCtrlWalksThroughWalls) {
    LoadMapWith(10, 12, CellSpec{{}, {}, 0x000F, 0x000F, 0, 0});  // +X blocked
    struct Case {
        const char* what;
        int32_t debug;
        platform::TestKeyState keys;
        // Walking freely, 36864 + 8 * 5898 is 84048, beyond 65536 and so in cell 11; pulled back
        // at the line, the leader stays in cell 10.
        int cellX;  // after eight ticks walking +X from 0x9000
        int layerAfterPageUp;
    } cases[] = {
        {"debug, no keys", 1, {}, 10, 0},
        {"debug, Ctrl", 1, {false, true, false, false}, 11, 0},
        {"debug, Page Up", 1, {false, false, true, false}, 10, 1},
        {"no debug, Ctrl and Page Up", 0, {false, true, true, false}, 10, 0},
    };
    for (const auto& c : cases) {
        DebugMode = c.debug;
        platform::SetTestKeyState(c.keys);
        Place(0x9000, 0x8000, 0, kWalkWalk, kAnimWalk);
        // Each case starts from layer 0, because the layer set by the Page Up case would otherwise
        // last into the next.
        O().heightLayer = 0;
        for (int t = 0; t < 8; ++t) Tick(1);
        EXPECT_EQ(O().x >> 16, c.cellX) << c.what;
        EXPECT_EQ(O().heightLayer, c.layerAfterPageUp) << c.what;
    }
    // Page Down takes the layer back to 0.
    DebugMode = 1;
    platform::SetTestKeyState(platform::TestKeyState{false, false, false, true});
    O().heightLayer = 1;
    Tick(0);
    EXPECT_EQ(O().heightLayer, 0);
    DebugMode = 0;
    platform::SetTestKeyState(std::nullopt);
}

TEST_F(Walking, CrossingIntoAFallTakesTheSidesLayer) {
    // The low bit of the side's value gives the layer: 2 leads to layer 0 and 3 to layer 1. From
    // 0xF000 one step of 5898 reaches 67338, just over the border at 65536.
    for (uint16_t value : {2, 3}) {
        LoadMapWith(10, 12, CellSpec{{}, {}, value, value, 0, 0});
        Place(0xF000, 0x8000, 0, kWalkWalk, kAnimWalk);
        Tick(1);
        EXPECT_EQ(O().x >> 16, 11) << value;
        EXPECT_EQ(A().walkState, kWalkFall) << value;
        EXPECT_EQ(A().variant, kAnimFall) << value;
        EXPECT_EQ(O().heightLayer, value & 1) << value;
    }
}

TEST_F(Walking, BackwardThenWalkStartsTheWalkWithoutMovingAtOnce) {
    ASSERT_EQ(LoadMapFiles(files_), 0);
    Place(0x8000, 0x8000, 0, kWalkBackward, kAnimBackward);
    Tick(3);
    EXPECT_EQ(O().x & 0xFFFF, 0x8000 - 5898);
    Tick(1);
    EXPECT_EQ(A().walkState, kWalkWalk);
    EXPECT_EQ(A().variant, kAnimWalk);
    const int32_t x = O().x;
    Tick(1);  // the new animation has not reached its loop start
    EXPECT_EQ(O().x, x);
    // Movement waits for loopCount, which the change of animation put back; 30 time units are
    // enough here to pass the loop start and bring it to 1.
    AnimatePartyActors(30);
    EXPECT_EQ(O().loopCount, 1);
    Tick(1);
    EXPECT_EQ(O().x, x + 5898);
}

TEST_F(Walking, FieldModeAndSpeedClasses) {
    ASSERT_EQ(LoadMapFiles(files_), 0);
    struct Case {
        int32_t fieldMode;
        uint16_t speedClass;
        int32_t step;
    } cases[] = {{0, 0, 5898}, {1, 0, 4423}, {0, 1, 2949}, {0, 2, 11796}, {0, 99, 5898}};
    // A field mode of 1 takes three quarters of the step (5898 to 4423), class 1 halves it and
    // class 2 doubles it. A class outside these, such as 99, falls back to the normal 5898.
    for (const auto& c : cases) {
        FieldMode = c.fieldMode;
        A().speedClass = c.speedClass;
        Place(0x1000, 0x8000, 0, kWalkWalk, kAnimWalk);
        Tick(1);
        EXPECT_EQ((O().x & 0xFFFF) - 0x1000, c.step) << c.fieldMode << " " << c.speedClass;
    }
    FieldMode = 0;
    A().speedClass = 0;
}

TEST_F(Walking, LeavingACellQueuesLeftThenEntered) {
    ASSERT_EQ(LoadMapFiles(files_), 0);
    Place(0xF000, 0x8000, 0, kWalkWalk, kAnimWalk);
    Tick(1);
    ASSERT_EQ(TriggerCount, 2);
    EXPECT_EQ(TriggerQueue[0].kind, kTriggerLeft);
    EXPECT_EQ((std::array<int, 3>{TriggerQueue[0].x, TriggerQueue[0].y, TriggerQueue[0].z}), (std::array<int, 3>{10, 12, 0}));
    EXPECT_EQ(TriggerQueue[1].kind, kTriggerEntered);
    EXPECT_EQ((std::array<int, 3>{TriggerQueue[1].x, TriggerQueue[1].y, TriggerQueue[1].z}), (std::array<int, 3>{11, 12, 0}));
    EXPECT_EQ(TakeStepFlag(), 1);

    // A script walking the leader queues nothing.
    QueueTrigger(-1, 0, 0, 0, 0);
    Place(0xF000, 0x8000, 0, kWalkWalk, kAnimWalk);
    ScriptRunning = 1;
    A().moveRequest = 1;
    A().targetCell = {14, 12, 0};
    Tick(0);
    ScriptRunning = 0;
    EXPECT_EQ(O().x >> 16, 11);
    EXPECT_EQ(TriggerCount, 0);
    EXPECT_EQ(TakeStepFlag(), 0);
}

TEST_F(Walking, CheckQueuesTheThreeCellsInFront) {
    ASSERT_EQ(LoadMapFiles(files_), 0);
    Place(0x8000, 0x8000, 32, kWalkStand, kAnimStand);  // facing sector 0: +X+Y
    Tick(0, 0, 1);
    ASSERT_EQ(TriggerCount, 3);
    // The diagonal cell ahead comes first, then its neighbour on the Y side, then the one on the X
    // side.
    const int want[3][2] = {{11, 13}, {10, 13}, {11, 12}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TriggerQueue[size_t(i)].kind, kTriggerCheck);
        EXPECT_EQ(TriggerQueue[size_t(i)].x, want[i][0]) << i;
        EXPECT_EQ(TriggerQueue[size_t(i)].y, want[i][1]) << i;
    }
}

TEST_F(Walking, RequestTurnsWhileWalkingUnderFortyEight) {
    ASSERT_EQ(LoadMapFiles(files_), 0);
    struct Case {
        int yaw;
        int32_t stateAfterFirst;
        bool moves;
    } cases[] = {{40, kWalkWalk, true}, {48, kWalkTurnDown, false}, {216, kWalkWalk, true}};
    // Yaw 216 is 40 the other way round. At 40 the walker turns while moving; at 48 it turns on
    // the spot.
    for (const auto& c : cases) {
        Place(0x8000, 0x8000, c.yaw, kWalkStand, kAnimStand);
        A().moveRequest = 1;
        A().targetCell = {20, 12, 0};  // straight along +X: yaw 0
        Tick(0);
        EXPECT_EQ(A().walkState, c.stateAfterFirst) << c.yaw;
        // Lets the second tick act at once, as if the newly chosen animation had reached its loop
        // start.
        O().loopCount = 1;
        const int32_t x = O().x;
        Tick(0);
        EXPECT_EQ(O().x > x, c.moves) << c.yaw;
        // Over the two ticks the yaw closes by 4 only once, so 40 becomes 36 and 216 becomes 220.
        EXPECT_EQ(AngleDistance(O().yaw, 0), AngleDistance(c.yaw, 0) - 4) << c.yaw;
        A().moveRequest = 0;
    }
}

TEST_F(Walking, WorldTicksComeInThirties) {
    ASSERT_EQ(LoadMapFiles(files_), 0);
    Place(0x1000, 0x8000, 0, kWalkWalk, kAnimWalk);
    gView.walk = {1, 0, 0};
    // Time left over from earlier calls would bring the first tick forward, so the gathered amount
    // starts from zero.
    ResetFieldAccumulators();
    AdvanceWorld(29);
    AdvanceWorld(0);  // a frame shorter than a unit keeps what was gathered
    EXPECT_EQ(O().x & 0xFFFF, 0x1000);
    AdvanceWorld(1);
    EXPECT_EQ(O().x & 0xFFFF, 0x1000 + 5898);
    AdvanceWorld(150);  // five ticks
    EXPECT_EQ(O().x & 0xFFFF, 0x1000 + 6 * 5898);
}

TEST_F(Walking, PointerAimFromTheLeader) {
    ASSERT_EQ(LoadMapFiles(files_), 0);
    test::LentBuffers lent;
    Place(0x8000, 0x8000, 0, kWalkStand, kAnimStand);
    SetCameraPoint(O().x, O().y, O().z);
    SnapCamera();
    const auto [oc, orow] = GetViewOrigin();
    auto tileOf = [&](int32_t x, int32_t y) {
        // The projected point holds tiles in 16.16, so the shift keeps the whole tile and drops
        // the part inside it.
        ScreenTilePoint p = ProjectWorldPoint(x, y, 0);
        return std::array<int, 2>{(p.sx >> 16) - oc, (p.sy >> 16) - orow};
    };
    struct Case {
        int32_t x, y;
        bool own;
        int delta;
    } cases[] = {
        {10 * kOne + 0x8000, 12 * kOne + 0x8000, true, 0},
        {16 * kOne, 12 * kOne + 0x8000, false, 0},     // ahead along +X
        {10 * kOne + 0x8000, 18 * kOne, false, 64},    // +Y: a quarter turn up
        {4 * kOne, 12 * kOne + 0x8000, false, -128},   // behind
    };
    for (const auto& c : cases) {
        auto t = tileOf(c.x, c.y);
        auto aim = AimFromLeader({t[0], t[1]});
        ASSERT_TRUE(aim);
        EXPECT_EQ(aim->inOwnCell, c.own) << c.x << "," << c.y;
        // Whole tiles blur the direction, hence a tolerance of 12. Straight behind must come back
        // near -128: +127 would fail though it is almost the same direction.
        EXPECT_NEAR(aim->angleDelta, c.delta, 12) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace qv
