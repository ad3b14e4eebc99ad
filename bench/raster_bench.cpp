// Triangle fill rates against a memset of the same 656 x 416 buffer, the ceiling for any fill.
// Each raster benchmark reports triangles/s, pixels/s and memset_ratio = pixels/s over the
// memset's bytes/s measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/reference.h"
#include "engine/raster.h"
#include "field/field_view.h"

namespace qv {
namespace {

// Each case builds a scene of 64 repeatable pseudo-random triangles of one size, counts once how
// many pixels they cover, and draws the same list on every timed pass with one rasteriser. The
// rasterisers work from bound global state, so the scene binds its buffers before the first draw.
// The pixel rate is that covered count times the passes, the same basis for all rasterisers, even
// where one leaves pixels unwritten.
constexpr int kW = kFieldBufferWidth, kH = kFieldBufferHeight;

struct Scene {
    std::vector<uint8_t> colour = std::vector<uint8_t>(size_t(kW) * kH);
    std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(kW) * kH);
    MemBlock block{256 * 256};  // bound as the texture cache binds its blocks
    std::span<uint8_t> texture = block.Span();
    std::vector<TriangleRecord> tris;
    int64_t pixelsPerPass = 0;

    explicit Scene(int size) {
        uint32_t seed = 12345;
        // A fixed seed repeats the same scene on every run. The high bits are used because the low
        // bits of such a generator repeat after short periods.
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        for (auto& t : texture) t = uint8_t(next() % 255 + 1);
        for (int i = 0; i < 4096; ++i) gRenderState.ShadeTable[i] = uint8_t(10 + (i & 255) % 236);
        // Averages the two bytes of the index: 200 and 100 give 100 + 50 = 150. The highest sum is
        // 254, so nothing overflows.
        for (int i = 0; i < 65536; ++i) gRenderState.BlendTable[i] = uint8_t((i >> 8) / 2 + (i & 255) / 2);
        std::fill(mask.begin(), mask.end(), 0);
        for (int i = 0; i < 64; ++i) {
            // Keeps each triangle inside the buffer: at size 256, x runs from 1 to 398 and its
            // right corner reaches 654 at most. The size must stay below kH - 2, or the modulus is
            // no longer positive.
            int x = int(next() % unsigned(kW - size - 2)) + 1, y = int(next() % unsigned(kH - size - 2)) + 1;
            TriangleRecord r;
            // The corners are skewed so that no edge is level or upright. At size 16 they lie at
            // (0, 0), (16, 4) and (5, 16) from the origin, an area of 118 pixels.
            r.v[0] = {int16_t(x), int16_t(y), 0, 15, 0, 0, 0, 8, 0};
            r.v[1] = {int16_t(x + size), int16_t(y + size / 4), 0, 2, 255, 40, 1, 0, 0};
            r.v[2] = {int16_t(x + size / 3), int16_t(y + size), 0, 8, 60, 255, 0, 0, 0};
            tris.push_back(r);
        }
        Bind();
        // Count what one pass covers, drawing opaque over a cleared buffer per triangle.
        for (const auto& t : tris) {
            // Clearing for each triangle counts overlapped pixels once per triangle, just as a
            // pass draws them.
            std::fill(colour.begin(), colour.end(), 0);
            std::fill(texture.begin(), texture.end(), 1);
            DrawTriFlatOpaque(&t);
            pixelsPerPass += std::count_if(colour.begin(), colour.end(), [](uint8_t c) { return c != 0; });
        }
        next();
        // Counting overwrote the texture with ones; varied texels from 1 to 255 return before
        // timing.
        for (auto& t : texture) t = uint8_t(next() % 255 + 1);
    }
    void Bind() {
        RasterSetClip(kW, kH);
        RasterSetTarget({kW, kH, kW, colour.data()});
        RasterSetMask({kW, kH, kW, mask.data()});
        RasterSetTexture({block.Data(), MemSize(block.Handle())}, 8);
        RasterSetSmooth(1);
    }
};

void BM_Memset(benchmark::State& state) {
    std::vector<uint8_t> buf(size_t(kW) * kH);
    int i = 0;
    for (auto _ : state) {
        std::memset(buf.data(), ++i & 255, buf.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buf.size()));
}
BENCHMARK(BM_Memset);

template <void (*Draw)(const TriangleRecord*)>
void BM_Raster(benchmark::State& state) {
    Scene scene(int(state.range(0)));
    scene.Bind();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& t : scene.tris) Draw(&t);
        benchmark::ClobberMemory();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double pixels = double(scene.pixelsPerPass) * double(state.iterations());
    // One pixel is one byte, so this rate compares directly with pixels per second: a quarter of
    // the memset's speed gives a ratio of 0.25.
    double memsetRate = double(kW) * kH / bench::MemsetSeconds(size_t(kW) * kH);
    state.counters["triangles/s"] =
        benchmark::Counter(double(scene.tris.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsRate);
    state.counters["memset_ratio"] = pixels / seconds / memsetRate;
}

// These wrappers give each rasteriser the exact signature BM_Raster takes as its template
// argument.
void DrawTriMaskedFn(const TriangleRecord* t) { DrawTriMasked(t); }
void DrawTriMaskedMeshFn(const TriangleRecord* t) { DrawTriMaskedMesh(t); }
void DrawTriFn(const TriangleRecord* t) { DrawTri(t); }
void DrawTriBlendFn(const TriangleRecord* t) { DrawTriBlend(t); }
void DrawTriFlatOpaqueFn(const TriangleRecord* t) { DrawTriFlatOpaque(t); }

// Small, medium and large triangles (side in pixels).
BENCHMARK(BM_Raster<DrawTriMaskedFn>)->Name("Masked")->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Raster<DrawTriMaskedMeshFn>)->Name("MaskedMesh")->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Raster<DrawTriFn>)->Name("Textured")->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Raster<DrawTriBlendFn>)->Name("Blended")->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_Raster<DrawTriFlatOpaqueFn>)->Name("Flat")->Arg(16)->Arg(64)->Arg(256);

}  // namespace
}  // namespace qv
