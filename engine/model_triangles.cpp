#include "engine/model_triangles.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/raster.h"
#include "engine/render_state.h"
#include "engine/scene.h"

namespace qv {
namespace {

constexpr int kDarkestShade = 5;
constexpr int kBrightestShade = 15;

// The light's term of a corner's shade, before the double-sided fold and the clamp.
// (16a x 256b) >> 16 is a x b >> 4 exactly, and a x b of two int16 fits 32 bits.
int32_t LightDot(const ShortVector& n, const ShortVector& light) {
    auto term = [](int16_t a, int16_t b) { return (int32_t(a) * int32_t(b)) >> 4; };
    return (term(n.x, light.x) + term(n.y, light.y) + term(n.z, light.z)) >> 16;
}

int ShadeOf(int32_t d, bool doubleSided) {
    if (doubleSided) d = std::abs(d);
    return std::clamp<int32_t>(d, kDarkestShade, kBrightestShade);
}

}  // namespace

int CornerShade(const ShortVector& n, bool doubleSided) { return ShadeOf(LightDot(n, LightVector), doubleSided); }

#if defined(__x86_64__)
#define QV_AVX2 __attribute__((target("avx2")))
namespace {

// An entry's low half (signed) and high half (modulo 2^32), as MatRotateNormal's exact 64-bit
// product needs: (e x 16n) >> 16 is ((low x n) >> 12) + 16 x high x n, and low x n fits 32 bits.
struct SplitEntry {
    __m256i low, high;
};

QV_AVX2 inline SplitEntry SplitOf(int32_t e) {
    const int32_t low = int16_t(e);
    return {_mm256_set1_epi32(low), _mm256_set1_epi32(int32_t((uint32_t(e) - uint32_t(low)) >> 16))};
}

QV_AVX2 inline __m256i TurnTerm(const SplitEntry& e, __m256i n) {
    return _mm256_add_epi32(_mm256_srai_epi32(_mm256_mullo_epi32(e.low, n), 12),
                            _mm256_slli_epi32(_mm256_mullo_epi32(e.high, n), 4));
}

// Row r of the turned normals, cut to 16 bits and widened again.
QV_AVX2 inline __m256i TurnRow(const SplitEntry (&m)[9], int r, __m256i x, __m256i y, __m256i z) {
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(TurnTerm(m[r], x), TurnTerm(m[3 + r], y)), TurnTerm(m[6 + r], z));
    return _mm256_srai_epi32(_mm256_slli_epi32(sum, 12), 16);
}

QV_AVX2 inline __m256i LightTerm(__m256i a, __m256i b) { return _mm256_srai_epi32(_mm256_mullo_epi32(a, b), 4); }

// Eight normals at a time, four in each half read as in the vertex transform: two overlapping
// 16-byte loads, each coordinate shuffled into the high half of a 32-bit lane and shifted down.
// Returns how many normals were shaded.
QV_AVX2 int ShadeNormalsAvx2(const ShortVector* normals, int count, const Matrix34& turn, const ShortVector& light,
                             NormalShades& out) {
    SplitEntry m[9];
    for (int k = 0; k < 9; ++k) m[k] = SplitOf(turn.m[size_t(k)]);
    const __m256i lx = _mm256_set1_epi32(light.x), ly = _mm256_set1_epi32(light.y), lz = _mm256_set1_epi32(light.z);
    // Byte b of a coordinate of normals 0, 1 (first load, at 0 and 6) and 2, 3 (second load, at 4 and 10).
    auto pick = [](int at0, int at1) {
        return std::array<int8_t, 16>{-1, -1, int8_t(at0), int8_t(at0 + 1), -1, -1, int8_t(at1), int8_t(at1 + 1),
                                      -1, -1, -1, -1, -1, -1, -1, -1};
    };
    auto upper = [](std::array<int8_t, 16> a) {
        std::rotate(a.begin(), a.begin() + 8, a.end());
        return a;
    };
    const __m256i darkest = _mm256_set1_epi32(kDarkestShade), brightest = _mm256_set1_epi32(kBrightestShade);
    __m256i first[3], second[3];
    for (int c = 0; c < 3; ++c) {
        const auto a = pick(2 * c, 6 + 2 * c), b = upper(pick(4 + 2 * c, 10 + 2 * c));
        first[c] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data())));
        second[c] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b.data())));
    }
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const auto* v = reinterpret_cast<const unsigned char*>(normals + i);
        const __m256i lo = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(v + 24), reinterpret_cast<const __m128i*>(v));
        const __m256i hi =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(v + 32), reinterpret_cast<const __m128i*>(v + 8));
        __m256i n[3];
        for (int c = 0; c < 3; ++c)
            n[c] = _mm256_srai_epi32(_mm256_or_si256(_mm256_shuffle_epi8(lo, first[c]), _mm256_shuffle_epi8(hi, second[c])), 16);
        const __m256i tx = TurnRow(m, 0, n[0], n[1], n[2]), ty = TurnRow(m, 1, n[0], n[1], n[2]),
                      tz = TurnRow(m, 2, n[0], n[1], n[2]);
        const __m256i d = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(LightTerm(tx, lx), LightTerm(ty, ly)), LightTerm(tz, lz)), 16);
        const __m256i one = _mm256_min_epi32(_mm256_max_epi32(d, darkest), brightest);
        const __m256i two = _mm256_min_epi32(_mm256_max_epi32(_mm256_abs_epi32(d), darkest), brightest);
        // Both shades in 8 bits: [one 0-3, two 0-3 | one 4-7, two 4-7] after the packs.
        const __m256i words = _mm256_packs_epi32(one, two);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        // bytes: one 0-3, two 0-3, one 4-7, two 4-7.
        const __m128i ordered = _mm_shuffle_epi32(bytes, 0xD8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.oneSided.data() + i), ordered);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.twoSided.data() + i), _mm_srli_si128(ordered, 8));
    }
    return i;
}

}  // namespace
#endif

