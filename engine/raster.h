#pragma once
// The five triangle rasterisers. All share one scan: corners sorted by row, a downward walk
// (or an upward one when the triangle starts above row 0), rightward spans (or leftward ones
// when it starts left of column 0); they differ only in what a pixel does. Each expects the
// render state set up (tables, clip, targets, a bound texture) and draws nothing without it.
#include <span>

#include "engine/render_state.h"

namespace qv {

// Textured, shaded, hidden where the mask target is nearer than the second corner's level;
// texel 0 is transparent.
void DrawTriMasked(std::span<const TriangleVertex, 3> tri);
// As DrawTriMasked on the pixels whose column + row is even only: a see-through checkerboard.
void DrawTriMaskedMesh(std::span<const TriangleVertex, 3> tri);
// Textured and shaded, no mask; texel 0 is transparent.
void DrawTri(std::span<const TriangleVertex, 3> tri);
// As DrawTri, blended over what the target already holds.
void DrawTriBlend(std::span<const TriangleVertex, 3> tri);
// One shade level for the whole triangle and every texel drawn, 0 included.
void DrawTriFlatOpaque(std::span<const TriangleVertex, 3> tri);

// Caps the vector width of the pixel loops, so that tests can hold each set of vector loops
// against the portable ones: 0 portable only, 256 at most AVX2, 512 whatever the processor has.
void RasterLimitVectorsForTests(int bits);

inline void DrawTriMasked(const TriangleRecord* t) { DrawTriMasked(t->v); }
inline void DrawTriMaskedMesh(const TriangleRecord* t) { DrawTriMaskedMesh(t->v); }
inline void DrawTri(const TriangleRecord* t) { DrawTri(t->v); }
inline void DrawTriBlend(const TriangleRecord* t) { DrawTriBlend(t->v); }
inline void DrawTriFlatOpaque(const TriangleRecord* t) { DrawTriFlatOpaque(t->v); }

}  // namespace qv
