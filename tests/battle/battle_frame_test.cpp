// One battle frame of the sample game, checked by hand: the stage pictures where the renderer
// copies them, the floor and the battlers where an independent projection puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/records.h"
#include "battle/stage.h"
#include "battle/state.h"
#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "engine/pak.h"
#include "engine/render_state.h"
#include "engine/scene.h"
#include "platform/bmp8.h"
#include "platform/paths.h"
#include "recording_battle_view.h"
#include "support/recording_main_frame.h"
#include "support/temp_dir.h"
#include "tools/gamedata/game_build.h"

namespace qv {
namespace {

// Converts a world measure to 16.16 fixed point: U(8) is 8 x 65536 = 524288. What is left below
// 1/65536 is cut toward zero.
constexpr int32_t U(double v) { return int32_t(v * 65536); }

// Where a world point lands on screen, worked out in floating point from the camera's angles.
struct Reference {
    // Angles count 256 to a full turn, so yaw 128 is half a turn. distance is added to the depth
    // along the view, and focal is in pixels of the 320-wide view.
    double cx, cy, cz, yaw, pitch, distance, focal;
    int width, height;
    // Turns the offset from the camera's centre by yaw, then by pitch, and divides by depth; the
    // wide view doubles the scale. The point has to lie in front of the camera, with depth above
    // 0. Example with Ref(): (128, 128, 8) is the centre itself, so across and up are 0, depth is
    // 72 and the result is the middle of the screen, (320, 200) or (160, 100).
    std::pair<int, int> Project(double x, double y, double z) const {
        const double a = -std::cos(yaw * 2 * M_PI / 256), b = -std::sin(yaw * 2 * M_PI / 256);
        const double dx = x - cx, dy = y - cy, dz = z - cz;
        const double across = dx * b + dy * a, forward = dx * a - dy * b;
        const double c = std::cos(pitch * 2 * M_PI / 256), s = std::sin(pitch * 2 * M_PI / 256);
        const double up = c * dz + s * forward, depth = c * forward - s * dz + distance;
        const double k = focal / depth * (width == 640 ? 2 : 1);
        return {int(std::floor(width / 2 + across * k)), int(std::floor(height / 2 - up * k))};
    }
};

// The parameter picks the view: true is 640 x 400, false 320 x 200. SetUp builds the whole scene
// by hand, so a test only has to draw a frame and look at its pixels.
class SampleBattleFrame : public ::testing::TestWithParam<bool> {
protected:
    // Runs once for both views, because building the sample game writes a whole folder that the
    // two runs can read in turn.
    static void SetUpTestSuite() {
        gamedata::GameBuild build;
        build.source = std::filesystem::path(QV_SOURCE_DIR) / "sample";
        build.out = Dir().path() / "game";
        std::string error;
        ASSERT_TRUE(gamedata::RunGameBuild(build, &error)) << error;
    }
    // Made at the first call and kept until the program ends, so the built game outlives each
    // single test.
    static test::TempDir& Dir() {
        static test::TempDir dir;
        return dir;
    }

    // The game folder is set before the lists are loaded, and the caches are ready before the
    // stage and battlers fill them. TearDown undoes this from the other end.
    void SetUp() override {
        platform::SetGameFolder(Dir().path() / "game");
        LoadListFiles();
        TimCacheInit();
        TmdCacheInit();
        VdfCacheInit();
        NdfCacheInit();
        MimCacheInit();
        AllocModelScratch();
        // Cleared so that the assertion below passes on a load made in this SetUp, not on a flag
        // left by the run of the other view.
        gRenderState.TablesLoaded = false;
        frame_.battleView = &view_;
        view_.lowRes = !GetParam();
        InitBattleRenderer(view_.FrameBuffer());
        ASSERT_TRUE(gRenderState.TablesLoaded);
        LoadStage();
        PlaceBattlers();
    }
    // Models and textures are released while their caches still exist; the caches go next and the
    // lists last.
    void TearDown() override {
        for (auto* objects : {&PartyModels, &PartyBattleShadows})
            for (SceneObject& o : *objects) ReleaseObjectModels(o);
        for (auto* objects : {&EnemyModels, &EnemyShadows})
            for (SceneObject& o : *objects) ReleaseObjectModels(o);
        ReleaseObjectTexture(PartyPopupLabels[0]);
        MimCacheFree();
        VdfCacheFree();
        NdfCacheFree();
        TmdCacheFree();
        TimCacheFree();
        FreeListFiles();
        // Leaves the temporary folder, so later code doesn't look for its files in a directory
        // that is deleted at exit.
        platform::SetGameFolder(std::filesystem::current_path());
    }

