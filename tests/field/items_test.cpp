/*
 * Feeds small hand-written item, spell and growth files to the parsers, then checks what using
 * items and casting spells outside battle does to characters. The parser tests keep their results
 * in local vectors. FieldUseTest fills the shared catalogues instead, resets the roster and the
 * party and seeds the random generator before each test. Its TearDown frees those tables, because
 * they are globals that outlive a single test.
 */
#include "field/items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/catalogues.h"
#include "field/variables.h"
#include "platform/rand.h"

namespace qv {
namespace {

// The braces pick the iterator-pair constructor, since the iterators do not convert to uint8_t.
// Bytes above 0x7F come through unchanged, which the two-byte name needs.
std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// One equipment and one item, written from the file format, CR LF and comments mixed in.
const char* kItemFile =
    "# items\r\n"
    "*\r\n"
    "99\r\n"
    "@7\n"
    "\n"
    "*\n"
    "1201\n"
    "\x8c\x95 extra words\n"  // 剣
    "A_fine_blade that cuts\n"
    "12\n"
    "300\n"
    "equipment\n"
    "r\n"
    "s\n"
    "1 2 3 4 5 6\n"
    "# rows follow\n"
    "10 11 12 13 14 15 16 17\n"
    "-1 -2 -3 -4 -5 -6 -7 -8\n"
    "-1\n"
    "1a\n"
    "0x3F\n"
    "*\r\n"
    "1000\r\n"
    "Herb\r\n"
    "Heals\r\n"
    "3\r\n"
    "8\r\n"
    "item\r\n"
    "a\r\n"
    "101\r\n"
    "0\r\n";

// The record holding 99 stands before the "@7" line and must be skipped. Name and description keep
// their first word, kind, slot and use shrink to one upper-case letter, and a "#" line between
// number rows is not taken for a row.
TEST(ItemCatalogueTest, ReadsEquipmentAndItemsAfterTheFirstRightVersionLine) {
    std::vector<ItemRecord> items;
    std::string error;
    auto bytes = Bytes(kItemFile);
    ASSERT_TRUE(ParseItemCatalogue(bytes, items, error)) << error;
    // Two parsed records plus a closing one with id -1.
    ASSERT_EQ(items.size(), 3u);
    const ItemRecord& sword = items[0];
    EXPECT_EQ(sword.id, 1201);
    EXPECT_EQ(sword.Name(), "\x8c\x95");
    EXPECT_EQ(sword.Description(), "A_fine_blade");
    EXPECT_EQ(sword.icon, 12);
    EXPECT_EQ(sword.price, 300);
    EXPECT_EQ(sword.kind, 'E');
    EXPECT_EQ(sword.slot, 'R');
    EXPECT_EQ(sword.use, 'S');
    EXPECT_EQ(sword.bonus, (std::array<int16_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sword.attackRow[7], 17);
    EXPECT_EQ(sword.defenceRow[0], -1);
    EXPECT_EQ(sword.effectSpell, -1);
    // Flags and equip mask are hexadecimal with or without the prefix: "1a" gives 26, "0x3F" gives
    // 63.
    EXPECT_EQ(sword.flags, 0x1a);
    EXPECT_EQ(sword.equipMask, 0x3f);
    const ItemRecord& herb = items[1];
    EXPECT_EQ(herb.id, 1000);
    EXPECT_EQ(herb.kind, 'I');
    // An item record has no slot line: the "a" right after "item" is already the use letter, so
    // slot stays 0.
    EXPECT_EQ(herb.slot, 0);
    EXPECT_EQ(herb.use, 'A');
    EXPECT_EQ(herb.effectSpell, 101);
    EXPECT_EQ(items[2].id, -1);
    EXPECT_EQ(items[2].price, 0);
}

// Text that is too long is cut, while a wrong version, no version or missing lines refuse the
// whole file with one shared error text.
TEST(ItemCatalogueTest, CutsAndRefusals) {
    const std::string longDesc(80, 'd');
    std::string file =
        "@7\n*\n5\n" + std::string(40, 'n') + "\n" + longDesc + "\n0\n0\nI\nF\n0\n0\n";
    std::vector<ItemRecord> items;
    std::string error;
    auto bytes = Bytes(file);
    ASSERT_TRUE(ParseItemCatalogue(bytes, items, error));
    EXPECT_EQ(items[0].Name(), std::string(31, 'n'));
    EXPECT_EQ(items[0].Description(), std::string(63, 'd'));

    struct Case {
        const char* what;
        std::string file;
    } refused[] = {
        {"only version 6", "@6\n*\n5\nn\nd\n0\n0\nI\nF\n0\n0\n"},
        {"no version line", "*\n5\nn\nd\n0\n0\nI\nF\n0\n0\n"},
        {"record cut short", "@7\n*\n5\nn\nd\n0\n"},
        {"equipment cut short", "@7\n*\n5\nn\nd\n0\n0\nE\nR\nS\n1 2 3 4 5 6\n"},
    };
    for (const auto& c : refused) {
        auto b = Bytes(c.file);
        EXPECT_FALSE(ParseItemCatalogue(b, items, error)) << c.what;
        EXPECT_EQ(error, "item.lst error") << c.what;
    }
}

// Each "*n" line opens the next group, numbered from 0, and announces n spells. A spell line holds
// id, level, MP cost, use, target, name and description, so 201 is in group 1 because it follows
// the second star.
const char* kMagicFile =
    "@3\n"
    "*2\n"
    "101 1 4 field 1 Heal Mends_wounds\n"
    "105 2 12 F 2 Heal_all Mends_everyone\n"
    "*1\n"
    "201 1 6 battle 0 Spark Burns\n";

TEST(MagicCatalogueTest, GroupsLookupsAndRefusals) {
    std::vector<MagicRecord> spells;
    std::string error;
    auto bytes = Bytes(kMagicFile);
    ASSERT_TRUE(ParseMagicCatalogue(bytes, spells, error));
    ASSERT_EQ(spells.size(), 4u);
    EXPECT_EQ(spells[0].id, 101);
    EXPECT_EQ(spells[0].group, 0);
    EXPECT_EQ(spells[0].level, 1);
    EXPECT_EQ(spells[0].mpCost, 4);
    EXPECT_EQ(spells[0].use, 'F');
    EXPECT_EQ(spells[0].target, 1);
    EXPECT_EQ(spells[0].Name(), "Heal");
    EXPECT_EQ(spells[0].Description(), "Mends_wounds");
    EXPECT_EQ(spells[2].group, 1);
    EXPECT_EQ(spells[2].use, 'B');
    EXPECT_EQ(spells[3].group, -1);

    // The limit is the sum of the announced counts over the whole file: "*1" followed by two spell
    // lines exceeds a total of 1.
    struct Case {
        const char* what;
        std::string file;
    } refused[] = {
        {"more spell lines than all groups announce", "@3\n*1\n1 1 1 F 1 a b\n2 2 1 F 1 a b\n"},
        {"a negative total", "@3\n*-1\n"},
        {"version 2 only", "@2\n*1\n1 1 1 F 1 a b\n"},
    };
    for (const auto& c : refused) {
        auto b = Bytes(c.file);
        EXPECT_FALSE(ParseMagicCatalogue(b, spells, error)) << c.what;
        EXPECT_EQ(error, "Magic.lst error");
    }
    // A group may run over its own count while the file's total holds; one that announces more
    // than it has leaves zero records before the terminator.
    auto over = Bytes("@3\n*1\n1 1 1 F 1 a b\n2 2 1 F 1 a b\n*3\n3 1 1 F 1 a b\n");
    // The counts 1 and 3 add up to 4 records, and the terminator makes 5. Only three spells exist,
    // so index 3 stays zero; its group is 0, not -1, so it does not read as the end of the list.
    ASSERT_TRUE(ParseMagicCatalogue(over, spells, error));
    ASSERT_EQ(spells.size(), 5u);
    EXPECT_EQ(spells[1].id, 2);
    EXPECT_EQ(spells[1].group, 0);
    EXPECT_EQ(spells[2].group, 1);
    EXPECT_EQ(spells[3].id, 0);
    EXPECT_EQ(spells[3].group, 0);
    EXPECT_EQ(spells[4].group, -1);
    auto early = Bytes("@3\n1 1 1 F 1 a b\n*1\n");  // before any group: group -1
    ASSERT_TRUE(ParseMagicCatalogue(early, spells, error));
    EXPECT_EQ(spells[0].group, -1);
    // A long name keeps its first 31 bytes and does not spill into the description.
    auto b = Bytes("@3\n*1\n7 1 1 F 1 " + std::string(40, 'x') + " desc\n");
    ASSERT_TRUE(ParseMagicCatalogue(b, spells, error));
    EXPECT_EQ(spells[0].Name(), std::string(31, 'x'));
    EXPECT_EQ(spells[0].Description(), "desc");
}

class FieldUseTest : public ::testing::Test {
protected:
    // Group 0 gets ranks 1 to 5 and group 1 gets ranks 1 and 3; the casting tests address spells
    // by these pairs. The expected healing numbers rest on the maxima of 200 HP and 40 MP set
    // here.
    void SetUp() override {
        std::string error;
        auto items = Bytes(kItemFile);
        ASSERT_TRUE(ParseItemCatalogue(items, ItemCatalogue, error));
        auto magic = Bytes(
            "@3\n*5\n101 1 4 F 1 Heal x\n105 2 12 F 2 HealAll x\n108 3 30 F 1 Revive x\n"
            "102 4 1 F 1 Nothing x\n110 5 1 F 1 Deep x\n*2\n306 1 5 F 1 Ward x\n"
            "307 3 1 F 1 Storm x\n");
        ASSERT_TRUE(ParseMagicCatalogue(magic, MagicCatalogue, error));
        auto exp = Bytes("10 100000 1000000\n");
        ASSERT_TRUE(ParseExpTable(exp, ExpTable, error));
        auto level = Bytes("@1\n0 0 0 0 0 0 0 0 0\n");
        ASSERT_TRUE(ParseLevelTable(level, LevelTable, error));
        ClearScriptVariables();
        for (int id = 0; id < kCharacterCount; ++id) {
            CharacterRoster[size_t(id)] = CharacterRecord{};
            CharacterRoster[size_t(id)].id = uint16_t(id);
            CharacterRoster[size_t(id)].maxHp = 200;
            CharacterRoster[size_t(id)].hp = 10;
            CharacterRoster[size_t(id)].maxMp = 40;
            CharacterRoster[size_t(id)].mp = 40;
        }
        // Only the first PartyCount ids are members, so 0 and 2 are in the party and 1, listed
        // third, is not.
        PartyCount = 2;
        PartyIds = {0, 2, 1, 3, 4, 5};
        platform::SRand(1);
    }
    void TearDown() override {
        FreeItemCatalogue();
        FreeMagicCatalogue();
        FreeGrowthTables();
    }
};

TEST_F(FieldUseTest, ItemsHealAndAreCutToTheirMaximum) {
    // Values of character 0 before and after. Item 1000 adds 50 HP, 1003 adds 20 MP, 1006 adds 100
    // HP and 10 MP. Apart from 1000, these ids are not in the fixture's catalogue, so the effect
    // does not depend on an entry there. The unknown id 9999 still pulls 500 HP and 90 MP down to
    // 200 and 40.
    struct Case {
        int16_t item;
        int16_t hp, mp;  // before
        int16_t wantHp, wantMp;
    } cases[] = {
        {1000, 10, 40, 60, 40}, {1001, 100, 40, 200, 40}, {1002, 200, 40, 200, 40},
        {1003, 10, 10, 10, 30}, {1005, 10, 1, 10, 40},    {1006, 10, 0, 110, 10},
        {1007, 1, 1, 200, 40},  {9999, 500, 90, 200, 40},
    };
    for (const auto& c : cases) {
        CharacterRecord& r = CharacterRoster[0];
        r.hp = c.hp;
        r.mp = c.mp;
        UseItemOutsideBattle(0, c.item);
        EXPECT_EQ(r.hp, c.wantHp) << c.item;
        EXPECT_EQ(r.mp, c.wantMp) << c.item;
    }
}

TEST_F(FieldUseTest, PartyWideItemAndWardAndBadIds) {
    UseItemOutsideBattle(0, 1008);
    EXPECT_EQ(CharacterRoster[0].hp, 200);
    EXPECT_EQ(CharacterRoster[2].hp, 200);
    EXPECT_EQ(CharacterRoster[1].hp, 10);  // not in the party
    UseItemOutsideBattle(3, 1261);
    EXPECT_EQ(GetFlag(kFlagEncounterFreeSteps), 200);
    UseItemOutsideBattle(6, 1000);  // no such character: nothing happens
    UseItemOutsideBattle(-1, 1000);
}

TEST_F(FieldUseTest, ExperienceItemsRaiseLevels) {
    CharacterRecord& r = CharacterRoster[1];
    r.level = 1;
    r.exp = 0;
    // The threshold comes from the growth tables loaded in SetUp, so the 1000 points have
    // something to pass.
    r.expNext = ExpForLevel(2, 1);
    UseItemOutsideBattle(1, 1106);
    EXPECT_EQ(r.exp, 1000);
    EXPECT_GT(r.level, 1);
}

TEST_F(FieldUseTest, HealingSpells) {
    CharacterRecord& caster = CharacterRoster[0];
    CharacterRecord& target = CharacterRoster[2];
    caster.magic[kMars] = 0;  // e = 0: no random bonus
    target.hp = 10;
    // The arguments run target, caster, group, rank: character 0 casts group 0 rank 1, spell 101,
    // on character 2. Its cost of 4 takes the caster from 40 MP to 36.
    CastMagicOutsideBattle(2, 0, 0, 1);
    EXPECT_EQ(target.hp, 10 + 50);
    EXPECT_EQ(caster.mp, 36);

    // A small maximum still heals at least 30, and never past the maximum.
    target.maxHp = 40;
    target.hp = 5;
    CastMagicOutsideBattle(2, 0, 0, 1);
    EXPECT_EQ(target.hp, 35);
    CastMagicOutsideBattle(2, 0, 0, 1);
    EXPECT_EQ(target.hp, 40);

    // 105 heals the whole party, each member stopping at its own maximum.
    CharacterRoster[0].hp = 199;
    CharacterRoster[2].hp = 1;
    CharacterRoster[2].maxHp = 20;
    // Spell 105 costs 12, yet with 5 MP the cast still heals and MP stops at 0. Casting does not
    // refuse for lack of MP, so a caller has to ask HasMagicMp first.
    caster.mp = 5;
    CastMagicOutsideBattle(0, 0, 0, 2);
    EXPECT_EQ(CharacterRoster[0].hp, 200);
    EXPECT_EQ(CharacterRoster[2].hp, 20);
    EXPECT_EQ(caster.mp, 0);  // never below zero

    caster.mp = 40;
    target.hp = 1;
    CastMagicOutsideBattle(2, 0, 0, 3);
    EXPECT_EQ(target.hp, target.maxHp);
    EXPECT_EQ(caster.mp, 10);

    // A spell without a field effect costs nothing.
    CastMagicOutsideBattle(2, 0, 0, 4);
    EXPECT_EQ(caster.mp, 10);
    CastMagicOutsideBattle(2, 0, 1, 1);
    EXPECT_EQ(GetFlag(kFlagEncounterFreeSteps), 200);
    EXPECT_EQ(caster.mp, 5);
}

TEST_F(FieldUseTest, CastingPermission) {
    CharacterRecord c;
    // Permission needs the flag bit of the spell's group and enough of one ability: bit 0 and MARS
    // for group 1, bit 31 and HAND for group 0. At level 3 the limit is inclusive, so 200 passes
    // and 199 fails.
    struct Case {
        int32_t spell;
        int16_t mars;
        uint32_t flags;
        int want;
    } cases[] = {
        {108, 200, 0x80000000u, 0},  // group 0 reads HAND, not MARS
        {307, 200, 1, 1},            // level 3 of group 1: MARS 200 and bit 0
        {307, 199, 1, 0},
        {307, 200, 2, 0},
        {306, 0, 1, 1},  // group 1, level 1: MARS 0 is enough, bit 0
        {306, 0, 2, 0},
        {9999, 0, 0xFFFFFFFFu, 0},  // not in the catalogue
    };
    for (const auto& k : cases) {
        c = CharacterRecord{};
        c.magic[kMars] = k.mars;
        c.flags = k.flags;
        EXPECT_EQ(CanUseMagic(&c, k.spell), k.want) << k.spell << " " << k.flags;
    }
    // Group 0 takes HAND; level 3 needs 200.
    c = CharacterRecord{};
    c.flags = 0x80000000u;
    c.weapon[kHand] = 199;
    EXPECT_EQ(CanUseMagic(&c, 108), 0);
    c.weapon[kHand] = 200;
    EXPECT_EQ(CanUseMagic(&c, 108), 1);
    // Exactly the cost of 30 is enough. CanUseMagic passed above before any MP was set, so the two
    // checks are separate.
    c.mp = 29;
    EXPECT_EQ(HasMagicMp(&c, 108), 0);
    c.mp = 30;
    EXPECT_EQ(HasMagicMp(&c, 108), 1);
}

// A missing id yields the closing record rather than a null, so callers compare id or group with
// -1.
TEST_F(FieldUseTest, LookupsOfMissingIdsGiveTheTerminator) {
    EXPECT_EQ(FindItem(1201).price, 300);
    EXPECT_EQ(FindItem(4).id, -1);
    EXPECT_EQ(GetItemDescription(4), "");
    EXPECT_EQ(FindMagicById(55).group, -1);
    EXPECT_EQ(FindMagicByGroupRank(7, 1).group, -1);
    EXPECT_EQ(LookupMagicById(306).group, 1);
}

}  // namespace
}  // namespace qv
