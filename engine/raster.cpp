#include "engine/raster.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/fixed.h"

namespace qv {

namespace {

constexpr int kMaxExtent = 4096;  // widest and tallest triangle drawn, in pixels

#if defined(__GNUC__) || defined(__clang__)
#define QV_RASTER_INLINE inline __attribute__((always_inline))
#else
#define QV_RASTER_INLINE inline
#endif

// The values the pixel loop reads, as plain locals: nothing here is reachable through the
// destination pointer, so the compiler keeps them out of memory.
struct PixelArgs {
    const uint8_t* texture;
    const uint8_t* shade;  // smooth form: the whole table; flat form: the triangle's row
    const uint8_t* blend;
    uint32_t rowMask;
    int32_t maskLevel;
};

// What one call draws with, copied out of the render state so that the loops keep it in
// registers: a write through a byte pointer could otherwise alias any of it. Every function
// below is inlined into the entry point, so none of it lives in memory.
struct Setup {
    int width;
    int height;
    const int32_t* recip;
    uint8_t* colour;
    ptrdiff_t colourPitch;
    const int8_t* mask;
    ptrdiff_t maskPitch;
    PixelArgs args;
};

// The pixel operations. Each gets the texel, its shaded colour and the pixel, and decides
// without a branch (a conditional move): a pixel that is not drawn is rewritten with its own
// value.
QV_RASTER_INLINE uint8_t Select(bool draw, uint8_t nu, uint8_t old) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Left to itself the compiler turns the choice into a branch around the store; a
    // conditional move costs one instruction and is never mispredicted.
    uint32_t r = old;
    asm("testl %[d], %[d]\n\tcmovnzl %[n], %[r]" : [r] "+r"(r) : [d] "r"(uint32_t(draw)), [n] "r"(uint32_t(nu)) : "cc");
    return uint8_t(r);
#else
    const uint32_t m = 0u - uint32_t(draw);
    return uint8_t((nu & m) | (old & ~m));
#endif
}

struct MaskedOp {
    static constexpr bool kUsesMask = true;
    static constexpr bool kFlatOnly = false;
    static constexpr bool kBlends = false;
    static constexpr bool kOpaque = false;  // texel 0 drawn too
    static constexpr int kStride = 1;
    static QV_RASTER_INLINE uint8_t Pixel(int32_t maskLevel, const uint8_t*, int8_t mask, uint8_t t, uint8_t c,
                                          uint8_t old) {
        // 1 when the mask is not above the level: the sign of level - mask, without a compare.
        uint32_t visible = (uint32_t(maskLevel - int32_t(mask)) >> 31) ^ 1u;
        return Select((t != 0) & visible, c, old);
    }
};

struct MaskedMeshOp : MaskedOp {
    static constexpr int kStride = 2;  // every other pixel: column + row even
};

struct PlainOp {
    static constexpr bool kUsesMask = false;
    static constexpr bool kFlatOnly = false;
    static constexpr bool kBlends = false;
    static constexpr bool kOpaque = false;
    static constexpr int kStride = 1;
    static QV_RASTER_INLINE uint8_t Pixel(int32_t, const uint8_t*, int8_t, uint8_t t, uint8_t c, uint8_t old) {
        return Select(t != 0, c, old);
    }
};

struct BlendOp : PlainOp {
    static constexpr bool kBlends = true;
    static QV_RASTER_INLINE uint8_t Pixel(int32_t, const uint8_t* blend, int8_t, uint8_t t, uint8_t c,
                                          uint8_t old) {
        return Select(t != 0, blend[(unsigned(c) << 8) | old], old);
    }
};

struct FlatOpaqueOp : PlainOp {
    static constexpr bool kFlatOnly = true;
    static constexpr bool kOpaque = true;
    static QV_RASTER_INLINE uint8_t Pixel(int32_t, const uint8_t*, int8_t, uint8_t, uint8_t c, uint8_t) {
        return c;
    }
};

// The portable inner loop: n pixels `stride` apart, coordinates advancing by their steps.
// Accumulators are unsigned so that they wrap like the texture does.
template <class Op, bool Smooth, int Stride>
QV_RASTER_INLINE void ScalarPixels(const PixelArgs args, uint8_t* dst, const int8_t* mask, int n, uint32_t s,
                                   uint32_t u, uint32_t v, uint32_t ds, uint32_t du, uint32_t dv) {
    const uint8_t* const tex = args.texture;
    const uint8_t* const shade = args.shade;
    const uint8_t* const blend = args.blend;
    const uint32_t rowMask = args.rowMask;
    const int32_t level = args.maskLevel;
    const ptrdiff_t end = ptrdiff_t(n) * Stride;
    for (ptrdiff_t k = 0; k != end; k += Stride) {
        uint8_t t = tex[((v >> 8) & rowMask) + ((u >> 16) & 255u)];
        uint8_t c = Smooth ? shade[((s >> 8) & 0xf00u) | t] : shade[t];
        int8_t m = Op::kUsesMask ? mask[k] : 0;
        dst[k] = Op::Pixel(level, blend, m, t, c, dst[k]);
        if constexpr (Smooth) s += ds;
        u += du;
        v += dv;
    }
}

// Which pixel loops a draw runs with, picked once per call from what the processor has.
enum class Isa { kScalar, kAvx2, kAvx512 };

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_RASTER_X86 1
#endif

#ifdef QV_RASTER_X86
#if defined(__GNUC__) && !defined(__clang__)
// The vector helpers stay inside this file; no caller outside sees their calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"
// GCC 12 takes the undefined vectors inside its AVX-512 intrinsics for uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#define QV_AVX2 __attribute__((target("avx2")))
#define QV_AVX512 __attribute__((target("avx2,bmi,bmi2,avx512f,avx512bw,avx512vl,avx512vbmi")))

// Eight pixels at a time where the processor has AVX2. Lane j runs from s + j ds, u + j du,
// v + j dv, which wraps exactly as adding the steps one pixel at a time does, so the picture is
// the same bit for bit. Table bytes come from the aligned 4-byte word that holds them, so no
// read passes the end of a table whose size the draw already checked.
QV_AVX2 inline __m256i GatherBytes(const uint8_t* base, __m256i index) {
    __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                                          _mm256_andnot_si256(_mm256_set1_epi32(3), index), 1);
    __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
    return _mm256_and_si256(_mm256_srlv_epi32(word, shift), _mm256_set1_epi32(255));
}

QV_AVX2 inline __m256i Load8(const void* p, bool isSigned) {
    __m128i b = _mm_loadl_epi64(static_cast<const __m128i*>(p));
    return isSigned ? _mm256_cvtepi8_epi32(b) : _mm256_cvtepu8_epi32(b);
}

// a, a + d, ... a + 7 d.
QV_AVX2 inline __m256i Lanes(uint32_t a, uint32_t d) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(a)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(d))));
}

// Draws the first n & ~7 of n rightward masked pixels; returns how many it drew. Only the
// masked fills take it: the gathers lose to the plain loops of the unmasked ones.
template <bool Smooth>
QV_AVX2 __attribute__((noinline)) int PixelsAvx2(const PixelArgs args, uint8_t* dst, const int8_t* mask, int n, uint32_t s, uint32_t u,
                              uint32_t v, uint32_t ds, uint32_t du, uint32_t dv) {
    const int blocks = n & ~7;
    __m256i vs = Lanes(s, ds), vu = Lanes(u, du), vv = Lanes(v, dv);
    const __m256i s8 = _mm256_set1_epi32(int32_t(ds * 8u)), u8 = _mm256_set1_epi32(int32_t(du * 8u)),
                  v8 = _mm256_set1_epi32(int32_t(dv * 8u));
    const __m256i rowMask = _mm256_set1_epi32(int32_t(args.rowMask));
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i level = _mm256_set1_epi32(args.maskLevel);
    const __m256i zero = _mm256_setzero_si256();
    for (int k = 0; k < blocks; k += 8) {
        __m256i index = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(vv, 8), rowMask),
                                         _mm256_and_si256(_mm256_srli_epi32(vu, 16), byte));
        __m256i t = GatherBytes(args.texture, index);
        __m256i shadeIndex = t;
        if constexpr (Smooth)
            shadeIndex = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(vs, 8), _mm256_set1_epi32(0xf00)), t);
        __m256i c = GatherBytes(args.shade, shadeIndex);
        __m256i old = Load8(dst + k, false);
        __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi32(t, zero), _mm256_cmpgt_epi32(Load8(mask + k, true), level));
        __m256i out = _mm256_blendv_epi8(c, old, keep);
        __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(out), _mm256_extracti128_si256(out, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + k), _mm_packus_epi16(words, words));
        if constexpr (Smooth) vs = _mm256_add_epi32(vs, s8);
        vu = _mm256_add_epi32(vu, u8);
        vv = _mm256_add_epi32(vv, v8);
    }
    return blocks;
}

// With AVX-512 a span goes 64 pixels at a time (32 with the mesh). Where a block crosses few texture rows its
// texels come by byte permutes over those rows, else by 16-lane gathers of the 4-byte words
// that hold them (which cost far more here); shading likewise by permutes over a 256-byte
// shade row (one row for the flat form; in the smooth form one per level the block reaches,
// as long as it reaches few). The pixel decision is a write mask, so the span's tail needs no
// scalar loop and nothing past the span is read or written.
QV_AVX512 inline __m128i GatherBytes16(const uint8_t* base, __m512i index) {
    const __m512i three = _mm512_set1_epi32(3);
    __m512i word = _mm512_i32gather_epi32(_mm512_andnot_si512(three, index), base, 1);
    __m512i shift = _mm512_slli_epi32(_mm512_and_si512(index, three), 3);
    return _mm512_cvtepi32_epi8(_mm512_srlv_epi32(word, shift));
}

