// The sample builder's step for the title screen: its picture and sprite sheets become
// FACE\TITLE.BMP and FACE\SHEET0..5.BMP, drawn in the model colour ramps.
#include <algorithm>
#include <cmath>

#include "tools/gamedata/cd_build.h"
#include "tools/gamedata/game_build.h"
#include "tools/gamedata/map_files.h"
#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {

namespace {

// The sheets carry a grey colour table; the game reads only the pixel offset and the rows.
std::vector<uint8_t> GreyBmp8(int width, int height, const std::vector<uint8_t>& pixels) {
    std::vector<uint32_t> grey(256);
    for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101u;
    return WriteBmp8(width, height, grey, pixels);
}

int RampColour(Ramp r, int shade) { return kRampBase + int(r) * kRampShades + std::clamp(shade, 0, kRampShades - 1); }

// 5 x 7 capitals for the title word.
const char* Glyph(char c) {
    switch (c) {
        case 'Q': return " ### #   ##   ##   ## # ##  #  ## #";
        case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
        case 'O': return " ### #   ##   ##   ##   ##   # ### ";
        case 'R': return "#### #   ##   ##### # #  #  # #   #";
        case 'V': return "#   ##   ##   ##   # # #  # #   # ";
        case 'A': return " ### #   ##   #######   ##   ##   #";
        case 'N': return "#   ###  ## # ##  ###   ##   ##   #";
        case 'E': return "######    #    #### #    #    #####";
        default: return "                                   ";
    }
}

std::vector<uint8_t> TitlePicture() {
    const int w = 640, h = 400;
    std::vector<uint8_t> p(size_t(w) * h, 0);
    auto put = [&](int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < w && y < h) p[size_t(y) * w + x] = uint8_t(c);
    };
    // Hills along the bottom, lighter toward their tops.
    for (int x = 0; x < w; ++x) {
        int top = 330 + int(22 * std::sin(x / 53.0) + 12 * std::sin(x / 17.0 + 1.0));
        for (int y = top; y < h; ++y) put(x, y, RampColour(kGreen, 5 - (y - top) / 12));
    }
    // The title word in gold with a dark rim, eight pixels per glyph dot.
    const std::string word = "QUORVANE";
    const int dot = 9, left = (w - int(word.size()) * 6 * dot) / 2, top = 120;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < word.size(); ++i) {
            const char* g = Glyph(word[i]);
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx) {
                    if (g[gy * 5 + gx] != '#') continue;
                    int x0 = left + int(i) * 6 * dot + gx * dot, y0 = top + gy * dot;
                    for (int y = -2; y < dot + 2; ++y)
                        for (int x = -2; x < dot + 2; ++x) {
                            bool inside = x >= 0 && y >= 0 && x < dot && y < dot;
                            if (pass == 0 && !inside) put(x0 + x, y0 + y, RampColour(kDark, 1));
                            if (pass == 1 && inside) put(x0 + x, y0 + y, RampColour(kGold, 7 - (gy * dot + y) * 5 / (7 * dot)));
                        }
                }
        }
    // A thin gold line under it.
    for (int x = 120; x < 520; ++x) put(x, top + 8 * dot, RampColour(kGold, 4));
    return p;
}

// Sixteen frames of 60 x 90 stacked: a glowing mote that breathes (sheets 0..4) or a sparkle
// that fades from frame 0 (sheet 5).
std::vector<uint8_t> SpriteSheet(int sheet) {
    const int w = 60, fh = 90;
    static constexpr Ramp kRamps[5] = {kGold, kBlue, kRed, kGreen, kSkin};
    std::vector<uint8_t> p(size_t(w) * fh * 16, 0);
    for (int f = 0; f < 16; ++f) {
        const double phase = f * 3.14159265358979 / 8;
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = x - 29.5, dy = y - 44.5;
                int c = 0;
                if (sheet < 5) {
                    const double r = 9 + 3 * std::sin(phase), d = std::sqrt(dx * dx + dy * dy);
                    if (d < r) c = RampColour(kRamps[sheet], 7 - int(d * 5 / r));
                } else {
                    const double len = 26.0 * (15 - f) / 15;
                    const bool ray = (std::abs(dx) < 1.5 && std::abs(dy) < len) || (std::abs(dy) < 1.5 && std::abs(dx) < len);
                    if (ray) c = RampColour(kGold, 7 - int((std::abs(dx) + std::abs(dy)) * 6 / (len + 1)));
                }
                p[size_t(f * fh + y) * w + x] = uint8_t(c);
            }
    }
    return p;
}

}  // namespace

bool BuildTitlePictures(GameBuild& build, std::string*) {
    build.Add("FACE", "TITLE.BMP", GreyBmp8(640, 400, TitlePicture()));
    for (int k = 0; k < 6; ++k) build.Add("FACE", "SHEET" + std::to_string(k) + ".BMP", GreyBmp8(60, 1440, SpriteSheet(k)));
    return true;
}

}  // namespace qv::gamedata
