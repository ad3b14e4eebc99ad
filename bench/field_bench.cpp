// The field background: scrolling the 656 x 416 window by one pixel and by one tile, a full
// redraw, and one whole field frame (world tick, background, six walkers).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/reference.h"
#include "engine/anim_cache.h"
#include "engine/render_state.h"
#include "engine/scene.h"
#include "field/field_view.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/state.h"
#include "tools/gamedata/map_files.h"
#include "tools/gamedata/model_commands.h"
#include "tools/gamedata/model_shapes.h"

namespace {

using namespace qv;

constexpr int32_t kOne = 65536;

// A map with many distinct tiles: a grid of raised blocks of varied heights.
const char* kMapText =
    "legend . 70,150,60 0 walk floor 1\n"
    "legend a 150,90,70 4 block\n"
    "legend b 90,90,150 8 block\n"
    "legend c 200,190,170 2 walk\n"
    "origin 8 8\n"
    "grid\n";

// The engine's field buffers point into these two vectors, so the object must stay in place and
// the vectors keep their size.
struct Background {
    std::vector<uint8_t> colour = std::vector<uint8_t>(size_t(kFieldBufferWidth) * kFieldBufferHeight);
    // Sized from colour, which therefore has to be declared first.
    std::vector<uint8_t> depth = std::vector<uint8_t>(colour.size());
    bool ok = false;

    Background() {
        std::string text = kMapText;
        for (int y = 0; y < 60; ++y) {
            // The product term makes the pattern differ from row to row: x = 1, y = 1 gives 11 % 5
            // = 1, a raised block 'a'. Where y % 5 is 3 the whole row comes out as 4, the floor,
            // as does each column with x % 5 equal to 2.
            for (int x = 0; x < 60; ++x) text += ".abc."[size_t((x * 7 + y * 3 + x * y) % 5)];
            text += '\n';
        }
        gamedata::MapPicture picture;
        gamedata::MapFileSet files;
        std::string error;
        ok = gamedata::ParseMapText(text, picture, &error) && gamedata::BuildMapFiles(picture, files, &error);
        InitMapBuffers();
        // A failed parse or build skips the load, and only a result of 0 counts as success.
        ok = ok && LoadMapFiles(MapFiles{files.ptb, files.ptm, files.mpb, files.mpm, files.mpz, files.mph, files.pal}) == 0;
        gFieldBuffers.color = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, colour.data()};
        gFieldBuffers.depth = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, depth.data()};
        // Forces one complete picture, so the scroll benchmarks start from a filled buffer.
        ForceBackgroundRedraw();
        DrawBackground(128 * kOne, 128 * kOne);
    }
};

Background& TheBackground() {
    static Background b;
    return b;
}

