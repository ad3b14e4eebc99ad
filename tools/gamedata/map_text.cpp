// A map written as text:
//
//   # comment
//   legend CHAR R,G,B HEIGHT walk|block [floor N]   HEIGHT in quarter cells (0..60); 33 legends
//   origin X Y                                       world cell of the grid's first character
//   grid                                             then one line per row of cells (+Y down),
//   ##########                                       one character per cell (+X across)
//
// Cells outside the grid are solid and black. Neighbouring walkable cells are joined when their
// heights differ by at most two quarters; anything else is a wall.
#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/byte_reader.h"
#include "tools/gamedata/map_files.h"
#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {

namespace {

// What one legend character stands for. height is in quarter cells and floor is the number copied
// into the cell record.
struct Kind {
    uint8_t rgb[3];
    int height = 0;
    bool walk = true;
    int floor = 0;
    int colorBase = 0;  // four palette indices: top light, top dark, +X side, +Y side
};

// A picture position in pixels. Pixel() sends cell corner (16, 16) at height 0 to (2048, 1504). A
// cell's top is a diamond 64 wide and 32 high, and one cell of height lifts it by 32 pixels.
struct Pt {
    double x, y;
};

// Pixel of a world point (cells; z in cells).
Pt Pixel(double x, double y, double z) { return {(x - y + 64.0) * 32.0, (x + y - 2.0 * z + 62.0) * 16.0}; }

// Fills a convex polygon by pixel centres.
void FillConvex(MapPicture& pic, const std::vector<Pt>& p, uint8_t color, uint8_t depth) {
    double top = 1e9, bottom = -1e9;
    for (const auto& q : p) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    // A row counts when its centre, y + 0.5, lies inside the shape: top 10.2 and bottom 12.6 give
    // rows 10 to 12. The limits also clip the shape to the picture.
    int y0 = std::max(0, int(std::ceil(top - 0.5))), y1 = std::min(kMapPixels - 1, int(std::floor(bottom - 0.5)));
    for (int y = y0; y <= y1; ++y) {
        double cy = y + 0.5, left = 1e9, right = -1e9;
        for (size_t i = 0; i < p.size(); ++i) {
            Pt a = p[i], b = p[(i + 1) % p.size()];
            // Taking one end as inclusive and the other as exclusive counts a shared corner once
            // and leaves out level edges, which would divide by zero below. If no edge crosses the
            // row, left stays above right and nothing is drawn.
            if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
                double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
                left = std::min(left, x), right = std::max(right, x);
            }
        }
        int x0 = std::max(0, int(std::ceil(left - 0.5))), x1 = std::min(kMapPixels - 1, int(std::floor(right - 0.5)));
        for (int x = x0; x <= x1; ++x) {
            size_t i = size_t(y) * kMapPixels + size_t(x);
            pic.color[i] = color;
            pic.depth[i] = depth;
        }
    }
}

uint8_t Shade(uint8_t v, int percent) { return uint8_t(v * percent / 100); }

}  // namespace

