// One field frame of twenty animated figures of about 300 triangles each into the 656 x 416
// field buffers, and the same frame's triangles through the rasterisers alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/model_cache.h"
#include "engine/pak.h"
#include "engine/raster.h"
#include "engine/render_state.h"
#include "engine/scene.h"
#include "field/field_view.h"
#include "field/map.h"
#include "platform/paths.h"
#include "tools/gamedata/model_commands.h"
#include "tools/gamedata/model_shapes.h"

namespace {

using namespace qv;

// A scene built once holds one model, written to a temporary folder and loaded through the caches,
// and twenty objects that share it but differ in place, turn and animation time. The frame
// benchmark advances and draws each object through the whole model path. The raster benchmark
// draws each object once before timing starts, copies the triangles left in the shared
// TriangleBuffer, and then times only the fill calls on those copies.
constexpr int kFigures = 20;

struct Frame {
    std::vector<uint8_t> colour, depth;
    std::vector<SceneObject> objects;
    MimEntry* mim = nullptr;

    Frame() {
        auto dir = std::filesystem::temp_directory_path() / ("qv-models-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir / "CHR");
        gamedata::WriteCharacterFiles((dir / "CHR").string(),
                                      gamedata::CharacterFileBytes("DENSE", gamedata::MakeDenseFigure("DENSE", 300)));
        gamedata::StartCharacterCaches(dir);
        mim = MimLoad("DENSE");
        std::filesystem::remove_all(dir);

        // Filled once; neither buffer is cleared between passes, so later passes draw over the
        // earlier figures.
        colour.assign(size_t(kFieldBufferWidth) * kFieldBufferHeight, 10);
        depth.assign(colour.size(), 0x80);
        gFieldBuffers.color = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, colour.data()};
        gFieldBuffers.depth = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, depth.data()};
        auto shade = gamedata::ModelShadeTable();
        for (size_t i = 0; i < shade.size(); ++i) gRenderState.ShadeTable[i] = uint8_t(shade[i] + 10);
        gRenderState.TablesLoaded = true;
        InitFieldRenderer();
        SetModelScale(8192);
        AllocModelScratch();
        objects.resize(kFigures);
        for (int i = 0; i < kFigures; ++i) {
            SceneObject& o = objects[size_t(i)];
            o.descriptor = mim;
            // Four rows of five: figure 7 stands at 280, 180 and the last at 500, 360, inside the
            // 656 x 416 buffer.
            o.screenX = int16_t(60 + 110 * (i % 5));
            o.screenY = int16_t(90 + 90 * (i / 5));
            o.yaw = uint16_t(i * 37);
            o.animTime = uint32_t(i * 150);
        }
    }
};

Frame& TheFrame() {
    static Frame f;
    return f;
}

void BM_FieldFrame(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.mim) {
        state.SkipWithError("model not loaded");
        return;
    }
    for (auto _ : state) {
        for (auto& o : f.objects) {
            // Time wraps at 3200, so a figure repeats its poses after 32 passes; 3150 goes on to
            // 50.
            o.animTime = (o.animTime + 100) % 3200;
            DrawFieldModel(&o);
        }
        benchmark::ClobberMemory();
    }
    // Counts the model's triangles for all figures, whether or not each one reached a rasteriser.
    state.counters["triangles"] = double(f.mim->tmd->primCount) * kFigures;
}
BENCHMARK(BM_FieldFrame)->Unit(benchmark::kMillisecond);

// The triangles the frame hands to the rasterisers, drawn again without the model work.
void BM_FieldFrameRasterOnly(benchmark::State& state) {
    Frame& f = TheFrame();
    if (!f.mim) {
        state.SkipWithError("model not loaded");
        return;
    }
    std::vector<TriangleRecord> tris;
    for (auto& o : f.objects) {
        // The scan below stops at the first record without a texture. Without this clearing,
        // records left by a figure with more triangles would be collected again for the next one.
        std::memset(MemLock(TriangleBuffer), 0, kTriangleBufferBytes);
        MemUnlock(TriangleBuffer);
        DrawFieldModel(&o);
        const auto* t = reinterpret_cast<const TriangleRecord*>(MemLock(TriangleBuffer));
        // The index is tested before the record is read, so a full buffer ends the loop. Records
        // are copied because the next figure reuses the buffer.
        for (int i = 0; i < kMaxTriangles && t[i].v[0].texture; ++i) tris.push_back(t[i]);
        MemUnlock(TriangleBuffer);
    }
    MemHandle tex = f.mim->tim->pixels;
    for (auto _ : state) {
        // One texture serves all figures, so it is set once per pass and stays locked until the
        // last triangle is drawn.
        RasterSetTexture(std::span<const uint8_t>(MemLock(tex), MemSize(tex)), f.mim->tim->sizeClass);
        for (const auto& t : tris) {
            // The flag on the first vertex decides the rasteriser for the whole triangle.
            if (t.v[0].flag & kTranslucentFlag)
                DrawTriMaskedMesh(&t);
            else
                DrawTriMasked(&t);
        }
        MemUnlock(tex);
        benchmark::ClobberMemory();
    }
    state.counters["triangles"] = double(tris.size());
}
BENCHMARK(BM_FieldFrameRasterOnly)->Unit(benchmark::kMillisecond);

}  // namespace