QV_AVX512 inline __m512i Join(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set_m128i(b, a)), _mm256_set_m128i(d, c), 1);
}

// The low byte of the whole units (bits 16 to 23) of 64 16.16 values, 16 to a vector.
QV_AVX512 inline __m512i Units(const __m512i (&x)[4]) {
    const __m512i third = _mm512_set_epi8(126, 122, 118, 114, 110, 106, 102, 98, 94, 90, 86, 82, 78, 74, 70, 66, 62, 58,
                                          54, 50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2, 126, 122, 118, 114, 110,
                                          106, 102, 98, 94, 90, 86, 82, 78, 74, 70, 66, 62, 58, 54, 50, 46, 42, 38, 34,
                                          30, 26, 22, 18, 14, 10, 6, 2);
    return _mm512_mask_blend_epi8(0xFFFFFFFF00000000ull, _mm512_permutex2var_epi8(x[0], third, x[1]),
                                  _mm512_permutex2var_epi8(x[2], third, x[3]));
}

// Bytes 16 c to 16 c + 15 of x.
QV_AVX512 inline __m128i Quarter(__m512i x, int c) {
    const __m512i pick = _mm512_add_epi32(_mm512_set1_epi32(4 * c), _mm512_setr_epi32(0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    return _mm512_castsi512_si128(_mm512_permutexvar_epi32(pick, x));
}

// The 64 bytes of one 256-byte row at the indexes t; high holds bit 7 of each index.
QV_AVX512 inline __m512i ShadeRow(const uint8_t* row, __m512i t, __mmask64 high) {
    __m512i lo = _mm512_permutex2var_epi8(_mm512_loadu_si512(row), t, _mm512_loadu_si512(row + 64));
    __m512i hi = _mm512_permutex2var_epi8(_mm512_loadu_si512(row + 128), t, _mm512_loadu_si512(row + 192));
    return _mm512_mask_blend_epi8(high, lo, hi);
}

// The whole units (bits 16 up) a 16.16 value running straight over a block reaches, from its
// first and last pixel. The wrapped value's low bits of the unit are those of the true one,
// so a byte of them tells the runs of a block apart.
struct Reach {
    int64_t lo, hi;
    // Few enough to look up run by run rather than gather.
    bool Few() const { return hi - lo < 8; }
};

inline Reach ReachOf(uint32_t start, uint32_t step, int pixels) {
    const int64_t first = int64_t(start);
    const int64_t last = first + int64_t(int32_t(step)) * (pixels - 1);
    return {std::min(first, last) >> 16, std::max(first, last) >> 16};
}

// Each run k of the block looked up in its 256-byte row: lane j takes row(k)[index j] where
// the low byte of its unit, unit j, is k's.
template <class RowOf>
QV_AVX512 inline __m512i LookUpRuns(const Reach& r, __m512i index, __mmask64 high, __m512i unit, RowOf rowOf) {
    __m512i out = ShadeRow(rowOf(r.lo), index, high);
    // The run's byte counts up by an add rather than a broadcast, which takes the shuffle unit.
    __m512i run = _mm512_set1_epi8(int8_t(r.lo & 255));
    for (int64_t k = r.lo + 1; k <= r.hi; ++k) {
        run = _mm512_add_epi8(run, _mm512_set1_epi8(1));
        const __mmask64 on = _mm512_cmpeq_epi8_mask(unit, run);
        out = _mm512_mask_mov_epi8(out, on, ShadeRow(rowOf(k), index, high));
    }
    return out;
}

QV_AVX512 inline __m512i Window(const uint8_t* row, __m512i index, unsigned first, unsigned second) {
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(row + first), index, _mm512_loadu_si512(row + second));
}

// As LookUpRuns over 128-byte windows, each the 64 bytes at row(k) + first followed by the 64
// at row(k) + second: lane j takes window(k)[index j].
template <class RowOf>
QV_AVX512 inline __m512i LookUpWindows(const Reach& r, __m512i index, __m512i unit, RowOf rowOf, unsigned first,
                                       unsigned second) {
    __m512i out = Window(rowOf(r.lo), index, first, second);
    __m512i run = _mm512_set1_epi8(int8_t(r.lo & 255));
    for (int64_t k = r.lo + 1; k <= r.hi; ++k) {
        run = _mm512_add_epi8(run, _mm512_set1_epi8(1));
        const __mmask64 on = _mm512_cmpeq_epi8_mask(unit, run);
        out = _mm512_mask_mov_epi8(out, on, Window(rowOf(k), index, first, second));
    }
    return out;
}


constexpr uint64_t kEvenBytes = 0x5555555555555555ull;

// Pixels a block draws, one lane each. A mesh block spans twice its pixels in bytes, so it
// takes half as many: more would reach more texture rows and columns than the permutes cover.
template <int Stride>
constexpr int kBlockPixels = Stride == 1 ? 64 : 32;

// The bytes of the block's pixels, one lane a pixel: with the mesh, every other byte of 64.
template <int Stride>
QV_AVX512 inline __m512i LoadPixels(const void* p, __mmask64 pixels) {
    const auto* b = static_cast<const uint8_t*>(p);
    if constexpr (Stride == 1) {
        return _mm512_maskz_loadu_epi8(pixels, b);
    } else {
        const __m512i even = _mm512_set_epi8(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                                             24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0, 62, 60, 58, 56, 54, 52, 50,
                                             48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12,
                                             10, 8, 6, 4, 2, 0);
        return _mm512_permutexvar_epi8(even, _mm512_maskz_loadu_epi8(_pdep_u64(pixels, kEvenBytes), b));
    }
}

// Writes the lanes in draw back to their pixels; nothing else is touched.
template <int Stride>
QV_AVX512 inline void StorePixels(void* p, __mmask64 draw, __m512i colour) {
    auto* b = static_cast<uint8_t*>(p);
    if constexpr (Stride == 1) {
        _mm512_mask_storeu_epi8(b, draw, colour);
    } else {
        const __m512i spread = _mm512_set_epi8(31, 31, 30, 30, 29, 29, 28, 28, 27, 27, 26, 26, 25, 25, 24, 24, 23, 23,
                                               22, 22, 21, 21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 15, 15, 14, 14,
                                               13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3,
                                               2, 2, 1, 1, 0, 0);
        _mm512_mask_storeu_epi8(b, _pdep_u64(draw, kEvenBytes), _mm512_permutexvar_epi8(spread, colour));
    }
}

// n pixels from dst upward, Stride bytes apart, pixel i at s + i ds, u + i du, v + i dv, in
// blocks of kBlockPixels, one lane each: a leftward span reaches here turned round, which draws
// the same pixels with the same values.
template <class Op, bool Smooth, int Stride>
QV_AVX512 __attribute__((noinline)) void SpanAvx512(const PixelArgs& a, uint8_t* dst, const int8_t* mask, int n, uint32_t s, uint32_t u,
                                 uint32_t v, uint32_t ds, uint32_t du, uint32_t dv) {
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i offS = Smooth ? _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(ds))) : _mm512_setzero_si512();
    const __m512i offU = _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(du)));
    const __m512i offV = _mm512_mullo_epi32(lane, _mm512_set1_epi32(int32_t(dv)));
    const __m512i chunkS = _mm512_set1_epi32(int32_t(ds * 16u));
    const __m512i chunkU = _mm512_set1_epi32(int32_t(du * 16u));
    const __m512i chunkV = _mm512_set1_epi32(int32_t(dv * 16u));
    const __m512i rowMask = _mm512_set1_epi32(int32_t(a.rowMask));
    const __m512i byte = _mm512_set1_epi32(255);
    const __m512i level = _mm512_set1_epi8(int8_t(a.maskLevel));

    constexpr int kBlock = kBlockPixels<Stride>;
    for (int at = 0; at < n; at += kBlock) {
        const int pixels = std::min(n - at, kBlock);
        const __mmask64 tail = pixels == 64 ? ~0ull : _bzhi_u64(~0ull, unsigned(pixels));
        const int chunks = (pixels + 15) >> 4;
        const Reach rows = ReachOf(v, dv, pixels);
        if constexpr (!Op::kUsesMask) {
            // Gathers cost about what the plain loop does for the unmasked fills; only the
            // masked ones, whose plain loop does more, gain from them.
            if (!rows.Few()) {
                ScalarPixels<Op, Smooth, Stride>(a, dst + at * Stride, mask, pixels, s, u, v, ds, du, dv);
                s += ds * uint32_t(kBlock);
                u += du * uint32_t(kBlock);
                v += dv * uint32_t(kBlock);
                continue;
            }
        }
        __m512i cs[4], cu[4], cv[4];
        cs[0] = _mm512_add_epi32(_mm512_set1_epi32(int32_t(s)), offS);
        cu[0] = _mm512_add_epi32(_mm512_set1_epi32(int32_t(u)), offU);
        cv[0] = _mm512_add_epi32(_mm512_set1_epi32(int32_t(v)), offV);
        for (int c = 1; c < 4; ++c) {
            cs[c] = _mm512_add_epi32(cs[c - 1], chunkS);
            cu[c] = _mm512_add_epi32(cu[c - 1], chunkU);
            cv[c] = _mm512_add_epi32(cv[c - 1], chunkV);
        }
        __m512i t;
        if (rows.Few()) {
            // Few texture rows under the block: look each one up by column.
            const __m512i col = Units(cu);
            const Reach cols = ReachOf(u, du, pixels);
            const unsigned base = unsigned(cols.lo & 255), width = unsigned(cols.hi - cols.lo);
            const unsigned from = base & ~63u;
            if (base - from + width < 128) {
                // And the block's columns lie within two 64-byte stretches of every row, the
                // second just right of the first, round past column 255 to column 0: half
                // the loads and permutes.
                t = LookUpWindows(rows, _mm512_sub_epi8(col, _mm512_set1_epi8(int8_t(from))), Units(cv),
                                  [&](int64_t k) { return a.texture + (uint32_t(k << 8) & a.rowMask); }, from,
                                  (from + 64) & 255u);
            } else {
                t = LookUpRuns(rows, col, _mm512_movepi8_mask(col), Units(cv),
                               [&](int64_t k) { return a.texture + (uint32_t(k << 8) & a.rowMask); });
            }
        } else {
            __m128i tq[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
            for (int c = 0; c < chunks; ++c) {
                const __m512i index = _mm512_add_epi32(_mm512_and_si512(_mm512_srli_epi32(cv[c], 8), rowMask),
                                                       _mm512_and_si512(_mm512_srli_epi32(cu[c], 16), byte));
                tq[c] = GatherBytes16(a.texture, index);
            }
            t = Join(tq[0], tq[1], tq[2], tq[3]);
        }
        const __mmask64 high = _mm512_movepi8_mask(t);

        __m512i colour;
        if constexpr (!Smooth) {
            colour = ShadeRow(a.shade, t, high);
        } else {
            const Reach levels = ReachOf(s, ds, pixels);
            if (levels.Few()) {
                colour = LookUpRuns(levels, t, high, Units(cs), [&](int64_t k) { return a.shade + ((k & 15) << 8); });
            } else {
                __m128i cq[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
                for (int c = 0; c < chunks; ++c) {
                    __m512i shadeIndex =
                        _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi32(cs[c], 8), _mm512_set1_epi32(0xf00)),
                                        _mm512_cvtepu8_epi32(Quarter(t, c)));
                    cq[c] = GatherBytes16(a.shade, shadeIndex);
                }
                colour = Join(cq[0], cq[1], cq[2], cq[3]);
            }
        }

        __mmask64 draw = tail;
        if constexpr (!Op::kOpaque) draw &= _mm512_test_epi8_mask(t, t);
        if constexpr (Op::kUsesMask) draw &= _mm512_cmple_epi8_mask(LoadPixels<Stride>(mask + at * Stride, tail), level);
        if constexpr (Op::kBlends) {
            const __m512i old = LoadPixels<Stride>(dst + at * Stride, tail);
            __m128i bq[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
            for (int c = 0; c < chunks; ++c) {
                __m512i nu = _mm512_cvtepu8_epi32(Quarter(colour, c));
                __m512i was = _mm512_cvtepu8_epi32(Quarter(old, c));
                bq[c] = GatherBytes16(a.blend, _mm512_or_si512(_mm512_slli_epi32(nu, 8), was));
            }
            colour = Join(bq[0], bq[1], bq[2], bq[3]);
        }
        StorePixels<Stride>(dst + at * Stride, draw, colour);
        s += ds * uint32_t(kBlock);
        u += du * uint32_t(kBlock);
        v += dv * uint32_t(kBlock);
    }
}