    // Gives an empty vector when the file is missing or isn't a readable picture; the size
    // assertions in LoadStage turn that into a failure.
    static std::vector<uint8_t> Picture(std::string_view path) {
        auto bytes = PakReadWhole(path);
        if (!bytes) return {};
        auto bmp = platform::ReadBmp8(*bytes);
        return bmp ? bmp->pixels : std::vector<uint8_t>{};
    }
    // Copies the texels out before the entry is released, so the caller holds its own bytes. Gives
    // an empty vector if the texture can't be loaded.
    static std::vector<uint8_t> Texels(std::string_view name) {
        TimEntry* t = TimLoad(name);
        if (!t) return {};
        std::vector<uint8_t> out(MemLock(t->pixels), MemLock(t->pixels) + MemSize(t->pixels));
        // Two unlocks, because the line that builds the vector locks the block twice, once for
        // each end of the range.
        MemUnlock(t->pixels);
        MemUnlock(t->pixels);
        TimRelease(t);
        return out;
    }

    // The foreground comes in two sizes, name 0 for the wide view and name 1 for the narrow one,
    // while both views share one 640 x 400 sky. fore_ keeps the picture of the view under test for
    // the later comparison.
    void LoadStage() {
        sky_ = Picture(StageBackList.Name(0));
        fore_ = Picture(StageForeList.Name(GetParam() ? 0 : 1));
        ASSERT_EQ(sky_.size(), 640u * 400);
        ASSERT_EQ(fore_.size(), GetParam() ? 640u * 400 : 320u * 200);
        const auto other = Picture(StageForeList.Name(GetParam() ? 1 : 0));
        LoadBattleStage(Texels(StageTopList.Name(0)), Texels(StageSideList.Name(0)), sky_,
                        GetParam() ? fore_ : other, GetParam() ? other : fore_);
    }

    // Empties the slots first so nothing from the previous view stays on the stage, then lines up
    // three members at y 144 facing 192 and two enemies at y 112 facing 64.
    void PlaceBattlers() {
        for (int side : {kSideParty, kSideEnemy, kSideEffect})
            for (int i = 0; i < SideCount(side); ++i) ClearBattlerSlot(side, i);
        for (SceneObject& s : EffectSprites) s = SceneObject{};
        BattlePartyCount = 3;
        EnemyCount = 2;
        const int partyX[] = {112, 128, 144}, enemyX[] = {117, 138};
        for (int i = 0; i < 3; ++i) {
            PartyPlacements[size_t(i)].modelIndex = uint8_t(i);
            ReloadMemberModel(i, i, kVariantIdle);
            Place(PartyModels[size_t(i)], PartyPlacements[size_t(i)], partyX[i], 144, 192);
            PartyBattleShadows[size_t(i)].descriptor = MimLoad(DataList.Name(0));
        }
        PartyModels[0].attachments[0] = MimLoad("eq1201");
        for (int j = 0; j < 2; ++j) {
            EnemyPlacements[size_t(j)].modelIndex = uint8_t(j);
            ReloadEnemyModel(j, j, kVariantIdle);
            Place(EnemyModels[size_t(j)], EnemyPlacements[size_t(j)], enemyX[j], 112, 64);
            EnemyShadows[size_t(j)].descriptor = MimLoad(DataList.Name(0));
        }
        MakePopupLabel(PartyPopupLabels[0], 1, 2, " DMG", "  42");
        PartyPopupLabels[0].visible = 1;
        CameraMode = kCameraAuto;
        BattleState = kBattleStatePlay;
        ElementTintMask = -1;
        // Current and target are equal, so there is no camera travel to blend in. The numbers must
        // stay the same as in Ref(), or the projected points no longer match the picture.
        BattleCameraCurrent = BattleCameraTarget = {U(128), U(128), U(8), 128, 20, U(72), U(320)};
    }
    // Home and target are the same, so the battler stands still. The placement holds whole units
    // in a byte (0 to 255) and the object 16.16: x 112 is stored as 112 and as 7340032.
    static void Place(SceneObject& o, BattlerPlacement& p, int x, int y, int facing) {
        p.homeX = p.targetX = uint8_t(x);
        p.homeY = p.targetY = uint8_t(y);
        p.homeFacing = p.targetFacing = uint8_t(facing);
        o.x = U(x);
        o.y = U(y);
        o.yaw = uint16_t(facing);
        o.animTime = 0;
        o.visible = 1;
    }

    // Rows run from the top with no padding. There is no bounds check, so callers keep x and y
    // inside the view.
    uint8_t At(int x, int y) const { return view_.pixels[size_t(y) * size_t(Width()) + size_t(x)]; }
    int Width() const { return GetParam() ? 640 : 320; }
    int Height() const { return GetParam() ? 400 : 200; }
    Reference Ref() const { return {128, 128, 8, 128, 20, 72, 320, Width(), Height()}; }

