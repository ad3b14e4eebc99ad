/*
 * Blends each base colour towards one colour, then scales it per channel, capped at 255; a red
 * scale of 0 gives grey instead.
 */
#include "engine/field_palette.h"

#include <algorithm>

namespace qv {

void ComputeFieldColors(const FieldColorState& s,
                        std::span<platform::PaletteEntry, kFieldColorCount> out) {
    const uint64_t a = s.amount, na = 255 - a;
    const uint64_t br = s.blend[0], bg = s.blend[1], bb = s.blend[2];
    // Scales are stored unbounded; 64-bit products keep a large one from wrapping around.
    const uint64_t mr = uint64_t(std::max(s.scale[0], 0));
    const uint64_t mg = uint64_t(std::max(s.scale[1], 0));
    const uint64_t mb = uint64_t(std::max(s.scale[2], 0));
    auto limit = [](uint64_t v) { return uint8_t(std::min<uint64_t>(v, 255)); };
    for (int i = 0; i < kFieldColorCount; ++i) {
        const uint64_t r = s.base[size_t(i)], g = s.base[size_t(256 + i)],
                       b = s.base[size_t(512 + i)];
        platform::PaletteEntry& e = out[size_t(i)];
        e.flags = platform::kPcReserved;
        // Negative scales were raised to 0, so a negative red also lands here; green and blue
        // scales are then ignored.
        if (mr == 0) {
            // Each division truncates: base white at amount 0 gives 27 + 148 + 75 = 250.
            uint64_t y = (bb * a + (29 * b / 256) * na) / 256 + (bg * a + (150 * g / 256) * na) / 256 +
                         (br * a + (77 * r / 256) * na) / 256;
            e.red = e.green = e.blue = limit(y);
            continue;
        }
        // 65280 is 255 * 256, so scale 255 turns an unblended 255 into 254.
        uint8_t r2 = limit((br * a + r * na) * mr / 65280);
        uint8_t g2 = limit((bg * a + g * na) * mg / 65280);
        uint8_t b2 = limit((bb * a + b * na) * mb / 65280);
        // Blue is 0 here and takes green's capped value: red 200, green 180 become 200, 100, 100.
        if (mb == 0) {
            uint8_t gb = std::min<uint8_t>(g2, uint8_t(r2 / 2));
            g2 = b2 = gb;
        }
        e.red = r2;
        e.green = g2;
        e.blue = b2;
    }
}

}  // namespace qv