void BM_ScrollOnePixel(benchmark::State& state) {
    if (!TheBackground().ok) return state.SkipWithError("map not built");
    // 4096 is a sixteenth of kOne, so sixteen steps cross one tile.
    int32_t sx = 100 * kOne, step = 4096;
    for (auto _ : state) {
        sx += step;
        // The position passes a bound by one step before turning. The next step lands exactly on
        // the bound, which the strict comparison lets through, so the direction isn't flipped
        // twice.
        if (sx > 160 * kOne || sx < 100 * kOne) step = -step;
        DrawBackground(sx, 128 * kOne);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollOnePixel)->Unit(benchmark::kMicrosecond);

void BM_ScrollOneTile(benchmark::State& state) {
    if (!TheBackground().ok) return state.SkipWithError("map not built");
    // Four moves make a closed square and end here again, so the view never drifts towards the
    // map's edge, however many passes are run.
    int32_t sx = 128 * kOne, sy = 128 * kOne;
    int i = 0;
    for (auto _ : state) {
        // Right, down, left, up: every move brings in one column or one row of tiles.
        sx += (i % 4 == 0) ? kOne : (i % 4 == 2) ? -kOne : 0;
        sy += (i % 4 == 1) ? kOne : (i % 4 == 3) ? -kOne : 0;
        ++i;
        DrawBackground(sx, sy);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollOneTile)->Unit(benchmark::kMicrosecond);

// The position never changes, so it is the forced redraw that makes each pass draw the tiles
// again.
void BM_FullRedraw(benchmark::State& state) {
    if (!TheBackground().ok) return state.SkipWithError("map not built");
    for (auto _ : state) {
        ForceBackgroundRedraw();
        DrawBackground(128 * kOne, 128 * kOne);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// The setup runs on the first call only. A failed load is remembered as null too, so later callers
// skip instead of trying again.
MimEntry* DenseFigure() {
    static MimEntry* mim = [] {
        auto dir = std::filesystem::temp_directory_path() / ("qv-field-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "CHR");
        gamedata::WriteCharacterFiles((dir / "CHR").string(), "DENSE", gamedata::MakeDenseFigure("DENSE", 300));
        gamedata::StartCharacterCaches(dir);
        MimEntry* m = MimLoad("DENSE");
        std::filesystem::remove_all(dir);
        auto shade = gamedata::ModelShadeTable();
        for (size_t i = 0; i < shade.size(); ++i) gRenderState.ShadeTable[i] = uint8_t(shade[i] + 10);
        // Set by hand because the shade table has just been filled here from generated values.
        gRenderState.TablesLoaded = true;
        InitFieldRenderer();
        SetModelScale(8192);
        AllocModelScratch();
        return m;
    }();
    return mim;
}

// Figures of about 300 triangles around the leader: the party's six walkers, then talkers
// standing among them; the camera glides after a moving point, so the background scrolls.
// Run through the game's own frame (world tick, then the frame's drawing and present).
void FieldFrames(benchmark::State& state, int figures) {
    if (!TheBackground().ok) return state.SkipWithError("map not built");
    MimEntry* mim = DenseFigure();
    if (!mim) return state.SkipWithError("model not loaded");
    // The party takes as many figures as it has places for; the remainder become talkers below.
    PartyCount = std::min(figures, kCharacterCount);
    for (int id = 0; id < PartyCount; ++id) {
        PartyIds[size_t(id)] = id;
        ActorRecord& a = PartyActors[size_t(id)];
        SceneObject& o = PartyMotion[size_t(id)];
        // The tables are global and keep what an earlier run left, so both records are cleared
        // before the pointer and position are set.
        a = ActorRecord{};
        o = SceneObject{};
        a.object = &o;
        a.walkState = 1;
        o.descriptor = mim;
        // The added 0x8000 is half a tile and puts the figure in the middle of its cell: id 4
        // stands at 41.5, 41.5, and the shift by 16 below gives cell 41, 41.
        o.x = (40 + id % 3) * kOne + 0x8000;
        o.y = (40 + id / 3) * kOne + 0x8000;
        o.yaw = uint16_t(id * 40);
        a.cell = {uint8_t(o.x >> 16), uint8_t(o.y >> 16), 0};
    }
    TalkerCount = std::max(0, figures - kCharacterCount);
    for (int i = 0; i < TalkerCount; ++i) {
        ActorRecord& a = Talkers[size_t(i)];
        SceneObject& o = TalkerInstances[size_t(i)];
        a = ActorRecord{};
        o = SceneObject{};
        TalkerShadows[size_t(i)] = SceneObject{};
        a.object = &o;
        o.descriptor = mim;
        // Five talkers to a row, two tiles apart, with rows three tiles apart: i = 7 stands at x =
        // 41.5, y = 40.5.
        o.x = (37 + i % 5 * 2) * kOne + 0x8000;
        o.y = (37 + i / 5 * 3) * kOne + 0x8000;
        o.yaw = uint16_t(i * 23);
        a.cell = {uint8_t(o.x >> 16), uint8_t(o.y >> 16), 0};
    }
    int32_t tx = 40 * kOne;
    bench::LoopClock clock;
    for (auto _ : state) {
        // The target jumps between tiles 40 and 44 on every frame, so the camera keeps having
        // somewhere to go.
        tx = tx == 40 * kOne ? 44 * kOne : 40 * kOne;
        SetCameraPoint(tx, 40 * kOne, 0);
        AdvanceWorld(30);
        RenderFieldFrame(30);
        benchmark::ClobberMemory();
    }
    // Read before the memset below is measured, so that work doesn't count towards the frame time.
    double frame = clock.PerIteration(state);
    state.counters["drawn"] = SceneObjectCount;
    state.counters["memsets"] = frame / bench::MemsetSeconds(size_t(kFieldBufferWidth) * kFieldBufferHeight);
    // The objects outlive this run, so their links to the model are dropped. The talker loop needs
    // the count, which is why that is zeroed last.
    for (auto& o : PartyMotion) o.descriptor = nullptr;
    for (int i = 0; i < TalkerCount; ++i) TalkerInstances[size_t(i)].descriptor = nullptr;
    TalkerCount = 0;
}

void BM_FieldFrameSixWalkers(benchmark::State& state) { FieldFrames(state, 6); }
BENCHMARK(BM_FieldFrameSixWalkers)->Unit(benchmark::kMicrosecond);

// A busy field: twenty figures and the background, as so many memsets
// of the 656 x 416 buffer.
void BM_FieldFrameTwentyFigures(benchmark::State& state) { FieldFrames(state, 20); }
BENCHMARK(BM_FieldFrameTwentyFigures)->Unit(benchmark::kMicrosecond);

}  // namespace
