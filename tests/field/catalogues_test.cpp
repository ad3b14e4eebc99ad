/*
 * Feeds short catalogue texts to the parsers and checks the records, the lookups and the level
 * changes that rest on them. Experience, growth and monster data go into global tables, because
 * ExpForLevel, SetCharacterLevel and MakeEnemyCharacter read them there; those tests load the
 * tables first and free them at the end. Formations and areas go into local vectors. On bad input
 * a parser returns false and fills in an error text. Monster, formation and area lists hold one
 * extra record after the last real one.
 */
#include "field/catalogues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rand.h"

namespace qv {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Fills the global table that ExpForLevel reads. A failed ASSERT leaves only this helper, and the
// calling test carries on.
void LoadExp(std::string_view text) {
    std::string error;
    auto b = Bytes(text);
    ASSERT_TRUE(ParseExpTable(b, ExpTable, error));
}

TEST(ExpForLevelTest, ValuesOfTheCurve) {
    // The three numbers of a row are the experience at levels 2, 50 and 99, with level 1 at 0. A
    // point may come out one short, as 19 for 20 in row 1, while level 100 gives the third number
    // exactly.
    LoadExp("# e f g\n10 100000 1000000\n20 50000 999999\n100 300000 9999999\n");
    struct Case {
        uint16_t level, row;
        int32_t want;
    } cases[] = {
        {1, 0, 0},         {2, 0, 10},       {50, 0, 100000},   {99, 0, 1000000},
        {100, 0, 1000000}, {1, 1, 0},        {2, 1, 19},        {100, 1, 999999},
        {50, 2, 299999},   {99, 2, 9999998}, {100, 2, 9999999}, {65535, 0, 1000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpForLevel(c.level, c.row), c.want) << c.level << " row " << c.row;
    EXPECT_EQ(ExpForLevel(2, 9), ExpForLevel(2, 2));  // the row is capped at the last one
    FreeGrowthTables();
    EXPECT_EQ(ExpForLevel(2, 0), 0);
}

TEST(ExpTableTest, EmptyFileIsRefused) {
    std::vector<ExpRecord> rows;
    std::string error;
    // The comment, the blank line and the @1 marker are not rows, and a table without rows is an
    // error.
    auto b = Bytes("# nothing\n\n@1\n");
    EXPECT_FALSE(ParseExpTable(b, rows, error));
    EXPECT_EQ(error, "Level.exp error");
}

class GrowthTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto level = Bytes(
            "@1\n"
            "0 10 5 1 1 1 1 1 1\n"
            "1 -10 -10 -10 -10 -10 -10 -10 -10\n");
        ASSERT_TRUE(ParseLevelTable(level, LevelTable, error));
        // With h = level - 1, level 50 needs 10 * 49^3 = 1176490 and level 99 needs 10 * 98^3 =
        // 9411920. Both rows are alike, so either growth row follows the same curve.
        LoadExp("10 1176490 9411920\n10 1176490 9411920\n");  // a rising curve: 10 h^3
        platform::SRand(7);
    }
    void TearDown() override { FreeGrowthTables(); }
};

TEST_F(GrowthTest, InitialValuesAndRolls) {
    CharacterRecord r;
    EXPECT_EQ(SetCharacterLevel(&r, 1, 0, 1), 1);
    EXPECT_EQ(r.maxHp, 2);  // 2 * max(-10 + 7, 1)
    EXPECT_EQ(r.base[kInt], 2);
    EXPECT_EQ(r.level, 0);
    // Level 0 gave the starting values. The rise to 5 counts four gains, each 1 or 2 at this low
    // growth, so maxHp ends between 6 and 10.
    EXPECT_EQ(SetCharacterLevel(&r, 1, 5, 1), 1);
    EXPECT_EQ(r.level, 5);
    EXPECT_GE(r.maxHp, 2 + 4);  // each gain at least 1
    EXPECT_LE(r.maxHp, 2 + 4 * 2);
    EXPECT_EQ(r.expLevelStart, ExpForLevel(5, 1));
    EXPECT_EQ(r.expNext, ExpForLevel(6, 1));
    EXPECT_EQ(r.exp, r.expLevelStart);
    EXPECT_EQ(SetCharacterLevel(&r, 1, 5, 1), 0);
    // Lowering needs 1 as the last argument. With 0 the call is refused and the level stays at 5.
    EXPECT_EQ(SetCharacterLevel(&r, 1, 3, 0), 0);
    EXPECT_EQ(r.level, 5);

    for (int i = 0; i < 200; ++i) {
        // 3 + 7 is 10, and a roll stays between half of that and one and a half times it, 5 to 15.
        int32_t roll = GrowthRoll(3);
        EXPECT_GE(roll, 5);
        EXPECT_LE(roll, 15);
    }
    EXPECT_EQ(GrowthRoll(-100), 1);
    EXPECT_GT(GrowthRoll(0x7FFFFFFF), 0);  // no overflow
}

