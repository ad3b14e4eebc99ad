/*
 * Does 16.16 matrix, vector and normalising arithmetic in wrapping 32-bit integers, and adds a
 * sine table, a CPU check and a bulk vertex transform. Point and matrix functions go through
 * Transform and Dot3, while the normalising functions and the attachment frame share Normalize16.
 * The bulk transform splits the matrix rows once, then passes the vertices through eight-wide,
 * four-wide and single steps, with one index carrying the position from step to step. These steps
 * must agree bit for bit with MatApplyToVertex, because the CPU and the count decide which of them
 * handles a vertex.
 */
#include "engine/fixed.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qv {

// Entry 64 is a full 65536, one more than 16 bits can hold. The second half is the first negated,
// and masking an index with 255 wraps it round the turn. Entry 32, an eighth of a turn, is
// 0.70710678 * 65536 = 46340.95, cut to 46340.
const std::array<int32_t, 256> SineTable = {
    0, 1608, 3215, 4821, 6423, 8022, 9616, 11204,
    12785, 14359, 15923, 17479, 19024, 20557, 22078, 23586,
    25079, 26557, 28020, 29465, 30893, 32302, 33692, 35061,
    36409, 37736, 39039, 40319, 41575, 42806, 44011, 45189,
    46340, 47464, 48558, 49624, 50660, 51665, 52639, 53581,
    54491, 55368, 56212, 57022, 57797, 58538, 59243, 59913,
    60547, 61144, 61705, 62228, 62714, 63162, 63571, 63943,
    64276, 64571, 64826, 65043, 65220, 65358, 65457, 65516,
    65536, 65516, 65457, 65358, 65220, 65043, 64826, 64571,
    64276, 63943, 63571, 63162, 62714, 62228, 61705, 61144,
    60547, 59913, 59243, 58538, 57797, 57022, 56212, 55368,
    54491, 53581, 52639, 51665, 50660, 49624, 48558, 47464,
    46340, 45189, 44011, 42806, 41575, 40319, 39039, 37736,
    36409, 35061, 33692, 32302, 30893, 29465, 28020, 26557,
    25079, 23586, 22078, 20557, 19024, 17479, 15923, 14359,
    12785, 11204, 9616, 8022, 6423, 4821, 3215, 1608,
    0, -1608, -3215, -4821, -6423, -8022, -9616, -11204,
    -12785, -14359, -15923, -17479, -19024, -20557, -22078, -23586,
    -25079, -26557, -28020, -29465, -30893, -32302, -33692, -35061,
    -36409, -37736, -39039, -40319, -41575, -42806, -44011, -45189,
    -46340, -47464, -48558, -49624, -50660, -51665, -52639, -53581,
    -54491, -55368, -56212, -57022, -57797, -58538, -59243, -59913,
    -60547, -61144, -61705, -62228, -62714, -63162, -63571, -63943,
    -64276, -64571, -64826, -65043, -65220, -65358, -65457, -65516,
    -65536, -65516, -65457, -65358, -65220, -65043, -64826, -64571,
    -64276, -63943, -63571, -63162, -62714, -62228, -61705, -61144,
    -60547, -59913, -59243, -58538, -57797, -57022, -56212, -55368,
    -54491, -53581, -52639, -51665, -50660, -49624, -48558, -47464,
    -46340, -45189, -44011, -42806, -41575, -40319, -39039, -37736,
    -36409, -35061, -33692, -32302, -30893, -29465, -28020, -26557,
    -25079, -23586, -22078, -20557, -19024, -17479, -15923, -14359,
    -12785, -11204, -9616, -8022, -6423, -4821, -3215, -1608,
};

