#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/model_cache.h"
#include "engine/model_triangles.h"
#include "engine/render_state.h"
#include "engine/scene.h"
#include "field/field_view.h"
#include "field/map.h"

namespace qv {
namespace {

TEST(SceneList, RefusesObjectsPastSixtyFourAndWithoutDescriptor) {
    MimEntry mim;
    std::vector<SceneObject> objects(66);
    SetSceneWorld(&MapSceneWorld());  // the list lies on the (empty) field map
    ClearSceneList();
    objects[0].drawn = 1;
    EXPECT_EQ(RegisterSceneObject(&objects[0]), -1);  // no descriptor
    EXPECT_EQ(objects[0].drawn, 0);
    for (int i = 1; i <= 64; ++i) {
        objects[i].descriptor = &mim;
        objects[i].x = -48 << 16;  // inside the draw area of the view at the map's corner
        ASSERT_EQ(RegisterSceneObject(&objects[i]), 0) << i;
        EXPECT_EQ(objects[i].drawn, 1);
    }
    objects[65].descriptor = &mim;
    objects[65].drawn = 1;
    EXPECT_EQ(RegisterSceneObject(&objects[65]), -1);
    EXPECT_EQ(objects[65].drawn, 0);
    EXPECT_EQ(DrawSceneObjects(), 64);  // a model without a TMD draws nothing
    // Outside the draw area: not registered, and not refused either.
    ClearSceneList();
    objects[65].x = objects[65].y = 20 << 16;
    EXPECT_EQ(RegisterSceneObject(&objects[65]), 0);
    EXPECT_EQ(objects[65].drawn, 0);
    EXPECT_EQ(SceneObjectCount, 0);
    ClearSceneList();
    EXPECT_EQ(SceneObjectCount, 0);
}

TEST(SceneList, FarObjectsFirstAndEqualKeysInRegistrationOrder) {
    MimEntry mim;
    // x, y in cells, all inside the draw area; X*X + Y*Y decides, the first two are equal.
    const int cells[][2] = {{-48, -2}, {-48, 2}, {-45, 0}, {-52, 0}, {-46, 3}};
    std::vector<SceneObject> objects(std::size(cells));
    SetSceneWorld(&MapSceneWorld());
    ClearSceneList();
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i].descriptor = &mim;
        objects[i].x = cells[i][0] << 16;
        objects[i].y = cells[i][1] << 16;
        RegisterSceneObject(&objects[i]);
    }
    DrawSceneObjects();
    const int order[] = {2, 4, 0, 1, 3};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SceneObjectList[i], &objects[order[i]]) << i;
    // Each drawn object was projected: its depth key is X + Y - 64 cells.
    EXPECT_EQ(objects[0].depthKey, (-50 - 64) * 65536);
}

TriangleRecord Keyed(int16_t key, int16_t tag) {
    TriangleRecord r;
    r.v[0].z = key;
    r.v[1].x = tag;
    return r;
}

TEST(TriangleSort, ShortListsKeepModelOrderLongListsAreOrdered) {
    std::vector<TriangleRecord> shortList;
    const int16_t keys[] = {5, -3, 5, 0, 5, -3, 9, 0, 5, 1, 5};
    for (int i = 0; i < 11; ++i) shortList.push_back(Keyed(keys[i], int16_t(i)));
    SortTriangles(shortList.data(), int(shortList.size()));
    const int16_t tags[] = {1, 5, 3, 7, 9, 0, 2, 4, 8, 10, 6};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(shortList[i].v[1].x, tags[i]) << i;

    for (int n : {12, 100, 853}) {
        std::vector<TriangleRecord> list;
        uint32_t seed = 12345;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245 + 12345;
            list.push_back(Keyed(int16_t((seed >> 16) % 61 - 30), int16_t(i)));
        }
        auto before = list;
        SortTriangles(list.data(), n);
        for (int i = 1; i < n; ++i) ASSERT_LE(list[i - 1].v[0].z, list[i].v[0].z) << n;
        std::vector<int> tagsAfter;
        for (auto& r : list) tagsAfter.push_back(r.v[1].x);
        std::sort(tagsAfter.begin(), tagsAfter.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(tagsAfter[i], i);  // nothing lost or doubled
    }
}

