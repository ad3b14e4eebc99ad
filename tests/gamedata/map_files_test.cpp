/*
 * Takes a map written as text through the parser and the file builder, then loads the result with
 * the game's map code and asks it about walls, heights and floors. The map buffers are global:
 * they are set up before loading and freed at the end. A second test feeds the parser texts that
 * it must refuse with a message.
 */
#include <gtest/gtest.h>

#include "field/map.h"
#include "tools/gamedata/map_files.h"

namespace qv::gamedata {
namespace {

constexpr int32_t kOne = 65536;

MapFiles AsLoaded(const MapFileSet& s) { return MapFiles{s.ptb, s.ptm, s.mpb, s.mpm, s.mpz, s.mph, s.pal}; }

TEST(MapText, AuthoredMapLoadsWithItsWallsHeightsAndFloors) {
    const std::string text =
        "legend . 10,200,10 0 walk floor 1\n"
        "legend = 200,200,10 2 walk floor 2\n"
        "legend # 90,90,90 8 block\n"
        "origin 30 30\n"
        "grid\n"
        "#####\n"
        "#.=.#\n"
        "#####\n";
    MapPicture picture;
    MapFileSet files;
    std::string error;
    ASSERT_TRUE(ParseMapText(text, picture, &error)) << error;
    ASSERT_TRUE(BuildMapFiles(picture, files, &error)) << error;
    EXPECT_EQ(files.ptb.size() % 256, 0u);
    EXPECT_LE(files.ptb.size() / 256, 2559u);
    InitMapBuffers();
    ASSERT_EQ(LoadMapFiles(AsLoaded(files)), 0);
    // Positions are 16.16 fixed point. With the origin at 30,30 the grid's first '.' is cell
    // 31,31, and 0x8000 adds half a cell to reach its middle.
    const int32_t x = 31 * kOne + 0x8000, y = 31 * kOne + 0x8000;  // the first '.'
    EXPECT_EQ(TestStep(x, y, 0, 0), 0);   // toward '=' (two quarters up)
    EXPECT_EQ(TestStep(x, y, 1, 0), 15);  // wall
    EXPECT_EQ(TestStep(x, y, 2, 0), 15);
    EXPECT_EQ(TestStep(x, y, 3, 0), 15);
    // The '=' cell has height 2 in quarters, so half a unit, which is 0x8000.
    EXPECT_EQ(GetGroundHeight(x + kOne, y, 0), 0x8000);
    EXPECT_EQ(GetFloorType(x + kOne, y, 1), 2);
    EXPECT_EQ(GetFloorType(x, y, 0), 1);
    FreeMapBuffers();
}

TEST(MapText, RejectsWhatItCannotDraw) {
    const char* bad[] = {
        "grid\n..\n",                                     // no legend
        "legend . 1,2,3 0 walk\nlegend x 1,2 0 walk\ngrid\n.\n",  // colour
        "legend . 1,2,3 99 walk\ngrid\n.\n",              // height
        "legend . 1,2,3 0 swim\ngrid\n.\n",
        "legend . 1,2,3 0 walk\n",                        // no grid
        "legend . 1,2,3 0 walk\norigin 1 100\ngrid\n.\n",  // off the picture
    };
    for (const char* t : bad) {
        MapPicture picture;
        std::string error;
        EXPECT_FALSE(ParseMapText(t, picture, &error)) << t;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace qv::gamedata