bool HasAvx2() {
#if defined(__x86_64__)
    // The initialiser runs on the first call only, and C++ makes concurrent first callers wait for
    // it. __builtin_cpu_init comes first so that the query also works before the runtime's own
    // constructors have run.
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

int32_t FixedSqrt(int32_t v) {
    if (v <= 0) return 0;
    // Dividing by 65536 is exact in a double, and the largest input has a root of about 181.02, so
    // the result fits easily. For 2.0 (131072) the root is 92681.9, cut to 92681.
    return int32_t(std::sqrt(double(v) / 65536.0) * 65536.0);
}

namespace {

// Sum of three products plus a constant, wrapping in 32 bits.
int32_t Dot3(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2, int32_t plus = 0) {
    // Each product is shifted back to 16.16 before it is added, so each rounds down by itself.
    // Adding first and shifting once would change the low bits.
    return WrapAdd(WrapAdd(WrapAdd(FixedMul(a0, b0), FixedMul(a1, b1)), FixedMul(a2, b2)), plus);
}

// The transform of (x, y, z) by the rotation, plus the translation when asked.
FixedVector Transform(const Matrix34& mat, int32_t x, int32_t y, int32_t z, bool translate) {
    const auto& m = mat.m;
    // The matrix is stored by column, so row r takes entries r, 3 + r and 6 + r. The coordinates
    // arrive as copies, which lets callers write the result over their own inputs.
    return {Dot3(m[0], x, m[3], y, m[6], z, translate ? m[9] : 0),
            Dot3(m[1], x, m[4], y, m[7], z, translate ? m[10] : 0),
            Dot3(m[2], x, m[5], y, m[8], z, translate ? m[11] : 0)};
}

// Steps 2 to 4 of normalising a 16.16 vector; returns 1 when its squared length is 0.
int Normalize16(FixedVector& p) {
    // Squares lose their low 16 bits: 255 * 255 >> 16 is 0, so a vector whose components are all
    // below 256 (1/256) in size counts as zero.
    int32_t s = Dot3(p.x, p.x, p.y, p.y, p.z, p.z);
    if (s == 0) {
        p = {};
        return 1;
    }
    // Past the zero test, r is 0 only for a sum that wrapped negative. k is then 0 too, which
    // avoids a division by zero and leaves p zero with a return of 0.
    int32_t r = FixedSqrt(s);
    // 2^32 / r cut to 32 bits; r = 1 wraps to 0 and r = 2 to the most negative value.
    int32_t k = r == 0 ? 0 : int32_t(uint32_t(uint64_t(int64_t{1} << 32) / uint64_t(r)));
    // For (3.0, 4.0, 0), s = 1638400, r = 327680 and k = 13107, which gives (39321, 52428, 0),
    // about (0.6, 0.8, 0).
    p = {FixedMul(p.x, k), FixedMul(p.y, k), FixedMul(p.z, k)};
    return 0;
}

// The order of the arguments sets the sign: +X cross +Y gives +Z.
FixedVector Cross(const FixedVector& a, const FixedVector& b) {
    return {WrapSub(FixedMul(a.y, b.z), FixedMul(a.z, b.y)), WrapSub(FixedMul(a.z, b.x), FixedMul(a.x, b.z)),
            WrapSub(FixedMul(a.x, b.y), FixedMul(a.y, b.x))};
}

// The 0xFFFF of an empty slot reads as zero as long as the array has at most 65535 entries.
ShortVector At(std::span<const ShortVector> arr, uint16_t i) { return i < arr.size() ? arr[i] : ShortVector{}; }

void Store(const FixedVector& p, int32_t& x, int32_t& y, int32_t& z) {
    x = p.x;
    y = p.y;
    z = p.z;
}

// Shifts that may move bits into the sign: done on the unsigned value so they never overflow.
int32_t Shl(int32_t v, int bits) { return int32_t(uint32_t(v) << bits); }

}  // namespace

#if defined(__SSE2__)
namespace {

// Four vertices at a time. Only the low 32 bits of each sum count, so every matrix entry splits
// into a signed low half and a high half (itself needed only modulo 2^16): entry * c is then
// high * c * 65536 + low * c, and both halves go through 16 x 16-bit multiply-adds exactly.
struct SplitRow {
    // The XY fields pair the entries for x (lower 16 bits) and y (upper 16 bits), the same layout
    // as PairXY. The Z fields keep their upper halves zero, and move is the unsplit translation.
    __m128i lowXY, lowZ, highXY, highZ, move;
};

SplitRow Split(const Matrix34& mat, int r) {
    const auto& m = mat.m;
    auto low = [](int32_t e) { return uint32_t(uint16_t(e)); };
    // The low half will be read as signed, so it is subtracted before the shift and the high half
    // takes up the carry. For 98304 (1.5) the low half is -32768 and the high half is 2: 2 * 65536
    // - 32768 = 98304.
    auto high = [](int32_t e) { return uint32_t(uint16_t((uint32_t(e) - uint32_t(int32_t(int16_t(e)))) >> 16)); };
    return {_mm_set1_epi32(int32_t(low(m[r]) | low(m[3 + r]) << 16)), _mm_set1_epi32(int32_t(low(m[6 + r]))),
            _mm_set1_epi32(int32_t(high(m[r]) | high(m[3 + r]) << 16)), _mm_set1_epi32(int32_t(high(m[6 + r]))),
            _mm_set1_epi32(m[9 + r])};
}

// Row r of four vertices given as (x, y) and (z, 0) pairs of int16, shifted back to model units.
inline __m128i ApplyRow(const SplitRow& row, __m128i xy, __m128i z0) {
    __m128i low = _mm_add_epi32(_mm_madd_epi16(xy, row.lowXY), _mm_madd_epi16(z0, row.lowZ));
    __m128i high = _mm_add_epi32(_mm_madd_epi16(xy, row.highXY), _mm_madd_epi16(z0, row.highZ));
    // The left shift drops all but the low 16 bits of the high sum, which is why that half is
    // needed only modulo 2^16. With entry 1.5 and x = 2, low is -65536 and high is 4, so 262144 -
    // 65536 = 196608, and the shift gives 3.
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(high, 16), low), row.move), 16);
}

