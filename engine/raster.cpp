#include "engine/raster.h"

#include <algorithm>
#include <cstdlib>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/fixed.h"

namespace qv {

namespace {

constexpr int kMaxExtent = 4096;  // widest and tallest triangle drawn, in pixels

// The values the pixel loop reads, as plain locals: nothing here is reachable through the
// destination pointer, so the compiler keeps them out of memory.
struct PixelArgs {
    const uint8_t* texture;
    const uint8_t* shade;
    const uint8_t* blend;
    uint32_t rowMask;
    int32_t maskLevel;
};

// What one call draws with, copied out of the render state so that the pixel loops keep it in
// registers: a write through a byte pointer could otherwise alias any of it.
struct Setup {
    int width = 0;
    int height = 0;
    const int32_t* recip = nullptr;
    uint8_t* colour = nullptr;
    ptrdiff_t colourPitch = 0;
    const int8_t* mask = nullptr;
    ptrdiff_t maskPitch = 0;
    const uint8_t* texture = nullptr;
    uint32_t rowMask = 0;
    const uint8_t* shade = nullptr;  // smooth form: the whole table; flat form: the triangle's row
    const uint8_t* blend = nullptr;
    int8_t maskLevel = 0;

    PixelArgs Args() const { return {texture, shade, blend, rowMask, maskLevel}; }
};

// The pixel operations. Each gets the texel, its shaded colour and the pixel, and decides
// without a branch (a conditional move): a pixel that is not drawn is rewritten with its own
// value.
inline uint8_t Select(bool draw, uint8_t nu, uint8_t old) {
    uint32_t n = nu, o = old;
    return uint8_t(draw ? n : o);
}

struct MaskedOp {
    static constexpr bool kUsesMask = true;
    static constexpr bool kFlatOnly = false;
    static constexpr int kStride = 1;
    static uint8_t Pixel(int32_t maskLevel, const uint8_t*, int8_t mask, uint8_t t, uint8_t c, uint8_t old) {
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
    static constexpr int kStride = 1;
    static uint8_t Pixel(int32_t, const uint8_t*, int8_t, uint8_t t, uint8_t c, uint8_t old) {
        return Select(t != 0, c, old);
    }
};

struct BlendOp : PlainOp {
    static uint8_t Pixel(int32_t, const uint8_t* blend, int8_t, uint8_t t, uint8_t c, uint8_t old) {
        return Select(t != 0, blend[(unsigned(c) << 8) | old], old);
    }
};

struct FlatOpaqueOp : PlainOp {
    static constexpr bool kFlatOnly = true;
    static uint8_t Pixel(int32_t, const uint8_t*, int8_t, uint8_t, uint8_t c, uint8_t) { return c; }
};

// One edge of the triangle: 16.16 position, shade and texel coordinates, and their steps per row.
struct Edge {
    int32_t x, s, u, v;
    int32_t dx, ds, du, dv;

    void Start(const TriangleVertex& a, const TriangleVertex& b, const int32_t* recip) {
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
    void Step() {
        x = WrapAdd(x, dx);
        s = WrapAdd(s, ds);
        u = WrapAdd(u, du);
        v = WrapAdd(v, dv);
    }
};

inline uint32_t SpanStep(int32_t from, int32_t to, int32_t recip) {
    return uint32_t(int32_t((int64_t(WrapSub(to, from)) * recip) >> 16));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_RASTER_AVX2 1
#endif

#ifdef QV_RASTER_AVX2
#if defined(__GNUC__) && !defined(__clang__)
// The vector helpers stay inside this file; no caller outside sees their calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
// Eight pixels at a time where the processor has AVX2. Lane j runs from s + j ds, u + j du,
// v + j dv, which wraps exactly as adding the steps one pixel at a time does, so the picture is
// the same bit for bit. Table bytes come from the aligned 4-byte word that holds them, so no
// read passes the end of a table whose size the draw already checked.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

__attribute__((target("avx2"))) inline __m256i GatherBytes(const uint8_t* base, __m256i index) {
    __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                                          _mm256_andnot_si256(_mm256_set1_epi32(3), index), 1);
    __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
    return _mm256_and_si256(_mm256_srlv_epi32(word, shift), _mm256_set1_epi32(255));
}

__attribute__((target("avx2"))) inline __m256i Load8(const void* p, bool isSigned) {
    __m128i b = _mm_loadl_epi64(static_cast<const __m128i*>(p));
    return isSigned ? _mm256_cvtepi8_epi32(b) : _mm256_cvtepu8_epi32(b);
}

// a, a + d, ... a + 7 d.
__attribute__((target("avx2"))) inline __m256i Lanes(uint32_t a, uint32_t d) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(a)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(d))));
}