// With AVX2 a span goes 32 bytes a block: 32 pixels, or 16 with the mesh, whose pixels take two
// byte lanes each (the odd one is left as it is). Where a block reaches few texture rows and a
// short stretch of columns, its texels come by byte shuffles over 16-byte slices of those rows,
// and its colours by shuffles over the 256-byte shade rows of the few levels it reaches; other
// blocks take the loops above. There is no byte-masked store, so a span's last block is laid
// back over the one before, whose pixels it writes again with the same values.
#define QV_AVX2_INLINE QV_AVX2 inline __attribute__((always_inline))

template <int Stride>
struct UnitShuffles {
    alignas(32) int8_t b[4][32];
};

// Lane i of a 16-byte half holds the pixel of byte 4 i + q (with the mesh, of bytes 4 i + 2 q and
// the one after); its unit byte (bits 16 to 23) goes there.
template <int Stride>
constexpr UnitShuffles<Stride> MakeUnitShuffles() {
    UnitShuffles<Stride> s{};
    for (int q = 0; q < 4; ++q)
        for (int k = 0; k < 32; ++k) {
            const int i = (k & 15) >> 2, w = k & 3;
            s.b[q][k] = (Stride == 1 ? w == q : w >> 1 == q) ? int8_t(4 * i + 2) : int8_t(-128);
        }
    return s;
}

template <int Stride>
inline constexpr UnitShuffles<Stride> kUnitShuffles = MakeUnitShuffles<Stride>();

// One 16.16 quantity along a span: its value at the lanes' first pixels, from the block's first
// pixel, and its step per pixel.
struct Track {
    __m256i lanes;
    __m256i step;
};

template <int Stride>
QV_AVX2_INLINE Track TrackOf(uint32_t d) {
    // Lane i of half h starts at pixel 4 i + 16 h (2 i + 8 h with the mesh).
    const __m256i at = Stride == 1 ? _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)
                                   : _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
    const __m256i step = _mm256_set1_epi32(int32_t(d));
    return {_mm256_mullo_epi32(at, step), step};
}

// The unit bytes of a quantity at every byte of a block starting at x; the second half starts
// `shift` pixels on from where it would follow on from the first.
template <int Stride>
QV_AVX2_INLINE __m256i UnitBytes(const Track& t, uint32_t x, int shift) {
    __m256i lane = _mm256_add_epi32(_mm256_set1_epi32(int32_t(x)), t.lanes);
    if (shift != 0)
        lane = _mm256_add_epi32(lane, _mm256_inserti128_si256(_mm256_setzero_si256(),
                                                              _mm_mullo_epi32(_mm256_castsi256_si128(t.step),
                                                                              _mm_set1_epi32(shift)),
                                                              1));
    const auto* place = kUnitShuffles<Stride>.b;
    __m256i out = _mm256_shuffle_epi8(lane, _mm256_load_si256(reinterpret_cast<const __m256i*>(place[0])));
    for (int q = 1; q < 4 / Stride; ++q) {
        lane = _mm256_add_epi32(lane, t.step);
        out = _mm256_or_si256(out, _mm256_shuffle_epi8(lane, _mm256_load_si256(reinterpret_cast<const __m256i*>(place[q]))));
    }
    return out;
}