// Reads the whole text first, then checks that the grid fits, and only then touches out. On
// failure out is therefore unchanged, and checks made after reading report the last line's number.
bool ParseMapText(const std::string& text, MapPicture& out, std::string* error) {
    auto fail = [&](int line, const std::string& why) {
        if (error) *error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    std::map<char, Kind> kinds;
    std::vector<std::string> grid;
    // Used when the text has no origin line.
    int ox = 16, oy = 16;
    bool inGrid = false;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Tested before anything else, so once the grid has begun, # is a cell character and not a
        // comment. Empty lines are skipped and take up no row.
        if (inGrid) {
            if (!line.empty()) grid.push_back(line);
            continue;
        }
        std::istringstream ws(line);
        std::string word;
        if (!(ws >> word) || word[0] == '#') continue;
        if (word == "legend") {
            std::string ch, rgb, walk;
            Kind k;
            // Reading with >> skips blanks, so a space can never be a legend character, and a
            // space inside a grid row is later refused as unknown.
            if (!(ws >> ch >> rgb >> k.height >> walk) || ch.size() != 1) return fail(lineNo, "legend C R,G,B HEIGHT walk|block");
            int r = 0, g = 0, b = 0;
            if (std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) != 3) return fail(lineNo, "colour is R,G,B");
            // Colour values out of range are clamped, not refused.
            k.rgb[0] = uint8_t(std::clamp(r, 0, 255)), k.rgb[1] = uint8_t(std::clamp(g, 0, 255)), k.rgb[2] = uint8_t(std::clamp(b, 0, 255));
            if (k.height < 0 || k.height > 60) return fail(lineNo, "height is 0..60 quarter cells");
            if (walk != "walk" && walk != "block") return fail(lineNo, "walk or block");
            k.walk = walk == "walk";
            std::string extra;
            if (ws >> extra) {
                if (extra != "floor" || !(ws >> k.floor) || k.floor < 0 || k.floor > 65535) return fail(lineNo, "floor N");
            }
            if (kinds.size() >= 33) return fail(lineNo, "too many legends (33 at most: the model colours follow)");
            // Index 10 is kept for the void. The first legend takes 11 to 14, the second 15 to 18,
            // and the 33rd distinct one ends at 142.
            k.colorBase = 11 + int(kinds.size()) * 4;
            kinds[ch[0]] = k;
        } else if (word == "origin") {
            if (!(ws >> ox >> oy) || ox < 1 || oy < 1) return fail(lineNo, "origin X Y");
        } else if (word == "grid") {
            inGrid = true;
        } else {
            return fail(lineNo, "unknown word " + word);
        }
    }
    if (grid.empty()) return fail(lineNo, "no grid");
    size_t width = 0;
    for (const auto& row : grid) width = std::max(width, row.size());
    // These limits keep every corner inside the 4096-pixel picture: the largest x + y, 186, lands
    // at pixel row (186 + 62) * 16 = 3968. Keeping width plus height to 120 also holds the grid to
    // fewer than 128 diagonals, so no two cells share a record below.
    if (ox + int(width) > 62 + oy || oy + int(grid.size()) > 60 + ox || int(width + grid.size()) > 120 || ox + oy + int(width + grid.size()) > 186)
        return fail(lineNo, "the grid does not fit the picture");
    for (const auto& row : grid)
        for (char c : row)
            if (!kinds.count(c)) return fail(lineNo, std::string("no legend for '") + c + "'");

    // Palette: colour 10 stays black for the void.
    out.palette.fill(0);
    // Characters and objects keep their colours on every map; the legend's own colours win.
    ApplyModelRamps(out.palette);
    // A legend component of 200 gives shades 200, 176, 140 and 104. Planes are 0-based, so index
    // 11 is entry 1 of each plane.
    for (const auto& [c, k] : kinds) {
        const int percents[4] = {100, 88, 70, 52};
        for (int s = 0; s < 4; ++s)
            for (int ch = 0; ch < 3; ++ch) out.palette[size_t(ch * 256 + k.colorBase - 10 + s)] = Shade(k.rgb[ch], percents[s]);
    }
    std::fill(out.color.begin(), out.color.end(), 10);
    std::fill(out.depth.begin(), out.depth.end(), 0x80);
    std::fill(out.cells.begin(), out.cells.end(), 0);

    // Returns null outside the grid and past the end of a short row; the drawing and the passage
    // test both treat that as no cell.
    auto kindAt = [&](int gx, int gy) -> const Kind* {
        if (gy < 0 || gy >= int(grid.size()) || gx < 0 || gx >= int(grid[size_t(gy)].size())) return nullptr;
        return &kinds.at(grid[size_t(gy)][size_t(gx)]);
    };
    // Every cell record starts blocked on all sides.
    for (int i = 0; i < 8192; ++i) {
        platform::PutU16(out.cells.data() + size_t(i) * 16 + 8, 0xFFFF);
        platform::PutU16(out.cells.data() + size_t(i) * 16 + 10, 0xFFFF);
    }
    // Back to front: rising x + y.
    const int gw = int(width), gh = int(grid.size());
    // Cells further down the picture are drawn later, so tall blocks cover what stands behind
    // them. The last diagonal is that of the far corner, (gw - 1) + (gh - 1).
    for (int s = 0; s <= gw + gh - 2; ++s) {
        for (int gy = 0; gy < gh; ++gy) {
            int gx = s - gy;
            const Kind* k = kindAt(gx, gy);
            if (!k) continue;
            const int x = ox + gx, y = oy + gy;
            const double z = k->height / 4.0;
            // Level walkable ground gets 0x80, the same depth as the void. Anything else gets its
            // diagonal less 64 as a signed byte: cell (16, 16) gives -32, or 0xE0. The fit check
            // keeps this between -62 and 120, so it never equals 0x80, which is -128.
            const uint8_t depth = (k->walk && k->height == 0) ? 0x80 : uint8_t(int8_t(x + y - 64));
            auto drop = [&](const Kind* n) { return n ? n->height / 4.0 : 0.0; };
            // Top heights of the neighbours on the two visible sides, or 0 where there is none. A
            // side wall reaches only down to the neighbour's top and is left out when the
            // neighbour is as high or higher.
            const double zx = drop(kindAt(gx + 1, gy)), zy = drop(kindAt(gx, gy + 1));
            if (zx < z)
                FillConvex(out, {Pixel(x + 1, y, z), Pixel(x + 1, y + 1, z), Pixel(x + 1, y + 1, zx), Pixel(x + 1, y, zx)},
                           uint8_t(k->colorBase + 2), depth);
            if (zy < z)
                FillConvex(out, {Pixel(x, y + 1, z), Pixel(x + 1, y + 1, z), Pixel(x + 1, y + 1, zy), Pixel(x, y + 1, zy)},
                           uint8_t(k->colorBase + 3), depth);
            // The top is drawn with one of two shades chosen by the parity of x + y, which makes a
            // chequered floor.
            FillConvex(out, {Pixel(x, y, z), Pixel(x + 1, y, z), Pixel(x + 1, y + 1, z), Pixel(x, y + 1, z)},
                       uint8_t(k->colorBase + ((x + y) & 1)), depth);

            // Records are laid out by diagonals: x + y picks one of 128 rows and half of x - y one
            // of 64 columns. Cell (16, 16) is row 96, column 32, record 6176. On one diagonal x -
            // y changes in steps of 2, so halving it keeps neighbours apart.
            uint8_t* rec = out.cells.data() + size_t(((x + y + 64) & 127) * 64 + (((x - y + 64) / 2) & 63)) * 16;
            for (int i = 0; i < 8; ++i) rec[i] = uint8_t(k->height);
            static constexpr int kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};
            uint16_t pass = 0;
            for (int d = 0; d < 4; ++d) {
                const Kind* n = kindAt(gx + kDx[d], gy + kDy[d]);
                // The test gives the same answer from both cells, so a passage is open both ways
                // or closed both ways. A missing neighbour is a wall.
                bool open = k->walk && n && n->walk && std::abs(n->height - k->height) <= 2;
                // One group of four bits per direction, +X lowest, then +Y, -X and -Y; 0 is open
                // and 15 closed. A cell open only towards +X gets 0xFFF0.
                pass |= uint16_t((open ? 0 : 15) << (4 * d));
            }
            platform::PutU16(rec + 8, pass);
            platform::PutU16(rec + 10, pass);
            platform::PutU16(rec + 12, uint16_t(k->floor));
            platform::PutU16(rec + 14, uint16_t(k->floor));
        }
    }
    return true;
}

}  // namespace qv::gamedata