void ShadeNormals(const ShortVector* normals, int count, const Matrix34* rotation, NormalShades& out) {
    count = std::clamp(count, 0, kMaxModelNormals);
    const ShortVector light = LightVector;  // a copy: the byte stores below could alias the global
    const Matrix34 turn = rotation ? *rotation : kIdentityMatrix;
    int i = 0;
#if defined(__x86_64__)
    // The identity turns a normal into itself, so it is as good as no rotation.
    if (HasAvx2()) i = ShadeNormalsAvx2(normals, count, turn, light, out);
#endif
    for (; i < count; ++i) {
        ShortVector n = normals[i];
        if (rotation) MatRotateNormal(n, turn);
        const int32_t d = LightDot(n, light);
        out.oneSided[size_t(i)] = uint8_t(ShadeOf(d, false));
        out.twoSided[size_t(i)] = uint8_t(ShadeOf(d, true));
    }
}

namespace {

static_assert(offsetof(TriangleVertex, x) == 0 && offsetof(TriangleVertex, y) == 2 && offsetof(TriangleVertex, z) == 4 &&
              offsetof(TriangleVertex, shade) == 6 && offsetof(TriangleVertex, u) == 7 &&
              offsetof(TriangleVertex, v) == 8 && offsetof(TriangleVertex, flag) == 9 &&
              offsetof(TriangleVertex, sizeClass) == 10 && offsetof(TriangleVertex, texture) == 12 &&
              sizeof(TriangleVertex) == 16 && sizeof(MemHandle) == 4);
static_assert(offsetof(TmdCorner, u) + 1 == offsetof(TmdCorner, v));
// Records are put together as little-endian words.
static_assert(std::endian::native == std::endian::little);

// A corner is written whole, as two 8-byte words: x, y, z, then shade and u in the first; v, the
// flag byte, class and texture in the second. shadeUV is shade | u << 8 | v << 16.
inline void StoreCorner(TriangleVertex& out, uint64_t xyz, uint32_t shadeUV, uint64_t high) {
    const uint64_t words[2] = {xyz | uint64_t(shadeUV) << 48, uint64_t(shadeUV >> 16) | high};
    std::memcpy(&out, words, sizeof words);
}

inline uint32_t CornerUV(const TmdCorner& c) {
    uint16_t uv;
    std::memcpy(&uv, reinterpret_cast<const unsigned char*>(&c) + offsetof(TmdCorner, u), 2);
    return uv;
}

// Faces are taken in blocks: first which of the block's faces are kept, with no record touched,
// then the records of the kept ones. Turned-away faces, near half of a model, cost only their test.
constexpr int kEmitBlock = 256;

// The kept faces of prims [0, count) as indexes into them; returns how many.
template <bool kDropNear>
int KeptFaces(const TmdPrim* prims, int count, const uint32_t* pixel, const int16_t* depth, unsigned vertexCount,
              unsigned normalCount, uint8_t* kept) {
    int n = 0;
    if (vertexCount == 0 || normalCount == 0) return 0;
#if defined(__SSE2__)
    // The first 16 bytes of a face hold its six indices and two of its texture corners: one
    // unsigned compare of all eight against their limits (the texture corners' can never be
    // passed) tests every index at once.
    static_assert(offsetof(TmdPrim, corners) == 0 && sizeof(TmdCorner) == 6 && sizeof(TmdPrim) >= 16);
    const __m128i sign = _mm_set1_epi16(-32768);
    const int16_t lastVertex = int16_t(vertexCount - 1), lastNormal = int16_t(normalCount - 1);
    const __m128i last = _mm_xor_si128(
        _mm_setr_epi16(lastVertex, lastNormal, -1, lastVertex, lastNormal, -1, lastVertex, lastNormal), sign);
#endif
    for (int p = 0; p < count; ++p) {
        const TmdPrim& prim = prims[p];
        const unsigned i0 = prim.corners[0].vertex, i1 = prim.corners[1].vertex, i2 = prim.corners[2].vertex;
        // The loader keeps only in-range indices; this keeps a draw safe on its own.
#if defined(__SSE2__)
        const __m128i indexes = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&prim)), sign);
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(indexes, last))) continue;
#else
        const unsigned normal = std::max({unsigned(prim.corners[0].normal), unsigned(prim.corners[1].normal),
                                          unsigned(prim.corners[2].normal)});
        if (std::max({i0, i1, i2}) >= vertexCount || normal >= normalCount) continue;