TEST(TriangleSort, EqualKeysOfLongListsEndInThePartitionsOrder) {
    // Orders worked out step by step from the quicksort: past eleven records its swaps move
    // equal keys about, and the final insertion sort keeps what they left.
    struct Case {
        std::vector<int16_t> keys;
        std::vector<int16_t> tags;  // the records' first positions, in sorted order
    } cases[] = {
        {{3, 1, 3, 2, 1, 3, 2, 1, 3, 2, 3, 1, 2, 3}, {1, 11, 4, 7, 12, 9, 6, 3, 5, 8, 10, 2, 0, 13}},
        {std::vector<int16_t>(30, 0), {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                       0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14}},
        {{2, 0, 0, 2, -2, 1, -1, -2, -1, -2, 0, 1, -1, 1, 2, -2, 2, -1, -2, -1,
          1, 0, -1, 1, -1, -2, -1, 2, 2, 1, -1, -1, -2, -2, -1, -1, -1, -1, 0, 0},
         {18, 15, 4, 33, 32, 7, 9, 25, 19, 22, 24, 26, 30, 31, 34, 35, 36, 37, 17, 6,
          12, 8, 39, 2, 21, 38, 10, 1, 5, 29, 11, 13, 23, 20, 0, 3, 28, 27, 14, 16}},
    };
    for (const auto& c : cases) {
        std::vector<TriangleRecord> list;
        for (size_t i = 0; i < c.keys.size(); ++i) list.push_back(Keyed(c.keys[i], int16_t(i)));
        SortTriangles(list.data(), int(list.size()));
        std::vector<int16_t> tags;
        for (const auto& r : list) tags.push_back(r.v[1].x);
        EXPECT_EQ(tags, c.tags) << c.keys.size();
    }
}

// The depth sort as first written: the scanning quicksort over (key, tag) pairs, then one
// insertion pass. The sort in use must leave every key array in exactly this order.
std::vector<int16_t> ScanningSortTags(const std::vector<int16_t>& keys) {
    struct Pair {
        int16_t key;
        int16_t tag;
    };
    std::vector<Pair> t;
    for (size_t i = 0; i < keys.size(); ++i) t.push_back({keys[i], int16_t(i)});
    int count = int(t.size());
    std::vector<int> stackLow, stackHigh;
    int lo = 0, hi = count - 1;
    for (;;) {
        while (hi - lo > 10) {
            int16_t pivot = t[size_t((lo + hi) / 2)].key;
            int i = lo, j = hi;
            for (;;) {
                while (t[size_t(i)].key < pivot) ++i;
                while (t[size_t(j)].key > pivot) --j;
                if (j <= i) break;
                std::swap(t[size_t(i)], t[size_t(j)]);
                ++i;
                --j;
            }
            if (i - lo > hi - j) {
                if (i - lo > 10) stackLow.push_back(lo), stackHigh.push_back(i - 1);
                lo = j + 1;
            } else {
                if (hi - j > 10) stackLow.push_back(j + 1), stackHigh.push_back(hi);
                hi = i - 1;
            }
        }
        if (stackLow.empty()) break;
        lo = stackLow.back();
        hi = stackHigh.back();
        stackLow.pop_back();
        stackHigh.pop_back();
    }
    for (int i = 1; i < count; ++i) {
        Pair r = t[size_t(i)];
        int j = i;
        for (; j > 0 && t[size_t(j - 1)].key > r.key; --j) t[size_t(j)] = t[size_t(j - 1)];
        t[size_t(j)] = r;
    }
    std::vector<int16_t> tags;
    for (const Pair& p : t) tags.push_back(p.tag);
    return tags;
}

