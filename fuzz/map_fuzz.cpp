// The seven map files cut from one input, loaded, then drawn and queried everywhere a walker
// or the camera could reach.
//
// Input: byte 0 = which files are present (bit k for file k: PTB PTM MPB MPM MPZ MPH PAL),
// byte 1 = which present files are zero-filled up to their full size (PTB and PTM: to 64
// tiles, enough to reach every tile number a short map uses), then seven little-endian 16-bit
// lengths; the files' bytes follow in that order. One full draw and a few scrolls per input keep
// the target fast enough to explore.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <vector>

#include "field/field_view.h"
#include "field/map.h"

namespace {

using namespace qv;

constexpr size_t kFull[7] = {64 * 256, 64 * 256, 131072, 131072, 65536, 131072, 768};

std::vector<uint8_t> gColor(size_t(kFieldBufferWidth) * kFieldBufferHeight);
std::vector<uint8_t> gDepth(gColor.size());

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    const uint8_t present = data[0], pad = data[1];
    size_t pos = 16;
    // The files live from input to input, so their bytes are not allocated afresh each time.
    static MapFiles f;
    std::optional<std::vector<uint8_t>>* files[7] = {&f.ptb, &f.ptm, &f.mpb, &f.mpm, &f.mpz, &f.mph, &f.pal};
    for (int k = 0; k < 7; ++k) {
        size_t n = size_t(data[2 + 2 * k]) | size_t(data[3 + 2 * k]) << 8;
        n = std::min(n, size - pos);
        auto& file = *files[k];
        if (present & (1 << k)) {
            if (!file) file.emplace();
            file->assign(data + pos, data + pos + n);
            if ((pad & (1 << k)) && file->size() < kFull[k]) file->resize(kFull[k]);
        } else {
            file.reset();
        }
        pos += n;
    }
    gFieldBuffers.color = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, gColor.data()};
    gFieldBuffers.depth = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, gDepth.data()};
    LoadMapFiles(f);

    // The view wanders over the map from input to input, at most a tile a step, so each draw
    // brings in only the edges (the first draw of the run is whole); every input also gets its
    // queries, a few small repairs and single tiles.
    const int32_t one = 65536;
    static int32_t sx = 100 * one, sy = 100 * one;
    uint32_t seed = uint32_t(size) * 2654435761u;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    ClearRepairMarks();
    for (int i = 0; i < 6; ++i) {
        if (i < 2) {  // a scroll moves both whole buffers: two a run are plenty
            sx = std::clamp(sx + int32_t(next() % (2u * one + 1)) - one, -20 * one, 280 * one);
            sy = std::clamp(sy + int32_t(next() % (2u * one + 1)) - one, -20 * one, 280 * one);
            DrawBackground(sx, sy);
        }
        int32_t x = int32_t(next()), y = int32_t(next());
        for (int layer = 0; layer < 3; ++layer) {
            GetGroundHeight(x, y, layer);
            GetFloorType(x, y, layer);
            for (int d = -1; d < 6; ++d) TestStep(x, y, d, layer);
        }
        const int left = int(next() % 720) - 40, top = int(next() % 480) - 40;
        RepairBackgroundBox(left, top, left + int(next() % 48), top + int(next() % 48));
        uint8_t tile[16 * 16], tileDepth[16 * 16];
        DrawMapTile(int(next() % 300) - 20, int(next() % 300) - 20, tile, tileDepth, 16);
        ScreenToWorld(int(next() % 64) - 12, int(next() % 64) - 12, int32_t(next()));
        IsOutsideDrawArea(x, y, int32_t(next()));
    }
    return 0;
}