// 16 bytes at p in both halves.
QV_AVX2_INLINE __m256i Slice(const uint8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Every bit of every byte of x moved up one, toward bit 7, which the byte blends test.
QV_AVX2_INLINE __m256i Up1(__m256i x) { return _mm256_add_epi8(x, x); }

// The bytes of a window of Slices 16-byte slices of a 256-byte row, the first at column
// `from` (a multiple of 16), round past column 255 to column 0, at the indexes (below 64) idx;
// bit4 and bit5 hold the indexes' bits 4 and 5 in bit 7.
template <int Slices>
QV_AVX2_INLINE __m256i Window(const uint8_t* row, unsigned from, __m256i idx, __m256i bit4, __m256i bit5) {
    __m256i w[Slices];
    for (int k = 0; k < Slices; ++k) w[k] = _mm256_shuffle_epi8(Slice(row + ((from + 16u * unsigned(k)) & 255u)), idx);
    if constexpr (Slices == 1) return w[0];
    const __m256i low = _mm256_blendv_epi8(w[0], w[1], bit4);
    if constexpr (Slices == 2) return low;
    const __m256i high = Slices == 3 ? w[2] : _mm256_blendv_epi8(w[2], w[Slices - 1], bit4);
    return _mm256_blendv_epi8(low, high, bit5);
}

// The bytes of one 256-byte row at the indexes x; x7 is x without bit 7, bitK bit K of x in bit 7.
QV_AVX2_INLINE __m256i WholeRow(const uint8_t* row, __m256i x, __m256i x7, __m256i bit4, __m256i bit5, __m256i bit6) {
    __m256i quarter[4];
    for (int g = 0; g < 4; ++g) {
        // A shuffle reads nothing at an index with bit 7 set: the upper half's slices take it cleared.
        const __m256i i = g < 2 ? x : x7;
        const uint8_t* p = row + 64 * g;
        const __m256i a = _mm256_blendv_epi8(_mm256_shuffle_epi8(Slice(p), i), _mm256_shuffle_epi8(Slice(p + 16), i), bit4);
        const __m256i b = _mm256_blendv_epi8(_mm256_shuffle_epi8(Slice(p + 32), i), _mm256_shuffle_epi8(Slice(p + 48), i), bit4);
        quarter[g] = _mm256_blendv_epi8(a, b, bit5);
    }
    return _mm256_blendv_epi8(_mm256_blendv_epi8(quarter[0], quarter[1], bit6),
                              _mm256_blendv_epi8(quarter[2], quarter[3], bit6), x);
}

// As LookUpRuns: run k of the block looked up by look(k), lane j taking run k where its unit
// byte is k's.
template <class Look>
QV_AVX2_INLINE __m256i Runs(const Reach& r, __m256i unit, Look look) {
    __m256i out = look(r.lo);
    __m256i run = _mm256_set1_epi8(int8_t(r.lo & 255));
    for (int64_t k = r.lo + 1; k <= r.hi; ++k) {
        run = _mm256_add_epi8(run, _mm256_set1_epi8(1));
        out = _mm256_blendv_epi8(out, look(k), _mm256_cmpeq_epi8(unit, run));
    }
    return out;
}

// The texels: each row k of the block looked up in its window, lane j taking row
// k where the unit byte of lane j is k's.
template <int Slices>
QV_AVX2_INLINE __m256i TexelRuns(const Reach& r, __m256i unit, const PixelArgs& a, unsigned from, __m256i idx) {
    const __m256i bit5 = _mm256_slli_epi16(idx, 2), bit4 = _mm256_slli_epi16(idx, 3);
    return Runs(r, unit, [&](int64_t k) QV_AVX2 __attribute__((always_inline)) {
        return Window<Slices>(a.texture + (uint32_t(k << 8) & a.rowMask), from, idx, bit4, bit5);
    });
}

// And the colours over the shade rows of the levels the block reaches.
QV_AVX2_INLINE __m256i ShadeRuns(const Reach& r, __m256i unit, const uint8_t* shade, __m256i t) {
    const __m256i t7 = _mm256_and_si256(t, _mm256_set1_epi8(0x7f));
    const __m256i bit6 = Up1(t), bit5 = _mm256_slli_epi16(t, 2), bit4 = _mm256_slli_epi16(t, 3);
    return Runs(r, unit, [&](int64_t k) QV_AVX2 __attribute__((always_inline)) {
        return WholeRow(shade + ((k & 15) << 8), t, t7, bit4, bit5, bit6);
    });
}

// The texels and colours of a block whose first pixel is at s, u and v, covering `pixels` pixels
// (its second half `shift` pixels on from where it would follow on from the first); false when
// they reach too far for the shuffles.
template <bool Smooth, int Stride>
QV_AVX2_INLINE bool Colours(const PixelArgs& a, const Track (&tr)[3], uint32_t s, uint32_t u, uint32_t v, int pixels,
                            int shift, __m256i& texels, __m256i& colours) {
    const Reach rows = ReachOf(v, uint32_t(_mm256_cvtsi256_si32(tr[2].step)), pixels);
    if (!rows.Few()) return false;
    const Reach cols = ReachOf(u, uint32_t(_mm256_cvtsi256_si32(tr[1].step)), pixels);
    const unsigned base = unsigned(cols.lo & 255), from = base & ~15u;
    const unsigned slices = (base - from + unsigned(cols.hi - cols.lo)) / 16u + 1u;
    if (slices > 4) return false;
    Reach levels{0, 0};
    if constexpr (Smooth) {
        levels = ReachOf(s, uint32_t(_mm256_cvtsi256_si32(tr[0].step)), pixels);
        if (!levels.Few()) return false;
    }
    const __m256i idx = _mm256_sub_epi8(UnitBytes<Stride>(tr[1], u, shift), _mm256_set1_epi8(int8_t(from)));
    const __m256i rowUnits = rows.hi > rows.lo ? UnitBytes<Stride>(tr[2], v, shift) : _mm256_setzero_si256();
    __m256i t;
    switch (slices) {
        case 1: t = TexelRuns<1>(rows, rowUnits, a, from, idx); break;
        case 2: t = TexelRuns<2>(rows, rowUnits, a, from, idx); break;
        case 3: t = TexelRuns<3>(rows, rowUnits, a, from, idx); break;
        default: t = TexelRuns<4>(rows, rowUnits, a, from, idx); break;
    }
    if constexpr (Smooth) {
        const __m256i levelUnits = levels.hi > levels.lo ? UnitBytes<Stride>(tr[0], s, shift) : _mm256_setzero_si256();
        colours = ShadeRuns(levels, levelUnits, a.shade, t);
    } else {
        colours = ShadeRuns(Reach{0, 0}, t, a.shade, t);
    }
    texels = t;
    return true;
}

// Blend table lookups one byte at a time: the table is far too big for shuffles. The bytes are
// gathered into words, as a vector load of single-byte stores would wait for them to retire.
template <int Stride>
QV_AVX2_INLINE __m256i BlendBytes(const uint8_t* blend, __m256i c, __m256i old) {
    alignas(32) uint16_t index[32];
    // In pixel order: the unpacks take each 128-bit half's low or high 8 bytes.
    const __m256i cp = _mm256_permute4x64_epi64(c, 0xD8), op = _mm256_permute4x64_epi64(old, 0xD8);
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_unpacklo_epi8(op, cp));
    _mm256_store_si256(reinterpret_cast<__m256i*>(index + 16), _mm256_unpackhi_epi8(op, cp));
    uint64_t word[4];
    for (int g = 0; g < 4; ++g) {
        uint64_t w = 0;
        for (int j = 0; j < 8; j += Stride) {
            // Read into a local first: GCC 12's bounds check takes the nested subscript for one into
            // the index array and miscompiles the lookup under the undefined-behaviour sanitizer.
            const unsigned at = index[8 * g + j];
            w |= uint64_t(blend[at]) * (Stride == 1 ? 1u : 0x101u) << (8 * j);
        }
        word[g] = w;
    }
    return _mm256_setr_epi64x(int64_t(word[0]), int64_t(word[1]), int64_t(word[2]), int64_t(word[3]));
}

// The bytes a block leaves: its colours where it draws, the old bytes elsewhere.
template <class Op, int Stride>
QV_AVX2_INLINE __m256i Decide(const PixelArgs& a, __m256i t, __m256i c, __m256i old, __m256i mask) {
    if constexpr (Op::kBlends) c = BlendBytes<Stride>(a.blend, c, old);
    __m256i keep = Stride == 2 ? _mm256_set1_epi16(int16_t(0xff00)) : _mm256_setzero_si256();
    if constexpr (!Op::kOpaque) keep = _mm256_or_si256(keep, _mm256_cmpeq_epi8(t, _mm256_setzero_si256()));
    if constexpr (Op::kUsesMask) keep = _mm256_or_si256(keep, _mm256_cmpgt_epi8(mask, _mm256_set1_epi8(int8_t(a.maskLevel))));
    if constexpr (Op::kOpaque && Stride == 1) return c;
    return _mm256_blendv_epi8(c, old, keep);
}

// 16 bytes at lo and 16 at hi.
QV_AVX2_INLINE __m256i LoadHalves(const void* lo, const void* hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
}

// Pixels from to to of a span by the loops above.
template <class Op, bool Smooth, int Stride>
QV_RASTER_INLINE void Fallback(const PixelArgs& a, uint8_t* dst, const int8_t* mask, int from, int to, uint32_t s,
                             uint32_t u, uint32_t v, uint32_t ds, uint32_t du, uint32_t dv) {
    dst += ptrdiff_t(from) * Stride;
    if constexpr (Op::kUsesMask) mask += ptrdiff_t(from) * Stride;
    s += ds * uint32_t(from);
    u += du * uint32_t(from);
    v += dv * uint32_t(from);
    int n = to - from;
    if constexpr (Op::kUsesMask && Stride == 1) {
        // The masked fills' plain loop costs more than the gathers.
        const int done = PixelsAvx2<Smooth>(a, dst, mask, n, s, u, v, ds, du, dv);
        dst += done;
        mask += done;
        n -= done;
        s += ds * uint32_t(done);
        u += du * uint32_t(done);
        v += dv * uint32_t(done);
    }
    ScalarPixels<Op, Smooth, Stride>(a, dst, mask, n, s, u, v, ds, du, dv);
}

// False where every block of a span would reach too many rows, levels or columns for the
// shuffles (the steep spans of small triangles): those go by the loops above.
template <bool Smooth, int Stride>
QV_RASTER_INLINE bool ShufflesMayTake(uint32_t ds, uint32_t du, uint32_t dv) {
    constexpr int kBlock = 32 / Stride;
    auto reach = [](uint32_t d, int pixels) { return (uint64_t(std::abs(int64_t(int32_t(d)))) * uint64_t(pixels - 1)) >> 16; };
    return reach(dv, kBlock) < 8 && (!Smooth || reach(ds, kBlock) < 8) && reach(du, kBlock / 2) < 64;
}

