#pragma once
// What the field and battle model draws share: the corner shade from the light, turning a
// model's projected corners into triangle records, and drawing a run of records with the
// texture bound only when it changes.
#include <array>
#include <cstdint>

#include "engine/fixed.h"
#include "engine/memory.h"
#include "engine/model_cache.h"

namespace qv {

struct TimEntry;
struct TriangleRecord;
struct TriangleVertex;

// Keeps a block locked for the length of a draw; a null handle locks nothing.
struct ScopedLock {
    MemHandle h;
    uint8_t* p;
    explicit ScopedLock(MemHandle handle) : h(handle), p(handle ? MemLock(handle) : nullptr) {}
    ~ScopedLock() {
        if (h) MemUnlock(h);
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    template <class T>
    T* As() const {
        return reinterpret_cast<T*>(p);
    }
};

// Shade level 5..15 of a corner with normal n under LightVector; |d| for a double-sided face.
int CornerShade(const ShortVector& n, bool doubleSided);

// The shade levels of a model's normals, one-sided and double-sided: corners share normals, so
// each normal is shaded once.
struct NormalShades {
    std::array<uint8_t, kMaxModelNormals> oneSided;
    std::array<uint8_t, kMaxModelNormals> twoSided;
};
// Shades normals[0..count), count at most kMaxModelNormals, each first turned by rotation when
// one is given (the normals themselves are left as they are).
void ShadeNormals(const ShortVector* normals, int count, const Matrix34* rotation, NormalShades& out);

// Appends the kept triangles of a model whose corners are already projected (x and z the
// pixel position, y the depth) to out[count..max), and returns the new count. Single-sided
// faces turned away are dropped, and with dropNear so is every face with a corner at a depth
// below 1. The second corner's flag byte gets maskLevel. normalCount is at most kMaxModelNormals.
// out[count] may be written even when no face is kept (never past max).
int EmitModelTriangles(const TmdPrim* prims, int primCount, const ShortVector* verts, int vertexCount,
                       const ShortVector* norms, int normalCount, const TimEntry* tim, bool dropNear,
                       uint8_t maskLevel, TriangleRecord* out, int count, int max);
// A model's corners as the emitter reads them: pixel[i] = x | y << 16 (each as 16 bits), the pixel
// position of vertex i, and depth[i] its depth; count entries each, at most kMaxModelVertices.
struct ProjectedCorners {
    const uint32_t* pixel;
    const int16_t* depth;
    int count;
};
// The same from projected corners, with the normals already shaded; when keys is given,
// keys[i] gets record i's depth key.
int EmitShadedTriangles(const TmdPrim* prims, int primCount, const ProjectedCorners& corners,
                        const NormalShades& shades, int normalCount, const TimEntry* tim, bool dropNear,
                        uint8_t maskLevel, TriangleRecord* out, int16_t* keys, int count, int max);

using TriangleRasteriser = void (*)(const TriangleRecord*);
// Draws records [0, count), or from the last to the first when backwards, binding each
// record's texture when it differs from the last; a record without a texture is skipped.
// Translucent faces go to the second rasteriser.
void DrawTriangleRun(const TriangleRecord* records, int count, bool backwards, TriangleRasteriser opaque,
                     TriangleRasteriser translucent);
// The same for the records in the order order[0..count) gives, through the depth-masked
// rasterisers (translucent faces as the mesh).
void DrawMaskedTriangleRun(const TriangleRecord* records, const uint16_t* order, int count);

}  // namespace qv