// Draws the first n & ~7 of n rightward masked pixels; returns how many it drew. Only the
// masked fills take it: the gathers lose to the plain loops of the unmasked ones.
template <bool Smooth>
__attribute__((target("avx2"))) int PixelsAvx2(const PixelArgs args, uint8_t* dst, const int8_t* mask, int n,
                                               uint32_t s, uint32_t u, uint32_t v, uint32_t ds, uint32_t du,
                                               uint32_t dv) {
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
#endif

// The inner loop: n pixels `stride` apart, coordinates advancing by their steps. Accumulators
// are unsigned so that they wrap like the texture does.
template <class Op, bool Smooth, int Stride>
inline void Pixels(const PixelArgs args, uint8_t* dst, const int8_t* mask, int n, uint32_t s, uint32_t u,
                   uint32_t v, uint32_t ds, uint32_t du, uint32_t dv) {
    const uint8_t* const tex = args.texture;
    const uint8_t* const shade = args.shade;
    const uint8_t* const blend = args.blend;
    const uint32_t rowMask = args.rowMask;
    const int32_t level = args.maskLevel;
#ifdef QV_RASTER_AVX2
    if constexpr (Stride == 1 && Op::kUsesMask) {
        if (n >= 8 && HasAvx2()) {
            int done = PixelsAvx2<Smooth>(args, dst, mask, n, s, u, v, ds, du, dv);
            dst += done;
            if constexpr (Op::kUsesMask) mask += done;
            n -= done;
            s += ds * uint32_t(done);
            u += du * uint32_t(done);
            v += dv * uint32_t(done);
        }
    }
#endif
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

// One row. A rightward span runs from the left edge and never reaches column W - 1; a leftward
// span runs from the right edge down to column 0 at most.
template <class Op, bool Smooth, bool Rightward>
inline void Span(const Setup& st, int row, const Edge& left, const Edge& right) {
    int first, count;
    if constexpr (Rightward) {
        first = left.x >> 16;
        int end = std::min(right.x >> 16, st.width - 1);
        count = int16_t(end - first);
    } else {
        first = right.x >> 16;
        int stop = std::max(left.x >> 16, -1);
        count = first - stop;
    }
    int w = WrapSub(right.x, left.x) >> 16;
    // A span with pixels always has a width of 0 to 4095; the tests only keep stray values away
    // from the table.
    if (count <= 0 || w < 0 || w >= kMaxExtent) return;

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
    Pixels<Op, Smooth, kStep>(st.Args(), dst, mask, n, uint32_t(from.s), uint32_t(from.u), uint32_t(from.v), ds, du, dv);
}

struct Corners {
    const TriangleVertex* top;
    const TriangleVertex* mid;
    const TriangleVertex* bottom;
};

// Down from the top corner when no corner lies above row 0, else up from the bottom corner;
// a downward walk never draws the bottom row, an upward one never the top row.
template <class Op, bool Smooth, bool Rightward>
void Walk(const Setup& st, const Corners& c, bool up, bool shortIsLeft) {
    const TriangleVertex& first = up ? *c.bottom : *c.top;
    const TriangleVertex& last = up ? *c.top : *c.bottom;
    const TriangleVertex& mid = *c.mid;
    const int dir = up ? -1 : 1;
    Edge longEdge, shortEdge;
    longEdge.Start(first, last, st.recip);
    shortEdge.Start(first, mid, st.recip);
    auto rows = [&](int row, int n) {
        const Edge& left = shortIsLeft ? shortEdge : longEdge;
        const Edge& right = shortIsLeft ? longEdge : shortEdge;
        for (; n > 0; --n, row += dir) {
            Span<Op, Smooth, Rightward>(st, row, left, right);
            longEdge.Step();
            shortEdge.Step();
        }
    };
    if (up) {
        rows(first.y, first.y - std::max<int>(mid.y, -1));
        if (mid.y < 0) return;
    } else {
        rows(first.y, std::min<int>(mid.y, st.height) - first.y);
        if (mid.y >= st.height) return;
    }
    shortEdge.Start(mid, last, st.recip);
    rows(mid.y, up ? mid.y + 1 : std::min<int>(last.y, st.height) - mid.y);
}

// The corner order: the rules give three different corners for any three rows.
Corners SortByRow(std::span<const TriangleVertex, 3> t) {
    int y0 = t[0].y, y1 = t[1].y, y2 = t[2].y;
    int top, bottom;
    if (y0 < y1) {
        top = y2 > y0 ? 0 : 2;
        bottom = y2 >= y1 ? 2 : 1;
    } else {
        top = y2 < y1 ? 2 : 1;
        bottom = y2 > y0 ? 2 : 0;
    }
    return {&t[top], &t[3 - top - bottom], &t[bottom]};
}

// True when the triangle lies along one axis in a way that is never drawn: past both edges,
// too large, or wholly off the low or high side.
inline bool RejectAxis(int a, int b, int c, int size) {
    int lo = std::min({size - 1, a, b, c});
    int hi = std::max({0, a, b, c});
    return (lo < 0 && hi >= size) || hi - lo >= kMaxExtent || hi <= 0 || lo >= size - 1;
}

bool SurfaceHolds(const platform::Surface8& s, int width, int height) {
    return s.pixels && s.width >= width && s.height >= height && s.pitch >= width;
}

template <class Op>
void Draw(std::span<const TriangleVertex, 3> t) {
    const RenderState& rs = gRenderState;
    Setup st;
    st.width = rs.RasterWidth;
    st.height = rs.RasterHeight;
    if (st.width <= 0 || st.height <= 0 || !SurfaceHolds(rs.ColourTarget, st.width, st.height)) return;
    if (Op::kUsesMask && !SurfaceHolds(rs.MaskTarget, st.width, st.height)) return;
    st.rowMask = uint32_t(rs.TextureRowMask);
    if (rs.TexturePixels.size() < size_t(st.rowMask) + kTextureWidth) return;
    st.texture = rs.TexturePixels.data();
    st.recip = rs.ReciprocalTable.data();
    st.colour = rs.ColourTarget.pixels;
    st.colourPitch = rs.ColourTarget.pitch;
    if constexpr (Op::kUsesMask) {
        st.mask = reinterpret_cast<const int8_t*>(rs.MaskTarget.pixels);
        st.maskPitch = rs.MaskTarget.pitch;
    }
    st.blend = rs.BlendTable.data();
    st.maskLevel = int8_t(t[1].flag);

    const bool smooth = !Op::kFlatOnly && rs.SmoothShading != 0;
    st.shade = rs.ShadeTable.data();
    if (!smooth) st.shade += ((t[0].shade + t[1].shade + t[2].shade) / 3 % kShadeLevels) * 256;

    Corners c = SortByRow(t);
    if (RejectAxis(t[0].x, t[1].x, t[2].x, st.width) || RejectAxis(t[0].y, t[1].y, t[2].y, st.height)) return;
    int height = c.bottom->y - c.top->y;
    if (height <= 0) return;
    // Where the long edge crosses the middle row, (a / height) truncated, against the middle
    // corner's column d, without a divide: trunc(a / h) > d is a >= (d + 1) h for a >= 0 and
    // a > d h below.
    int64_t a = int64_t(c.mid->y - c.top->y) * (c.bottom->x - c.top->x);
    int64_t d = c.mid->x - c.top->x;
    bool shortIsLeft = a >= 0 ? a >= (d + 1) * height : a > d * height;
    bool up = std::min({t[0].y, t[1].y, t[2].y}) < 0;
    bool rightward = std::min({t[0].x, t[1].x, t[2].x}) >= 0;

    if (smooth) {
        if (rightward) Walk<Op, true, true>(st, c, up, shortIsLeft);
        else Walk<Op, true, false>(st, c, up, shortIsLeft);
    } else {
        if (rightward) Walk<Op, false, true>(st, c, up, shortIsLeft);
        else Walk<Op, false, false>(st, c, up, shortIsLeft);
    }
}

}  // namespace

void DrawTriMasked(std::span<const TriangleVertex, 3> tri) { Draw<MaskedOp>(tri); }
void DrawTriMaskedMesh(std::span<const TriangleVertex, 3> tri) { Draw<MaskedMeshOp>(tri); }
void DrawTri(std::span<const TriangleVertex, 3> tri) { Draw<PlainOp>(tri); }
void DrawTriBlend(std::span<const TriangleVertex, 3> tri) { Draw<BlendOp>(tri); }
void DrawTriFlatOpaque(std::span<const TriangleVertex, 3> tri) { Draw<FlatOpaqueOp>(tri); }

}  // namespace qv