// n (at least 16 / Stride) pixels from dst upward, Stride bytes apart, pixel i at s + i ds,
// u + i du, v + i dv, as SpanAvx512.
template <class Op, bool Smooth, int Stride>
QV_AVX2 __attribute__((noinline)) void SpanAvx2(const PixelArgs& a, uint8_t* dst, const int8_t* mask, int n,
                                              uint32_t s, uint32_t u, uint32_t v, uint32_t ds, uint32_t du,
                                              uint32_t dv) {
    constexpr int kBlock = 32 / Stride;
    // The bytes the blocks cover. With the mesh, a block ending on the last pixel would cover
    // the byte after it, so that pixel is left to the plain loop.
    const int bytes = Stride == 1 ? n : 2 * n - 2;
    const int whole = bytes >> 5;
    const Track tr[3] = {TrackOf<Stride>(Smooth ? ds : 0u), TrackOf<Stride>(du), TrackOf<Stride>(dv)};
    const bool last = (bytes & 31) != 0;
    // The last block's halves: 16 bytes ending where the blocks end, and the 16 before them
    // (or from the span's start, when it is shorter than a block).
    const int lo = std::max(0, bytes - 32), hi = bytes - 16;
    // The last block reads its old bytes before the one before it writes over them: each
    // pixel's outcome depends only on its bytes as they were (blending reads what it writes),
    // and a load waits for an overlapping store to retire.
    const bool readsOld = !(Op::kOpaque && Stride == 1);
    __m256i lastOld = _mm256_setzero_si256();
    if (last && readsOld) lastOld = LoadHalves(dst + lo, dst + hi);
    for (int b = 0; b < whole; ++b) {
        const int p = b * kBlock;
        __m256i t, c;
        if (Colours<Smooth, Stride>(a, tr, s + ds * uint32_t(p), u + du * uint32_t(p), v + dv * uint32_t(p), kBlock,
                                    0, t, c)) {
            auto* d = reinterpret_cast<__m256i*>(dst + 32 * b);
            const __m256i old = readsOld ? _mm256_loadu_si256(d) : _mm256_setzero_si256();
            const __m256i m = Op::kUsesMask ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + 32 * b))
                                            : _mm256_setzero_si256();
            _mm256_storeu_si256(d, Decide<Op, Stride>(a, t, c, old, m));
        } else {
            Fallback<Op, Smooth, Stride>(a, dst, mask, p, p + kBlock, s, u, v, ds, du, dv);
        }
    }
    int done = whole * kBlock;
    if (last) {
        const int p = lo / Stride, shift = (hi - lo - 16) / Stride, pixels = (hi + 16) / Stride - p;
        __m256i t, c;
        if (Colours<Smooth, Stride>(a, tr, s + ds * uint32_t(p), u + du * uint32_t(p), v + dv * uint32_t(p), pixels,
                                    shift, t, c)) {
            const __m256i old = lastOld;
            const __m256i m = Op::kUsesMask ? LoadHalves(mask + lo, mask + hi) : _mm256_setzero_si256();
            const __m256i out = Decide<Op, Stride>(a, t, c, old, m);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + lo), _mm256_castsi256_si128(out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + hi), _mm256_extracti128_si256(out, 1));
            done = (hi + 16) / Stride;
        }
    }
    Fallback<Op, Smooth, Stride>(a, dst, mask, done, n, s, u, v, ds, du, dv);
}

#endif

// Spans shorter than this cost less one pixel at a time: the field's figures are mostly made
// of spans of one to four pixels.
constexpr int kVectorSpan = 16;

// The inner loop with the instruction set's vector loops where they pay. Without kLong the
// long-span loops are left out: a caller whose spans are all short keeps its loop free of them.
template <class Op, bool Smooth, int Stride, Isa kIsa, bool kLong = true>
QV_RASTER_INLINE void Pixels(const PixelArgs args, uint8_t* dst, const int8_t* mask, int n, uint32_t s, uint32_t u,
                             uint32_t v, uint32_t ds, uint32_t du, uint32_t dv) {
#ifdef QV_RASTER_X86
    if constexpr (kIsa == Isa::kAvx512 && kLong) {
        if (n >= kVectorSpan) {
            // Turned round so that the pixels run up the addresses; the values match pixel for pixel.
            if constexpr (Stride < 0) {
                const uint32_t back = uint32_t(n - 1);
                dst += ptrdiff_t(n - 1) * Stride;
                if constexpr (Op::kUsesMask) mask += ptrdiff_t(n - 1) * Stride;
                SpanAvx512<Op, Smooth, -Stride>(args, dst, mask, n, s + ds * back, u + du * back, v + dv * back,
                                                0u - ds, 0u - du, 0u - dv);
            } else {
                SpanAvx512<Op, Smooth, Stride>(args, dst, mask, n, s, u, v, ds, du, dv);
            }
            return;
        }
    }
    if constexpr (kIsa == Isa::kAvx2 && kLong) {
        // Turned round as above.
        if (n >= kVectorSpan && ShufflesMayTake<Smooth, (Stride < 0 ? -Stride : Stride)>(ds, du, dv)) {
            if constexpr (Stride < 0) {
                const uint32_t back = uint32_t(n - 1);
                dst += ptrdiff_t(n - 1) * Stride;
                if constexpr (Op::kUsesMask) mask += ptrdiff_t(n - 1) * Stride;
                SpanAvx2<Op, Smooth, -Stride>(args, dst, mask, n, s + ds * back, u + du * back, v + dv * back, 0u - ds,
                                              0u - du, 0u - dv);
            } else {
                SpanAvx2<Op, Smooth, Stride>(args, dst, mask, n, s, u, v, ds, du, dv);
            }
            return;
        }
    }
    if constexpr (kIsa == Isa::kAvx2 && Stride == 1 && Op::kUsesMask) {
        if (n >= 8) return Fallback<Op, Smooth, Stride>(args, dst, mask, 0, n, s, u, v, ds, du, dv);
    }
#endif
    ScalarPixels<Op, Smooth, Stride>(args, dst, mask, n, s, u, v, ds, du, dv);
}

// The lesser and greater of two screen values (well inside 32 bits), by the sign of their
// difference: small triangles make any branch here a coin toss.
QV_RASTER_INLINE int MinOf(int a, int b) {
    const int d = a - b;
    return b + (d & (d >> 31));
}
QV_RASTER_INLINE int MaxOf(int a, int b) {
    const int d = a - b;
    return a - (d & (d >> 31));
}

// One edge of the triangle: 16.16 position, shade and texel coordinates, and their steps per row.
struct Edge {
    int32_t x, s, u, v;
    int32_t dx, ds, du, dv;

    QV_RASTER_INLINE void Start(const TriangleVertex& a, const TriangleVertex& b, const int32_t* recip) {
        int32_t r = recip[std::abs(b.y - a.y)];
        x = a.x * kFixedOne;
        s = a.shade * kFixedOne;
        u = a.u * kFixedOne;
        v = a.v * kFixedOne;
        // ((b - a) << 16) * r >> 16 in 64 bits is exactly (b - a) * r.
        dx = (b.x - a.x) * r;
        ds = (b.shade - a.shade) * r;
        du = (b.u - a.u) * r;
        dv = (b.v - a.v) * r;
    }
    QV_RASTER_INLINE void Step() {
        x = WrapAdd(x, dx);
        s = WrapAdd(s, ds);
        u = WrapAdd(u, du);
        v = WrapAdd(v, dv);
    }
};

// a when pick, else b, by masks rather than a branch.
QV_RASTER_INLINE Edge Pick(bool pick, const Edge& a, const Edge& b) {
    const int32_t m = -int32_t(pick);
    auto one = [m](int32_t x, int32_t y) { return (x & m) | (y & ~m); };
    return {one(a.x, b.x),   one(a.s, b.s),   one(a.u, b.u),   one(a.v, b.v),
            one(a.dx, b.dx), one(a.ds, b.ds), one(a.du, b.du), one(a.dv, b.dv)};
}

QV_RASTER_INLINE uint32_t SpanStep(int32_t from, int32_t to, int32_t recip) {
    return uint32_t(int32_t((int64_t(WrapSub(to, from)) * recip) >> 16));
}

// One row. A rightward span runs from the left edge and never reaches column W - 1; a leftward
// span runs from the right edge down to column 0 at most.
template <class Op, bool Smooth, bool Rightward, Isa kIsa>
QV_RASTER_INLINE void Span(const Setup& st, int row, const Edge& left, const Edge& right) {
    int first, count;
    if constexpr (Rightward) {
        first = left.x >> 16;
        int end = MinOf(right.x >> 16, st.width - 1);
        count = int16_t(end - first);
    } else {
        first = right.x >> 16;
        int stop = MaxOf(left.x >> 16, -1);
        count = first - stop;
    }
    int w = WrapSub(right.x, left.x) >> 16;
    // A span with pixels always has a width of 0 to 4095; the tests only keep stray values away
    // from the table.
    if ((count <= 0) | (unsigned(w) >= unsigned(kMaxExtent))) return;

    int skip = 0, n = count;
    if constexpr (Op::kStride == 2) {
        skip = (first + row) & 1;
        n = (count - skip + 1) / 2;
        if (n <= 0) return;
    }
    int x0 = Rightward ? first + skip : first - skip;
    // The mesh steps two pixels' worth from one visited pixel to the next.
    int32_t recip = st.recip[w] * Op::kStride;
    uint32_t ds = Smooth ? SpanStep(left.s, right.s, recip) : 0;
    uint32_t du = SpanStep(left.u, right.u, recip);
    uint32_t dv = SpanStep(left.v, right.v, recip);
    const Edge& from = Rightward ? left : right;
    if constexpr (!Rightward) {
        ds = 0u - ds;
        du = 0u - du;
        dv = 0u - dv;
    }
    uint8_t* dst = st.colour + row * st.colourPitch + x0;
    const int8_t* mask = Op::kUsesMask ? st.mask + row * st.maskPitch + x0 : nullptr;
    constexpr int kStep = Rightward ? Op::kStride : -Op::kStride;
    Pixels<Op, Smooth, kStep, kIsa>(st.args, dst, mask, n, uint32_t(from.s), uint32_t(from.u), uint32_t(from.v), ds,
                                    du, dv);
}

struct Corners {
    const TriangleVertex* top;
    const TriangleVertex* mid;
    const TriangleVertex* bottom;
};

