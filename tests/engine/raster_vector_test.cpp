// The vector pixel loops against the portable ones: a table of random triangles drawn both
// ways must leave the same bytes, in the colour target and around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/raster.h"

namespace qv {
namespace {

struct Rng {
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int In(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }
};

using DrawFn = void (*)(const TriangleRecord*);

constexpr int kAllRadii[] = {1, 2, 3, 5, 9, 17, 40, 90, 200, 2100};

// Draws `count` random triangles, corners up to a radius from `radii` around a centre up to
// `margin` past the target's edges, with pixel loops of up to `bits` wide and with the portable
// ones, and requires the same bytes after every triangle.
void DrawTableBothWays(int bits, std::span<const int> radii = kAllRadii, int count = 3000, int margin = 30) {
    // An odd size and a pitch wider than a row, so that spans end on every byte of a block.
    constexpr int W = 203, H = 131, kPitch = W + 5;
    Rng rng{0x9E3779B9u};
    std::vector<uint8_t> texture(256 * 256), mask(size_t(kPitch) * H);
    for (auto& t : texture) t = rng.In(0, 4) == 0 ? 0 : uint8_t(rng.Next());
    for (auto& m : mask) m = uint8_t(rng.Next());
    gRenderState = RenderState{};
    for (auto& s : gRenderState.ShadeTable) s = uint8_t(rng.Next());
    for (auto& b : gRenderState.BlendTable) b = uint8_t(rng.Next());
    std::vector<uint8_t> start(size_t(kPitch) * H);
    for (auto& c : start) c = uint8_t(rng.Next());
    std::vector<uint8_t> vec = start, ref = start;

    const DrawFn fns[] = {DrawTriMasked, DrawTriMaskedMesh, DrawTri, DrawTriBlend, DrawTriFlatOpaque};
    RasterSetClip(W, H);
    RasterSetMask({W, H, kPitch, mask.data()});
    for (int i = 0; i < count; ++i) {
        TriangleRecord r;
        // Centres reach past every edge, so that walks and spans run both ways and get clipped.
        int cx = rng.In(-margin, W + margin), cy = rng.In(-margin, H + margin);
        int radius = radii[size_t(rng.In(0, int(radii.size()) - 1))];
        for (auto& c : r.v) {
            c.x = int16_t(cx + rng.In(-radius, radius));
            c.y = int16_t(cy + rng.In(-radius, radius));
            // Mostly proper levels; now and then wild ones, whose steep shading the permutes
            // cannot follow.
            c.shade = uint8_t(rng.In(0, 7) == 0 ? rng.In(0, 255) : rng.In(0, 15));
            c.u = uint8_t(rng.Next());
            c.v = uint8_t(rng.Next());
            c.flag = uint8_t(rng.Next());
        }
        // Now and then a texture stretched thin, so that blocks stay on few rows and columns, or
        // about as far as a block's lookups by rows and columns reach and just past it.
        const int stretch = rng.In(0, 7);
        if (stretch < 2)
            for (auto& c : r.v) c.u = uint8_t(r.v[0].u + rng.In(0, 40)), c.v = uint8_t(r.v[0].v + rng.In(0, 6));
        else if (stretch == 2)
            for (auto& c : r.v)
                c.u = uint8_t(r.v[0].u + rng.In(0, std::min(255, 7 * radius))),
                c.v = uint8_t(r.v[0].v + rng.In(0, radius / 2 + 1));
        int sizeClass = rng.In(0, 8);
        RasterSetTexture(std::span<const uint8_t>(texture).first(256u << sizeClass), sizeClass);
        RasterSetSmooth(int32_t(rng.In(0, 1)));
        DrawFn draw = fns[i % 5];
        RasterLimitVectorsForTests(0);
        RasterSetTarget({W, H, kPitch, ref.data()});
        draw(&r);
        RasterLimitVectorsForTests(bits);
        RasterSetTarget({W, H, kPitch, vec.data()});
        draw(&r);
        ASSERT_EQ(vec, ref) << bits << "-bit loops, triangle " << i << " rasteriser " << i % 5 << " (" << r.v[0].x
                            << "," << r.v[0].y << ") (" << r.v[1].x << "," << r.v[1].y << ") (" << r.v[2].x << ","
                            << r.v[2].y << ") smooth " << RasterGetSmooth();
    }
    EXPECT_NE(vec, start);
    RasterLimitVectorsForTests(512);
    gRenderState = RenderState{};
}

TEST(RasterVector, RandomTrianglesMatchThePortableLoops) {
    // On a processor without the wider sets these compare the portable loops with themselves.
    DrawTableBothWays(256);
    DrawTableBothWays(512);
}

TEST(RasterVector, SmallTrianglesMatchThePortableLoops) {
    // What the field's figures are made of: a few pixels over a few rows, up to the tallest
    // that the rows' spans are worked out together for and just past it, many on the target's
    // edges so that rows and spans get clipped and walks run up and spans leftward.
    const int radii[] = {1, 2, 3, 4, 6, 8, 9};
    DrawTableBothWays(256, radii, 20000, 10);
    DrawTableBothWays(512, radii, 20000, 10);
}

}  // namespace
}  // namespace qv