    // Palette entries of game colours [first, last) of the battle colours.
    static bool In(uint8_t entry, int first, int last) { return entry >= first + 10 && entry < last + 10; }

    // Does nothing unless the environment variable names a folder. The palette file holds 256
    // reds, then 256 greens, then 256 blues, which is why the three lookups are 256 apart.
    void Dump() const {
        const char* dir = std::getenv("QV_BATTLE_FRAME_DUMP");
        if (!dir) return;
        auto pal = PakReadWhole("data\\global.pal");
        std::string path = std::string(dir) + (GetParam() ? "/battle640.ppm" : "/battle320.ppm");
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || !pal) return;
        std::fprintf(f, "P6 %d %d 255\n", Width(), Height());
        for (size_t n = 0; n < size_t(Width() * Height()); ++n) {
            // Screen entries sit 10 above the game's colours: pixel 10 is colour 0. Pixels 0 to 9
            // and 246 to 255 fall outside the 236 colours and are written black.
            const int i = view_.pixels[n] - 10;
            const uint8_t rgb[3] = {uint8_t(i >= 0 && i < 236 ? (*pal)[size_t(i)] : 0),
                                    uint8_t(i >= 0 && i < 236 ? (*pal)[size_t(256 + i)] : 0),
                                    uint8_t(i >= 0 && i < 236 ? (*pal)[size_t(512 + i)] : 0)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }

    test::RecordingMainFrame frame_;
    test::RecordingBattleView view_;
    std::vector<uint8_t> sky_, fore_;
};

TEST_P(SampleBattleFrame, StagePicturesFloorAndBattlersWhereTheyBelong) {
    UpdateBattleFrame(30);
    // Written before the checks, so the picture is there to look at when one fails.
    Dump();
    const int w = Width(), h = Height();
    // The foreground's opaque top band is the picture itself, moved into the palette.
    for (int x = 0; x < w; x += 7) EXPECT_EQ(At(x, 2), fore_[size_t(2 * w + x)] + 10) << x;
    // Through the foreground's holes: the sky above the stage at the top of the view.
    const int skyRow = GetParam() ? 70 : 35;
    // Colour 0 in the foreground is a hole. A pixel counts if it shows sky or if the foreground
    // covers it, so a full count, 480 wide or 160 narrow, means that no gap is left.
    int skyPixels = 0;
    for (int x = 80; x < w - 80; ++x) skyPixels += In(At(x, skyRow), 80, 96) || fore_[size_t(skyRow * w + x)] != 0;
    EXPECT_EQ(skyPixels, w - 160);
    // The floor's middle, clear of the battlers, is grass.
    auto [fx, fy] = Ref().Project(128, 128, 0);
    // The stage's centre projects to (320, 259) in the wide view and (160, 129) in the narrow one.
    // Entries 106 to 113 pass.
    for (int d : {-3, 0, 3}) EXPECT_TRUE(In(At(fx + d, fy), 96, 104)) << int(At(fx + d, fy));
    // Each battler covers the point half way up it with its own colours (the model ramps).
    const double heights[] = {4, 4, 4};
    const int partyX[] = {112, 128, 144};
    for (int i = 0; i < 3; ++i) {
        auto [px, py] = Ref().Project(partyX[i], 144, heights[i]);
        EXPECT_TRUE(In(At(px, py), 8, 80)) << i << ": " << int(At(px, py));
    }
    // Sampled one unit above the floor, lower than the members; the second enemy is not sampled.
    auto [ex, ey] = Ref().Project(117, 112, 1);
    EXPECT_TRUE(In(At(ex, ey), 8, 80)) << int(At(ex, ey));
    // The damage label floats above member 0: its digits are the red font's.
    if (SpriteList.Name(2) != "font2") return;  // a list without the label fonts
    auto [lx, ly] = Ref().Project(112, 144, 17.5);
    // Counts red pixels in a 40 x 40 box around the label's place, clipped to the screen since At
    // has no check of its own.
    int red = 0;
    for (int y = ly - 20; y < ly + 20; ++y)
        for (int x = lx - 20; x < lx + 20; ++x)
            if (x >= 0 && y >= 0 && x < w && y < h) red += In(At(x, y), 24, 32);
    // The narrow view has a quarter of the pixels, hence a quarter of the threshold.
    EXPECT_GT(red, GetParam() ? 40 : 10);
}

// The names replace the default index, so a failure ends in /Wide or /Narrow.
INSTANTIATE_TEST_SUITE_P(BothViews, SampleBattleFrame, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wide" : "Narrow"; });

}  // namespace
}  // namespace qv
