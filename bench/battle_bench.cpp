// One battle frame of the sample game at 640 x 400: nine battlers with shadows, a label and
// twenty sprites over the rippling sky, the stage and the foreground; beside it one memset of
// the same frame buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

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
#include "tools/gamedata/game_build.h"

namespace {

using namespace qv;

// Builds the sample game into a temporary folder and fills the engine's global battle tables from
// it, once, in the constructor of a static scene. The order there matters: the list files are read
// before stage and shadow names are taken from them, and the caches are started before the loads
// by name. The frame benchmark then only rewinds the sprites and steps the battle, so loading
// stays out of its timing. The memset benchmark needs neither the scene nor the game build.
constexpr int32_t U(int v) { return v * 65536; }

// Gives the pixels alone. A member that can't be read, or isn't a readable 8-bit bitmap, gives an
// empty vector rather than an error.
std::vector<uint8_t> Picture(std::string_view path) {
    auto bytes = PakReadWhole(path);
    auto bmp = bytes ? platform::ReadBmp8(*bytes) : std::nullopt;
    return bmp ? bmp->pixels : std::vector<uint8_t>{};
}

// The texels are copied between lock and unlock, so the result stays valid after the cache entry
// is released. A failed load gives an empty vector.
std::vector<uint8_t> Texels(std::string_view name) {
    std::vector<uint8_t> out;
    if (TimEntry* t = TimLoad(name)) {
        const uint8_t* p = MemLock(t->pixels);
        out.assign(p, p + MemSize(t->pixels));
        MemUnlock(t->pixels);
        TimRelease(t);
    }
    return out;
}

struct BattleScene {
    // The renderer is handed a raw pointer to these pixels, so the vector must not be resized or
    // moved while the scene is in use.
    std::vector<uint8_t> frame = std::vector<uint8_t>(640 * 400);
    bool ready = false;

    BattleScene() {
        const auto dir = std::filesystem::temp_directory_path() / ("qv-battle-bench-" + std::to_string(std::random_device{}()));
        gamedata::GameBuild build;
        build.source = std::filesystem::path(QV_SOURCE_DIR) / "sample";
        build.out = dir;
        std::string error;
        // A failed build leaves before the engine is touched; ready stays false and the benchmark
        // reports itself as skipped.
        if (!gamedata::RunGameBuild(build, &error)) return;
        platform::SetGameFolder(dir);
        LoadListFiles();
        TimCacheInit();
        TmdCacheInit();
        VdfCacheInit();
        NdfCacheInit();
        MimCacheInit();
        AllocModelScratch();
        InitBattleRenderer({640, 400, 640, frame.data()});
        const auto sky = Picture(StageBackList.Name(0));
        LoadBattleStage(Texels(StageTopList.Name(0)), Texels(StageSideList.Name(0)), sky,
                        Picture(StageForeList.Name(0)), Picture(StageForeList.Name(1)));

        BattlePartyCount = 4;
        EnemyCount = 5;
        for (int i = 0; i < 4; ++i) {
            // The placement and the Place call below must agree: member 0 stands at x = 96 + 13 =
            // 109 in both, the last one at 148.
            PartyPlacements[size_t(i)] = {&PartyModels[size_t(i)], uint8_t(96 + 13 * (i + 1)), 144, 0, 192, uint8_t(i), 0x80};
            ReloadMemberModel(i, i, kVariantIdle);
            Place(PartyModels[size_t(i)], 96 + 13 * (i + 1), 144, 192);
            PartyBattleShadows[size_t(i)].descriptor = MimLoad(DataList.Name(0));
        }
        PartyModels[0].attachments[0] = MimLoad("eq1201");
        for (int j = 0; j < 5; ++j) {
            // Five enemies share three model numbers: 0, 1, 2, 0, 1.
            EnemyPlacements[size_t(j)] = {&EnemyModels[size_t(j)], uint8_t(96 + 10 * (j + 1)), 112, 0, 64, uint8_t(j % 3), 0x80};
            ReloadEnemyModel(j, j % 3, kVariantIdle);
            Place(EnemyModels[size_t(j)], 96 + 10 * (j + 1), 112, 64);
            EnemyShadows[size_t(j)].descriptor = MimLoad(DataList.Name(0));
        }
        MakePopupLabel(EnemyPopupLabels[0], 1, 2, " DMG", "  42");
        EnemyPopupLabels[0].visible = 1;
        for (int s = 0; s < 20; ++s) SpawnEffectSprite(U(100 + 3 * s), U(100 + 2 * s), U(4), 0, 4, 2);
        // The slot index comes from the address distance to the first element; a sprite that
        // already has a picture keeps it.
        for (SceneObject& s : EffectSprites)
            if (!s.sprite && &s - EffectSprites.data() < 20) s.sprite = TimLoad("font0");
        BattleState = kBattleStatePlay;
        BattleCameraCurrent = BattleCameraTarget = {U(128), U(128), U(12), 128, 16, U(80), U(320)};
        ready = true;
        // Deleted last, because the loads above read from this folder.
        std::filesystem::remove_all(dir);
    }
    // Takes whole units and stores the position in 16.16 fixed point, so 109 becomes 7143424.
    static void Place(SceneObject& o, int x, int y, int facing) {
        o.x = U(x);
        o.y = U(y);
        o.yaw = uint16_t(facing);
        o.visible = 1;
    }
};

BattleScene& Scene() {
    static BattleScene s;
    return s;
}

void BM_BattleFrame640(benchmark::State& state) {
    BattleScene& s = Scene();
    if (!s.ready) {
        state.SkipWithError("sample game not built");
        return;
    }
    for (auto _ : state) {
        // The sprites start over so that twenty are drawn every frame.
        for (int i = 0; i < 20; ++i) {
            EffectSprites[size_t(i)].animTime = 0;
            EffectSprites[size_t(i)].yaw = 0;
        }
        UpdateBattleFrame(30);
        benchmark::DoNotOptimize(s.frame.data());
    }
    // The object count left by the last frame, a check that the scene was really drawn.
    state.counters["listed"] = SceneObjectCount;
}
BENCHMARK(BM_BattleFrame640)->Unit(benchmark::kMillisecond);

void BM_BattleFrameMemset640(benchmark::State& state) {
    std::vector<uint8_t> frame(640 * 400);
    int v = 0;
    for (auto _ : state) {
        // The fill value changes on every pass and wraps after 255.
        std::memset(frame.data(), v++ & 255, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BattleFrameMemset640)->Unit(benchmark::kMillisecond);

}  // namespace
