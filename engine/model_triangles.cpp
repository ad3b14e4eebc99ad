#include "engine/model_triangles.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

#include "engine/model_cache.h"
#include "engine/raster.h"
#include "engine/render_state.h"
#include "engine/scene.h"

namespace qv {
namespace {
constexpr int kDarkestShade = 5;
constexpr int kBrightestShade = 15;
}  // namespace

namespace {

// The light's term of a corner's shade, before the double-sided fold and the clamp.
int32_t LightDot(const ShortVector& n) {
    auto term = [](int16_t a, int16_t b) { return int32_t((int64_t(16 * a) * int64_t(256 * b)) >> 16); };
    return (term(n.x, LightVector.x) + term(n.y, LightVector.y) + term(n.z, LightVector.z)) >> 16;
}

int ShadeOf(int32_t d, bool doubleSided) {
    if (doubleSided) d = std::abs(d);
    return std::clamp<int32_t>(d, kDarkestShade, kBrightestShade);
}

}  // namespace

int CornerShade(const ShortVector& n, bool doubleSided) { return ShadeOf(LightDot(n), doubleSided); }

int EmitModelTriangles(const TmdPrim* prims, int primCount, const ShortVector* verts, int vertexCount,
                       const ShortVector* norms, int normalCount, const TimEntry* tim, bool dropNear,
                       uint8_t maskLevel, TriangleRecord* out, int count, int max) {
    // Corners share normals: each normal's two shades once, looked up per corner after.
    std::array<uint8_t, kMaxModelNormals> oneSided, twoSided;
    const bool shared = normalCount >= 0 && normalCount <= kMaxModelNormals;
    if (shared) {
        for (int i = 0; i < normalCount; ++i) {
            int32_t d = LightDot(norms[i]);
            oneSided[size_t(i)] = uint8_t(ShadeOf(d, false));
            twoSided[size_t(i)] = uint8_t(ShadeOf(d, true));
        }
    }
    for (int p = 0; p < primCount && count < max; ++p) {
        const TmdPrim& prim = prims[p];
        const ShortVector* c[3];
        bool inRange = true;
        for (int k = 0; k < 3; ++k) {
            // The loader keeps only in-range indices; this keeps a draw safe on its own.
            inRange = inRange && prim.corners[k].vertex < vertexCount && prim.corners[k].normal < normalCount;
            c[k] = &verts[inRange ? prim.corners[k].vertex : 0];
        }
        if (!inRange) continue;
        if (dropNear && (c[0]->y < 1 || c[1]->y < 1 || c[2]->y < 1)) continue;
        bool doubleSided = prim.flags & kPrimDoubleSided;
        int64_t facing = int64_t(c[0]->z - c[1]->z) * (c[2]->x - c[1]->x) +
                         int64_t(c[2]->z - c[1]->z) * (c[1]->x - c[0]->x);
        if (!doubleSided && facing < 0) continue;
        const uint8_t* shades = doubleSided ? twoSided.data() : oneSided.data();
        TriangleRecord& t = out[count++];
        t = TriangleRecord{};
        int depth = 0;
        for (int k = 0; k < 3; ++k) {
            TriangleVertex& v = t.v[k];
            const auto normal = prim.corners[k].normal;
            v.x = c[k]->x;
            v.y = c[k]->z;
            v.shade = shared ? shades[normal] : uint8_t(CornerShade(norms[normal], doubleSided));
            v.u = prim.corners[k].u;
            v.v = prim.corners[k].v;
            depth += c[k]->y;
        }
        t.v[0].z = int16_t(depth);
        t.v[0].flag = prim.flags;
        t.v[0].sizeClass = tim ? tim->sizeClass : 0;
        t.v[0].texture = tim ? tim->pixels : 0;
        t.v[1].flag = maskLevel;
    }
    return count;
}

namespace {

template <class RecordAt>
void DrawRecords(int count, RecordAt at, TriangleRasteriser opaque, TriangleRasteriser translucent) {
    MemHandle bound = 0;
    for (int n = 0; n < count; ++n) {
        const TriangleRecord& t = at(n);
        if (!t.v[0].texture) continue;
        if (t.v[0].texture != bound) {
            if (bound) MemUnlock(bound);
            bound = t.v[0].texture;
            RasterSetTexture(std::span<const uint8_t>(MemLock(bound), MemSize(bound)), t.v[0].sizeClass);
        }
        if (t.v[0].flag & kPrimTranslucent)
            translucent(&t);
        else
            opaque(&t);
    }
    if (bound) MemUnlock(bound);
}

}  // namespace

void DrawTriangleRun(const TriangleRecord* records, int count, bool backwards, TriangleRasteriser opaque,
                     TriangleRasteriser translucent) {
    DrawRecords(
        count, [&](int n) -> const TriangleRecord& { return records[backwards ? count - 1 - n : n]; }, opaque,
        translucent);
}

void DrawTriangleRun(const TriangleRecord* records, const uint16_t* order, int count, TriangleRasteriser opaque,
                     TriangleRasteriser translucent) {
    DrawRecords(
        count, [&](int n) -> const TriangleRecord& { return records[order[n]]; }, opaque, translucent);
}

}  // namespace qv