// A repeatable random source for the tables of cases below.
struct Lcg {
    uint32_t seed;
    uint32_t operator()() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
};

TEST(TriangleSort, OrderMatchesTheScanningQuicksortOnEveryKeyArray) {
    Lcg next{2024};
    // Key spreads: a handful of values, a model's worth, a wide one past any counting table, and
    // runs that are already ordered, reversed or all equal.
    auto keyAt = [&](int kind, int i, int n) -> int16_t {
        switch (kind) {
            case 0: return int16_t(next() % 3);
            case 1: return int16_t(int(next() % 71) - 5);
            case 2: return int16_t(int(next() % 65536) - 32768);
            case 3: return int16_t(i / 3 + int(next() % 4));
            case 4: return int16_t(n - i / 2);
            default: return int16_t(7);
        }
    };
    std::vector<int> sizes;
    for (int n = 0; n <= 400; ++n) sizes.push_back(n);
    for (int n : {853, 1000, 2047, 3000, 4096}) sizes.push_back(n);
    for (int n : sizes) {
        for (int kind = 0; kind < 6; ++kind) {
            std::vector<int16_t> keys;
            for (int i = 0; i < n; ++i) keys.push_back(keyAt(kind, i, n));
            std::vector<TriangleRecord> list;
            for (int i = 0; i < n; ++i) list.push_back(Keyed(keys[size_t(i)], int16_t(i)));
            std::vector<uint16_t> order(size_t(n) + 1, 0xFFFF);
            SortTriangleOrder(list.data(), n, order.data());
            SortTriangles(list.data(), n);
            const std::vector<int16_t> want = ScanningSortTags(keys);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(list[size_t(i)].v[1].x, want[size_t(i)]) << "n " << n << " kind " << kind << " at " << i;
                ASSERT_EQ(order[size_t(i)], uint16_t(want[size_t(i)])) << "n " << n << " kind " << kind << " at " << i;
            }
            ASSERT_EQ(order[size_t(n)], 0xFFFF);  // nothing written past the list
        }
    }
}

// A model built in memory (not read from a file) drawn into field buffers of its own.
class FieldDraw : public ::testing::Test {
protected:
    static constexpr uint8_t kLit = 20;  // shade level L draws colour kLit + L

    void SetUp() override {
        colour_.assign(size_t(kFieldBufferWidth) * kFieldBufferHeight, 0);
        depth_.assign(colour_.size(), 0x80);
        gFieldBuffers.color = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, colour_.data()};
        gFieldBuffers.depth = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, depth_.data()};
        gRenderState = RenderState{};
        for (int l = 0; l < 16; ++l)
            for (int t = 1; t < 256; ++t) gRenderState.ShadeTable[l * 256 + t] = uint8_t(kLit + l);
        gRenderState.TablesLoaded = true;
        InitFieldRenderer();
        SetModelScale(65536);
        SetLightVector({0, 4096, 0});
        tim_.sizeClass = 4;
        tim_.pixels = MemAlloc(16 * 256);
        std::memset(MemLock(tim_.pixels), 1, 16 * 256);
        MemUnlock(tim_.pixels);
        mim_.tim = &tim_;
        mim_.tmd = &tmd_;
        object_.descriptor = &mim_;
        object_.screenX = 200;
        object_.screenY = 150;
        object_.yaw = 96;  // no turn at all
        object_.depthKey = (3 << 16) + 0x8000;
    }
    void TearDown() override {
        MemFree(tim_.pixels);
        MemFree(tmd_.vertices);
        MemFree(tmd_.normals);
        MemFree(tmd_.prims);
        gRenderState = RenderState{};
        gFieldBuffers = {};
        SetLightVector(kFieldLight);
    }
    struct Tri {
        std::array<uint16_t, 3> v;
        uint8_t flags;
    };
    void SetModel(const std::vector<ShortVector>& verts, ShortVector normal, const std::vector<Tri>& tris) {
        auto block = [](const void* p, size_t n) {
            MemHandle h = MemAlloc(n);
            if (n) std::memcpy(MemLock(h), p, n);
            else MemLock(h);
            MemUnlock(h);
            return h;
        };
        tmd_.vertexCount = uint16_t(verts.size());
        tmd_.vertices = block(verts.data(), verts.size() * sizeof(ShortVector));
        tmd_.normalCount = 1;
        tmd_.normals = block(&normal, sizeof normal);
        std::vector<TmdPrim> prims;
        for (const Tri& t : tris) {
            TmdPrim p;
            for (int c = 0; c < 3; ++c) p.corners[c] = {t.v[c], 0, uint8_t(c * 8), uint8_t(c * 4)};
            p.flags = t.flags;
            prims.push_back(p);
        }
        tmd_.primCount = uint16_t(prims.size());
        tmd_.prims = block(prims.data(), prims.size() * sizeof(TmdPrim));
    }
    uint8_t At(int x, int y) const { return colour_[size_t(y) * kFieldBufferWidth + x]; }

    std::vector<uint8_t> colour_, depth_;
    TimEntry tim_;
    TmdEntry tmd_;
    MimEntry mim_;
    SceneObject object_;
};

