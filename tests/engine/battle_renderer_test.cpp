#include "engine/battle_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/render_state.h"
#include "engine/scene.h"

namespace qv {
namespace {

constexpr int32_t U(double v) { return int32_t(v * 65536); }

class BattleRenderer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        gRenderState.TablesLoaded = true;
        for (int i = 0; i < 4096; ++i) gRenderState.ShadeTable[size_t(i)] = uint8_t(i & 255);
        pixels_.assign(size_t(Width()) * size_t(Height()), 0);
        InitBattleRenderer({Width(), Height(), Width(), pixels_.data()});
        ClearBattleDrawList();
    }
    int Width() const { return GetParam() ? 640 : 320; }
    int Height() const { return GetParam() ? 400 : 200; }
    // The box around every pixel of a colour.
    std::array<int, 4> Bounds(uint8_t colour) const {
        std::array<int, 4> b{Width(), Height(), -1, -1};
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                if (pixels_[size_t(y) * size_t(Width()) + size_t(x)] == colour)
                    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
        return b;
    }
    size_t Count(uint8_t colour) const { return size_t(std::count(pixels_.begin(), pixels_.end(), colour)); }

    std::vector<uint8_t> pixels_;
};

TEST(BattleRendererSetUp, RippleTableLightAndScale) {
    gRenderState.TablesLoaded = true;
    std::vector<uint8_t> px(320 * 200);
    InitBattleRenderer({320, 200, 320, px.data()});
    const auto& r = BattleRippleTable();
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(*std::max_element(r.begin(), r.end()), 149);
    EXPECT_EQ(r[100], 149);
    EXPECT_EQ(r[199], 2);
    EXPECT_EQ(LightVector, kBattleLight);
    EXPECT_EQ(ModelScale, 1489);
    EXPECT_EQ(gRenderState.RasterWidth, 320);
    // The camera's yaw turns the light about the vertical.
    SetBattleCamera(0, 0, 0, 64, 0, U(80), U(320));
    EXPECT_EQ(LightVector.z, kBattleLight.z);
    EXPECT_NEAR(LightVector.x, kBattleLight.y, 2);
    EXPECT_NEAR(LightVector.y, -kBattleLight.x, 2);
}

TEST_P(BattleRenderer, ProjectionScaleDoublesOnTheWideView) {
    // Yaw 0 looks toward -x: across is -y, up is z.
    SetBattleCamera(U(128), U(128), 0, 0, 0, U(80), U(320));
    int32_t x = U(128), y = U(128) - U(10), z = U(5);
    ProjectBattlePoint(x, y, z);
    const int k = GetParam() ? 8 : 4;  // 320 / 80, doubled at 640
    EXPECT_EQ(x, U(Width() / 2 + 10 * k));
    EXPECT_EQ(z, U(Height() / 2 - 5 * k));
    EXPECT_EQ(y, U(80));
    // Closer than 1.0 is taken at 1.0.
    x = U(128) + U(79.5), y = U(128), z = 0;
    ProjectBattlePoint(x, y, z);
    EXPECT_EQ(y, U(1));
}