TEST_F(GrowthTest, LoweringCutsAndClampsAtZero) {
    CharacterRecord r;
    SetCharacterLevel(&r, 0, 0, 1);
    SetCharacterLevel(&r, 0, 10, 1);
    // Full points at level 10 show that lowering also pulls hp and mp down to the new maxima.
    r.hp = r.maxHp;
    r.mp = r.maxMp;
    ASSERT_EQ(SetCharacterLevel(&r, 0, 1, 1), 1);
    EXPECT_EQ(r.level, 1);
    EXPECT_LE(r.hp, r.maxHp);
    EXPECT_LE(r.mp, r.maxMp);
    for (auto b : r.base) EXPECT_GE(b, 0);
    EXPECT_EQ(r.exp, 0);
}

TEST_F(GrowthTest, TopLevelAndCheckLevelUp) {
    CharacterRecord r;
    r.id = 0;
    SetCharacterLevel(&r, 0, 0, 1);
    SetCharacterLevel(&r, 0, 1, 1);
    // The level stops at 99, and the call returns 0 even though it changed the level and the
    // experience.
    EXPECT_EQ(SetCharacterLevel(&r, 0, 150, 1), 0);
    EXPECT_EQ(r.level, 99);
    EXPECT_EQ(r.exp, ExpForLevel(100, 0));

    // Several levels in one call.
    CharacterRecord s;
    s.id = 0;
    SetCharacterLevel(&s, 0, 0, 1);
    SetCharacterLevel(&s, 0, 1, 1);
    // Level 10 needs 10 * 9^3 = 7290 and level 11 needs 10000, so the first check climbs nine
    // levels and the second finds nothing to do.
    s.exp = ExpForLevel(10, 0);
    ASSERT_EQ(s.level, 1);
    ASSERT_EQ(s.expNext, 10) << s.exp;
    EXPECT_EQ(CheckLevelUp(&s), 1);
    EXPECT_EQ(s.level, 10);
    EXPECT_EQ(CheckLevelUp(&s), 0);

    // Level 98 with far more than enough.
    s.level = 98;
    s.expNext = ExpForLevel(99, 0);
    s.exp = 50000000;  // above 9411920
    EXPECT_EQ(CheckLevelUp(&s), 1);
    EXPECT_EQ(s.level, 99);
    EXPECT_EQ(s.exp, ExpForLevel(100, 0));
    EXPECT_LE(s.maxHp, 999);
    EXPECT_LE(s.maxMp, 999);
}

TEST(EnemyCatalogueTest, MonsterRecordsAndEnemyCharacters) {
    std::string error;
    auto level = Bytes("@1\n3 0 0 0 0 0 0 0 0\n");
    ASSERT_TRUE(ParseLevelTable(level, LevelTable, error));
    LoadExp("10 100000 1000000\n");
    // Only the first word of the name line is kept. The 70000 does not fit 16 bits and is stored
    // as 70000 - 65536 = 4464.
    auto monsters = Bytes(
        "@1\n*\n"
        "7\nSlime goo\n3\n4\n25\n9\n1000\n30\n"
        "50 10 20 20\n101 0 0 0 0\n12\n2\n1\n1201\n0\n"
        "1 2 3 4 5 6\n1 1 1 1 1 1 1 1\n70000 2 2 2 2 2 2 2\n");
    ASSERT_TRUE(ParseMonsterCatalogue(monsters, MonsterCatalogue, error)) << error;
    ASSERT_EQ(MonsterCatalogue.size(), 2u);
    const MonsterRecord& m = FindMonster(7);
    EXPECT_EQ(m.Name(), "Slime");
    EXPECT_EQ(m.growthRow, 3);
    EXPECT_EQ(m.level, 4);
    EXPECT_EQ(m.actionWeights[3], 20);
    EXPECT_EQ(m.spells[0], 101);
    EXPECT_EQ(m.mark, 1);
    EXPECT_EQ(m.rightHand, 1201);
    EXPECT_EQ(m.defenceRow[0], int16_t(70000 & 0xFFFF));
    // A lookup that finds nothing returns a record with id 0xFFFF, so callers test the id.
    EXPECT_EQ(FindMonster(8).id, 0xFFFF);

    platform::SRand(3);
    CharacterRecord e;
    e.hp = 999;
    MakeEnemyCharacter(&e, 7);
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(e.level, 4);
    EXPECT_EQ(e.flags, 0xFFFFFFFFu);
    EXPECT_EQ(e.enemyMark, 1);
    EXPECT_EQ(e.equip[kSlotRight], 1201);
    EXPECT_EQ(e.combat[kMgr], e.base[kInt] + 6);
    EXPECT_EQ(e.typeAttack[0], 1);
    EXPECT_EQ(e.hp, e.maxHp);
    EXPECT_EQ(e.frontRow, 0);

    auto cut = Bytes("@1\n*\n7\nSlime\n3\n");
    EXPECT_FALSE(ParseMonsterCatalogue(cut, MonsterCatalogue, error));
    EXPECT_EQ(error, "monster.lst error");
    FreeEnemyCatalogues();
    FreeGrowthTables();
}