// Down from the top corner when no corner lies above row 0, else up from the bottom corner;
// a downward walk never draws the bottom row, an upward one never the top row. The edges are
// held as left and right so that they stay in registers; the short one is restarted at the
// middle corner between the two halves.
template <class Op, bool Smooth, bool Rightward, bool Up, Isa kIsa>
QV_RASTER_INLINE void Walk(const Setup& st, const Corners& c, bool shortIsLeft) {
    const TriangleVertex& first = Up ? *c.bottom : *c.top;
    const TriangleVertex& last = Up ? *c.top : *c.bottom;
    const TriangleVertex& mid = *c.mid;
    constexpr int kDir = Up ? -1 : 1;
    // Left and right picked by moves rather than branches: a small triangle's side is a coin
    // toss for the predictor.
    Edge longEdge, shortEdge;
    longEdge.Start(first, last, st.recip);
    shortEdge.Start(first, mid, st.recip);
    Edge left = Pick(shortIsLeft, shortEdge, longEdge);
    Edge right = Pick(shortIsLeft, longEdge, shortEdge);
    int row = first.y;
    int n = Up ? first.y - MaxOf(mid.y, -1) : MinOf(mid.y, st.height) - first.y;
    for (int half = 0;; ++half) {
        for (; n > 0; --n, row += kDir) {
            Span<Op, Smooth, Rightward, kIsa>(st, row, left, right);
            left.Step();
            right.Step();
        }
        if (half == 1 || (Up ? mid.y < 0 : mid.y >= st.height)) return;
        shortEdge.Start(mid, last, st.recip);
        left = Pick(shortIsLeft, shortEdge, left);
        right = Pick(shortIsLeft, right, shortEdge);
        row = mid.y;
        n = Up ? mid.y + 1 : MinOf(last.y, st.height) - mid.y;
    }
}

#ifdef QV_RASTER_X86
// The tallest triangle the row-lane walk takes: one row a lane of a 16-lane vector.
constexpr int kLaneRows = 16;

// 16.16 steps of 16 lanes: the low 32 bits of (d * r) >> 16, the product taken in 64 bits.
QV_AVX512 inline __m512i StepsOf(__m512i d, __m512i r, __m512i rOdd) {
    const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(d, r), 16);
    const __m512i odd = _mm512_slli_epi64(_mm512_mul_epi32(_mm512_srli_epi64(d, 32), rOdd), 16);
    return _mm512_mask_blend_epi32(0xAAAA, even, odd);
}

// One quantity of both edges on rows k (the long edge top to bottom, the short one top to
// middle on the first h1 rows, then middle to bottom), as left and right.
struct EdgeLanes {
    __m512i k, kShort;
    __mmask16 firstHalf, shortLeft;
    uint32_t rLong, rFirst, rSecond;
};
struct Sides {
    __m512i left, right;
};
QV_AVX512 inline Sides SidesOf(const EdgeLanes& e, int t, int m, int b) {
    const __m512i longQ = _mm512_add_epi32(_mm512_set1_epi32(int32_t(uint32_t(t) << 16)),
                                           _mm512_mullo_epi32(e.k, _mm512_set1_epi32(int32_t(uint32_t(b - t) * e.rLong))));
    const __m512i base = _mm512_mask_blend_epi32(e.firstHalf, _mm512_set1_epi32(int32_t(uint32_t(m) << 16)),
                                                 _mm512_set1_epi32(int32_t(uint32_t(t) << 16)));
    const __m512i step = _mm512_mask_blend_epi32(e.firstHalf, _mm512_set1_epi32(int32_t(uint32_t(b - m) * e.rSecond)),
                                                 _mm512_set1_epi32(int32_t(uint32_t(m - t) * e.rFirst)));
    const __m512i shortQ = _mm512_add_epi32(base, _mm512_mullo_epi32(e.kShort, step));
    return {_mm512_mask_blend_epi32(e.shortLeft, longQ, shortQ), _mm512_mask_blend_epi32(e.shortLeft, shortQ, longQ)};
}

// The downward walk of rightward spans for a triangle of at most kLaneRows rows, with every
// row's span worked out at once, a row a lane: an edge stepped k times holds its start plus k
// steps, wrapped as the stepping wraps, so each lane holds what the walk reaches on that row.
// Field figures are made of triangles a few pixels tall, whose cost is all in this set-up.
template <class Op, bool Smooth>
QV_AVX512 inline void LaneWalk(const Setup& st, const Corners& c, bool shortIsLeft) {
    const TriangleVertex& top = *c.top;
    const TriangleVertex& mid = *c.mid;
    const TriangleVertex& bottom = *c.bottom;
    const int h1 = mid.y - top.y;
    const int rows = MinOf(bottom.y, st.height) - top.y;
    const uint32_t rLong = uint32_t(st.recip[bottom.y - top.y]), rFirst = uint32_t(st.recip[h1]),
                   rSecond = uint32_t(st.recip[bottom.y - mid.y]);
    const __m512i k = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __mmask16 firstHalf = _mm512_cmplt_epi32_mask(k, _mm512_set1_epi32(h1));
    // Rows into the short edge's own half.
    const __m512i kShort = _mm512_mask_sub_epi32(k, __mmask16(~firstHalf), k, _mm512_set1_epi32(h1));
    const __mmask16 shortLeft = shortIsLeft ? 0xFFFF : 0;
    const EdgeLanes e{k, kShort, firstHalf, shortLeft, rLong, rFirst, rSecond};
    const Sides x = SidesOf(e, top.x, mid.x, bottom.x);
    const __m512i first = _mm512_srai_epi32(x.left, 16);
    const __m512i end = _mm512_min_epi32(_mm512_srai_epi32(x.right, 16), _mm512_set1_epi32(st.width - 1));
    const __m512i count = _mm512_srai_epi32(_mm512_slli_epi32(_mm512_sub_epi32(end, first), 16), 16);
    const __m512i w = _mm512_srai_epi32(_mm512_sub_epi32(x.right, x.left), 16);
    __mmask16 live = _mm512_cmplt_epi32_mask(k, _mm512_set1_epi32(rows)) &
                     _mm512_cmpgt_epi32_mask(count, _mm512_setzero_si512()) &
                     _mm512_cmplt_epu32_mask(w, _mm512_set1_epi32(kMaxExtent));
    __m512i n = count, x0 = first;
    if constexpr (Op::kStride == 2) {
        const __m512i skip =
            _mm512_and_si512(_mm512_add_epi32(first, _mm512_add_epi32(k, _mm512_set1_epi32(top.y))), _mm512_set1_epi32(1));
        // count is positive on a live row, so the halving truncates as the walk's division does.
        n = _mm512_srai_epi32(_mm512_add_epi32(_mm512_sub_epi32(count, skip), _mm512_set1_epi32(1)), 1);
        live &= _mm512_cmpgt_epi32_mask(n, _mm512_setzero_si512());
        x0 = _mm512_add_epi32(first, skip);
    }
    if (!live) return;
    // Small spans take their reciprocals from the table's first 32 entries by a permute; a
    // gather costs as much as the rest of the set-up.
    __m512i recip;
    if (_mm512_mask_cmplt_epu32_mask(live, w, _mm512_set1_epi32(32)) == live)
        recip = _mm512_maskz_permutex2var_epi32(live, _mm512_loadu_si512(st.recip), w, _mm512_loadu_si512(st.recip + 16));
    else
        recip = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), live, w, st.recip, 4);
    if constexpr (Op::kStride == 2) recip = _mm512_slli_epi32(recip, 1);
    const __m512i recipOdd = _mm512_srli_epi64(recip, 32);

    alignas(64) int32_t xs[kLaneRows], ns[kLaneRows];
    alignas(64) uint32_t ss[kLaneRows], us[kLaneRows], vs[kLaneRows], dss[kLaneRows], dus[kLaneRows], dvs[kLaneRows];
    _mm512_store_si512(xs, x0);
    _mm512_store_si512(ns, n);
    if constexpr (Smooth) {
        const Sides s = SidesOf(e, top.shade, mid.shade, bottom.shade);
        _mm512_store_si512(ss, s.left);
        _mm512_store_si512(dss, StepsOf(_mm512_sub_epi32(s.right, s.left), recip, recipOdd));
    }
    const Sides u = SidesOf(e, top.u, mid.u, bottom.u);
    _mm512_store_si512(us, u.left);
    _mm512_store_si512(dus, StepsOf(_mm512_sub_epi32(u.right, u.left), recip, recipOdd));
    const Sides v = SidesOf(e, top.v, mid.v, bottom.v);
    _mm512_store_si512(vs, v.left);
    _mm512_store_si512(dvs, StepsOf(_mm512_sub_epi32(v.right, v.left), recip, recipOdd));

    for (unsigned m = live; m; m &= m - 1) {
        const int j = std::countr_zero(m);
        const int row = top.y + j;
        uint8_t* dst = st.colour + row * st.colourPitch + xs[j];
        const int8_t* mask = Op::kUsesMask ? st.mask + row * st.maskPitch + xs[j] : nullptr;
        Pixels<Op, Smooth, Op::kStride, Isa::kAvx512>(st.args, dst, mask, ns[j], Smooth ? ss[j] : 0u, us[j], vs[j],
                                                      Smooth ? dss[j] : 0u, dus[j], dvs[j]);
    }
}

// The same walk on AVX2, eight rows a vector: a triangle of up to 16 rows takes two.
constexpr int kLanes8 = 8;

