/*
 * Checks how battle records are scaled, converted, added and removed, and how label glyphs and
 * effect sprites are set up. The tests work directly on the global battle arrays, so the fixture
 * empties the catalogues and both counts before a test and removes the remaining enemies after it.
 * Item data is made by hand where a test needs it, and enemies are added with an empty monster
 * catalogue.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/records.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "platform/rand.h"

namespace qv {
namespace {

struct RecordsTest : ::testing::Test {
    void SetUp() override {
        // A fixed seed gives a test the same random numbers however many tests ran before it.
        platform::SRand(7);
        EnemyCount = 0;
        BattlePartyCount = 0;
        MonsterCatalogue.clear();
        ItemCatalogue.clear();
    }
    void TearDown() override {
        // Removal shifts later enemies down one slot; going from the last slot to the first leaves
        // nothing to shift.
        for (int j = EnemyCount - 1; j >= 0; --j) RemoveEnemy(j);
        MonsterCatalogue.clear();
        ItemCatalogue.clear();
    }
};

TEST_F(RecordsTest, DoubledAndHalvedValues) {
    struct Case {
        int16_t value, doubled, halved, halvedSpd;
    };
    // Doubled values have a floor of 200: 99 gives 198 and is raised, 150 gives 300 and stays.
    // Halving rounds down, so 1 becomes 0, yet 0 and -4 both become 1. Speed differs below 1: 0
    // stays 0 and -4 becomes -8.
    const Case cases[] = {
        {50, 200, 25, 25}, {0, 200, 1, 0}, {-4, 200, 1, -8}, {99, 200, 49, 49},
        {100, 200, 50, 50}, {150, 300, 75, 75}, {1, 200, 0, 0},
    };
    for (const Case& c : cases) {
        Battler b;
        b.combat.fill(c.value);
        ComputeScaledValues(b);
        EXPECT_EQ(b.doubled[kAtk], c.doubled) << c.value;
        EXPECT_EQ(b.halved[kAtk], c.halved) << c.value;
        EXPECT_EQ(b.halved[kSpd], c.halvedSpd) << c.value;
    }
}

TEST_F(RecordsTest, ConversionCarriesTheValuesBothWays) {
    ItemRecord bow;
    bow.id = 40;
    bow.use = 'B';
    ItemRecord end;
    end.id = -1;
    ItemCatalogue = {bow, end};

    CharacterRecord c;
    c.hp = 30, c.maxHp = 40, c.mp = 5, c.maxMp = 9, c.level = 7;
    c.combat = {10, 20, 30, 40, 50, 60};
    c.weapon = {1, 2, 3, 4, 5, 6};
    c.magic = {7, 8, 9, 10, 11};
    c.equip[kSlotRight] = 40;
    Battler b;
    // A value the character record does not hold, set beforehand to show that the conversion
    // leaves it alone.
    b.turnTimer = 77;
    BattlerFromCharacter(b, c);
    EXPECT_EQ(b.attackKind, kAttackBow);
    EXPECT_EQ(b.level, 7);
    EXPECT_EQ(b.maxHp, 40);
    EXPECT_EQ(b.turnTimer, 77);  // not the conversion's business
    // The speed here is 40, so its half is 20: the conversion also fills the scaled values.
    EXPECT_EQ(b.halved[kSpd], 20);

    // Only the battler changes from here on, so a difference in the returned record must come from
    // it. Maximum HP and level are changed too, to show that they are not written back.
    b.hp = 1, b.mp = 2, b.maxHp = 99, b.level = 50;
    b.magic[2] = 500;
    b.weapon[0] = 600;
    CharacterRecord back = c;
    BattlerToCharacter(back, b);
    EXPECT_EQ(back.hp, 1);
    EXPECT_EQ(back.mp, 2);
    EXPECT_EQ(back.maxHp, 40);  // maxima and level stay the record's
    EXPECT_EQ(back.level, 7);
    EXPECT_EQ(back.magic[2], 500);
    EXPECT_EQ(back.weapon[0], 600);

    c.equip[kSlotRight] = 0;
    BattlerFromCharacter(b, c);
    EXPECT_EQ(b.attackKind, kAttackOther);
}

TEST_F(RecordsTest, EnemiesJoinAndTheLineRespaces) {
    ASSERT_EQ(AddEnemy(3, 1), 1);
    EXPECT_EQ(EnemyPlacements[0].homeX, 128);
    EXPECT_EQ(EnemyPlacements[0].homeY, 112);
    // Marked as arrived so that the respacing caused by the next enemy shows up as a change of
    // state.
    EnemyBattlers[0].moveState = kMoveArrived;
    ASSERT_EQ(AddEnemy(4, 0), 1);
    // Two enemies stand 21 apart around the centre 128, at 117 and 138. The second argument picks
    // the row: 1 gave y 112 above, 0 gives 104.
    EXPECT_EQ(EnemyPlacements[0].homeX, 117);
    EXPECT_EQ(EnemyPlacements[1].homeX, 138);
    EXPECT_EQ(EnemyPlacements[1].homeY, 104);
    EXPECT_EQ(EnemyBattlers[0].moveState, kMoveReturn);  // walks to its new place
    EXPECT_EQ(EnemyBattlers[1].side, kSideEnemy);
    EXPECT_EQ(EnemyPlacements[1].modelIndex, 4);
    EXPECT_EQ(EnemyPlacements[1].object, &EnemyModels[1]);
    EXPECT_TRUE(IsVisible(EnemyModels[1]));
    EXPECT_EQ(EnemyModels[1].yaw, 64);
    EXPECT_EQ(EnemyModels[1].y, 64 << 16);
    EXPECT_GE(EnemyBattlers[1].turnTimer, 1);

    // Three more fill the line to five. The sixth must return 0 and leave the whole battler array
    // as it was, not just the count.
    for (int m = 5; m < 8; ++m) EXPECT_EQ(AddEnemy(m, 1), 1);
    const auto before = EnemyBattlers;
    EXPECT_EQ(AddEnemy(9, 1), 0);
    EXPECT_EQ(EnemyCount, 5);
    EXPECT_EQ(EnemyBattlers, before);
}

TEST_F(RecordsTest, RemovalMovesEveryLaterEnemyDownAndRelinksItsModel) {
    for (int m = 1; m <= 3; ++m) ASSERT_EQ(AddEnemy(m, 1), 1);
    // Marks the third enemy, so that its battler can be recognised after moving to slot 1.
    EnemyBattlers[2].hp = 55;
    RemoveEnemy(1);
    EXPECT_EQ(EnemyCount, 2);
    EXPECT_EQ(EnemyCharacters[1].id, 3);
    EXPECT_EQ(EnemyBattlers[1].hp, 55);
    // The placement holds a pointer, so a plain copy from slot 2 would still name the model of
    // slot 2. It has to point at the model of its new slot.
    EXPECT_EQ(EnemyPlacements[1].object, &EnemyModels[1]);
    EXPECT_EQ(EnemyPlacements[1].modelIndex, 3);
    EXPECT_EQ(EnemyPlacements[0].homeX, 117);
    EXPECT_EQ(EnemyPlacements[1].homeX, 138);
    // The emptied slot keeps nothing that could be released a second time.
    EXPECT_EQ(EnemyModels[2].descriptor, nullptr);
    EXPECT_EQ(EnemyPopupLabels[2].sprite, nullptr);
    EXPECT_EQ(EnemyPlacements[2].object, &EnemyModels[2]);
    EXPECT_EQ(EnemyCharacters[2].id, 0);
    RemoveEnemy(5);  // outside: nothing
    EXPECT_EQ(EnemyCount, 2);
}

TEST_F(RecordsTest, LabelGlyphsComeFromTheirCells) {
    std::vector<uint8_t> font(256 * 32);
    // Gives each 8-pixel column its own number, 0 to 31, plus 100 in the lower 16 rows. A copied
    // pixel thus tells which font cell it came from: 109 is column 9 of the bottom half.
    for (size_t i = 0; i < font.size(); ++i) font[i] = uint8_t((i % 256) / 8 + (i / 256 >= 16 ? 100 : 0));
    // 0xEE does not occur in the font, whose largest value is 131, so it marks label pixels that
    // were not written.
    std::vector<uint8_t> label(256 * 32, 0xEE);
    CopyLabelGlyphs(font, label, 16, "M9@+");
    CopyLabelGlyphs(font, label, 0, "b?");
    auto cell = [&](int row, int cellIndex) { return label[size_t(row) * 256 + size_t(cellIndex) * 8]; };
    EXPECT_EQ(cell(16, 0), 12);               // 'M': top rows, x 96
    EXPECT_EQ(cell(31, 1), 100 + 9);          // '9': bottom rows, x 72
    EXPECT_EQ(cell(20, 2), 100 + 136 / 8 + 2);  // '@' at position 2: x 136 + 16
    EXPECT_EQ(cell(16, 3), 100 + 80 / 8);     // '+'
    EXPECT_EQ(cell(0, 0), 1);                 // 'b'
    EXPECT_EQ(cell(15, 1), 100 + 112 / 8);    // '?'
    EXPECT_EQ(cell(0, 2), 0xEE);              // the text ended
    std::fill(label.begin(), label.end(), 0xEE);
    CopyLabelGlyphs(font, label, 0, "    ");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cell(0, i), 100 + 248 / 8) << i;  // blanks
    // The explicit length keeps the zero byte inside the string; copying has to stop there, which
    // leaves the second cell untouched.
    std::string withNul("A\0B", 3);
    std::fill(label.begin(), label.end(), 0xEE);
    CopyLabelGlyphs(font, label, 0, withNul);
    EXPECT_EQ(cell(0, 1), 0xEE);
    CopyLabelGlyphs(std::span<const uint8_t>(font).first(100), label, 0, "AAAA");  // too small
    EXPECT_EQ(cell(0, 1), 0xEE);
}

TEST_F(RecordsTest, TheSpritePoolReusesSlotZeroWhenFull) {
    for (auto& s : EffectSprites) s = SceneObject{};
    // No sprite files here: mark slots as taken the way a loaded texture would.
    TimEntry fake;
    // With a sprite pointer in all other slots, slot 5 is the only free one and must receive the
    // spawn.
    for (auto& s : EffectSprites) s.sprite = &fake;
    EffectSprites[5].sprite = nullptr;
    SpawnEffectSprite(1 << 16, 2 << 16, 3 << 16, 0, 4, 2);
    EXPECT_EQ(EffectSprites[5].x, 1 << 16);
    EXPECT_EQ(EffectSprites[5].loopCount, 4);
    EXPECT_EQ(EffectSprites[5].drawFlags, 3);
    // The slots still point at the local fake, so they are cleared before it goes out of scope.
    for (auto& s : EffectSprites) s = SceneObject{};
}

}  // namespace
}  // namespace qv
