// The rasterisers against a plain reference written straight from the edge and span rules:
// every edge and span value is computed from its start as start + k * step instead of being
// accumulated, and every pixel operation is spelt out per visited pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/raster.h"

namespace qv {
namespace {

// One pixel in drawing order with its shade and texture coordinates in 16.16 fixed point. They are
// unsigned, so a value stepped below zero wraps and is later cut down by masks.
struct Visit {
    int x, y;
    uint32_t s, u, v;
};

// The 16.16 reciprocal, rounded down, with 0 for a zero length so that nothing divides by it.
// Recip(3) is 21845, and three such steps add up to 65535, just short of one; the reference must
// keep that shortfall to match.
int64_t Recip(int i) { return i == 0 ? 0 : 65536 / i; }

// The value of one quantity on the edge a -> b, k rows from a.
int64_t EdgeAt(int64_t qa, int64_t qb, int ya, int yb, int k) {
    // Going from 10 to 20 over 3 rows, row 2 gives 655360 + 2 * 10 * 21845 = 1092300, whose whole
    // part is 16. Using the absolute height lets the same formula serve walks up the screen.
    return qa * 65536 + k * ((qb - qa) * Recip(std::abs(yb - ya)));
}

// Lists the pixels of a triangle in the order they are drawn. It sorts the corners by height,
// rejects what lies outside the limits, then walks the rows with the long edge on one side and the
// two short edges in turn on the other.
std::vector<Visit> ReferenceVisits(const TriangleRecord& t, int W, int H, bool mesh) {
    std::vector<Visit> out;
    const TriangleVertex* c = t.v.data();
    int y0 = c[0].y, y1 = c[1].y, y2 = c[2].y;
    // The comparisons settle ties so that top and bottom are always different corners, which 3 -
    // top - bottom relies on. With three equal heights they are 1 and 0, and the middle is 2.
    int top = y0 < y1 ? (y2 > y0 ? 0 : 2) : (y2 < y1 ? 2 : 1);
    int bottom = y0 < y1 ? (y2 >= y1 ? 2 : 1) : (y2 > y0 ? 2 : 0);
    const TriangleVertex &T = c[top], &B = c[bottom], &M = c[3 - top - bottom];

    int minx = std::min({W - 1, int(c[0].x), int(c[1].x), int(c[2].x)});
    int maxx = std::max({0, int(c[0].x), int(c[1].x), int(c[2].x)});
    int miny = std::min({H - 1, y0, y1, y2});
    int maxy = std::max({0, y0, y1, y2});
    // A triangle crossing both sides is not drawn at all. What remains crosses one side at most,
    // so each span can start at its end inside the target.
    if ((minx < 0 && maxx >= W) || maxx - minx >= 4096 || maxx <= 0 || minx >= W - 1) return out;
    if ((miny < 0 && maxy >= H) || maxy - miny >= 4096 || maxy <= 0 || miny >= H - 1) return out;
    // Also keeps the division below from dividing by zero.
    if (B.y - T.y <= 0) return out;
    // Compares the long edge's x at the middle row with the middle corner. For T (0,0), B (10,10)
    // and M (2,5) the edge is at 5, which is more than 2, so the short edges are on the left.
    bool shortLeft = (M.y - T.y) * (B.x - T.x) / (B.y - T.y) > M.x - T.x;

    struct EdgeValues {
        int64_t x, s, u, v;
    };
    auto edge = [](const TriangleVertex& a, const TriangleVertex& b, int k) {
        return EdgeValues{EdgeAt(a.x, b.x, a.y, b.y, k), EdgeAt(a.shade, b.shade, a.y, b.y, k),
                          EdgeAt(a.u, b.u, a.y, b.y, k), EdgeAt(a.v, b.v, a.y, b.y, k)};
    };
    auto span = [&](int r, EdgeValues lng, EdgeValues shrt) {
        EdgeValues L = shortLeft ? shrt : lng, R = shortLeft ? lng : shrt;
        int64_t w = (R.x - L.x) >> 16;
        // Spans run right from the left edge unless a corner lies left of the target; then they
        // run left from the right edge, and values are stepped from that end.
        bool rightward = minx >= 0;
        int first, count;
        if (rightward) {
            first = int(L.x >> 16);
            // The right end is excluded and capped at W - 1, so this direction never reaches the
            // last column.
            int end = std::min(int(R.x >> 16), W - 1);
            count = int16_t(end - first);
        } else {
            first = int(R.x >> 16);
            // Here the left end is excluded. From 5 towards -3 the cap at -1 gives 6 pixels,
            // columns 5 down to 0.
            count = first - std::max(int(L.x >> 16), -1);
        }
        if (count <= 0) return;
        // The mesh visits every second pixel, so its step covers two.
        int64_t rc = Recip(int(w)) * (mesh ? 2 : 1);
        auto step = [&](int64_t ql, int64_t qr) { return ((qr - ql) * rc) >> 16; };
        EdgeValues from = rightward ? L : R;
        int64_t dir = rightward ? 1 : -1;
        // Skips the first pixel when x + r is odd, which leaves a checkerboard in both directions.
        // The skipped pixel does not advance the values: the first visited one still takes the
        // edge's own.
        int p = mesh ? (first + r) & 1 : 0;
        int n = mesh ? (count - p + 1) / 2 : count;
        for (int i = 0; i < n; ++i) {
            int x = int(first + dir * (p + i * (mesh ? 2 : 1)));
            out.push_back({x, r, uint32_t(from.s + dir * i * step(L.s, R.s)), uint32_t(from.u + dir * i * step(L.u, R.u)),
                           uint32_t(from.v + dir * i * step(L.v, R.v))});
        }
    };

    // With the top on the target the walk goes down and leaves out the bottom row. Otherwise it
    // goes up from the bottom row, included, and stops at row 0. In both, the middle row belongs
    // to the second short edge.
    if (miny >= 0) {
        for (int r = T.y; r < std::min<int>(M.y, H); ++r) span(r, edge(T, B, r - T.y), edge(T, M, r - T.y));
        if (M.y < H)
            for (int r = M.y; r < std::min<int>(B.y, H); ++r) span(r, edge(T, B, r - T.y), edge(M, B, r - M.y));
    } else {
        for (int r = B.y; r > std::max<int>(M.y, -1); --r) span(r, edge(B, T, B.y - r), edge(B, M, B.y - r));
        if (M.y >= 0)
            for (int r = M.y; r > -1; --r) span(r, edge(B, T, B.y - r), edge(M, T, M.y - r));
    }
    return out;
}

enum class Kind { Masked, Mesh, Plain, Blend, FlatOpaque };

struct Variant {
    const char* name;
    Kind kind;
    void (*draw)(const TriangleRecord*);
};
const Variant kVariants[] = {
    {"DrawTriMasked", Kind::Masked, [](const TriangleRecord* t) { DrawTriMasked(t); }},
    {"DrawTriMaskedMesh", Kind::Mesh, [](const TriangleRecord* t) { DrawTriMaskedMesh(t); }},
    {"DrawTri", Kind::Plain, [](const TriangleRecord* t) { DrawTri(t); }},
    {"DrawTriBlend", Kind::Blend, [](const TriangleRecord* t) { DrawTriBlend(t); }},
    {"DrawTriFlatOpaque", Kind::FlatOpaque, [](const TriangleRecord* t) { DrawTriFlatOpaque(t); }},
};

struct Lcg {
    uint32_t state;
    int Next(int lo, int hi) {  // lo..hi inclusive
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return lo + int((state >> 8) % uint32_t(hi - lo + 1));
    }
};

// Applies the reference visits of one variant to a copy of the buffer.
void ReferenceDraw(const Variant& var, const TriangleRecord& t, int W, int H, bool smoothSetting,
                   const std::vector<uint8_t>& tex, int rowMask, const std::vector<uint8_t>& mask,
                   std::vector<uint8_t>& colour) {
    const auto& shade = gRenderState.ShadeTable;
    const auto& blend = gRenderState.BlendTable;
    bool smooth = smoothSetting && var.kind != Kind::FlatOpaque;
    int flat = (t.v[0].shade + t.v[1].shade + t.v[2].shade) / 3 % 16;
    // Only the second corner's flag counts, read as signed.
    int8_t level = int8_t(t.v[1].flag);
    for (const Visit& p : ReferenceVisits(t, W, H, var.kind == Kind::Mesh)) {
        // ASSERT_TRUE returns from this function only, which must therefore return void.
        ASSERT_TRUE(p.x >= 0 && p.x < W && p.y >= 0 && p.y < H) << p.x << "," << p.y;
        // A texture row is 256 texels; the row mask wraps v to the rows the texture has, and 255
        // wraps u.
        int texel = tex[((p.v >> 16) * 256 & uint32_t(rowMask)) + ((p.u >> 16) & 255)];
        int l = smooth ? int((p.s >> 16) & 15) : flat;
        uint8_t c = shade[l * 256 + texel];
        uint8_t& px = colour[size_t(p.y) * W + p.x];
        // A mask value equal to the level does not hide the pixel.
        bool hidden = int8_t(mask[size_t(p.y) * W + p.x]) > level;
        switch (var.kind) {
        case Kind::Masked:
        case Kind::Mesh:
            if (texel != 0 && !hidden) px = c;
            break;
        case Kind::Plain:
            if (texel != 0) px = c;
            break;
        case Kind::Blend:
            // The shaded colour picks the row of the blend table, the pixel already there the
            // column.
            if (texel != 0) px = blend[c * 256 + px];
            break;
        case Kind::FlatOpaque:
            px = c;
            break;
        }
    }
}

TEST(RasterReference, EveryVariantMatchesThePlainReference) {
    // Far corners lie up to `spread` pixels past the target's sides; the widest spreads reach
    // the size limit and the ends of the 16-bit range.
    struct Size {
        int w, h;
        int sizeClass;
        int spread;
    } sizes[] = {{40, 30, 5, 20}, {17, 9, 8, 9}, {300, 200, 0, 150}, {64, 48, 6, 4200}, {30, 20, 4, 32000}};
    Lcg rng{2024};
    gRenderState = RenderState{};
    for (auto& b : gRenderState.ShadeTable) b = uint8_t(rng.Next(0, 255));
    for (auto& b : gRenderState.BlendTable) b = uint8_t(rng.Next(0, 255));
    std::vector<uint8_t> tex(256 << 8);
    for (auto& b : tex) b = uint8_t(rng.Next(0, 4) == 0 ? 0 : rng.Next(1, 255));

    for (auto sz : sizes) {
        const int W = sz.w, H = sz.h;
        std::vector<uint8_t> colour(size_t(W) * H), mask(size_t(W) * H), want;
        // Mask values reach beyond the levels of -6 to 6 on both sides, so every level meets
        // pixels that hide it and pixels that do not.
        for (auto& b : mask) b = uint8_t(rng.Next(-8, 8));
        RasterSetClip(int16_t(W), int16_t(H));
        RasterSetTarget({W, H, W, colour.data()});
        RasterSetMask({W, H, W, mask.data()});
        // A size class of n means 1 << n rows of 256 texels: 0 is a single row, 8 the whole 65536
        // bytes.
        RasterSetTexture(std::span<const uint8_t>(tex).first(256u << sz.sizeClass), sz.sizeClass);
        for (int i = 0; i < 400; ++i) {
            TriangleRecord t;
            for (auto& v : t.v) {
                // Mostly near the target, now and then far out.
                bool far = rng.Next(0, 2) == 0;
                int sx = far ? sz.spread : W / 2, sy = far ? sz.spread : H / 2;
                v.x = int16_t(std::clamp(rng.Next(-sx, W + sx), -32768, 32767));
                v.y = int16_t(std::clamp(rng.Next(-sy, H + sy), -32768, 32767));
                v.shade = uint8_t(rng.Next(0, 20));  // levels past 15 wrap
                v.u = uint8_t(rng.Next(0, 255));
                v.v = uint8_t(rng.Next(0, 255));
                v.flag = uint8_t(rng.Next(-6, 6));
            }
            for (const auto& var : kVariants) {
                for (int smooth : {0, 1}) {
                    // Refilled in place, because the target set above points into this buffer.
                    // Fresh random pixels reveal stray writes and give the blend varied
                    // backgrounds.
                    for (auto& b : colour) b = uint8_t(rng.Next(0, 255));
                    want = colour;
                    RasterSetSmooth(smooth);
                    var.draw(&t);
                    ReferenceDraw(var, t, W, H, smooth, tex, gRenderState.TextureRowMask, mask, want);
                    ASSERT_EQ(colour, want) << var.name << " smooth " << smooth << " size " << W << "x" << H
                                            << " corners (" << t.v[0].x << "," << t.v[0].y << ") (" << t.v[1].x
                                            << "," << t.v[1].y << ") (" << t.v[2].x << "," << t.v[2].y << ")";
                }
            }
        }
    }
    // The tables and settings are global, so they are reset for whatever test runs next.
    gRenderState = RenderState{};
}

}  // namespace
}  // namespace qv