// The uint16_t casts stop a negative x from spreading its sign bits over y.
inline uint32_t PairXY(const ShortVector& v) { return uint32_t(uint16_t(v.x)) | uint32_t(uint16_t(v.y)) << 16; }

}  // namespace
#endif

#if defined(__x86_64__)
// Lets single functions use AVX2 while the rest is built for the baseline CPU. They may run only
// after HasAvx2 has returned true.
#define QV_AVX2 __attribute__((target("avx2")))
namespace {

struct SplitRow8 {
    __m256i lowXY, lowZ, highXY, highZ, move;
};

// Both halves get the same row, because the AVX2 multiply-adds pair their 16-bit values exactly as
// the SSE2 ones do.
QV_AVX2 SplitRow8 Widen(const SplitRow& r) {
    return {_mm256_broadcastsi128_si256(r.lowXY), _mm256_broadcastsi128_si256(r.lowZ),
            _mm256_broadcastsi128_si256(r.highXY), _mm256_broadcastsi128_si256(r.highZ),
            _mm256_broadcastsi128_si256(r.move)};
}

QV_AVX2 inline __m256i ApplyRow8(const SplitRow8& row, __m256i xy, __m256i z0) {
    __m256i low = _mm256_add_epi32(_mm256_madd_epi16(xy, row.lowXY), _mm256_madd_epi16(z0, row.lowZ));
    __m256i high = _mm256_add_epi32(_mm256_madd_epi16(xy, row.highXY), _mm256_madd_epi16(z0, row.highZ));
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(high, 16), low), row.move), 16);
}

