#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/model_cache.h"
#include "engine/model_triangles.h"
#include "engine/raster.h"
#include "engine/render_state.h"
#include "engine/scene.h"

namespace qv {
namespace {

constexpr int kSortStackSize = 65;
constexpr int kInsertionRun = 10;

std::array<int32_t, kSortStackSize> SortStackLow;
std::array<int32_t, kSortStackSize> SortStackHigh;

Matrix34 Diagonal(int32_t x, int32_t y, int32_t z) {
    Matrix34 m;
    m.m[0] = x;
    m.m[4] = y;
    m.m[8] = z;
    return m;
}

// The facing: about the vertical axis, a quarter and a half turn ahead of the view's.
Matrix34 YawRotation(uint16_t yaw) {
    int theta = (96 - int(yaw)) & 255;
    int32_t c = SineTable[(theta + 64) & 255], s = SineTable[theta & 255];
    Matrix34 m;
    m.m = {c, s, 0, -s, c, 0, 0, 0, kFixedOne, 0, 0, 0};
    return m;
}

// The view looks down on the map at 21/256 of a turn.
constexpr Matrix34 kTilt{{kFixedOne, 0, 0, 0, 57022, -32302, 0, 32302, 57022, 0, 0, 0}};

Matrix34 NormalMatrix(uint16_t yaw) {
    Matrix34 n = YawRotation(yaw);
    MatConcat(n, kTilt);
    return n;
}

Matrix34 VertexMatrix(uint16_t yaw) {
    Matrix34 a = Diagonal(ModelScale, ModelScale, ModelScale);
    MatConcat(a, YawRotation(yaw));
    MatConcat(a, kTilt);
    MatConcat(a, Diagonal(93061, kFixedOne, kFixedOne));  // the isometric stretches
    MatConcat(a, Diagonal(kFixedOne, kFixedOne, 78643));
    return a;
}

int16_t DepthKey(const TriangleRecord& t) { return t.v[0].z; }

// Adds a walker's pose differences, as many as both the model and the block have.
void AddTransition(MemHandle block, ShortVector* elements, int count, int16_t weight,
                   void (*add)(ShortVector*, const ShortVector*, int, int16_t)) {
    if (!block) return;
    ScopedLock diffs(block);
    int n = std::min<int>(count, int(MemSize(block) / sizeof(ShortVector)));
    add(elements, diffs.As<const ShortVector>(), n, weight);
}

}  // namespace

void InitFieldRenderer(platform::Surface8 color, platform::Surface8 depth) {
    RasterLoadTables();
    RasterSetClip(color.width, color.height);
    RasterSetTarget(color);
    RasterSetMask(depth);
    LightVector = kFieldLight;
    ModelScale = 4096;
}

void SetLightDirection(int32_t x, int32_t y, int32_t z) {
    ShortVector l{int16_t(x >> 4), int16_t(-(y >> 4)), int16_t(z >> 4)};
    MatRotateNormal(l, NormalMatrix(0));
    LightVector = l;
}

namespace {

// Quicksort with an explicit stack, then one insertion pass. Swaps depend on the keys alone, so
// sorting small keys with their indexes gives the very order the records themselves would take.
void SortDepthKeys(DepthOrder* t, int count) {
    int lo = 0, hi = count - 1, sp = 0;
    for (;;) {
        while (hi - lo > kInsertionRun) {
            int16_t pivot = t[(lo + hi) / 2].key;
            int i = lo, j = hi;
            for (;;) {
                while (i < hi && t[i].key < pivot) ++i;
                while (j > lo && t[j].key > pivot) --j;
                if (j <= i) break;
                std::swap(t[i], t[j]);
                ++i;
                --j;
            }
            // Carry on with the smaller side; the final insertion sort orders what is not pushed.
            if (i - lo > hi - j) {
                if (i - lo > kInsertionRun && sp < kSortStackSize) {
                    SortStackLow[sp] = lo;
                    SortStackHigh[sp++] = i - 1;
                }
                lo = j + 1;
            } else {
                if (hi - j > kInsertionRun && sp < kSortStackSize) {
                    SortStackLow[sp] = j + 1;
                    SortStackHigh[sp++] = hi;
                }
                hi = i - 1;
            }
        }
        if (sp == 0) break;
        --sp;
        lo = SortStackLow[sp];
        hi = SortStackHigh[sp];
    }
    for (int i = 1; i < count; ++i) {
        DepthOrder r = t[i];
        int j = i;
        for (; j > 0 && t[j - 1].key > r.key; --j) t[j] = t[j - 1];
        t[j] = r;
    }
}

std::array<DepthOrder, kMaxTriangles> FieldOrder;

}  // namespace

void SortTriangleOrder(const TriangleRecord* records, int count, DepthOrder* order) {
    for (int i = 0; i < count; ++i) order[i] = {DepthKey(records[i]), uint16_t(i)};
    SortDepthKeys(order, count);
}

void SortTriangles(TriangleRecord* t, int count) {
    if (count <= 1) return;
    std::vector<DepthOrder> order(static_cast<size_t>(count));
    SortTriangleOrder(t, count, order.data());
    std::vector<TriangleRecord> sorted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) sorted[size_t(i)] = t[order[size_t(i)].index];
    std::copy(sorted.begin(), sorted.end(), t);
}

