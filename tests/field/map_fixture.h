#pragma once
// A small hand-made map in memory: the seven files built straight from their layout.
#include <array>
#include <cstdint>
#include <vector>

#include "field/field_view.h"
#include "field/map.h"

namespace qv::test {

// Record number of world cell (x, y) in the .MPH file.
inline int CellRecordNumber(int x, int y) { return ((x + y + 64) & 127) * 64 + (((x - y + 64) / 2) & 63); }

struct CellSpec {
    std::array<uint8_t, 4> layer0{};
    std::array<uint8_t, 4> layer1{};
    uint16_t pass0 = 0, pass1 = 0, floor0 = 0, floor1 = 0;
};

inline void PutCell(std::vector<uint8_t>& mph, int x, int y, const CellSpec& c) {
    uint8_t* p = mph.data() + size_t(CellRecordNumber(x, y)) * 16;
    for (int i = 0; i < 4; ++i) p[i] = c.layer0[i], p[4 + i] = c.layer1[i];
    p[8] = uint8_t(c.pass0), p[9] = uint8_t(c.pass0 >> 8);
    p[10] = uint8_t(c.pass1), p[11] = uint8_t(c.pass1 >> 8);
    p[12] = uint8_t(c.floor0), p[13] = uint8_t(c.floor0 >> 8);
    p[14] = uint8_t(c.floor1), p[15] = uint8_t(c.floor1 >> 8);
}

// colorTiles tiles whose pixels encode (tile, x, y); tile numbers cycle through one more than
// were loaded so some screen tiles name a missing tile.
inline MapFiles MakeMapFiles(int colorTiles = 7, int depthTiles = 5) {
    MapFiles f;
    f.ptb.emplace(size_t(colorTiles) * 256);
    for (size_t i = 0; i < f.ptb->size(); ++i) (*f.ptb)[i] = uint8_t((i / 256) * 31 + (i % 256) * 7);
    f.ptm.emplace(size_t(depthTiles) * 256);
    for (size_t i = 0; i < f.ptm->size(); ++i) (*f.ptm)[i] = uint8_t((i / 256) * 5 + (i % 16));
    f.mpb.emplace(131072);
    f.mpm.emplace(131072);
    f.mpz.emplace(65536);
    for (int i = 0; i < 65536; ++i) {
        uint16_t c = uint16_t((i * 7 + i / 256) % (colorTiles + 1));
        uint16_t d = uint16_t((i * 3 + i / 256 * 5) % (depthTiles + 1));
        (*f.mpb)[size_t(i) * 2] = uint8_t(c), (*f.mpb)[size_t(i) * 2 + 1] = uint8_t(c >> 8);
        (*f.mpm)[size_t(i) * 2] = uint8_t(d), (*f.mpm)[size_t(i) * 2 + 1] = uint8_t(d >> 8);
        (*f.mpz)[size_t(i)] = uint8_t(i * 13 + i / 256);
    }
    f.mph.emplace(131072);
    f.pal.emplace(768);
    for (int i = 0; i < 768; ++i) (*f.pal)[size_t(i)] = uint8_t(i);
    return f;
}

// Field-view-sized colour and depth buffers lent to gFieldBuffers for the test's lifetime.
struct LentBuffers {
    std::vector<uint8_t> color = std::vector<uint8_t>(656 * 416, 0xEE);
    std::vector<uint8_t> depth = std::vector<uint8_t>(656 * 416, 0xEE);
    LentBuffers() {
        gFieldBuffers.color = {656, 416, 656, color.data()};
        gFieldBuffers.depth = {656, 416, 656, depth.data()};
    }
    ~LentBuffers() { gFieldBuffers = {}; }
};

}  // namespace qv::test