// Eight vertices at a time, four in each half: the 24 bytes of four vertices come from two
// overlapping 16-byte loads (bytes 0-15 and 8-23), shuffled into (x, y) and (z, 0) pairs.
// Returns how many vertices were done.
QV_AVX2 int ApplyToVertexArraysAvx2(const ShortVector* in, int count, const SplitRow (&rows)[3], int16_t* x,
                                    int16_t* y, int16_t* z) {
    const SplitRow8 r0 = Widen(rows[0]), r1 = Widen(rows[1]), r2 = Widen(rows[2]);
    // From bytes 0-15: vertices 0 and 1; from bytes 8-23: vertices 2 (at 4) and 3 (at 10).
    const __m256i xyFirst = _mm256_setr_epi8(0, 1, 2, 3, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, 3, 6, 7,
                                             8, 9, -1, -1, -1, -1, -1, -1, -1, -1);
    // An index of -1 makes the shuffle write a zero byte, so the two shuffled halves can be merged
    // with a plain OR. The same zeros fill the upper 16 bits of each z pair.
    const __m256i xySecond = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, 5, 6, 7, 10, 11, 12, 13, -1, -1, -1,
                                              -1, -1, -1, -1, -1, 4, 5, 6, 7, 10, 11, 12, 13);
    const __m256i zFirst = _mm256_setr_epi8(4, 5, -1, -1, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4, 5, -1, -1,
                                            10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i zSecond = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 8, 9, -1, -1, 14, 15, -1, -1, -1, -1, -1,
                                             -1, -1, -1, -1, -1, 8, 9, -1, -1, 14, 15, -1, -1);
    int i = 0;
    // Eight vertices of 6 bytes are 48 bytes, and the last load covers bytes 32-47, so nothing
    // past the group is read.
    for (; i + 8 <= count; i += 8) {
        const auto* v = reinterpret_cast<const unsigned char*>(in + i);
        const __m256i first = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(v + 24),
                                                  reinterpret_cast<const __m128i*>(v));
        const __m256i second = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(v + 32),
                                                   reinterpret_cast<const __m128i*>(v + 8));
        const __m256i xy = _mm256_or_si256(_mm256_shuffle_epi8(first, xyFirst), _mm256_shuffle_epi8(second, xySecond));
        const __m256i z0 = _mm256_or_si256(_mm256_shuffle_epi8(first, zFirst), _mm256_shuffle_epi8(second, zSecond));
        // Each result fits 16 bits, so packing never saturates. Per half: x of four, then y of four.
        const __m256i xyPacked = _mm256_permute4x64_epi64(_mm256_packs_epi32(ApplyRow8(r0, xy, z0), ApplyRow8(r1, xy, z0)),
                                                          0xD8);
        const __m256i rz = ApplyRow8(r2, xy, z0);
        // Packing works inside each 128-bit half, which leaves z0-3, z0-3, z4-7, z4-7. 0xD8
        // reorders the quarters as 0, 2, 1, 3, so the lower half holds all eight in order. The
        // same step on xyPacked gathers x in the lower half and y in the upper.
        const __m256i zPacked = _mm256_permute4x64_epi64(_mm256_packs_epi32(rz, rz), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i), _mm256_castsi256_si128(xyPacked));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + i), _mm256_extracti128_si256(xyPacked, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), _mm256_castsi256_si128(zPacked));
    }
    return i;
}

}  // namespace
#endif

void MatApplyToVertexArrays(const ShortVector* in, int count, const Matrix34& mat, int16_t* x, int16_t* y, int16_t* z) {
    // i runs on through all the loops. With AVX2 and a count of 21, the wide path does 0-15, the
    // four-wide loop 16-19 and the last loop 20. A count of 0 or less writes nothing.
    int i = 0;
#if defined(__SSE2__)
    const SplitRow rows[3] = {Split(mat, 0), Split(mat, 1), Split(mat, 2)};
#if defined(__x86_64__)
    if (HasAvx2()) i = ApplyToVertexArraysAvx2(in, count, rows, x, y, z);
#endif
    for (; i + 4 <= count; i += 4) {
        const ShortVector* v = in + i;
        // _mm_set_epi32 takes its highest lane first, so the vertices are listed backwards to put
        // v[0] in the lowest lane.
        __m128i xy = _mm_set_epi32(int32_t(PairXY(v[3])), int32_t(PairXY(v[2])), int32_t(PairXY(v[1])),
                                   int32_t(PairXY(v[0])));
        __m128i z0 = _mm_set_epi32(uint16_t(v[3].z), uint16_t(v[2].z), uint16_t(v[1].z), uint16_t(v[0].z));
        // Each result fits 16 bits, so packing never saturates.
        __m128i rx = ApplyRow(rows[0], xy, z0), ry = ApplyRow(rows[1], xy, z0), rz = ApplyRow(rows[2], xy, z0);
        __m128i xyPacked = _mm_packs_epi32(rx, ry);
        __m128i zPacked = _mm_packs_epi32(rz, rz);
        // Each store writes 8 bytes, four results, so it stays within the group. y sits in the
        // upper half of xyPacked and is shifted down first.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(x + i), xyPacked);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(y + i), _mm_srli_si128(xyPacked, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(z + i), zPacked);
    }
#endif
    for (; i < count; ++i) {
        ShortVector v = in[i];
        MatApplyToVertex(v, mat);
        x[i] = v.x;
        y[i] = v.y;
        z[i] = v.z;
    }
}

