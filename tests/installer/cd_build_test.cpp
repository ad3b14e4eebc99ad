/*
 * Builds a CD folder from a small game folder and reads its install.inf back with the installer's
 * own reader. The list must name a folder before anything inside it, must match the files really
 * on the CD, and must leave out a player's saves and settings. Reading goes in one pass: the first
 * two lines by hand, then the header, then the file list from where the header stopped.
 */
#include "tools/gamedata/cd_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "installer/install_inf.h"
#include "platform/sjis.h"
#include "support/temp_dir.h"

namespace qv::gamedata {
namespace {
namespace fs = std::filesystem;

TEST(CdBuild, ListsEveryFileAfterItsFolder) {
    qv::test::TempDir tmp;
    fs::path game = tmp.path() / "game", out = tmp.path() / "cd";
    // A Japanese folder name makes the list carry Shift-JIS bytes, not only ASCII.
    fs::create_directories(game / "MAP/村");
    std::ofstream(game / "MAP/村/a.ptb") << "a";
    std::ofstream(game / "top.lst") << "b";
    std::ofstream(tmp.path() / "quorvan") << "p";
    // What a player left in a game folder they played from is theirs, not the CD's.
    fs::create_directories(game / "Save");
    std::ofstream(game / "Save/SAVEDATA.000") << "s";
    std::ofstream(game / "quorvan.ini") << "[Config]";
    ASSERT_EQ(CdBuildCommand({game.string(), out.string(), (tmp.path() / "quorvan").string()}),
              0);
    EXPECT_TRUE(fs::exists(out / "title.bmp"));

    installer::InstallInf inf;
    ASSERT_TRUE(inf.Open(out / "install.inf"));
    EXPECT_EQ(installer::SecondWord(*inf.ReadLine(installer::kShortLineRoom)), "quorvan.INI");
    EXPECT_TRUE(installer::LineHasKey(*inf.ReadLine(installer::kLongLineRoom), "defaultDir"));
    auto header = installer::ReadInstallHeader(inf);
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->directory);
    std::set<std::string> made;
    int files = 0;
    while (auto line = installer::ReadFileListLine(inf)) {
        std::string path = *platform::SjisToUtf8(line->path);
        // Done after the conversion to UTF-8, because in Shift-JIS the byte of a backslash can
        // also be the second half of a character.
        std::replace(path.begin(), path.end(), '\\', '/');
        size_t cut = path.rfind('/');
        if (cut != std::string::npos) {
            // Only folders read so far are in the set, so a parent that is listed later fails
            // here.
            EXPECT_TRUE(made.count(path.substr(0, cut))) << path;
        }
        if (line->isFolder) {
            made.insert(path);
        } else {
            ++files;
            EXPECT_TRUE(fs::is_regular_file(out / *header->directory / path)) << path;
        }
    }
    // a.ptb, top.lst, the program and the FMV note the menu item opens
    EXPECT_EQ(files, 4);
    EXPECT_EQ(header->fileCount, 4);
    EXPECT_TRUE(fs::is_regular_file(out / *header->directory / "fmv.txt"));
    EXPECT_FALSE(fs::exists(out / *header->directory / "Save"));
    EXPECT_FALSE(fs::exists(out / *header->directory / "quorvan.ini"));
}

}  // namespace
}  // namespace qv::gamedata