// The normal whose view-space image points along +y, straight at the test light.
constexpr ShortVector kTowardLight{0, 3564, 2019};

TEST_F(FieldDraw, GoldenPicture) {
    // Without a turn the matrix is diag(93061, 1, 78643) x the 21-unit tilt, so a model point
    // (x, 0, z) lands at column 200 - floor(93061 x / 65536), row 150 - floor(68426 z / 65536):
    // x = -50 -> 271, -70 -> 300, -100 -> 342, -110 -> 357, -130 -> 385; z = 40 -> 109,
    // 30 -> 119, 20 -> 130.
    SetModel({{0, 0, 0}, {-50, 0, 0}, {-50, 0, 40}, {0, 0, 40},          // opaque rectangle
              {-70, 0, 0}, {-100, 0, 0}, {-100, 0, 30}, {-70, 0, 30},    // see-through rectangle
              {-110, 0, 0}, {-130, 0, 0}, {-130, 0, 20}},                // a triangle facing away
             kTowardLight,
             {{{0, 2, 1}, 0}, {{0, 3, 2}, 0}, {{4, 6, 5}, kPrimTranslucent}, {{4, 7, 6}, kPrimTranslucent},
              {{8, 9, 10}, 0}});
    // The background is nearer than the object's level 3 over columns 230 to 239 and level with
    // it at column 240.
    for (int y = 0; y < kFieldBufferHeight; ++y) {
        for (int x = 230; x < 240; ++x) depth_[size_t(y) * kFieldBufferWidth + x] = 4;
        depth_[size_t(y) * kFieldBufferWidth + 240] = 3;
    }
    EXPECT_EQ(DrawFieldModel(&object_), 0);

    std::vector<uint8_t> want(colour_.size(), 0);
    const uint8_t lit = kLit + 15;
    for (int y = 109; y < 150; ++y)
        for (int x = 200; x < 271; ++x)
            if (x < 230 || x >= 240) want[size_t(y) * kFieldBufferWidth + x] = lit;
    for (int y = 119; y < 150; ++y)
        for (int x = 300; x < 342; ++x)
            if ((x + y) % 2 == 0) want[size_t(y) * kFieldBufferWidth + x] = lit;
    int wrong = 0;
    for (int y = 0; y < kFieldBufferHeight; ++y)
        for (int x = 0; x < kFieldBufferWidth; ++x)
            if (At(x, y) != want[size_t(y) * kFieldBufferWidth + x] && wrong++ < 10)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(At(x, y));
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(object_.boxLeft, 200);
    EXPECT_EQ(object_.boxRight, 385);
    EXPECT_EQ(object_.boxTop, 109);
    EXPECT_EQ(object_.boxBottom, 150);
}

