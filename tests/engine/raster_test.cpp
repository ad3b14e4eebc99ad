/*
 * Draws single triangles into in-memory buffers and compares the pixels that changed, as a set of
 * (column, row) pairs, with expected sets worked out by hand. Canvas resets the global
 * gRenderState and binds its own target, mask, texture and tables to it, so a test builds the
 * canvas first, then alters settings or table entries, then draws. A second live Canvas takes the
 * binding away from the first. A pixel counts as drawn when it differs from kBackground, so
 * whatever a test puts in the tables must not produce that colour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/raster.h"

namespace qv {
namespace {

// The default tables cannot produce this value: shades run from 100 to 115, and blending 100 over
// it gives 100 ^ 1 ^ 0x5A = 63. Getting 1 back would take a source of 0x5A, which is 90.
constexpr uint8_t kBackground = 1;

// Corners are narrowed to int16_t, so they must fit that range. Shade, texture coordinates and
// flags stay as TriangleRecord initialises them, and tests that need them set them afterwards.
TriangleRecord Tri(int x0, int y0, int x1, int y1, int x2, int y2) {
    TriangleRecord r;
    r.v[0].x = int16_t(x0), r.v[0].y = int16_t(y0);
    r.v[1].x = int16_t(x1), r.v[1].y = int16_t(y1);
    r.v[2].x = int16_t(x2), r.v[2].y = int16_t(y2);
    return r;
}

// A small target, its mask, a texture and tables, bound into the render state.
class Canvas {
public:
    // The raster state receives raw pointers into these vectors, so a test may overwrite their
    // contents but must not resize them while the canvas is bound.
    Canvas(int w, int h) : w_(w), h_(h), colour_(size_t(w) * h, kBackground), mask_(size_t(w) * h, 0) {
        gRenderState = RenderState{};
        // A uniform non-zero texel, because zero is transparent to most variants and would hide
        // coverage.
        texture_.assign(256 * 256, 5);
        // The colour depends on the shade level alone, so a pixel reveals its level as colour -
        // 100.
        for (int l = 0; l < 16; ++l)
            for (int t = 0; t < 256; ++t) gRenderState.ShadeTable[l * 256 + t] = uint8_t(100 + l);
        // The high byte of the index is the new colour and the low byte the one already in the
        // target. XOR makes the result depend on both.
        for (int i = 0; i < 65536; ++i) gRenderState.BlendTable[i] = uint8_t(i >> 8 ^ (i & 255) ^ 0x5A);
        RasterSetClip(int16_t(w), int16_t(h));
        RasterSetTarget({w, h, w, colour_.data()});
        RasterSetMask({w, h, w, mask_.data()});
        BindTexture();
    }
    // Restores the defaults so that settings changed by one test do not reach the next.
    ~Canvas() { gRenderState = RenderState{}; }

    void BindTexture() { RasterSetTexture(texture_, 8); }
    uint8_t& At(int x, int y) { return colour_[size_t(y) * w_ + x]; }
    uint8_t& MaskAt(int x, int y) { return mask_[size_t(y) * w_ + x]; }
    std::vector<uint8_t>& Colour() { return colour_; }
    std::vector<uint8_t>& Mask() { return mask_; }
    std::vector<uint8_t>& Texture() { return texture_; }

    // Compares with kBackground rather than recording writes, so it only makes sense while the
    // canvas still started from that colour; a test that refills the target has to read pixels
    // with At instead.
    std::set<std::pair<int, int>> Drawn() const {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (colour_[size_t(y) * w_ + x] != kBackground) s.insert({x, y});
        return s;
    }

private:
    int w_, h_;
    std::vector<uint8_t> colour_, mask_, texture_;
};

// Pixel sets written as rows of inclusive column ranges.
struct RowRange {
    int row, from, to;
};
// A range whose end lies before its start adds nothing.
std::set<std::pair<int, int>> Pixels(std::initializer_list<RowRange> rows) {
    std::set<std::pair<int, int>> s;
    for (auto r : rows)
        for (int x = r.from; x <= r.to; ++x) s.insert({x, r.row});
    return s;
}
// Rows from..to, row r covering columns lo(r)..hi(r).
std::set<std::pair<int, int>> Rows(int from, int to, const std::function<std::pair<int, int>(int)>& cols) {
    // cols is called again for each column step, so it must return the same pair every time for a
    // given row.
    std::set<std::pair<int, int>> s;
    for (int r = from; r <= to; ++r)
        for (int x = cols(r).first; x <= cols(r).second; ++x) s.insert({x, r});
    return s;
}

using DrawFn = void (*)(const TriangleRecord*);
// DrawTriMaskedMesh is left out because it fills only half the pixels of a shape, so its
// expectations are separate.
const std::pair<const char*, DrawFn> kAll[] = {{"DrawTriMasked", DrawTriMasked},
                                               {"DrawTri", DrawTri},
                                               {"DrawTriBlend", DrawTriBlend},
                                               {"DrawTriFlatOpaque", DrawTriFlatOpaque}};

// Pins down which pixels a triangle owns. The bottom row is excluded: corners at rows 0 and 10
// fill rows 0 to 9, and with 10 - r columns in row r that makes 10 + 9 + ... + 1 = 55 pixels.
// Extents of 4096 are dropped while a width of 4095 is drawn. A triangle reaching past both
// opposite edges of the clip is dropped too: columns -10 to 16 on a 16-wide clip draw nothing, but
// -10 to 15 do.
TEST(Raster, CoverageOfEveryFillingVariant) {
    constexpr int W = 16, H = 12;
    struct Case {
        const char* name;
        TriangleRecord tri;
        int w, h;
        // What the filling variants must all produce; the checkerboard's expectation is derived
        // from it below.
        std::set<std::pair<int, int>> want;
    } cases[] = {
        {"one row", Tri(0, 3, 9, 3, 5, 3), W, H, {}},
        {"55 pixels", Tri(10, 0, 0, 0, 0, 10), 656, 416, Rows(0, 9, [](int r) { return std::pair{0, 9 - r}; })},
        {"same, corners in another order", Tri(0, 10, 10, 0, 0, 0), 656, 416,
         Rows(0, 9, [](int r) { return std::pair{0, 9 - r}; })},
        {"upward walk", Tri(10, -5, 0, -5, 0, 5), W, H,
         Pixels({{3, 0, 0}, {2, 0, 1}, {1, 0, 2}, {0, 0, 3}})},
        {"flat bottom drawn by the upward walk", Tri(0, -5, 10, 5, 0, 5), W, H,
         Rows(0, 5, [](int r) { return std::pair{0, r + 4}; })},
        {"past both side edges", Tri(-10, 0, W, 0, 0, 5), W, H, {}},
        {"leftward spans reach column W-1", Tri(-10, 0, W - 1, 0, W - 1, 4), W, H,
         Pixels({{0, 0, 15}, {1, 0, 15}, {2, 3, 15}, {3, 9, 15}})},
        {"rightward span ends at W-2", Tri(0, 0, 40, 0, 0, 4), W, H, Pixels({{0, 0, 14}, {1, 0, 14}, {2, 0, 14}, {3, 0, 9}})},
        {"width 4095 is drawn", Tri(0, 0, 4095, 0, 0, 2), W, H, Rows(0, 1, [](int) { return std::pair{0, 14}; })},
        {"width 4096 is dropped", Tri(0, 0, 4096, 0, 0, 2), W, H, {}},
        {"height 4096 is dropped", Tri(0, 0, 5, 0, 0, 4096), W, H, {}},
        {"rightmost corner at column 0", Tri(-5, 0, 0, 3, -2, 6), W, H, {}},
        {"leftmost corner at column W-1", Tri(W - 1, 0, W + 4, 3, W + 2, 6), W, H, {}},
        {"bottom corner at row 0", Tri(0, -5, 6, 0, 2, -1), W, H, {}},
        {"top corner at row H-1", Tri(0, H - 1, 6, H + 3, 2, H + 1), W, H, {}},
        {"past both top and bottom", Tri(0, -1, 6, H, 0, H), W, H, {}},
        {"clipped at the bottom", Tri(0, 8, 8, 8, 0, 16), W, H, Rows(8, 11, [](int r) { return std::pair{0, 15 - r}; })},
        // A leftward span includes the right edge's own column.
        {"clipped at the left", Tri(-4, 0, 4, 0, -4, 8), W, H, Rows(0, 4, [](int r) { return std::pair{0, 4 - r}; })},
    };
    for (const auto& c : cases) {
        for (auto [name, draw] : kAll) {
            // Smooth and flat shading must cover the same pixels.
            for (int smooth : {0, 1}) {
                Canvas canvas(c.w, c.h);
                RasterSetSmooth(smooth);
                draw(&c.tri);
                EXPECT_EQ(canvas.Drawn(), c.want) << c.name << " / " << name << " smooth " << smooth;
            }
        }
        // The checkerboard keeps the pixels whose column + row is even.
        Canvas canvas(c.w, c.h);
        // Row 0 of the 55-pixel case spans columns 0 to 9 and keeps 0, 2, 4, 6, 8; row 1 spans 0
        // to 8 and keeps 1, 3, 5, 7.
        DrawTriMaskedMesh(&c.tri);
        std::set<std::pair<int, int>> even;
        for (auto p : c.want)
            if ((p.first + p.second) % 2 == 0) even.insert(p);
        EXPECT_EQ(canvas.Drawn(), even) << c.name << " / DrawTriMaskedMesh";
    }
}

// A pixel is drawn when its mask byte, read as signed, is not above the level in the second
// corner's flag. At level 3 a mask of 200 reads as -56 and lets the pixel through, while 127
// blocks it.
TEST(Raster, MaskLevelIsASignedComparison) {
    struct Case {
        uint8_t mask;
        bool drawn;
    } cases[] = {{3, true}, {4, false}, {200, true}, {127, false}, {0, true}};
    for (auto c : cases) {
        Canvas canvas(16, 16);
        std::fill(canvas.Mask().begin(), canvas.Mask().end(), c.mask);
        TriangleRecord t = Tri(0, 0, 8, 0, 0, 8);
        t.v[1].flag = 3;
        DrawTriMasked(&t);
        EXPECT_EQ(canvas.At(1, 1) != kBackground, c.drawn) << int(c.mask);
        EXPECT_EQ(canvas.Drawn().empty(), !c.drawn) << int(c.mask);
        // Only the masked variants read the mask.
        DrawTri(&t);
        // 100 is shade level 0, written over whatever the masked draw left there.
        EXPECT_EQ(canvas.At(1, 1), 100) << int(c.mask);
    }
    // A negative level hides everything but more negative mask values.
    Canvas canvas(16, 16);
    // Everywhere else the mask is 0, which is above -3; only this pixel, at -5, passes.
    canvas.MaskAt(2, 1) = uint8_t(-5);
    TriangleRecord t = Tri(0, 0, 8, 0, 0, 8);
    t.v[1].flag = uint8_t(-3);
    DrawTriMasked(&t);
    EXPECT_EQ(canvas.Drawn(), (std::set<std::pair<int, int>>{{2, 1}}));
}

TEST(Raster, TexelZeroIsTransparentExceptFlatOpaque) {
    for (auto [name, draw] : kAll) {
        Canvas canvas(16, 16);
        std::fill(canvas.Texture().begin(), canvas.Texture().end(), 0);
        // Gives texel 0 the visible colour 30 at level 9, so a variant that failed to skip it
        // would show up.
        for (int t = 0; t < 256; ++t) gRenderState.ShadeTable[9 * 256 + t] = uint8_t(t + 30);
        TriangleRecord tri = Tri(0, 0, 8, 0, 0, 8);
        tri.v[0].shade = 15, tri.v[1].shade = 3, tri.v[2].shade = 9;  // mean 9
        RasterSetSmooth(1);  // ignored by the flat opaque variant
        draw(&tri);
        auto drawn = canvas.Drawn();
        if (std::string(name) == "DrawTriFlatOpaque") {
            EXPECT_EQ(drawn, Rows(0, 7, [](int r) { return std::pair{0, 7 - r}; }));
            for (auto [x, y] : drawn) EXPECT_EQ(canvas.At(x, y), 30) << x << "," << y;
        } else {
            EXPECT_TRUE(drawn.empty()) << name;
        }
    }
}

// The sum is divided by three with truncation and the low four bits are kept: 15 + 15 + 14 = 44
// gives 14, and a mean of 16 wraps to level 0.
TEST(Raster, FlatLevelIsTheMeanOfTheShades) {
    struct Case {
        uint8_t s0, s1, s2;
        int level;
    } cases[] = {{15, 15, 14, 14}, {0, 0, 2, 0}, {15, 15, 15, 15}, {16, 16, 16, 0}, {255, 255, 255, 15}, {3, 4, 5, 4}};
    for (auto c : cases) {
        Canvas canvas(16, 16);
        RasterSetSmooth(0);
        TriangleRecord t = Tri(0, 0, 8, 0, 0, 8);
        t.v[0].shade = c.s0, t.v[1].shade = c.s1, t.v[2].shade = c.s2;
        DrawTri(&t);
        for (auto [x, y] : canvas.Drawn()) ASSERT_EQ(canvas.At(x, y), 100 + c.level) << int(c.s0) << " " << x << "," << y;
    }
}

TEST(Raster, MeshSkipsOddPixelsAndLagsOneColumn) {
    Canvas canvas(16, 8);
    // Texel value = column + 1.
    for (int row = 0; row < 256; ++row)
        for (int col = 0; col < 256; ++col) canvas.Texture()[row * 256 + col] = uint8_t(col + 1);
    // Passes texels through unchanged at each level, so a pixel's colour is the texture column it
    // came from plus one.
    for (int l = 0; l < 16; ++l)
        for (int t = 0; t < 256; ++t) gRenderState.ShadeTable[l * 256 + t] = uint8_t(t);
    // Rows 0 and 1 both start at column 3; u equals the column (spans of 8 and 4 pixels, so
    // the steps are exact).
    TriangleRecord t = Tri(3, 0, 11, 0, 3, 2);
    t.v[0].u = 3, t.v[1].u = 11, t.v[2].u = 3;
    DrawTriMaskedMesh(&t);
    // Row 0: (3 + 0) is odd, so columns 4, 6, ... each showing the column before it.
    // Row 1: columns 3, 5 showing their own.
    EXPECT_EQ(canvas.Drawn(), Pixels({{0, 4, 4}, {0, 6, 6}, {0, 8, 8}, {0, 10, 10}, {1, 3, 3}, {1, 5, 5}}));
    EXPECT_EQ(canvas.At(4, 0), 4);  // texel of column 3
    EXPECT_EQ(canvas.At(10, 0), 10);
    EXPECT_EQ(canvas.At(3, 1), 4);
    EXPECT_EQ(canvas.At(5, 1), 6);

    // The mask is tested at the visited pixel, not at the one whose texel it shows.
    Canvas masked(16, 8);
    // Building this canvas has rebound the state to its own buffers and uniform texture, so here
    // only the positions count. A mask of 1 is above the level 0 of this triangle; testing row 0
    // at the texel's column 3 would wrongly let column 4 through.
    masked.MaskAt(4, 0) = 1;
    masked.MaskAt(3, 1) = 1;
    DrawTriMaskedMesh(&t);
    EXPECT_EQ(masked.Drawn(), Pixels({{0, 6, 6}, {0, 8, 8}, {0, 10, 10}, {1, 5, 5}}));
}

// The second draw must read the first one's result from the target. With the XOR table 40 over 30
// gives 108, and 40 over 108 gives 30 again.
TEST(Raster, BlendingTwiceBlendsTwice) {
    Canvas canvas(16, 16);
    std::fill(canvas.Colour().begin(), canvas.Colour().end(), 30);
    // Set for all levels, so the outcome does not hang on the corners' shades.
    for (int l = 0; l < 16; ++l) gRenderState.ShadeTable[l * 256 + 5] = 40;
    TriangleRecord t = Tri(0, 0, 8, 0, 0, 8);
    DrawTriBlend(&t);
    uint8_t once = gRenderState.BlendTable[40 * 256 + 30];
    EXPECT_EQ(canvas.At(0, 0), once);
    DrawTriBlend(&t);
    EXPECT_EQ(canvas.At(0, 0), gRenderState.BlendTable[40 * 256 + once]);
    EXPECT_EQ(canvas.At(9, 0), 30);
}

TEST(Raster, NothingDrawnWithoutAUsableStateOrWithTheUpperTriangleHalfOnly) {
    TriangleRecord t = Tri(0, 0, 8, 0, 0, 8);
    struct Case {
        const char* name;
        std::function<void(Canvas&)> spoil;
    } cases[] = {
        {"no texture", [](Canvas&) { RasterSetTexture({}, 8); }},
        {"target smaller than the clip", [](Canvas& c) { RasterSetTarget({8, 16, 8, c.Colour().data()}); }},
        {"no target", [](Canvas&) { RasterSetTarget({}); }},
        {"clip of zero", [](Canvas&) { RasterSetClip(0, 16); }},
    };
    for (const auto& c : cases) {
        for (auto [name, draw] : kAll) {
            Canvas canvas(16, 16);
            // Has to follow the construction, which resets the state and binds working buffers.
            c.spoil(canvas);
            draw(&t);
            EXPECT_TRUE(canvas.Drawn().empty()) << c.name << " / " << name;
        }
    }
    Canvas canvas(16, 16);
    // Half as wide as the 16-column clip, so the masked variants must refuse to draw rather than
    // read beyond it.
    std::vector<uint8_t> small(8 * 16);
    RasterSetMask({8, 16, 8, small.data()});
    DrawTriMasked(&t);
    DrawTriMaskedMesh(&t);
    EXPECT_TRUE(canvas.Drawn().empty());
    DrawTri(&t);  // the unmasked variants do not need it
    EXPECT_FALSE(canvas.Drawn().empty());
}

}  // namespace
}  // namespace qv