// Unlike MatApplyToVertex, this takes 16.16 coordinates, so each product is rounded down before
// the sum.
void MatApplyToPoint(int32_t& x, int32_t& y, int32_t& z, const Matrix34& mat) {
    Store(Transform(mat, x, y, z, true), x, y, z);
}

// Leaves the translation out, as suits directions and offsets.
void MatRotatePoint(int32_t& x, int32_t& y, int32_t& z, const Matrix34& mat) {
    Store(Transform(mat, x, y, z, false), x, y, z);
}

// Building the result in out keeps b intact until the last column, even when a and b are the same
// matrix.
void MatConcat(Matrix34& a, const Matrix34& b) {
    Matrix34 out;
    for (int col = 0; col < 4; ++col) {
        // Columns 0-2 are rotated; column 3, the translation, is rotated and then moved.
        FixedVector c = Transform(b, a.m[3 * col], a.m[3 * col + 1], a.m[3 * col + 2], col == 3);
        out.m[3 * col] = c.x;
        out.m[3 * col + 1] = c.y;
        out.m[3 * col + 2] = c.z;
    }
    a = out;
}

// Shifting by 4 turns 4.12 into 16.16 and back. (0, 0, 2048) becomes 32768, is scaled to 65536 and
// returns as 4096. If every component is below 16 in size, the squares vanish and the result is
// zero with a return of 1.
int VecNormalizeShort(ShortVector& n) {
    FixedVector p{Shl(n.x, 4), Shl(n.y, 4), Shl(n.z, 4)};
    int zero = Normalize16(p);
    n = {int16_t(p.x >> 4), int16_t(p.y >> 4), int16_t(p.z >> 4)};
    return zero;
}

// Lengths must stay below about 181.02 (the root of 32768), or the sum of squares no longer fits
// in a signed 32-bit value.
int VecNormalize(int32_t& x, int32_t& y, int32_t& z) {
    FixedVector p{x, y, z};
    int zero = Normalize16(p);
    Store(p, x, y, z);
    return zero;
}

// Returns 0 on every path: an axis whose squared length comes out as 0 is replaced by a fixed unit
// axis instead of being reported.
int MatFromAttachTriangle(Matrix34& out, const AttachTriangle& t, std::span<const ShortVector> vertices,
                          std::span<const ShortVector> normals) {
    ShortVector apex = At(vertices, t.apex), a = At(vertices, t.a), b = At(vertices, t.b);
    ShortVector nrm = At(normals, t.normal);
    // The origin is the midpoint of a and b in whole model units. The division truncates toward
    // zero, so 3 and -4 give 0.
    FixedVector origin{Shl((a.x + b.x) / 2, 16), Shl((a.y + b.y) / 2, 16), Shl((a.z + b.z) / 2, 16)};

    FixedVector ax0{WrapSub(Shl(apex.x, 16), origin.x), WrapSub(Shl(apex.y, 16), origin.y),
                    WrapSub(Shl(apex.z, 16), origin.z)};
    if (Normalize16(ax0)) ax0 = {kFixedOne, 0, 0};
    FixedVector n{Shl(nrm.x, 4), Shl(nrm.y, 4), Shl(nrm.z, 4)};
    // A zero normal, or one parallel to ax0, gives a zero product here and so the +Y fallback. The
    // normal needs no scaling to unit length first, since ax1 is normalised anyway.
    FixedVector ax1 = Cross(ax0, n);
    if (Normalize16(ax1)) ax1 = {0, kFixedOne, 0};
    // This order makes ax2 the part of the normal at right angles to ax0. With ax0 = +X and a
    // normal of +Z, ax1 is -Y and ax2 is +Z.
    FixedVector ax2 = Cross(ax1, ax0);
    if (Normalize16(ax2)) ax2 = {0, 0, kFixedOne};

    out.m = {ax0.x, ax0.y, ax0.z, ax1.x, ax1.y, ax1.z, ax2.x, ax2.y, ax2.z, origin.x, origin.y, origin.z};
    return 0;
}

}  // namespace qv