TEST_F(FieldDraw, ShadeFromNormalAndLight) {
    struct Case {
        const char* what;
        ShortVector normal;
        uint8_t flags;
        bool reversed;
        int level;
    } cases[] = {
        {"toward the light", kTowardLight, 0, false, 15},
        {"at right angles", {4096, 0, 0}, 0, false, 5},
        {"away from the light", {0, -3564, -2019}, 0, false, 5},
        {"away, double-sided", {0, -3564, -2019}, kPrimDoubleSided, false, 15},
        {"half way", {0, 1782, 1010}, 0, false, 8},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        SetModel({{0, 0, 0}, {-50, 0, 0}, {-50, 0, 40}}, c.normal, {{{0, 2, 1}, c.flags}});
        DrawFieldModel(&object_);
        EXPECT_EQ(At(260, 145), kLit + c.level) << c.what;
    }
}

TEST_F(FieldDraw, FacingTurnsTheModel) {
    struct Case {
        uint16_t yaw;
        int left, right, top, bottom;
    } cases[] = {
        {96, 200 - 142, 200, 150, 150},   // +x of the model points left on screen
        {224, 200, 200 + 142, 150, 150},  // half a turn on
        {0, 200, 200 + 101, 150, 150 + 42},
    };
    SetModel({{100, 0, 0}}, kTowardLight, {});
    for (auto c : cases) {
        object_.yaw = c.yaw;
        DrawFieldModel(&object_);
        EXPECT_NEAR(object_.boxLeft, c.left, 1) << c.yaw;
        EXPECT_NEAR(object_.boxRight, c.right, 1) << c.yaw;
        EXPECT_NEAR(object_.boxTop, c.top, 1) << c.yaw;
        EXPECT_NEAR(object_.boxBottom, c.bottom, 1) << c.yaw;
    }
}

TEST(FieldRendererState, ScaleAndLight) {
    EXPECT_EQ(SetModelScale(-5), 0);
    EXPECT_EQ(GetModelScale(), 0);
    SetModelScale(0x7FFFFFFF);
    EXPECT_EQ(GetModelScale(), kMaxModelScale);
    SetModelScale(8192);
    EXPECT_EQ(GetModelScale(), 8192);
    // Light from straight above the map comes down through the tilt.
    SetLightDirection(0, 0, 65536);
    ShortVector l;
    GetLightVector(l);
    EXPECT_EQ(l.x, 0);
    EXPECT_NEAR(l.y, 2019, 2);
    EXPECT_NEAR(l.z, 3564, 2);
    // Light along the map's x axis is turned as a yaw-0 model is, by 96 units, then tilted:
    // (4096, 0, 0) becomes (-2896, 2896, 0), then (-2896, 2520, -1428).
    SetLightDirection(65536, 0, 0);
    GetLightVector(l);
    EXPECT_NEAR(l.x, -2896, 2);
    EXPECT_NEAR(l.y, 2520, 2);
    EXPECT_NEAR(l.z, -1428, 2);
    SetLightVector(kFieldLight);
}

TEST(ModelTriangles, AFaceWithoutAreaIsKeptOneTurnedAwayIsNot) {
    // Corners in pixels (x, depth, y): a line, the same corners wound both ways, a flat point.
    const std::vector<ShortVector> verts = {{10, 0, 10}, {20, 0, 20}, {30, 0, 30},
                                            {10, 0, 10}, {20, 0, 10}, {10, 0, 20}};
    const std::vector<ShortVector> norms = {{0, 4096, 0}};
    struct Case {
        const char* what;
        std::array<uint16_t, 3> corners;
        int kept;
    } cases[] = {
        {"corners on one line", {0, 1, 2}, 1},  // c = 0
        {"all three on one point", {0, 0, 0}, 1},
        {"facing the viewer", {3, 4, 5}, 1},  // c = 100
        {"turned away", {3, 5, 4}, 0},        // c = -100
    };
    for (const auto& c : cases) {
        TmdPrim p;
        for (int k = 0; k < 3; ++k) p.corners[k] = {c.corners[size_t(k)], 0, 0, 0};
        p.flags = 0;
        TriangleRecord out[1];
        EXPECT_EQ(EmitModelTriangles(&p, 1, verts.data(), int(verts.size()), norms.data(), 1, nullptr,
                                     false, 0, out, 0, 1),
                  c.kept)
            << c.what;
    }
}

