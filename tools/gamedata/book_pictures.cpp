// The sample builder's step for the collect book: FACE\BOOK_00..09.BMP, the album's pages,
// and FACE\COIN_00..09.BMP, every coin of a page at its place. Book pictures index the first
// 144 game colours, the same the battle view uses: paper from the white ramp, leather and rings
// from the wood ramp, coins in gold and, every other one, in copper.
#include <cmath>

#include "field/book_page.h"
#include "tools/gamedata/battle_art.h"
#include "tools/gamedata/book_pictures.h"
#include "tools/gamedata/cd_build.h"
#include "tools/gamedata/game_build.h"
#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {
namespace {

int Paper(double level) { return BattleColour(kWhite, int(level * (kRampShades - 1) + 0.5)); }
int Leather(int shade) { return InBattle(kWood, shade); }

std::vector<uint32_t> BookColours() {
    const auto planes = BattlePalette();
    std::vector<uint32_t> c(256, 0);
    for (int i = 0; i < 256; ++i)
        c[size_t(i)] = uint32_t(planes[size_t(i)]) << 16 | uint32_t(planes[size_t(256 + i)]) << 8 |
                       planes[size_t(512 + i)];
    return c;
}

std::vector<uint8_t> BookPage(int page) {
    std::vector<uint8_t> p(kBookPixels);
    for (int y = 0; y < kBookHeight; ++y)
        for (int x = 0; x < kBookWidth; ++x) {
            // Paper, darker toward the spine in the middle and at the edges.
            const double spine = std::abs(x - kBookWidth / 2) / double(kBookWidth / 2);
            const double level = 0.6 + 0.4 * std::min(1.0, spine * 6) - 0.3 * std::pow(spine, 8);
            const bool edge = x < 6 || y < 6 || x >= kBookWidth - 6 || y >= kBookHeight - 6;
            p[size_t(y) * kBookWidth + size_t(x)] = uint8_t(edge ? Leather(2) : Paper(level));
        }
    // An empty ring for every coin's place.
    for (int k = 0; k < kCoinsPerPage; ++k) {
        const CoinCell c = BookCoinCell(k);
        const double cx = c.x + c.size / 2.0, cy = c.y + c.size / 2.0, r = c.size * 0.42;
        for (int y = c.y; y < c.y + c.size; ++y)
            for (int x = c.x; x < c.x + c.size; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (std::abs(d - r) < 1.5) p[size_t(y) * kBookWidth + size_t(x)] = uint8_t(Leather(5));
            }
    }
    // The page's number as a row of dots under the big coin.
    for (int n = 0; n <= page; ++n)
        for (int y = 300; y < 308; ++y)
            for (int x = 380 + n * 18; x < 388 + n * 18; ++x) p[size_t(y) * kBookWidth + size_t(x)] = uint8_t(Leather(3));
    return p;
}

// Gold and copper coins with a rim and a star, shaded from the upper left; zero is clear.
std::vector<uint8_t> CoinPicture(int page) {
    std::vector<uint8_t> p(kBookPixels, 0);
    for (int k = 0; k < kCoinsPerPage; ++k) {
        const CoinCell c = BookCoinCell(k);
        const double cx = c.x + c.size / 2.0, cy = c.y + c.size / 2.0, r = c.size * 0.40;
        const int points = 4 + (k + page) % 4;
        const Ramp metal = (k + page) % 2 ? kSkin : kGold;
        for (int y = c.y; y < c.y + c.size; ++y)
            for (int x = c.x; x < c.x + c.size; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
                if (d > r) continue;
                const double light = 0.5 - (dx + dy) / (4 * r);
                int shade = int(light * 8);
                if (d > r * 0.86) shade -= 2;  // the rim
                const double a = std::atan2(dy, dx) * points;
                const double star = r * (0.35 + 0.15 * std::cos(a));
                if (d < star) shade += 2;
                p[size_t(y) * kBookWidth + size_t(x)] = uint8_t(InBattle(metal, shade));
            }
    }
    return p;
}

}  // namespace

bool BuildBookPictures(GameBuild& build, std::string*) {
    const auto colours = BookColours();
    for (int page = 0; page < kBookPages; ++page) {
        char name[32];
        std::snprintf(name, sizeof name, "BOOK_%02d.BMP", page);
        build.Add("FACE", name, WriteBmp8(kBookWidth, kBookHeight, colours, BookPage(page)));
        std::snprintf(name, sizeof name, "COIN_%02d.BMP", page);
        build.Add("FACE", name, WriteBmp8(kBookWidth, kBookHeight, colours, CoinPicture(page)));
    }
    return true;
}

}  // namespace qv::gamedata