#endif
        const uint32_t p0 = pixel[i0], p1 = pixel[i1], p2 = pixel[i2];
        const int x0 = int16_t(p0), x1 = int16_t(p1), x2 = int16_t(p2);
        const int y0 = int16_t(p0 >> 16), y1 = int16_t(p1 >> 16), y2 = int16_t(p2 >> 16);
        const int64_t facing = int64_t(y0 - y1) * (x2 - x1) + int64_t(y2 - y1) * (x1 - x0);
        bool keep = (prim.flags & kPrimDoubleSided) | (facing >= 0);
        if constexpr (kDropNear) keep = keep & (depth[i0] >= 1) & (depth[i1] >= 1) & (depth[i2] >= 1);
        kept[n] = uint8_t(p);
        n += keep;
    }
    return n;
}

// Records of the kept faces, up to outEnd; with keys, each record's depth key as well.
template <bool kKeys>
TriangleRecord* WriteRecords(const TmdPrim* prims, const uint8_t* kept, int count, const uint32_t* pixel,
                             const int16_t* depth, const NormalShades& shades, uint64_t firstHigh, uint64_t secondHigh,
                             TriangleRecord* out, TriangleRecord* outEnd, int16_t*& keys) {
    count = int(std::min<ptrdiff_t>(count, outEnd - out));
    int16_t* key = keys;  // kept in a register: the record stores might otherwise alias it
    for (int f = 0; f < count; ++f, ++out) {
        const TmdPrim& prim = prims[kept[f]];
        const TmdCorner& k0 = prim.corners[0];
        const TmdCorner& k1 = prim.corners[1];
        const TmdCorner& k2 = prim.corners[2];
        const uint8_t flags = prim.flags;
        const uint8_t* shade = flags & kPrimDoubleSided ? shades.twoSided.data() : shades.oneSided.data();
        const int16_t sum = int16_t(depth[k0.vertex] + depth[k1.vertex] + depth[k2.vertex]);
        StoreCorner(out->v[0], pixel[k0.vertex] | uint64_t(uint16_t(sum)) << 32, shade[k0.normal] | CornerUV(k0) << 8,
                    uint64_t(flags) << 8 | firstHigh);
        StoreCorner(out->v[1], pixel[k1.vertex], shade[k1.normal] | CornerUV(k1) << 8, secondHigh);
        StoreCorner(out->v[2], pixel[k2.vertex], shade[k2.normal] | CornerUV(k2) << 8, 0);
        if constexpr (kKeys) *key++ = sum;
    }
    keys = key;
    return out;
}

