/*
 * Checks loading a map, drawing and repairing its background, position queries and the camera, and
 * then the fixed-point geometry helpers. The map tests share one life cycle: InitMapBuffers,
 * LoadMapFiles, drawing into buffers lent through gFieldBuffers, and FreeMapBuffers at the end.
 * DrawBackground chooses the view origin, and the screen conversions are measured from it, so it
 * has to run before them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/geometry.h"
#include "field/field_view.h"
#include "field/map.h"
#include "field/map_fixture.h"

namespace qv {
namespace {

using test::CellSpec;
using test::LentBuffers;
using test::MakeMapFiles;
using test::PutCell;

// 1.0 in 16.16 fixed point. A tile is 16 pixels wide, so 4096 is one pixel.
constexpr int32_t kOne = 65536;

struct LoadCase {
    const char* name;
    std::function<void(MapFiles&)> change;
    int expected;
};

// Each missing file has its own code from -1 to -7, and one byte too few counts as missing. 2560
// tiles are one over the limit, while 2559 tiles plus 255 bytes pass because only whole 256-byte
// tiles count.
TEST(MapLoad, ResultCodes) {
    const LoadCase cases[] = {
        {"all seven", [](MapFiles&) {}, 0},
        {"no MPB", [](MapFiles& f) { f.mpb.reset(); }, -1},
        {"no MPM", [](MapFiles& f) { f.mpm.reset(); }, -2},
        {"no MPZ", [](MapFiles& f) { f.mpz.reset(); }, -3},
        {"no MPH", [](MapFiles& f) { f.mph.reset(); }, -4},
        {"no PTB", [](MapFiles& f) { f.ptb.reset(); }, -5},
        {"no PTM", [](MapFiles& f) { f.ptm.reset(); }, -6},
        {"no PAL", [](MapFiles& f) { f.pal.reset(); }, -7},
        {"no PAL wins over no MPB", [](MapFiles& f) { f.pal.reset(), f.mpb.reset(); }, -7},
        {"short MPH", [](MapFiles& f) { f.mph->resize(131071); }, -4},
        {"short PAL", [](MapFiles& f) { f.pal->resize(767); }, -7},
        {"2560 colour tiles", [](MapFiles& f) { f.ptb->resize(2560 * 256); }, -20},
        {"2560 depth tiles", [](MapFiles& f) { f.ptm->resize(2560 * 256); }, -21},
        {"a partial tile is not counted", [](MapFiles& f) { f.ptb->resize(2559 * 256 + 255); }, 0},
    };
    InitMapBuffers();
    for (const auto& c : cases) {
        MapFiles f = MakeMapFiles();
        c.change(f);
        EXPECT_EQ(LoadMapFiles(f), c.expected) << c.name;
    }
    MapFiles f = MakeMapFiles();
    // Too many colour tiles give -20, but the count is cut to 2559 and the depth tiles are still
    // read.
    f.ptb->resize(2600 * 256);
    f.ptm->resize(2559 * 256);
    EXPECT_EQ(LoadMapFiles(f), -20);
    EXPECT_EQ(GetColorTileCount(), 2559);
    EXPECT_EQ(GetDepthTileCount(), 2559);
    FreeMapBuffers();
}

TEST(MapLoad, AMissingFileKeepsThePreviousBlockAndTheRestLoads) {
    InitMapBuffers();
    MapFiles first = MakeMapFiles();
    // Floor type 3 here and 9 in the second map, at the same cell, tell which map's cells are in
    // memory afterwards.
    PutCell(*first.mph, 5, 5, CellSpec{{4, 4, 4, 4}, {}, 0x00F0, 0, 3, 0});
    struct Case {
        const char* what;
        // Null means that the MPH file is cut by one byte instead of being removed.
        std::optional<std::vector<uint8_t>> MapFiles::*drop;
        int result;
        int floor;       // the cell's floor type afterwards
        int colorTiles;  // the colour tile count afterwards
    } cases[] = {
        {"no MPH: the old cells stay", &MapFiles::mph, -4, 3, 3},
        {"short MPH: the old cells stay", nullptr, -4, 3, 3},
        {"no PTB: no colour tiles, the cells load", &MapFiles::ptb, -5, 9, -1},
        {"no PAL: everything else was read", &MapFiles::pal, -7, 9, 3},
    };
    for (const auto& c : cases) {
        // Loading the first map again puts the old state back, so no case sees what the one before
        // it left.
        ASSERT_EQ(LoadMapFiles(first), 0);
        MapFiles second = MakeMapFiles(3, 3);
        PutCell(*second.mph, 5, 5, CellSpec{{0, 0, 0, 0}, {}, 0, 0, 9, 0});
        if (c.drop)
            (second.*c.drop).reset();
        else
            second.mph->resize(131071);
        EXPECT_EQ(LoadMapFiles(second), c.result) << c.what;
        EXPECT_EQ(GetFloorType(5 * kOne, 5 * kOne, 0), c.floor) << c.what;
        EXPECT_EQ(GetColorTileCount(), c.colorTiles) << c.what;
        EXPECT_EQ(GetDepthTileCount(), 3) << c.what;
    }
    FreeMapBuffers();
}

// What a full redraw of the window at the current origin gives, tile by tile.
void ExpectedWindow(std::vector<uint8_t>& color, std::vector<uint8_t>& depth) {
    // Uses the origin DrawBackground chose last, so call this after it. 26 rows and 41 columns of
    // 16-pixel tiles fill 656 by 416; row 1, column 2 starts at 16 * 656 + 32 = 10528.
    const auto [oc, orow] = GetViewOrigin();
    for (int tr = 0; tr < 26; ++tr)
        for (int tc = 0; tc < 41; ++tc) {
            size_t off = size_t(tr) * 16 * 656 + size_t(tc) * 16;
            DrawMapTile(oc + tc, orow + tr, color.data() + off, depth.data() + off, 656);
        }
}

TEST(MapBackground, IncrementalScrollEqualsFullRedraw) {
    InitMapBuffers();
    ASSERT_EQ(LoadMapFiles(MakeMapFiles()), 0);
    LentBuffers lent;
    std::vector<uint8_t> color(656 * 416), depth(656 * 416);
    std::mt19937 rng(1234);
    int32_t sx = 100 * kOne, sy = 100 * kOne;
    // The lent buffers start out filled with 0xEE, so the first draw has to paint everything; a
    // scroll would carry that filler along.
    ForceBackgroundRedraw();
    for (int step = 0; step < 400; ++step) {
        switch (rng() % 4) {
            case 0:  // a few pixels
                sx += int32_t(rng() % 9) * 4096 - 4 * 4096, sy += int32_t(rng() % 9) * 4096 - 4 * 4096;
                break;
            case 1:  // whole tiles, up to a window's width
                // The shifts span -41 to 41 columns and -26 to 26 rows, so the overlap of old and
                // new picture shrinks down to nothing.
                sx += (int32_t(rng() % 83) - 41) * kOne, sy += (int32_t(rng() % 53) - 26) * kOne;
                break;
            case 2:  // anywhere, edges included
                // From -12 to just under 268 tiles, past both edges of the 256-tile picture.
                sx = int32_t(rng() % (280 * kOne)) - 12 * kOne, sy = int32_t(rng() % (280 * kOne)) - 12 * kOne;
                break;
            default:  // one tile
                sx += (rng() % 2 ? kOne : -kOne);
                break;
        }
        DrawBackground(sx, sy);
        ExpectedWindow(color, depth);
        ASSERT_EQ(lent.color, color) << "colour differs after step " << step;
        ASSERT_EQ(lent.depth, depth) << "depth differs after step " << step;
    }
    FreeMapBuffers();
}

TEST(MapBackground, WindowStaysInsideThePicture) {
    InitMapBuffers();
    ASSERT_EQ(LoadMapFiles(MakeMapFiles()), 0);
    LentBuffers lent;
    // The origin lies 20 columns left of and 13 rows above the given point: (100, 50) gives (80,
    // 37). It is held between 0 and 256 - 41 = 215 columns or 256 - 26 = 230 rows. The pixel
    // offset is the top four bits of the fraction, 0x8123 giving 8, but it is 0 at a clamped edge:
    // sy = -1 has the fraction 0xFFFF and still gives 0.
    struct Case {
        int32_t sx, sy;
        int column, row, px, py;
    } cases[] = {
        {10 * kOne, 5 * kOne, 0, 0, 0, 0},
        {-3 * kOne, -1, 0, 0, 0, 0},
        {250 * kOne, 250 * kOne, 215, 230, 0, 0},
        {20 * kOne + 0x3000, 13 * kOne + 0xF000, 0, 0, 3, 15},
        {100 * kOne + 0x8123, 50 * kOne, 80, 37, 8, 0},
    };
    for (const auto& c : cases) {
        DrawBackground(c.sx, c.sy);
        EXPECT_EQ(GetViewOrigin(), (Point{c.column, c.row}));
        EXPECT_EQ(GetScrollPixelOffset(), (Point{c.px, c.py}));
    }
    FreeMapBuffers();
}

TEST(MapBackground, TileColoursAndDepths) {
    InitMapBuffers();
    MapFiles f = MakeMapFiles(2, 2);
    auto setTile = [&](int index, uint16_t colorTile, uint16_t depthTile, uint8_t base) {
        (*f.mpb)[size_t(index) * 2] = uint8_t(colorTile), (*f.mpb)[size_t(index) * 2 + 1] = uint8_t(colorTile >> 8);
        (*f.mpm)[size_t(index) * 2] = uint8_t(depthTile), (*f.mpm)[size_t(index) * 2 + 1] = uint8_t(depthTile >> 8);
        (*f.mpz)[size_t(index)] = base;
    };
    (*f.ptb)[256 + 17] = 200;  // tile 1, row 1, column 1
    (*f.ptm)[256 + 17] = 100;
    // The index is row * 256 + column, so these two are drawn below as (4, 3) and (5, 3). With two
    // tiles loaded the valid numbers are 0 and 1, which makes 2 and 0xFFFF missing.
    setTile(3 * 256 + 4, 1, 1, 200);
    setTile(3 * 256 + 5, 2, 0xFFFF, 9);  // neither tile was loaded
    ASSERT_EQ(LoadMapFiles(f), 0);
    uint8_t color[16 * 16], depth[16 * 16];
    DrawMapTile(4, 3, color, depth, 16);
    EXPECT_EQ(color[17], 210);                    // colours move past the system colours
    // 300 wraps to 44. A missing tile adds nothing, which is why the base 9 stands alone below.
    EXPECT_EQ(depth[17], uint8_t(200 + 100));     // base + depth byte, 8-bit sum
    DrawMapTile(5, 3, color, depth, 16);
    EXPECT_EQ(color[17], 0);
    EXPECT_EQ(depth[17], 9);
    FreeMapBuffers();
}

TEST(MapBackground, RepairRestoresColourOncePerFrame) {
    InitMapBuffers();
    ASSERT_EQ(LoadMapFiles(MakeMapFiles()), 0);
    LentBuffers lent;
    ForceBackgroundRedraw();
    DrawBackground(60 * kOne, 60 * kOne);
    const auto clean = lent.color;
    const auto depth = lent.depth;
    // The smear covers columns 200 to 259, more than the box from 210 to 250. Column 200 lies in
    // the tile from 192 to 207 and column 210 in the next one, so the repair has to reach a tile
    // past the box for the picture to match.
    auto smear = [&] {
        for (int y = 100; y < 140; ++y)
            for (int x = 200; x < 260; ++x) lent.color[size_t(y) * 656 + x] = 1, lent.depth[size_t(y) * 656 + x] = 2;
    };
    smear();
    // Starts a new frame for the repair: a tile that is already marked is skipped until the marks
    // are cleared.
    ClearRepairMarks();
    RepairBackgroundBox(210, 110, 250, 130);
    EXPECT_EQ(lent.color, clean);
    smear();
    RepairBackgroundBox(210, 110, 250, 130);  // same frame: tiles already repaired
    EXPECT_NE(lent.color, clean);
    ClearRepairMarks();
    RepairBackgroundBox(210, 110, 250, 130);
    EXPECT_EQ(lent.color, clean);
    EXPECT_NE(lent.depth, depth);  // the depth buffer is left alone
    RepairBackgroundBox(-500, -500, 30000, 30000);  // clipped to the window
    FreeMapBuffers();
}

TEST(MapQueries, HeightsStepsFloorsAndScreenPoints) {
    InitMapBuffers();
    MapFiles f = MakeMapFiles();
    // Corner heights count in quarters, so {0, 4, 8, 12} means 0, 1, 2 and 3. The centre gives
    // their mean, 1.5 or 0x18000, and the point halfway between the first two gives 0.5. Layer 1
    // is flat at 16 / 4 = 4.0.
    PutCell(*f.mph, 5, 5, CellSpec{{0, 4, 8, 12}, {16, 16, 16, 16}, 0x4321, 0xF0F0, 3, 4});
    PutCell(*f.mph, -2, 7, CellSpec{{4, 4, 4, 4}, {}, 0, 0, 6, 0});
    ASSERT_EQ(LoadMapFiles(f), 0);
    const int32_t c = 5 * kOne;
    EXPECT_EQ(GetGroundHeight(c, c, 0), 0);
    EXPECT_EQ(GetGroundHeight(c, c + 0x8000, 0), 0x8000);
    EXPECT_EQ(GetGroundHeight(c + 0x8000, c + 0x8000, 0), 0x18000);
    EXPECT_EQ(GetGroundHeight(c + 0x8000, c + 0x8000, 1), 0x40000);
    // Slightly above -2.0. The cell number has to round down; rounding toward zero would pick cell
    // -1.
    EXPECT_EQ(GetGroundHeight(-2 * kOne + 5, 7 * kOne + 9, 0), kOne);
    // The direction picks four bits of the pass word, lowest first: 0x4321 yields 1, 2, 3, 4.
    // Directions outside 0 to 3 and layer 7 answer 15.
    const int steps[][3] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 15}, {-1, 0, 15},
                            {0, 1, 0}, {1, 1, 15}, {2, 1, 0}, {3, 1, 15}, {1, 7, 15}};
    for (const auto& s : steps) EXPECT_EQ(TestStep(c + 100, c + 200, s[0], s[1]), s[2]) << s[0] << "," << s[1];
    EXPECT_EQ(GetFloorType(c + 1, c + 0xFFFF, 0), 3);
    EXPECT_EQ(GetFloorType(c, c, 1), 4);
    EXPECT_EQ(GetFloorType(-2 * kOne, 7 * kOne, 0), 6);

    // The pointer mapping inverts the projection at the given height.
    LentBuffers lent;
    for (int32_t z : {0, kOne}) {
        const int32_t x = 70 * kOne, y = 60 * kOne;
        ScreenTilePoint p = ProjectWorldPoint(x, y, z);
        // ScreenToWorld is given whole tiles, so a point with a fraction could not come back
        // exactly.
        ASSERT_EQ(p.sx & 0xFFFF, 0);
        ASSERT_EQ(p.sy & 0xFFFF, 0);
        DrawBackground(p.sx, p.sy);
        const auto [oc, orow] = GetViewOrigin();
        EXPECT_EQ(ScreenToWorld((p.sx >> 16) - oc, (p.sy >> 16) - orow, z), (FixedVector{x, y, z}));
        ProjectedPoint v = ProjectToView(x, y, z);
        EXPECT_EQ(v.screenX, ((p.sx >> 16) - oc) * 16);
        EXPECT_EQ(v.screenY, ((p.sy >> 16) - orow) * 16);
        EXPECT_EQ(v.depthKey, x + y - 64 * kOne);
        EXPECT_EQ(IsOutsideInnerView(x, y, z), 0);
        EXPECT_EQ(IsOutsideDrawArea(x, y, z), 0);
        EXPECT_EQ(IsOutsideInnerView(x + 20 * kOne, y, z), 1);
        EXPECT_EQ(IsOutsideDrawArea(x + 20 * kOne, y, z), 1);
    }
    FreeMapBuffers();
}

TEST(MapCamera, GlidesAndFollows) {
    InitMapBuffers();
    ASSERT_EQ(LoadMapFiles(MakeMapFiles()), 0);
    LentBuffers lent;
    int32_t x = 70 * kOne, y = 60 * kOne, z = 0;
    SetCameraFollow(&x, &y, &z);
    // Snapping jumps to the followed point and also ends the following, so the change to x below
    // does not move the camera.
    SnapCamera();
    EXPECT_FALSE(IsCameraFollowing());
    ScreenTilePoint snapped = GetCameraPoint();
    EXPECT_EQ(snapped.sx, ProjectWorldPoint(x, y, z).sx);
    x += 4 * kOne;
    StepCamera();  // no longer following: stays put
    EXPECT_EQ(GetCameraPoint().sx, snapped.sx);

    SetCameraPoint(x, y, z);
    ScreenTilePoint target = GetCameraTarget();
    int32_t before = target.sx - GetCameraPoint().sx;
    StepCamera();
    int32_t after = target.sx - GetCameraPoint().sx;
    EXPECT_NEAR(before - after, before / 16, 4);  // a sixteenth of the remaining way

    // A glide across most of the picture still moves (its squared distance is past 32 bits).
    SetCameraPoint(65 * kOne, 129 * kOne, 0);
    SnapCamera();
    SetCameraPoint(87 * kOne, 51 * kOne, 0);
    ASSERT_EQ(GetCameraTarget().sx, 200 * kOne);
    ASSERT_EQ(GetCameraTarget().sy, 200 * kOne);
    StepCamera();
    // A sixteenth of 200 tiles is 12.5, since the glide starts near (0, 0) of the picture. The
    // distance on one axis is 13107200, and its square is about 1.7e14.
    EXPECT_NEAR(GetCameraPoint().sx, 200 * kOne / 16, kOne);
    EXPECT_NEAR(GetCameraPoint().sy, 200 * kOne / 16, kOne);

    SetCameraFollow(&x, &y, &z);
    // The camera was given addresses, so its next step sees the new x without another call to
    // SetCameraFollow.
    x += 2 * kOne;
    StepCamera();
    EXPECT_TRUE(IsCameraFollowing());
    EXPECT_EQ(GetCameraTarget().sx, ProjectWorldPoint(x, y, z).sx);
    FreeMapBuffers();
}

// A full turn is 256 steps. TurnToward takes the shorter way: from 10 to 200 that is 66 back, not
// 190 forward, and 10 - 16 wraps to 250. CellDistance is a squared distance, 2 * 2 + 3 * 3 = 13.
// Within the same cell it is 0 only in the middle, roughly 0.3 to 0.7 on both axes, and 1 outside
// that.
TEST(Geometry, Table) {
    struct Case {
        const char* what;
        int64_t got, want;
    } cases[] = {
        {"TurnToward(10, 20, 16)", TurnToward(10, 20, 16), 20},
        {"TurnToward(10, 200, 16)", TurnToward(10, 200, 16), 250},
        {"TurnToward(10, 100, 16)", TurnToward(10, 100, 16), 26},
        {"TurnToward(250, 5, 4)", TurnToward(250, 5, 4), 254},
        {"AngleDistance(250, 10)", AngleDistance(250, 10), 16},
        {"AngleDistance(0, 128)", AngleDistance(0, 128), 128},
        {"AngleDistance(10, 250)", AngleDistance(10, 250), 16},
        {"FixedAngle(0, 0)", FixedAngle(0, 0), 192},
        {"FixedAngle(0, 5.0)", FixedAngle(0, 5 * kOne), 64},
        {"FixedAngle(0, -5.0)", FixedAngle(0, -5 * kOne), 192},
        {"FixedAngle(1.0, 0)", FixedAngle(kOne, 0), 0},
        {"FixedAngle(-1.0, 0)", FixedAngle(-kOne, 0), 128},
        {"FixedAngle(1.0, 1.0)", FixedAngle(kOne, kOne), 32},
        {"FixedAngle(-1.0, -1.0), truncated length", FixedAngle(-kOne, -kOne), 159},
        {"CellDistance middle", CellDistance(3, 4, 3 * kOne + 19660, 4 * kOne + 19660), 0},
        {"CellDistance edge x", CellDistance(3, 4, 3 * kOne + 19659, 4 * kOne + 19660), 1},
        {"CellDistance edge y", CellDistance(3, 4, 3 * kOne + 30000, 4 * kOne + 45876), 1},
        {"CellDistance far", CellDistance(5, 7, 3 * kOne + 5, 4 * kOne + 5), 13},
        {"CellDistance negative cell", CellDistance(0, 0, -1, 0), 1},
        {"FixedLengthSquared2D", FixedLengthSquared2D(3 * kOne, -4 * kOne), 25 * kOne},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

    int32_t x = 0, y = 0, z = 0;
    MoveToward(x, y, z, 10 * kOne, 0, 0, 4 * kOne);  // speed / 4 along the line
    EXPECT_NEAR(x, kOne, 2);
    EXPECT_EQ(y, 0);
    x = 0;
    // The way to (0, -3, 4) is 5 long and 20 / 4 = 5, so one call arrives.
    MoveToward(x, y, z, 0, -3 * kOne, 4 * kOne, 20 * kOne);
    EXPECT_NEAR(y, -3 * kOne, 4);
    EXPECT_NEAR(z, 4 * kOne, 4);
    x = y = z = 7;
    // A distance of zero has no direction, so the position has to stay as it is.
    MoveToward(x, y, z, 7, 7, 7, kOne);  // already there
    EXPECT_EQ(x, 7);
    x = y = z = 0;
    // The fine variant moves a sixteenth of the speed, here 16 / 16 = 1.0.
    MoveTowardFine(x, y, z, 0, 10 * kOne, 0, 16 * kOne);
    EXPECT_NEAR(y, kOne, 16);
}

}  // namespace
}  // namespace qv