TEST_P(BattleRenderer, DrawListKeysOrderAndLimits) {
    SetBattleCamera(0, 0, 0, 0, 0, 0, U(320));  // depth = -x
    MimEntry mim;
    std::vector<SceneObject> o(67);
    for (auto& s : o) s.descriptor = &mim;
    o[0].x = -U(1);  // exactly 1.0 away: key = focal
    EXPECT_EQ(AddBattleDrawItem(&o[0]), 0);
    EXPECT_EQ(o[0].depthKey, U(320));
    o[1].x = -U(0.99);  // too close: not listed, not refused
    EXPECT_EQ(AddBattleDrawItem(&o[1]), 0);
    EXPECT_EQ(SceneObjectCount, 1);
    o[2].x = -U(40);
    o[3].x = -U(2);
    o[4].x = -U(3);
    o[5].x = -U(50);
    AddBattleDrawItem(&o[2]);
    AddBattleDrawItemBehind(&o[3]);
    AddBattleDrawItem(&o[5]);
    AddBattleDrawItemBehind(&o[4]);
    DrawBattleDrawList();
    // Behind ones first in their order, then far to near.
    const SceneObject* order[] = {&o[3], &o[4], &o[5], &o[2], &o[0]};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SceneObjectList[size_t(i)], order[i]) << i;
    SceneObject none;
    none.x = -U(5);
    EXPECT_EQ(AddBattleDrawItem(&none), -1);  // nothing to draw
    ClearBattleDrawList();
    for (int i = 0; i < 64; ++i) {
        o[size_t(i)].x = -U(5 + i);
        ASSERT_EQ(AddBattleDrawItem(&o[size_t(i)]), 0);
    }
    EXPECT_EQ(AddBattleDrawItem(&o[64]), -1);
    EXPECT_EQ(SceneObjectCount, 64);
}

TEST_P(BattleRenderer, PixelSizedSpritesAndLabels) {
    SetBattleCamera(U(128), U(128), 0, 0, 0, U(80), U(320));
    MemBlock texels(256 * 32);
    std::memset(texels.Data(), 7, texels.Size());
    TimEntry tex;
    tex.pixels = texels.Handle();
    tex.sizeClass = 5;
    SceneObject label;
    label.sprite = &tex;
    label.drawFlags = 0x8008;
    label.x = U(128);
    label.y = U(128);
    DrawBattleModel(&label);
    // 16 pixels square at 320 (32 at 640); the right column and bottom row are the next one's.
    const int side = GetParam() ? 32 : 16;
    const auto b = Bounds(7);
    EXPECT_EQ(b[0], Width() / 2 - side / 2);
    EXPECT_EQ(b[1], Height() / 2 - side / 2);
    EXPECT_EQ(b[2] - b[0] + 1, side);
    EXPECT_EQ(b[3] - b[1] + 1, side);
    // A scaled sprite of 2 units: 2 x 320 / 80 pixels each side of its centre, doubled wide.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    std::memset(texels.Data(), 9, texels.Size());
    gRenderState.BlendTable.fill(9);
    label.drawFlags = 2;
    DrawBattleModel(&label);
    const int h = 2 * 4 * (GetParam() ? 2 : 1);
    const auto s = Bounds(9);
    EXPECT_EQ(s[2] - s[0] + 1, 2 * h);
    EXPECT_EQ(s[0], Width() / 2 - h);
}

// One double-sided triangle whose third corner the test moves toward the camera.
struct Triangle {
    TmdEntry tmd;
    MimEntry mim;
    TimEntry tim;
    MemBlock vertices{3 * sizeof(ShortVector)}, normals{sizeof(ShortVector)}, prims{sizeof(TmdPrim)},
        texels{256 * 32};
    Triangle() {
        std::memset(texels.Data(), 5, texels.Size());
        tim.pixels = texels.Handle();
        tim.sizeClass = 5;
        const ShortVector n{4096, 0, 0};
        std::memcpy(normals.Data(), &n, sizeof n);
        TmdPrim p;
        p.corners = {TmdCorner{0, 0, 0, 0}, TmdCorner{1, 0, 31, 0}, TmdCorner{2, 0, 0, 31}};
        p.flags = kPrimDoubleSided;
        std::memcpy(prims.Data(), &p, sizeof p);
        tmd.vertices = vertices.Handle();
        tmd.normals = normals.Handle();
        tmd.prims = prims.Handle();
        tmd.vertexCount = 3;
        tmd.normalCount = 1;
        tmd.primCount = 1;
        mim.tmd = &tmd;
        mim.tim = &tim;
    }
    // Model units: y is flipped and everything scaled by 1489 / 65536 (about 44 a unit).
    void Corners(const std::array<ShortVector, 3>& c) { std::memcpy(vertices.Data(), c.data(), sizeof c); }
};

