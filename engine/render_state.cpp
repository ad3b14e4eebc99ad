#include "engine/render_state.h"

#include <algorithm>

#include "engine/pak.h"
#include "platform/message_box.h"

namespace qv {

namespace {

// Fills the table from the file; false when the file is missing or shorter than the table.
// Bytes the file does not supply are 0.
bool ReadTable(std::string_view path, std::string_view name, std::span<uint8_t> table) {
    std::fill(table.begin(), table.end(), uint8_t{0});
    auto bytes = PakReadWhole(path);
    if (bytes) std::copy_n(bytes->begin(), std::min(bytes->size(), table.size()), table.begin());
    if (bytes && bytes->size() >= table.size()) return true;
    platform::MessageBox(nullptr, std::string(name) + " error");
    return false;
}

}  // namespace

void RasterLoadTables() {
    RenderState& rs = gRenderState;
    if (rs.TablesLoaded) return;
    bool shadeOk = ReadTable("data\\shade.tbl", "shade.tbl", rs.ShadeTable);
    // Stored colours are 0-based; the palette's first ten entries belong to the system.
    for (uint8_t& c : rs.ShadeTable) c = uint8_t(c + 10);
    bool blendOk = ReadTable("data\\trans.tbl", "trans.tbl", rs.BlendTable);
    rs.TablesLoaded = shadeOk && blendOk;
}

int32_t RasterGetSmooth() { return gRenderState.SmoothShading; }

void RasterSetSmooth(int32_t flag) { gRenderState.SmoothShading = flag; }

void RasterSetClip(int16_t width, int16_t height) {
    gRenderState.RasterWidth = width;
    gRenderState.RasterHeight = height;
}

void RasterSetTarget(const platform::Surface8& colour) { gRenderState.ColourTarget = colour; }

void RasterSetMask(const platform::Surface8& mask) { gRenderState.MaskTarget = mask; }

void RasterSetTexture(std::span<const uint8_t> pixels, int sizeClass) {
    int c = sizeClass & 15;
    while (c > 0 && (size_t(kTextureWidth) << c) > pixels.size()) --c;
    if (pixels.size() < size_t(kTextureWidth)) pixels = {};
    gRenderState.TexturePixels = pixels;
    gRenderState.TextureRowMask = ((1 << c) - 1) * kTextureWidth;
}

}  // namespace qv