TEST(ModelTriangles, TurnedNormalsShadeAsEachNormalTurnedAlone) {
    Lcg next{5};
    NormalShades shades;
    for (int count = 0; count <= 60; ++count) {
        // Turns of a normal's size, then now and then entries of any size, for products past 32 bits.
        Matrix34 turn;
        for (auto& e : turn.m)
            e = count % 3 == 2 ? int32_t(next() << 8 ^ next()) : int32_t(next() % 131073) - 65536;
        const int spread = count % 4 == 0 ? 65536 : 8193;
        SetLightVector({int16_t(int(next() % spread) - spread / 2), int16_t(int(next() % spread) - spread / 2),
                        int16_t(int(next() % spread) - spread / 2)});
        std::vector<ShortVector> normals(static_cast<size_t>(count));
        for (auto& n : normals) n = {int16_t(next()), int16_t(next()), int16_t(next())};
        ShadeNormals(normals.data(), count, &turn, shades);
        for (int i = 0; i < count; ++i) {
            ShortVector n = normals[size_t(i)];
            MatRotateNormal(n, turn);
            ASSERT_EQ(shades.oneSided[size_t(i)], CornerShade(n, false)) << count << " at " << i;
            ASSERT_EQ(shades.twoSided[size_t(i)], CornerShade(n, true)) << count << " at " << i;
        }
    }
    SetLightVector(kFieldLight);
}

// A corner's shade as written out: the three light products of 16 n and 256 L in 64 bits, each
// shifted by 16, their sum shifted by 16, folded when double-sided, clamped to 5..15.
uint8_t PlainShade(const ShortVector& n, bool doubleSided) {
    const ShortVector l = LightVector;
    auto term = [](int16_t a, int16_t b) { return int32_t((int64_t(16 * a) * int64_t(256 * b)) >> 16); };
    int32_t d = (term(n.x, l.x) + term(n.y, l.y) + term(n.z, l.z)) >> 16;
    if (doubleSided) d = std::abs(d);
    return uint8_t(std::clamp(d, 5, 15));
}

// Triangle records put together field by field, the plain way: the emitter must give exactly
// these records, byte for byte, and no others.
std::vector<TriangleRecord> PlainRecords(const std::vector<TmdPrim>& prims, const std::vector<ShortVector>& verts,
                                         const std::vector<ShortVector>& norms, const TimEntry* tim, bool dropNear,
                                         uint8_t maskLevel) {
    std::vector<TriangleRecord> out;
    for (const TmdPrim& prim : prims) {
        bool inRange = true;
        for (const auto& c : prim.corners) inRange = inRange && c.vertex < verts.size() && c.normal < norms.size();
        if (!inRange) continue;
        const ShortVector& a = verts[prim.corners[0].vertex];
        const ShortVector& b = verts[prim.corners[1].vertex];
        const ShortVector& c = verts[prim.corners[2].vertex];
        if (dropNear && (a.y < 1 || b.y < 1 || c.y < 1)) continue;
        const bool doubleSided = prim.flags & kPrimDoubleSided;
        const int64_t facing = int64_t(a.z - b.z) * (c.x - b.x) + int64_t(c.z - b.z) * (b.x - a.x);
        if (!doubleSided && facing < 0) continue;
        TriangleRecord t{};
        for (int k = 0; k < 3; ++k) {
            const ShortVector& v = verts[prim.corners[size_t(k)].vertex];
            t.v[size_t(k)].x = v.x;
            t.v[size_t(k)].y = v.z;
            t.v[size_t(k)].shade = PlainShade(norms[prim.corners[size_t(k)].normal], doubleSided);
            t.v[size_t(k)].u = prim.corners[size_t(k)].u;
            t.v[size_t(k)].v = prim.corners[size_t(k)].v;
        }
        t.v[0].z = int16_t(a.y + b.y + c.y);
        t.v[0].flag = prim.flags;
        t.v[0].sizeClass = tim ? tim->sizeClass : 0;
        t.v[0].texture = tim ? tim->pixels : 0;
        t.v[1].flag = maskLevel;
        out.push_back(t);
    }
    return out;
}