TEST_P(BattleRenderer, TriangleWithACornerTooCloseIsDropped) {
    SetBattleCamera(0, 0, 0, 0, 0, U(10), U(320));  // depth = 10 - x
    AllocModelScratch();
    Triangle t;
    SceneObject o;
    o.descriptor = &t.mim;
    // Two corners 8 units away, the third at x = 9.5 units: depth 0.5.
    const int16_t far = int16_t(2 * 65536 / 1489), up = int16_t(2 * 65536 / 1489);
    t.Corners({ShortVector{far, 0, 0}, ShortVector{far, 0, up}, ShortVector{int16_t(9.5 * 65536 / 1489), int16_t(-up), 0}});
    DrawBattleModel(&o);
    EXPECT_EQ(Count(5), 0u);
    t.Corners({ShortVector{far, 0, 0}, ShortVector{far, 0, up}, ShortVector{far, int16_t(-up), 0}});
    DrawBattleModel(&o);
    EXPECT_GT(Count(5), 0u);
}

TEST_P(BattleRenderer, AModelAndItsCarriedModelsStayWithinTheTriangleList) {
    SetBattleCamera(0, 0, 0, 0, 0, U(10), U(320));
    AllocModelScratch();
    Triangle t;
    const int16_t far = int16_t(2 * 65536 / 1489);
    t.Corners({ShortVector{far, 0, 0}, ShortVector{far, 0, far}, ShortVector{far, int16_t(-far), 0}});
    // The most triangles a model may have, carried eight times over: far more than the list.
    MemBlock many(size_t(kMaxModelPrims) * sizeof(TmdPrim));
    for (int i = 0; i < kMaxModelPrims; ++i) std::memcpy(many.Data() + i * sizeof(TmdPrim), t.prims.Data(), sizeof(TmdPrim));
    t.tmd.prims = many.Handle();
    t.tmd.primCount = kMaxModelPrims;
    SceneObject o;
    o.descriptor = &t.mim;
    for (int s = 0; s < kAttachSlots; ++s) {
        t.tmd.attach[size_t(s)] = {0, 1, 2, 0};
        o.attachments[size_t(s)] = &t.mim;
    }
    DrawBattleModel(&o);  // the sanitizer build watches the writes
    EXPECT_GT(Count(5), 0u);
}

TEST_P(BattleRenderer, WallsFacingTheCameraAreDrawnAndTheFloorFromBelowIsNot) {
    std::vector<uint8_t> floor(kFloorTextureBytes, 4), side(kSideTextureBytes, 3), sky(kSkyBytes, 0);
    std::vector<uint8_t> fg640(kForegroundWideBytes, 0), fg320(kForegroundNarrowBytes, 0);
    LoadBattleStage(floor, side, sky, fg640, fg320);
    auto wallPixels = [&](int yaw, int x0, int x1) {
        std::fill(pixels_.begin(), pixels_.end(), 0);
        // Level with the middle of the walls, a little below the floor.
        SetBattleCamera(U(128), U(128), -U(8), yaw, 0, U(100), U(320));
        DrawBattleBackdrop(0);
        int n = 0;
        for (int y = 0; y < Height(); ++y)
            for (int x = x0 * Width() / 320; x < x1 * Width() / 320; ++x) n += pixels_[size_t(y * Width() + x)] == 3;
        return n;
    };
    // From yaw 90 the corner (96, 96) is nearest: its two walls fill both sides of the view.
    EXPECT_GT(wallPixels(90, 20, 120), 200);
    EXPECT_GT(wallPixels(90, 215, 290), 200);
    EXPECT_EQ(Count(4), 0u);
    // The sky fills the rest, moved into the palette.
    EXPECT_GT(Count(10), size_t(Width() * Height() / 2));
    // From yaw 0 the wall along x = 160 faces the camera across the middle.
    EXPECT_GT(wallPixels(0, 150, 170), 100);
}

INSTANTIATE_TEST_SUITE_P(BothViews, BattleRenderer, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wide" : "Narrow"; });

}  // namespace
}  // namespace qv