template <bool kDropNear, bool kKeys>
TriangleRecord* EmitLoop(const TmdPrim* prim, const TmdPrim* primEnd, const uint32_t* pixel, const int16_t* depth,
                         unsigned vertexCount, const NormalShades& shades, unsigned normalCount, uint64_t firstHigh,
                         uint64_t secondHigh, TriangleRecord* out, TriangleRecord* outEnd, int16_t* keys) {
    uint8_t kept[kEmitBlock] = {};  // zeroed only because GCC cannot see that just the written entries are read
    for (; prim < primEnd && out < outEnd; prim += kEmitBlock) {
        const int block = int(std::min<ptrdiff_t>(kEmitBlock, primEnd - prim));
        const int n = KeptFaces<kDropNear>(prim, block, pixel, depth, vertexCount, normalCount, kept);
        out = WriteRecords<kKeys>(prim, kept, n, pixel, depth, shades, firstHigh, secondHigh, out, outEnd, keys);
    }
    return out;
}

}  // namespace

int EmitShadedTriangles(const TmdPrim* prims, int primCount, const ProjectedCorners& corners,
                        const NormalShades& shades, int normalCount, const TimEntry* tim, bool dropNear,
                        uint8_t maskLevel, TriangleRecord* out, int16_t* keys, int count, int max) {
    if (primCount <= 0 || count >= max) return count;
    const unsigned nv = unsigned(std::clamp(corners.count, 0, kMaxModelVertices));
    const unsigned nn = unsigned(std::clamp(normalCount, 0, kMaxModelNormals));
    const uint64_t firstHigh = tim ? (uint64_t(uint16_t(tim->sizeClass)) << 16 | uint64_t(tim->pixels) << 32) : 0;
    const uint64_t secondHigh = uint64_t(maskLevel) << 8;
    const TmdPrim* end = prims + primCount;
    TriangleRecord* from = out + count;
    auto run = [&]<bool kDropNear, bool kKeys>() {
        return EmitLoop<kDropNear, kKeys>(prims, end, corners.pixel, corners.depth, nv, shades, nn, firstHigh,
                                          secondHigh, from, out + max, kKeys ? keys + count : nullptr);
    };
    TriangleRecord* last = dropNear ? (keys ? run.operator()<true, true>() : run.operator()<true, false>())
                                    : (keys ? run.operator()<false, true>() : run.operator()<false, false>());
    return int(last - out);
}

int EmitModelTriangles(const TmdPrim* prims, int primCount, const ShortVector* verts, int vertexCount,
                       const ShortVector* norms, int normalCount, const TimEntry* tim, bool dropNear,
                       uint8_t maskLevel, TriangleRecord* out, int count, int max) {
    NormalShades shades;
    ShadeNormals(norms, normalCount, nullptr, shades);
    // Faces share corners: each corner's pixel word once.
    const int nv = std::clamp(vertexCount, 0, kMaxModelVertices);
    std::array<uint32_t, kMaxModelVertices> pixel;
    std::array<int16_t, kMaxModelVertices> depth;
    for (int i = 0; i < nv; ++i) {
        pixel[size_t(i)] = uint32_t(uint16_t(verts[i].x)) | uint32_t(uint16_t(verts[i].z)) << 16;
        depth[size_t(i)] = verts[i].y;
    }
    return EmitShadedTriangles(prims, primCount, {pixel.data(), depth.data(), nv}, shades, normalCount, tim, dropNear,
                               maskLevel, out, nullptr, count, max);
}

namespace {

template <class RecordAt, class Opaque, class Translucent>
void DrawRecords(int count, RecordAt at, Opaque opaque, Translucent translucent) {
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

void DrawMaskedTriangleRun(const TriangleRecord* records, const uint16_t* order, int count) {
    DrawRecords(
        count,
        [&](int n) -> const TriangleRecord& {
            // The records lie in model order: ask for the next one while this one is drawn.
            if (n + 1 < count) __builtin_prefetch(&records[order[n + 1]]);
            return records[order[n]];
        },
        [](const TriangleRecord* t) { DrawTriMasked(t); }, [](const TriangleRecord* t) { DrawTriMaskedMesh(t); });
}

}  // namespace qv
