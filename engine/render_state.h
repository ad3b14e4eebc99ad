#pragma once
// The one render state every triangle rasteriser draws with: shade and blend tables, shading
// form, raster size, targets and the bound texture. Whichever view set it up last is in force.
#include <array>
#include <cstdint>
#include <span>

#include "engine/memory.h"
#include "platform/surface8.h"

namespace qv {

// One corner of a screen triangle. Only x, y, shade, u and v are read by the rasterisers, plus
// the mask level in the second corner; the rest is for the renderers.
struct TriangleVertex {
    int16_t x = 0;       // screen column, 0 = left column of the target
    int16_t y = 0;       // screen row, 0 = top row
    int16_t z = 0;       // first corner: the triangle's depth key
    uint8_t shade = 0;   // shade level 0..15
    uint8_t u = 0;       // texel column
    uint8_t v = 0;       // texel row
    uint8_t flag = 0;    // first corner: the primitive's flags (0x02 translucent); second: mask level
    int16_t sizeClass = 0;  // first corner: the texture has 2^sizeClass rows
    MemHandle texture = 0;  // first corner: the block holding the texture's pixels
};
static_assert(sizeof(TriangleVertex) == 16);

inline constexpr uint8_t kTranslucentFlag = 0x02;

// Three corners in any order. A renderer may also hand the rasterisers any three consecutive
// corners of a longer array.
struct TriangleRecord {
    std::array<TriangleVertex, 3> v;
};
static_assert(sizeof(TriangleRecord) == 48);

inline constexpr int kShadeLevels = 16;
inline constexpr int kTextureWidth = 256;
inline constexpr int kReciprocalEntries = 4096;

// floor(65536 / i) for i >= 1, 0 for i = 0.
constexpr std::array<int32_t, kReciprocalEntries> MakeReciprocalTable() {
    std::array<int32_t, kReciprocalEntries> t{};
    for (int i = 1; i < kReciprocalEntries; ++i) t[i] = int32_t((int64_t{1} << 32) / (int64_t(i) << 16));
    return t;
}

struct RenderState {
    std::array<uint8_t, 4096> ShadeTable{};   // level * 256 + texel -> palette index
    std::array<uint8_t, 65536> BlendTable{};  // new * 256 + old -> palette index
    bool TablesLoaded = false;
    int32_t SmoothShading = 1;
    int16_t RasterWidth = 0;
    int16_t RasterHeight = 0;
    std::array<int32_t, kReciprocalEntries> ReciprocalTable = MakeReciprocalTable();
    platform::Surface8 ColourTarget;
    platform::Surface8 MaskTarget;  // bytes read as signed levels
    std::span<const uint8_t> TexturePixels;  // 256 texels a row; empty = nothing bound
    int32_t TextureRowMask = 0;
};

inline RenderState gRenderState;

// Loads data\shade.tbl (10 added to every byte) and data\trans.tbl once. A missing or short
// table is reported and left unmarked, so the next view set-up tries again.
void RasterLoadTables();
int32_t RasterGetSmooth();
void RasterSetSmooth(int32_t flag);
void RasterSetClip(int16_t width, int16_t height);
void RasterSetTarget(const platform::Surface8& colour);
void RasterSetMask(const platform::Surface8& mask);
// Binds a locked texture block. The class is taken modulo 16; if the block is too small for
// that many rows the rows wrap at the largest power of two it does hold.
void RasterSetTexture(std::span<const uint8_t> pixels, int sizeClass);

// The texel at 16.16 coordinates (u, v): both wrap, u at 256 and v at the texture's rows.
inline uint8_t FetchTexel(const uint8_t* pixels, int32_t rowMask, int32_t u, int32_t v) {
    return pixels[((uint32_t(v) >> 8) & uint32_t(rowMask)) + ((uint32_t(u) >> 16) & 255u)];
}
// The shade level of a 16.16 smooth-shading accumulator: bits 16 to 19.
inline uint32_t ShadeLevel(int32_t s) { return (uint32_t(s) >> 16) & 15u; }

}  // namespace qv