TEST(ModelTriangles, RecordsMatchThePlainFieldByFieldBuild) {
    Lcg next{99};
    TimEntry tim;
    tim.sizeClass = 7;
    tim.pixels = 0xA5C3E1F7u;  // every byte of the handle set, to catch a misplaced word
    for (int round = 0; round < 200; ++round) {
        // Lights of a normal's length, and now and then of the widest the fields hold.
        const int spread = round % 10 == 0 ? 65536 : 8193;
        SetLightVector({int16_t(int(next() % spread) - spread / 2), int16_t(int(next() % spread) - spread / 2),
                        int16_t(int(next() % spread) - spread / 2)});
        // Products one short of a shade step: 1023 x 1025 = 2^20 - 1, so the truncations decide 5 or 6.
        if (round < 2) SetLightVector({1025, 2560, 0});
        const int nv = 1 + int(next() % 60), nn = 1 + int(next() % 20);
        std::vector<ShortVector> verts, norms;
        for (int i = 0; i < nv; ++i)
            verts.push_back({int16_t(next() % 65536), int16_t(int(next() % 41) - 10), int16_t(next() % 65536)});
        for (int i = 0; i < nn; ++i)
            norms.push_back({int16_t(int(next() % 8193) - 4096), int16_t(int(next() % 8193) - 4096),
                             int16_t(int(next() % 8193) - 4096)});
        norms[0] = {1023, 2048, 0};
        std::vector<TmdPrim> prims(size_t(next() % 120));
        for (TmdPrim& p : prims) {
            for (auto& c : p.corners)  // now and then an index past the end
                c = {uint16_t(next() % (nv + 2)), uint16_t(next() % (nn + 1)), uint8_t(next()), uint8_t(next())};
            p.flags = uint8_t(next() & (kPrimTranslucent | kPrimDoubleSided | kPrimPerCornerNormals));
            p.page = uint8_t(next());
        }
        const bool dropNear = round % 2;
        const uint8_t mask = uint8_t(next());
        const TimEntry* t = round % 5 ? &tim : nullptr;
        const auto want = PlainRecords(prims, verts, norms, t, dropNear, mask);
        // Behind two records already there, with room for every face.
        std::vector<TriangleRecord> out(prims.size() + 2);
        int count = EmitModelTriangles(prims.data(), int(prims.size()), verts.data(), nv, norms.data(), nn, t, dropNear,
                                       mask, out.data(), 2, int(out.size()));
        ASSERT_EQ(count - 2, int(want.size())) << round;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(std::memcmp(&out[i + 2], &want[i], sizeof(TriangleRecord)), 0) << round << " record " << i;
        // A full buffer takes only the faces that fit.
        if (want.size() > 3) {
            std::vector<TriangleRecord> few(3);
            ASSERT_EQ(EmitModelTriangles(prims.data(), int(prims.size()), verts.data(), nv, norms.data(), nn, t,
                                         dropNear, mask, few.data(), 0, 3),
                      3);
            for (size_t i = 0; i < 3; ++i) ASSERT_EQ(std::memcmp(&few[i], &want[i], sizeof(TriangleRecord)), 0);
        }
    }
    SetLightVector(kFieldLight);
}

}  // namespace
}  // namespace qv