int DrawFieldModel(SceneObject* object) {
    MimEntry* mim = object->descriptor;
    if (!mim || !mim->tmd) return 0;
    const TmdEntry& model = *mim->tmd;
    AllocModelScratch();
    ScopedLock vb(ModelVertexBuffer), nb(ModelNormalBuffer), tb(TriangleBuffer);
    ScopedLock mv(model.vertices), mn(model.normals), mp(model.prims);
    auto* verts = vb.As<ShortVector>();
    auto* norms = nb.As<ShortVector>();
    auto* tris = tb.As<TriangleRecord>();
    int nv = std::min<int>(model.vertexCount, kMaxModelVertices);
    int nn = std::min<int>(model.normalCount, kMaxModelNormals);
    if (nv) std::memcpy(verts, mv.p, size_t(nv) * sizeof(ShortVector));
    if (nn) std::memcpy(norms, mn.p, size_t(nn) * sizeof(ShortVector));

    if (HasKeyShapes(*mim)) {
        ApplyKeyBlend(*mim, object->animTime, verts, nv, norms, nn);
        if (object->transitionVertices && object->transitionWeight) {
            AddTransition(object->transitionVertices, verts, nv, object->transitionWeight, AddVertexDeltas);
            AddTransition(object->transitionNormals, norms, nn, object->transitionWeight, AddNormalDeltas);
        }
    }

    Matrix34 a = VertexMatrix(object->yaw), n = NormalMatrix(object->yaw);
    int minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (int i = 0; i < nv; ++i) {
        MatApplyToVertex(verts[i], a);
        minX = std::min<int>(minX, verts[i].x);
        maxX = std::max<int>(maxX, verts[i].x);
        minZ = std::min<int>(minZ, verts[i].z);
        maxZ = std::max<int>(maxZ, verts[i].z);
    }
    for (int i = 0; i < nn; ++i) MatRotateNormal(norms[i], n);
    object->boxLeft = int16_t(object->screenX - maxX);
    object->boxTop = int16_t(object->screenY - maxZ);
    object->boxRight = int16_t(object->screenX - minX);
    object->boxBottom = int16_t(object->screenY - minZ);
    // To pixels: x and z on screen, y the depth (larger y is nearer).
    for (int i = 0; i < nv; ++i)
        verts[i] = {int16_t(object->screenX - verts[i].x), verts[i].y, int16_t(object->screenY - verts[i].z)};

    uint8_t maskLevel = uint8_t(object->depthKey >> 16);
    int count = EmitModelTriangles(mp.As<const TmdPrim>(), model.primCount, verts, nv, norms, nn, mim->tim, false,
                                   maskLevel, tris, 0, kMaxTriangles);
    count = std::min(count, kMaxTriangles);
    SortTriangleOrder(tris, count, FieldOrder.data());
    DrawTriangleRun(tris, FieldOrder.data(), count, DrawTriMasked, DrawTriMaskedMesh);
    return 0;
}

}  // namespace qv
