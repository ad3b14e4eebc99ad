// The sample game's own fights: its monsters, formations, growth and items as built by qvdata,
// fought by the six characters of a new game through the battle port, with a player who only
// attacks, only flees or is too weak to stand.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "battle/state.h"
#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/pak.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/roster.h"
#include "field/variables.h"
#include "platform/paths.h"
#include "platform/sjis.h"
#include "support/temp_dir.h"
#include "tests/battle/battle_fixture.h"
#include "tools/gamedata/game_build.h"

namespace qv {
namespace {

// SetUp uses this count to stop a test early if the model list came up empty.
size_t MonsterModelCheck() { return EnemyModelList.Count(); }

// Builds the sample game once for the whole suite into a temporary folder; each test then loads
// its tables and caches from there and frees them again.
class SampleBattles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        gamedata::GameBuild build;
        build.source = std::filesystem::path(QV_SOURCE_DIR) / "sample";
        build.out = dir_->path() / "game";
        std::string error;
        ASSERT_TRUE(gamedata::RunGameBuild(build, &error)) << error;
        // Set only after the build succeeded. The folder lives as long as dir_, which is why dir_
        // is freed after the last test and not by each one.
        gameFolder_ = build.out;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        // Comes first, because the loads below read from this folder.
        platform::SetGameFolder(gameFolder_);
        PakInit();
        LoadListFiles();
        ASSERT_GT(MonsterModelCheck(), 0u);
        LoadEnemyCatalogues();
        LoadGrowthTables();
        LoadItemCatalogue();
        LoadMagicCatalogue();
        TimCacheInit();
        MimCacheInit();
        TmdCacheInit();
        VdfCacheInit();
        NdfCacheInit();
        ResetCharacterRoster();
        PartyCount = 2;
        PartyIds[0] = 0;
        PartyIds[1] = 1;
    }
    void TearDown() override {
        MimCacheFree();
        TimCacheFree();
        TmdCacheFree();
        VdfCacheFree();
        NdfCacheFree();
        FreeMagicCatalogue();
        FreeItemCatalogue();
        FreeGrowthTables();
        FreeEnemyCatalogues();
        FreeListFiles();
        PakFreeAll();
        // The game folder is global, so it is pointed away from the temporary folder before the
        // suite deletes that.
        platform::SetGameFolder(std::filesystem::current_path());
    }
    // The fixture's fakes, with the sample's own tables in place of the made ones.
    void UseSampleTables() {
        // Call this after constructing the BattleFixture, whose made tables it replaces, and
        // before Begin. It also resets the roster, so changes to characters have to follow it.
        FreeMagicCatalogue();
        FreeItemCatalogue();
        FreeGrowthTables();
        FreeEnemyCatalogues();
        LoadEnemyCatalogues();
        LoadGrowthTables();
        LoadItemCatalogue();
        LoadMagicCatalogue();
        ResetCharacterRoster();
        PartyCount = 2;
    }
    // Carries the roster of a won fight over to the next, past the reset in UseSampleTables.
    std::array<CharacterRecord, kCharacterCount> savedRoster_{};
    static inline test::TempDir* dir_ = nullptr;
    static inline std::filesystem::path gameFolder_;
};

TEST_F(SampleBattles, TheMeadowsSlimesAreBeatenForExperienceAndGold) {
    test::BattleFixture f;
    UseSampleTables();
    // Read after the reset, so that it is the value the fight really starts from.
    const int32_t before = CharacterRoster[0].exp;
    f.Begin(1);
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 1);
    EXPECT_GT(CharacterRoster[0].exp, before);
    EXPECT_GT(Gold, 0);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_NE(platform::SjisToUtf8Lossy(f.messages.shown[0]).find("経験値 +"), std::string::npos);
    EXPECT_GE(CharacterRoster[0].hp, 1);
}

TEST_F(SampleBattles, RepeatedFightsLevelThePartyUp) {
    const uint16_t level = CharacterRoster[0].level;
    bool toldOfLevel = false;
    for (int n = 0; n < 3; ++n) {
        test::BattleFixture f;
        UseSampleTables();
        // Without this each fight would start from a new roster, and experience would never add up
        // across the three.
        if (n > 0) CharacterRoster = savedRoster_;
        f.Begin(3);
        ASSERT_TRUE(f.RunToEnd(20000));  // bats casting their fire bolts take a while
        // A fight that was not won is not saved, so its losses are not carried on.
        if (GetFlag(kFlagBattleOutcome) != 1) continue;
        savedRoster_ = CharacterRoster;
        for (const auto& m : f.messages.shown)
            toldOfLevel |= platform::SjisToUtf8Lossy(m).find("レベルアップ！") != std::string::npos;
    }
    EXPECT_GT(savedRoster_[0].level, level);
    EXPECT_TRUE(toldOfLevel);
}

TEST_F(SampleBattles, TheGreatWolfBeatsAWeakPartyAndFleeingWorksOnTheMeadow) {
    {
        test::BattleFixture f;
        UseSampleTables();
        // One hit point each and a player who only defends: the party can neither last nor win,
        // and the ban on escape leaves defeat, outcome 2, as the end.
        for (auto& c : CharacterRoster) c.hp = 1;
        f.command.player = [](int) { return test::PlayerCommand{kActionDefend, 0, 0, 0}; };
        GameBattlePort().SetEscapeForbidden(1);
        f.Begin(5);
        ASSERT_TRUE(f.RunToEnd(20000));
        EXPECT_EQ(GetFlag(kFlagBattleOutcome), 2);
    }
    {
        // Each half has its own scope, so the first fixture is gone before this one is set up;
        // UseSampleTables then also undoes the single hit points.
        test::BattleFixture f;
        UseSampleTables();
        f.command.player = [](int) { return test::PlayerCommand{kActionFlee, 0, 0, 0xFFFF}; };
        f.Begin(2);
        ASSERT_TRUE(f.RunToEnd());
        // Fleeing gives outcome 0, apart from the 1 of a win and the 2 of a defeat, and earns no
        // gold.
        EXPECT_EQ(GetFlag(kFlagBattleOutcome), 0);
        EXPECT_EQ(Gold, 0);
    }
}

}  // namespace
}  // namespace qv
