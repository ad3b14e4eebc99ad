/*
 * Builds the sample's album pictures and opening movie into a temporary folder, then reads both
 * back through the game's own code. The pictures are left in the build as bytes in memory, so the
 * test writes them to FACE itself, while the movie is looked up as a file. Pages are composed
 * while the game folder points at the build, and the earlier folder is put back before the movie
 * is opened.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/pak.h"
#include "field/book_page.h"
#include "field/variables.h"
#include "platform/movie_player.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "tools/gamedata/battle_art.h"
#include "tools/gamedata/book_pictures.h"
#include "tools/gamedata/game_build.h"
#include "tools/gamedata/movie_files.h"

namespace qv {
namespace {

// The sample's album pictures and opening movie, as the game reads them.
TEST(SampleBookAndMovie, PagesComposeAndTheMoviePlays) {
    test::TempDir dir;
    gamedata::GameBuild build;
    build.out = dir.path();
    std::string error;
    ASSERT_TRUE(gamedata::BuildBookPictures(build, &error)) << error;
    ASSERT_TRUE(gamedata::BuildOpeningMovie(build, &error)) << error;
    std::filesystem::create_directories(dir.path() / "FACE");
    for (const auto& [name, bytes] : build.folders["FACE"])
        std::ofstream(dir.path() / "FACE" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    const auto previous = platform::GameFolder();
    platform::SetGameFolder(dir.path());
    PakInit();
    ClearScriptVariables();
    SetItemCount(7819, 1);
    std::vector<uint8_t> page(kBookPixels);
    for (int p = 0; p < kBookPages; ++p) EXPECT_TRUE(ComposePage(page, p)) << p;
    ComposePage(page, 0);
    const CoinCell big = BookCoinCell(19);
    // Row times page width plus column gives the pixel in the middle of the cell.
    const uint8_t centre = page[size_t(big.y + big.size / 2) * kBookWidth + size_t(big.x + big.size / 2)];
    // A copper coin in the big cell (coin 19 of page 0; the even ones are gold).
    EXPECT_GE(centre, 10 + gamedata::InBattle(gamedata::kSkin, 0));
    EXPECT_LE(centre, 10 + gamedata::InBattle(gamedata::kSkin, 7));
    // ASSERT rather than EXPECT, so one bad page stops at its first pixel instead of reporting
    // thousands.
    for (uint8_t px : page) ASSERT_LT(px, 10 + 144);  // inside the book's colours
    ClearScriptVariables();
    PakFreeAll();

    // Resolved while the game folder is still the temporary one, because the name is relative to
    // it.
    auto movie = platform::ResolveGamePath("QUORVAN\\AVI\\OPENING.AVI");
    platform::SetGameFolder(previous);
    ASSERT_TRUE(movie);
    auto player = platform::MoviePlayer::Open(*movie);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Width(), 320);
    EXPECT_EQ(player->Height(), 200);
    EXPECT_EQ(player->LengthMs(), 4000u);
    // 44100 elements for each of the 4 seconds, 176400 in all, so the sound lasts as long as the
    // picture.
    EXPECT_EQ(player->Sound().size(), 2u * 22050u * 4u);
}

}  // namespace
}  // namespace qv
