#pragma once
// The game's integer geometry: 16.16 positions and matrices, int16 model vertices, 4.12 normals.
// Every 16.16 product is a signed 64-bit product shifted right by 16 and cut to 32 bits; sums of
// products wrap in 32 bits, exactly as the game's own arithmetic did.
#include <array>
#include <cstdint>
#include <span>

namespace qv {

inline constexpr int32_t kFixedOne = 65536;  // 1.0 in 16.16
inline constexpr int16_t kNormalOne = 4096;  // 1.0 in 4.12

// A model vertex (model units) or a normal (4.12).
struct ShortVector {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    friend bool operator==(const ShortVector&, const ShortVector&) = default;
};

// A 16.16 point or direction.
struct FixedVector {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend bool operator==(const FixedVector&, const FixedVector&) = default;
};

// m[0..8]: the rotation column by column (m0..m2 = image of x, m3..m5 of y, m6..m8 of z);
// m[9..11]: the translation. All 16.16.
struct Matrix34 {
    std::array<int32_t, 12> m{};
    friend bool operator==(const Matrix34&, const Matrix34&) = default;
};

inline constexpr Matrix34 kIdentityMatrix{{kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0, kFixedOne, 0, 0, 0}};

// An attachment frame of a model: the apex, the two ends a and b of the marker triangle's
// shortest edge, and the normal. An empty slot has normal 0xFFFF.
struct AttachTriangle {
    uint16_t apex = 0;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t normal = 0xFFFF;
};

// 16.16 sine of i/256 of a turn, truncated toward zero: cosine(a) = SineTable[(a + 64) & 255].
extern const std::array<int32_t, 256> SineTable;

// Whether this machine runs AVX2 code, asked once; the wide paths fall back without it.
bool HasAvx2();

// 32-bit sums and differences that wrap instead of overflowing.
constexpr int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
constexpr int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// a ⊗ b: (a × b) >> 16 in 64 bits (arithmetic, rounding toward minus infinity), cut to 32 bits.
constexpr int32_t FixedMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * int64_t(b)) >> 16); }

// Square root of a 16.16 number, truncated to 16.16. A negative input (a wrapped sum of squares)
// gives 0.
int32_t FixedSqrt(int32_t v);

// v := the rotation and translation applied to v, in model units. A model unit is 1.0 shifted
// into 16.16, so each 16.16 product is exact and only its low 32 bits count: the whole sum is
// done in wrapping 32-bit arithmetic. Inline: the renderers run it on every vertex.
inline void MatApplyToVertex(ShortVector& v, const Matrix34& mat) {
    const auto& m = mat.m;
    const uint32_t x = uint32_t(int32_t(v.x)), y = uint32_t(int32_t(v.y)), z = uint32_t(int32_t(v.z));
    auto row = [&](int r) {
        return int16_t(int32_t(uint32_t(m[r]) * x + uint32_t(m[3 + r]) * y + uint32_t(m[6 + r]) * z +
                               uint32_t(m[9 + r])) >> 16);
    };
    v = {row(0), row(1), row(2)};
}
// MatApplyToVertex over in[0..count), the results apart by coordinate: x[i], y[i], z[i].
void MatApplyToVertexArrays(const ShortVector* in, int count, const Matrix34& mat, int16_t* x, int16_t* y, int16_t* z);
void MatApplyToPoint(int32_t& x, int32_t& y, int32_t& z, const Matrix34& mat);
// n := the rotation applied to a 4.12 normal (no translation).
inline void MatRotateNormal(ShortVector& n, const Matrix34& mat) {
    const auto& m = mat.m;
    const int64_t x = int64_t(n.x) * 16, y = int64_t(n.y) * 16, z = int64_t(n.z) * 16;
    auto row = [&](int r) {
        uint32_t sum = uint32_t(int32_t((m[r] * x) >> 16)) + uint32_t(int32_t((m[3 + r] * y) >> 16)) +
                       uint32_t(int32_t((m[6 + r] * z) >> 16));
        return int16_t(int32_t(sum) >> 4);
    };
    n = {row(0), row(1), row(2)};
}
void MatRotatePoint(int32_t& x, int32_t& y, int32_t& z, const Matrix34& mat);
// a := b ∘ a: a first, then b.
void MatConcat(Matrix34& a, const Matrix34& b);
// Both return 1 for a vector too short to have a direction (it is left zero), else 0.
int VecNormalizeShort(ShortVector& n);
int VecNormalize(int32_t& x, int32_t& y, int32_t& z);
// The frame of an attachment triangle. An index outside its array reads as a zero vector.
int MatFromAttachTriangle(Matrix34& out, const AttachTriangle& t, std::span<const ShortVector> vertices,
                          std::span<const ShortVector> normals);

}  // namespace qv