QV_AVX2 inline __m256i StepsOf8(__m256i d, __m256i r, __m256i rOdd) {
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(d, r), 16);
    const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(d, 32), rOdd), 16);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// Entry i & 7 of the eight at table, lane by lane.
QV_AVX2 inline __m256 Entries8(const __m256i* table, __m256i i) {
    return _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(table), i));
}

// As EdgeLanes, the masks as all-ones lanes.
struct EdgeLanes8 {
    __m256i k, kShort, firstHalf, shortLeft;
    uint32_t rLong, rFirst, rSecond;
};
struct Sides8 {
    __m256i left, right;
};
QV_AVX2 inline Sides8 SidesOf8(const EdgeLanes8& e, int t, int m, int b) {
    const __m256i top = _mm256_set1_epi32(int32_t(uint32_t(t) << 16));
    const __m256i longQ = _mm256_add_epi32(top, _mm256_mullo_epi32(e.k, _mm256_set1_epi32(int32_t(uint32_t(b - t) * e.rLong))));
    const __m256i base = _mm256_blendv_epi8(_mm256_set1_epi32(int32_t(uint32_t(m) << 16)), top, e.firstHalf);
    const __m256i step = _mm256_blendv_epi8(_mm256_set1_epi32(int32_t(uint32_t(b - m) * e.rSecond)),
                                            _mm256_set1_epi32(int32_t(uint32_t(m - t) * e.rFirst)), e.firstHalf);
    const __m256i shortQ = _mm256_add_epi32(base, _mm256_mullo_epi32(e.kShort, step));
    return {_mm256_blendv_epi8(longQ, shortQ, e.shortLeft), _mm256_blendv_epi8(shortQ, longQ, e.shortLeft)};
}

// What both sets of rows share: the rows drawn, those above the middle corner, and the
// reciprocals of the three edges' heights.
struct LaneEdges {
    int rows, h1;
    uint32_t rLong, rFirst, rSecond;
};

// Rows from..from + 7 of LaneWalk's triangle.
template <class Op, bool Smooth>
QV_AVX2 QV_RASTER_INLINE void LaneWalk8(const Setup& st, const Corners& c, const LaneEdges& edges, bool shortIsLeft,
                                        int from) {
    const TriangleVertex& top = *c.top;
    const TriangleVertex& mid = *c.mid;
    const TriangleVertex& bottom = *c.bottom;
    const auto [rows, h1, rLong, rFirst, rSecond] = edges;
    const __m256i k = _mm256_add_epi32(_mm256_set1_epi32(from), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i firstHalf = _mm256_cmpgt_epi32(_mm256_set1_epi32(h1), k);
    // Rows into the short edge's own half.
    const __m256i kShort = _mm256_sub_epi32(k, _mm256_andnot_si256(firstHalf, _mm256_set1_epi32(h1)));
    const __m256i shortLeft = _mm256_set1_epi32(-int32_t(shortIsLeft));
    const EdgeLanes8 e{k, kShort, firstHalf, shortLeft, rLong, rFirst, rSecond};
    const Sides8 x = SidesOf8(e, top.x, mid.x, bottom.x);
    const __m256i first = _mm256_srai_epi32(x.left, 16);
    const __m256i end = _mm256_min_epi32(_mm256_srai_epi32(x.right, 16), _mm256_set1_epi32(st.width - 1));
    const __m256i count = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_sub_epi32(end, first), 16), 16);
    const __m256i w = _mm256_srai_epi32(_mm256_sub_epi32(x.right, x.left), 16);
    const __m256i zero = _mm256_setzero_si256();
    __m256i live = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(rows), k), _mm256_cmpgt_epi32(count, zero));
    live = _mm256_and_si256(live, _mm256_cmpeq_epi32(_mm256_and_si256(w, _mm256_set1_epi32(-kMaxExtent)), zero));
    __m256i n = count, x0 = first;
    if constexpr (Op::kStride == 2) {
        const __m256i skip = _mm256_and_si256(_mm256_add_epi32(first, _mm256_add_epi32(k, _mm256_set1_epi32(top.y))),
                                              _mm256_set1_epi32(1));
        // count is positive on a live row, so the halving truncates as the walk's division does.
        n = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(count, skip), _mm256_set1_epi32(1)), 1);
        live = _mm256_and_si256(live, _mm256_cmpgt_epi32(n, zero));
        x0 = _mm256_add_epi32(first, skip);
    }
    const unsigned liveRows = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(live)));
    if (!liveRows) return;
    // Spans under 32 pixels wide take their reciprocals by permutes over the table's first 32
    // entries, a lane's bits 3 and 4 choosing between them; wider ones by a gather.
    const __m256i wLive = _mm256_and_si256(w, live);
    __m256i recip;
    if (_mm256_testz_si256(wLive, _mm256_set1_epi32(~31))) {
        const auto* table = reinterpret_cast<const __m256i*>(st.recip);
        const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(wLive, 28));
        const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(wLive, 27));
        const __m256 low = _mm256_blendv_ps(Entries8(table, wLive), Entries8(table + 1, wLive), bit3);
        const __m256 high = _mm256_blendv_ps(Entries8(table + 2, wLive), Entries8(table + 3, wLive), bit3);
        recip = _mm256_castps_si256(_mm256_blendv_ps(low, high, bit4));
    } else {
        recip = _mm256_i32gather_epi32(st.recip, wLive, 4);
    }
    if constexpr (Op::kStride == 2) recip = _mm256_slli_epi32(recip, 1);
    const __m256i recipOdd = _mm256_srli_epi64(recip, 32);

    alignas(32) int32_t xs[kLanes8], ns[kLanes8];
    alignas(32) uint32_t ss[kLanes8], us[kLanes8], vs[kLanes8], dss[kLanes8], dus[kLanes8], dvs[kLanes8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs), x0);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ns), n);
    if constexpr (Smooth) {
        const Sides8 s = SidesOf8(e, top.shade, mid.shade, bottom.shade);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ss), s.left);
        _mm256_store_si256(reinterpret_cast<__m256i*>(dss), StepsOf8(_mm256_sub_epi32(s.right, s.left), recip, recipOdd));
    }
    const Sides8 u = SidesOf8(e, top.u, mid.u, bottom.u);
    _mm256_store_si256(reinterpret_cast<__m256i*>(us), u.left);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dus), StepsOf8(_mm256_sub_epi32(u.right, u.left), recip, recipOdd));
    const Sides8 v = SidesOf8(e, top.v, mid.v, bottom.v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(vs), v.left);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dvs), StepsOf8(_mm256_sub_epi32(v.right, v.left), recip, recipOdd));
    auto drawRows = [&]<bool kLong>() {
        for (unsigned m = liveRows; m; m &= m - 1) {
            const int j = std::countr_zero(m);
            const int row = top.y + from + j;
            uint8_t* dst = st.colour + row * st.colourPitch + xs[j];
            const int8_t* mask = Op::kUsesMask ? st.mask + row * st.maskPitch + xs[j] : nullptr;
            Pixels<Op, Smooth, Op::kStride, Isa::kAvx2, kLong>(st.args, dst, mask, ns[j], Smooth ? ss[j] : 0u, us[j],
                                                               vs[j], Smooth ? dss[j] : 0u, dus[j], dvs[j]);
        }
    };
    // A figure's rows are a few pixels long; the call to the long-span loop alone slows theirs.
    const __m256i wide = _mm256_and_si256(live, _mm256_cmpgt_epi32(n, _mm256_set1_epi32(kVectorSpan - 1)));
    if (_mm256_testz_si256(wide, wide)) drawRows.template operator()<false>();
    else drawRows.template operator()<true>();
}

// LaneWalk for AVX2: the rows in one or two sets of eight.
template <class Op, bool Smooth>
QV_AVX2 inline void LaneWalkAvx2(const Setup& st, const Corners& c, bool shortIsLeft) {
    const int top = c.top->y, mid = c.mid->y, bottom = c.bottom->y;
    const LaneEdges edges{MinOf(bottom, st.height) - top, mid - top, uint32_t(st.recip[bottom - top]),
                          uint32_t(st.recip[mid - top]), uint32_t(st.recip[bottom - mid])};
    LaneWalk8<Op, Smooth>(st, c, edges, shortIsLeft, 0);
    if (edges.rows > kLanes8) LaneWalk8<Op, Smooth>(st, c, edges, shortIsLeft, kLanes8);
}
#endif

// The corner order: the rules give three different corners for any three rows.
QV_RASTER_INLINE Corners SortByRow(std::span<const TriangleVertex, 3> t) {
    int y0 = t[0].y, y1 = t[1].y, y2 = t[2].y;
    // The same rules as a table over the three comparisons, so no branch to mispredict; the
    // two keys no three rows give hold a harmless order too.
    //   y0 < y1: top = y2 > y0 ? 0 : 2, bottom = y2 >= y1 ? 2 : 1;
    //   else:    top = y2 < y1 ? 2 : 1, bottom = y2 > y0 ? 2 : 0.
    static constexpr uint8_t kTop[8] = {1, 2, 1, 1, 0, 2, 0, 0};
    static constexpr uint8_t kBottom[8] = {0, 0, 2, 0, 2, 1, 2, 1};
    const unsigned key = unsigned(y0 < y1) << 2 | unsigned(y2 > y0) << 1 | unsigned(y2 < y1);
    const int top = kTop[key], bottom = kBottom[key];
    return {&t[top], &t[3 - top - bottom], &t[bottom]};
}

