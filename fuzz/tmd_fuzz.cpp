// Reads a fuzzed model and draws it through the field renderer at a few facings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/render_state.h"
#include "engine/scene.h"
#include "field/field_view.h"
#include "field/map.h"

// Parses each input as a model and, if the reader accepts it, draws it three times with a flat
// texture into buffers that live for the whole process. The renderer is set up once, while the
// model and texture blocks are allocated per input and freed before returning, so repeated runs
// don't pile up memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> colour(size_t(qv::kFieldBufferWidth) * qv::kFieldBufferHeight);
    static std::vector<uint8_t> depth(colour.size());
    static const bool ready = [] {
        qv::gFieldBuffers.color = {qv::kFieldBufferWidth, qv::kFieldBufferHeight, qv::kFieldBufferWidth, colour.data()};
        qv::gFieldBuffers.depth = {qv::kFieldBufferWidth, qv::kFieldBufferHeight, qv::kFieldBufferWidth, depth.data()};
        qv::gRenderState.TablesLoaded = true;
        qv::InitFieldRenderer();
        qv::AllocModelScratch();
        return true;
    }();
    (void)ready;

    qv::TmdEntry model;
    if (!qv::ReadTmd(std::span(data, size), model)) return 0;
    qv::TimEntry texture;
    // Class 8 means 1 << 8 = 256 rows of 256 texels, so the block below must be 256 * 256 bytes.
    texture.sizeClass = 8;
    texture.pixels = qv::MemAlloc(256 * 256);
    std::memset(qv::MemLock(texture.pixels), 1, 256 * 256);
    qv::MemUnlock(texture.pixels);
    qv::MimEntry mim;
    mim.tmd = &model;
    mim.tim = &texture;
    qv::SceneObject o;
    o.descriptor = &mim;
    o.screenX = 328;
    o.screenY = 300;
    for (uint16_t yaw : {0, 77, 160}) {
        o.yaw = yaw;
        // The third pass scales 8192 times larger than the other two (0x4000000 / 8192), so very
        // large projected values are drawn too.
        qv::SetModelScale(yaw == 160 ? 0x4000000 : 8192);
        qv::DrawFieldModel(&o);
    }
    qv::MemFree(texture.pixels);
    qv::MemFree(model.vertices);
    qv::MemFree(model.normals);
    qv::MemFree(model.prims);
    return 0;
}
