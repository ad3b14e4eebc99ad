/*
 * Checks the whole build of the game's data, from the conversion of one list text to a full sample
 * game loaded by the game's own loaders. The sample is built once as plain files and once as a
 * pack, and the same cross-checks run on both, following ids from areas to formations to monsters
 * to growth rows and spells. The loaders fill global lists and catalogues, so the fixture frees
 * them after each run. The last test damages one source list at a time and expects the build to
 * fail and name it.
 */
#include "tools/gamedata/game_build.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/lists.h"
#include "engine/pak.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "platform/paths.h"
#include "platform/sjis.h"
#include "support/temp_dir.h"

namespace qv::gamedata {
namespace {

namespace fs = std::filesystem;

// The cases show that a missing last line feed is added, a UTF-8 byte order mark is dropped, CR LF
// is kept as it is, and empty text stays empty instead of gaining a line.
TEST(GameBuildTest, ListTextBecomesShiftJisWithEveryLineEnded) {
    struct Case {
        std::string utf8;
        std::string sjis;
    } cases[] = {
        {"リオ\nナギ", "\x83\x8a\x83\x49\n\x83\x69\x83\x4d\n"},
        {"\xEF\xBB\xBF"
         "a\n",
         "a\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out;
        ASSERT_TRUE(ListTextToGame(c.utf8, out, nullptr)) << c.utf8;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.sjis) << c.utf8;
    }
    std::vector<uint8_t> out;
    std::string error;
    // An emoji is well-formed UTF-8, so the refusal comes from the conversion and not from broken
    // input.
    EXPECT_FALSE(ListTextToGame("\xF0\x9F\x98\x80\n", out, &error));  // no Shift-JIS for it
    EXPECT_FALSE(error.empty());
}

// The parameter chooses the form of the output: true builds a pack, false builds plain files.
class SampleGameTest : public ::testing::TestWithParam<bool> {
protected:
    // Runs even when an ASSERT leaves the test early, so the global tables never carry over into
    // the next test. The test's temporary folder object is already destroyed by then, which is why
    // the game folder is pointed elsewhere.
    void TearDown() override {
        FreeListFiles();
        FreeItemCatalogue();
        FreeMagicCatalogue();
        FreeGrowthTables();
        FreeEnemyCatalogues();
        PakFreeAll();
        platform::SetGameFolder(fs::current_path());
    }
};

// The sample's own files, built as plain files and as a pack, load with the game's loaders and
// hang together.
TEST_P(SampleGameTest, LoadsAndHangsTogether) {
    test::TempDir dir;
    GameBuild build;
    build.source = fs::path(QV_SOURCE_DIR) / "sample";
    build.out = dir.path();
    build.pack = GetParam();
    std::string error;
    ASSERT_TRUE(RunGameBuild(build, &error)) << error;
    EXPECT_TRUE(fs::is_directory(dir.path() / "SAVE"));
    // Just one of the two forms may exist; with both present, the loaders could read the one that
    // is not under test.
    EXPECT_EQ(fs::exists(dir.path() / "data.pak"), GetParam());
    EXPECT_EQ(fs::exists(dir.path() / "data"), !GetParam());

    // The game folder is set before PakInit and the loaders, so that they find the files just
    // built.
    platform::SetGameFolder(dir.path());
    PakInit();
    ASSERT_EQ(LoadListFiles(), 0);
    ASSERT_EQ(LoadItemCatalogue(), 0);
    ASSERT_EQ(LoadMagicCatalogue(), 0);
    ASSERT_EQ(LoadGrowthTables(), 0);
    ASSERT_EQ(LoadEnemyCatalogues(), 0);

    EXPECT_EQ(platform::SjisToUtf8(UserNameList.Name(0)), "リオ");
    // Every map the list names is built.
    for (int m = 0; m < int(MapList.Count()); ++m)
        for (const char* ext : {".PTB", ".PTM", ".MPB", ".MPM", ".MPZ", ".MPH", ".PAL"})
            EXPECT_TRUE(PakReadWhole("MAP\\" + std::string(MapList.Name(m)) + ext)) << m << ext;
    EXPECT_EQ(UserModelList.Count(), 6u);
    EXPECT_EQ(UserNameList.Count(), 6u);
    EXPECT_TRUE(FaceFileName(3, 2).has_value());
    // The battle command window shows each party member well, hurt and badly hurt.
    for (int id = 0; id < 4; ++id)
        for (int expression : {2, 3, 6}) EXPECT_TRUE(PakReadWhole(*FaceFileName(id, expression))) << id << expression;
    EXPECT_TRUE(EquipmentModelName(1201).has_value());
    EXPECT_TRUE(EffectModelName(108).has_value());
    for (int id = 0; id < kCharacterCount; ++id) EXPECT_EQ(FindLevelRow(int16_t(id)).id, id);
    // The last row of each catalogue is left out of these checks. Writing i + 1 < size() also
    // keeps an empty catalogue out of the loop, where size() - 1 would wrap round to a huge
    // number.
    for (size_t i = 0; i + 1 < FormationCatalogue.size(); ++i) {
        const Formation& f = FormationCatalogue[i];
        // The finders are used as if they return a row even for an unknown id, so a miss is seen
        // by its id of 0xFFFF, not by a null.
        for (int k = 0; k < f.count; ++k)
            EXPECT_NE(FindMonster(int16_t(f.monsters[size_t(k)])).id, 0xFFFF) << "group " << f.id;
    }
    for (size_t i = 0; i + 1 < AreaCatalogue.size(); ++i)
        for (int k = 0; k < AreaCatalogue[i].count; ++k)
            EXPECT_NE(FindFormation(int16_t(AreaCatalogue[i].formations[size_t(k)])).id, 0xFFFF);
    for (size_t i = 0; i + 1 < MonsterCatalogue.size(); ++i) {
        EXPECT_NE(FindLevelRow(int16_t(MonsterCatalogue[i].growthRow)).id, -1);
        // A zero in the spell array is an unused slot and is not looked up.
        for (int32_t spell : MonsterCatalogue[i].spells)
            if (spell) {
                EXPECT_NE(FindMagicById(spell).group, -1);
            }
    }
    // The field spells and items the game gives effects to are there.
    for (int32_t spell : {101, 105, 108, 306}) EXPECT_NE(FindMagicById(spell).group, -1);
    EXPECT_EQ(FindMagicById(101).group, 1);
    EXPECT_EQ(FindMagicById(306).group, 3);
    for (int16_t item : {1000, 1001, 1003, 1261}) EXPECT_EQ(FindItem(item).id, item);
    for (size_t i = 0; i + 1 < ItemCatalogue.size(); ++i)
        if (ItemCatalogue[i].effectSpell > 0) {
            EXPECT_NE(FindMagicById(ItemCatalogue[i].effectSpell).group, -1);
        }
}

// Bool() yields false and true, so the test runs once for plain files and once for a pack.
INSTANTIATE_TEST_SUITE_P(PlainAndPacked, SampleGameTest, ::testing::Bool());

// Each case starts from a sound copy of the sample's data, damages one list, and puts it back
// afterwards, so a failure can come only from the list named in the case.
TEST(GameBuildTest, MissingOrBrokenSourcesStopTheBuild) {
    test::TempDir src, out;
    fs::create_directories(src.path() / "data");
    fs::copy(fs::path(QV_SOURCE_DIR) / "sample" / "data", src.path() / "data",
             fs::copy_options::recursive);
    struct Case {
        const char* file;
        const char* text;  // null removes the file
    } cases[] = {
        {"tlkr.lst", nullptr},
        {"face.lst", "FACE\\%s.BMP\n"},
        {"data.lst", "shadow\nmarker\n"},
        {"group.lst", "@2\n1 3 0 0 0 1 F\n"},
        {"item.lst", "@6\n"},
        {"map.lst", "# nothing\n"},
    };
    for (const auto& c : cases) {
        fs::path f = src.path() / "data" / c.file;
        fs::path keep = src.path() / "keep";
        // Overwriting is needed because the same backup name is used again for each case.
        fs::copy_file(f, keep, fs::copy_options::overwrite_existing);
        if (c.text)
            std::ofstream(f, std::ios::binary | std::ios::trunc) << c.text;
        else
            fs::remove(f);
        GameBuild build;
        build.source = src.path();
        build.out = out.path();
        std::string error;
        EXPECT_FALSE(RunGameBuild(build, &error)) << c.file;
        // The error must name the damaged list; a build that stops for some other reason does not
        // pass.
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        fs::copy_file(keep, f, fs::copy_options::overwrite_existing);
    }
}

}  // namespace
}  // namespace qv::gamedata