// Non-zero when the triangle lies along one axis in a way that is never drawn: past both edges,
// too large, or wholly off the low or high side. lo and hi are the least and greatest of the
// three corners; the limits size - 1 and 0 are folded in here.
QV_RASTER_INLINE unsigned RejectAxis(int lo3, int hi3, int size) {
    int lo = MinOf(size - 1, lo3);
    int hi = MaxOf(0, hi3);
    return (unsigned(lo < 0) & unsigned(hi >= size)) | unsigned(hi - lo >= kMaxExtent) | unsigned(hi <= 0) |
           unsigned(lo >= size - 1);
}

// RejectAxis over both axes, and the least column and row of the corners.
QV_RASTER_INLINE bool RejectCorners(std::span<const TriangleVertex, 3> t, int width, int height, int& minx, int& miny) {
#if defined(__SSE2__)
    // Both axes at once, a 16-bit lane each: the corners, the target's size and the limits
    // all fit, and the difference saturates only when it is past the largest extent anyway.
    // A target of no width or height is turned away by the caller whatever this gives.
    auto corner = [&](int i) {
        int32_t xy;
        std::memcpy(&xy, &t[i].x, sizeof xy);
        static_assert(offsetof(TriangleVertex, y) == offsetof(TriangleVertex, x) + 2);
        return _mm_cvtsi32_si128(xy);
    };
    const __m128i a = corner(0), b = corner(1), c = corner(2);
    const __m128i lo3 = _mm_min_epi16(a, _mm_min_epi16(b, c)), hi3 = _mm_max_epi16(a, _mm_max_epi16(b, c));
    const __m128i size = _mm_cvtsi32_si128(int32_t(uint32_t(uint16_t(width)) | uint32_t(height) << 16));
    const __m128i last = _mm_sub_epi16(size, _mm_set1_epi16(1)), zero = _mm_setzero_si128();
    const __m128i lo = _mm_min_epi16(last, lo3), hi = _mm_max_epi16(zero, hi3);
    const __m128i across = _mm_andnot_si128(_mm_cmpgt_epi16(size, hi), _mm_cmpgt_epi16(zero, lo));
    const __m128i large = _mm_cmpgt_epi16(_mm_subs_epi16(hi, lo), _mm_set1_epi16(kMaxExtent - 1));
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi16(hi, zero), _mm_cmpgt_epi16(last, lo));
    const __m128i reject = _mm_or_si128(_mm_or_si128(across, large), _mm_andnot_si128(inside, _mm_set1_epi16(-1)));
    minx = int16_t(_mm_extract_epi16(lo3, 0));
    miny = int16_t(_mm_extract_epi16(lo3, 1));
    return (_mm_movemask_epi8(reject) & 0xF) != 0;
#else
    const int x0 = t[0].x, x1 = t[1].x, x2 = t[2].x, y0 = t[0].y, y1 = t[1].y, y2 = t[2].y;
    minx = MinOf(x0, MinOf(x1, x2));
    miny = MinOf(y0, MinOf(y1, y2));
    const int maxx = MaxOf(x0, MaxOf(x1, x2)), maxy = MaxOf(y0, MaxOf(y1, y2));
    return RejectAxis(minx, maxx, width) | RejectAxis(miny, maxy, height);
#endif
}

QV_RASTER_INLINE bool SurfaceHolds(const platform::Surface8& s, int width, int height) {
    return s.pixels && s.width >= width && s.height >= height && s.pitch >= width;
}

template <class Op, bool Smooth, Isa kIsa>
QV_RASTER_INLINE void WalkAny(const Setup& st, const Corners& c, bool up, bool rightward, bool shortIsLeft) {
#ifdef QV_RASTER_X86
    if constexpr (kIsa == Isa::kAvx512) {
        if (!up && rightward && c.bottom->y - c.top->y <= kLaneRows) return LaneWalk<Op, Smooth>(st, c, shortIsLeft);
    }
    if constexpr (kIsa == Isa::kAvx2) {
        if (!up && rightward && c.bottom->y - c.top->y <= 2 * kLanes8) return LaneWalkAvx2<Op, Smooth>(st, c, shortIsLeft);
    }
#endif
    if (rightward) {
        if (up) Walk<Op, Smooth, true, true, kIsa>(st, c, shortIsLeft);
        else Walk<Op, Smooth, true, false, kIsa>(st, c, shortIsLeft);
    } else {
        if (up) Walk<Op, Smooth, false, true, kIsa>(st, c, shortIsLeft);
        else Walk<Op, Smooth, false, false, kIsa>(st, c, shortIsLeft);
    }
}

template <class Op, Isa kIsa>
QV_RASTER_INLINE void DrawWith(std::span<const TriangleVertex, 3> t) {
    const RenderState& rs = gRenderState;
    const int width = rs.RasterWidth, height = rs.RasterHeight;
    // The cheap geometric tests first: most triangles a frame drops fail one of these.
    int minx, miny;
    if (RejectCorners(t, width, height, minx, miny)) return;
    if (width <= 0 || height <= 0 || !SurfaceHolds(rs.ColourTarget, width, height)) return;
    if (Op::kUsesMask && !SurfaceHolds(rs.MaskTarget, width, height)) return;
    const uint32_t rowMask = uint32_t(rs.TextureRowMask);
    if (rs.TexturePixels.size() < size_t(rowMask) + kTextureWidth) return;

    Corners c = SortByRow(t);
    const int rows = c.bottom->y - c.top->y;
    if (rows <= 0) return;

    const bool smooth = !Op::kFlatOnly && rs.SmoothShading != 0;
    const uint8_t* shade = rs.ShadeTable.data();
    if (!smooth) shade += ((t[0].shade + t[1].shade + t[2].shade) / 3 % kShadeLevels) * 256;
    Setup st{width,
             height,
             rs.ReciprocalTable.data(),
             rs.ColourTarget.pixels,
             rs.ColourTarget.pitch,
             Op::kUsesMask ? reinterpret_cast<const int8_t*>(rs.MaskTarget.pixels) : nullptr,
             Op::kUsesMask ? ptrdiff_t(rs.MaskTarget.pitch) : 0,
             {rs.TexturePixels.data(), shade, rs.BlendTable.data(), rowMask, int8_t(t[1].flag)}};

    // Where the long edge crosses the middle row, (a / rows) truncated, against the middle
    // corner's column d, without a divide: trunc(a / h) > d is a >= (d + 1) h for a >= 0 and
    // a > d h below.
    int64_t a = int64_t(c.mid->y - c.top->y) * (c.bottom->x - c.top->x);
    int64_t d = c.mid->x - c.top->x;
    bool shortIsLeft = ((a >= 0) & (a >= (d + 1) * rows)) | ((a < 0) & (a > d * rows));
    bool up = miny < 0;
    bool rightward = minx >= 0;

    if (smooth) WalkAny<Op, true, kIsa>(st, c, up, rightward, shortIsLeft);
    else WalkAny<Op, false, kIsa>(st, c, up, rightward, shortIsLeft);
}

// One copy of the whole draw per instruction set, everything inlined into it.
template <class Op>
__attribute__((flatten)) void DrawScalar(std::span<const TriangleVertex, 3> t) {
    DrawWith<Op, Isa::kScalar>(t);
}

#ifdef QV_RASTER_X86
template <class Op>
QV_AVX2 __attribute__((flatten)) void DrawAvx2(std::span<const TriangleVertex, 3> t) {
    DrawWith<Op, Isa::kAvx2>(t);
}

template <class Op>
QV_AVX512 __attribute__((flatten)) void DrawAvx512(std::span<const TriangleVertex, 3> t) {
    DrawWith<Op, Isa::kAvx512>(t);
}

Isa DetectIsa() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi2"))
        return Isa::kAvx512;
    if (HasAvx2()) return Isa::kAvx2;
    return Isa::kScalar;
}
#else
Isa DetectIsa() { return Isa::kScalar; }
#endif

int gWidestForTests = 512;  // vector bits the pixel loops may use

template <class Op>
void Draw(std::span<const TriangleVertex, 3> t) {
    static const Isa detected = DetectIsa();
    const Isa widest = gWidestForTests >= 512 ? Isa::kAvx512 : gWidestForTests >= 256 ? Isa::kAvx2 : Isa::kScalar;
    const Isa isa = std::min(detected, widest);
#ifdef QV_RASTER_X86
    if (isa == Isa::kAvx512) return DrawAvx512<Op>(t);
    if (isa == Isa::kAvx2) return DrawAvx2<Op>(t);
#endif
    DrawScalar<Op>(t);
}

}  // namespace

void DrawTriMasked(std::span<const TriangleVertex, 3> tri) { Draw<MaskedOp>(tri); }
void DrawTriMaskedMesh(std::span<const TriangleVertex, 3> tri) { Draw<MaskedMeshOp>(tri); }
void DrawTri(std::span<const TriangleVertex, 3> tri) { Draw<PlainOp>(tri); }
void DrawTriBlend(std::span<const TriangleVertex, 3> tri) { Draw<BlendOp>(tri); }
void DrawTriFlatOpaque(std::span<const TriangleVertex, 3> tri) { Draw<FlatOpaqueOp>(tri); }

void RasterLimitVectorsForTests(int bits) { gWidestForTests = bits; }

}  // namespace qv