TEST(EnemyCatalogueTest, Formations) {
    std::vector<Formation> groups;
    std::string error;
    // A line holds 5 + 2 * count values, the pairs being a monster and its row, so two enemies
    // take 9. Only the first letter of the row word is kept: back becomes b.
    auto ok = Bytes("@2\n1 2 5 0 1 7 F 8 back\n2 5 0 1 0 1 a 2 b 3 c 4 d 5 e\n");
    ASSERT_TRUE(ParseFormationCatalogue(ok, groups, error));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].count, 2);
    EXPECT_EQ(groups[0].song, 5);
    EXPECT_EQ(groups[0].defeatContinues, 1);
    EXPECT_EQ(groups[0].monsters[1], 8);
    EXPECT_EQ(groups[0].rows[1], 'b');
    EXPECT_EQ(groups[1].rows[4], 'e');
    EXPECT_EQ(groups[2].id, 0xFFFF);

    // The count must match the pairs and stay within 0 to 5: a count of 3 needs 11 values, but the
    // first line has 9. Such errors name the group, while @1 in place of @2 gives the general file
    // error.
    struct Case {
        std::string file;
        const char* error;
    } refused[] = {
        {"@2\n4 3 0 0 0 1 F 2 F\n", "Group 4 Error"},
        {"@2\n4 1 0 0 0 1 F 2 F\n", "Group 4 Error"},
        {"@2\n4 0 0 0\n", "Group 4 Error"},
        {"@2\n4 6 0 0 0 1 a 2 b 3 c 4 d 5 e 6 f\n", "Group 4 Error"},
        {"@2\n4 -1 0\n", "Group 4 Error"},
        {"@1\n1 1 0 0 0 1 F\n", "group.lst error"},
    };
    for (const auto& c : refused) {
        auto b = Bytes(c.file);
        EXPECT_FALSE(ParseFormationCatalogue(b, groups, error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
    // No enemies and the five values that leaves: a formation all the same.
    auto empty = Bytes("@2\n4 0 7 0 0\n");
    ASSERT_TRUE(ParseFormationCatalogue(empty, groups, error));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, 4);
    EXPECT_EQ(groups[0].count, 0);
    EXPECT_EQ(groups[0].song, 7);
}

TEST(EnemyCatalogueTest, Areas) {
    // Sixteen pairs of formation and weight are the most an area may have; a count of 17 is
    // refused below.
    std::string sixteen = "@2\n9 30 16";
    for (int k = 0; k < 16; ++k) sixteen += " " + std::to_string(100 + k) + " " + std::to_string(k);
    sixteen += "\n10 5 0\n";
    std::vector<AreaRecord> areas;
    std::string error;
    auto b = Bytes(sixteen);
    ASSERT_TRUE(ParseAreaCatalogue(b, areas, error));
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].formations[15], 115);
    EXPECT_EQ(areas[0].weights[15], 15);
    EXPECT_EQ(areas[1].id, 10);
    EXPECT_EQ(areas[1].count, 0);
    EXPECT_EQ(areas[1].formations[0], 0);

    struct Case {
        std::string file;
        const char* error;
    } refused[] = {
        {"@2\n3 10 3 1 1 2 2\n", "Area 3 Error"},
        {"@2\n3 10 17 1 1\n", "Area 3 Error"},
        {"@2\n3 10 -2\n", "Area 3 Error"},
        {"3 10 0\n", "area.lst error"},
    };
    for (const auto& c : refused) {
        auto f = Bytes(c.file);
        EXPECT_FALSE(ParseAreaCatalogue(f, areas, error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
}

}  // namespace
}  // namespace qv
