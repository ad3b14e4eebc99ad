/*
 * Drives the battle command model the way a dialog would, and compares what it shows with fixed
 * expectations. Start opens the first page, Step moves forward or back and returns an empty
 * optional once the command is finished, the Select calls change the choice on the current page,
 * and GetResult reads the outcome. The model works from global catalogues, name lists and item
 * counts, so the fixture fills these before it calls Setup. A test that changes the member calls
 * Setup again before it looks at the model.
 */
#include "battle/command_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/lists.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/variables.h"
#include "support/name_lists.h"

namespace qv {
namespace {

// Copies at most size() - 1 characters into each text field, so the last character keeps the value
// the record was created with.
MagicRecord Spell(int32_t id, int g, int level, char use, int target, int mp, const char* name) {
    MagicRecord m;
    m.id = id;
    m.group = int16_t(g);
    m.level = int16_t(level);
    m.use = use;
    m.target = int16_t(target);
    m.mpCost = int16_t(mp);
    std::strncpy(m.name.data(), name, m.name.size() - 1);
    std::strncpy(m.description.data(), "desc", m.description.size() - 1);
    return m;
}

// The spell argument is a catalogue id, such as 101 for Heal, and not the packed group and level
// that a command carries as its parameter.
ItemRecord Item(int16_t id, char kind, char use, int32_t spell, int icon, const char* name) {
    ItemRecord r;
    r.id = id;
    r.kind = kind;
    r.use = use;
    r.effectSpell = spell;
    r.icon = icon;
    std::strncpy(r.name.data(), name, r.name.size() - 1);
    return r;
}

MonsterRecord Monster(uint16_t id, const char* name) {
    MonsterRecord m;
    m.id = id;
    std::strncpy(m.name.data(), name, m.name.size() - 1);
    return m;
}

// A magic parameter holds the group in the upper sixteen bits and the level in the lower. kHealAll
// is 65538, group 1 and level 2, and stands for the record with id 105.
constexpr int32_t kHeal = (1 << 16) | 1;     // one of the party
constexpr int32_t kHealAll = (1 << 16) | 2;  // the whole party
constexpr int32_t kIce = (2 << 16) | 1;      // no target step

// Gives one letter per page so that a whole walk can be compared as a string. With no default
// label, a compiler can warn when a new step is added but not handled here.
const char* StepName(CommandStep s) {
    switch (s) {
        case CommandStep::Commands: return "C";
        case CommandStep::Target: return "T";
        case CommandStep::Spells: return "S";
        case CommandStep::Items: return "I";
    }
    return "?";
}

// A member of two learned groups, two enemies, a few spells and items.
class CommandModelTest : public ::testing::Test {
protected:
    // Setup is the last call, because the tables, the item counts and the member must be in place
    // before the model is given them.
    void SetUp() override {
        // Heal, HealAll and Ice differ in cost (4, 10, 5) and in target (1, 2, 0), which gives a
        // page walk for each target mode. Skill and Ward are there to be filtered out. The record
        // with group -1 closes the table.
        MagicCatalogue = {Spell(901, 0, 1, 'B', -1, 0, "Skill"),  // the file's first group
                          Spell(101, 1, 1, 'A', 1, 4, "Heal"),     Spell(105, 1, 2, 'A', 2, 10, "HealAll"),
                          Spell(201, 2, 1, 'B', 0, 5, "Ice"),      Spell(306, 3, 1, 'F', 1, 6, "Ward"),
                          Spell(-1, -1, 0, 0, 0, 0, "")};
        // Herb and Bomb should reach the battle list through the spells 101 and 201. The other
        // items are owned too, so what drops them is their use letter or the lack of a spell, not
        // an empty stock.
        ItemCatalogue = {Item(1000, 'I', 'A', 101, 3, "Herb"),     Item(1003, 'I', 'F', 101, 2, "Water"),
                         Item(1005, 'I', 'B', 201, 5, "Bomb"),     Item(1007, 'I', 'E', 101, 6, "Odd"),
                         Item(1201, 'E', 'S', -1, 20, "Sword"),    Item(-1, 0, 0, 0, 0, "")};
        MonsterCatalogue = {Monster(7, "Slime"), Monster(8, "Bat"), Monster(0xFFFF, "")};
        // Names are looked up by character id: 0 is Touma and 1 is Shiel.
        UserNameList = test::MakeList({"Touma", "Shiel", "Rue"});
        // The second pair of hex digits is the expression, so member 0 with expression 2 gives
        // F0002.BMP.
        FaceList = test::MakeList({"FACE\\F%02x%02x.BMP"});
        ClearScriptVariables();
        SetItemCount(1000, 3);
        SetItemCount(1003, 1);
        SetItemCount(1005, 2);
        SetItemCount(1007, 1);
        SetItemCount(1201, 1);
        SetItemCount(1009, 4);  // no record
        member.id = 0;
        member.hp = member.maxHp = 100;
        member.mp = member.maxMp = 40;
        // Bit g - 1 stands for group g.
        member.flags = 0x3;  // groups 1 and 2 learned, not 3
        for (int g = 1; g <= 5; ++g) WriteCharacterField(member, 66 + 2 * g, 2, 500);
        model.Setup({0, 1}, {7, 8}, member);
    }
    // The catalogues and lists are globals that outlive the fixture, so leftovers would reach the
    // next test in the same binary.
    void TearDown() override {
        MagicCatalogue.clear();
        ItemCatalogue.clear();
        MonsterCatalogue.clear();
        UserNameList.Clear();
        FaceList.Clear();
        ClearScriptVariables();
    }

    // The test framework builds a new fixture for each test, so changes to the member or the model
    // do not carry over.
    CharacterRecord member;
    BattleCommandModel model;
};

// Replays each case and records a letter after Start and after each move, so expected is one
// letter longer than moves. For kHeal, "++-+" reads C, S, T, back to S, then T again.
TEST_F(CommandModelTest, StepsOfEachCommandForwardAndBack) {
    struct Case {
        int32_t type, parameter;
        const char* moves;     // '+' next, '-' back
        const char* expected;  // the page after Start and after each move; F finished
    };
    // Back on the first page stays there, which is why "+--" ends in CC and flee's "-+" begins
    // with it. Ice and item 1005, whose effect is Ice, finish without a target page.
    const Case cases[] = {
        {kActionAttack, 0, "++", "CTF"},
        // Back from an attack's target returns to the commands, not to the target again.
        {kActionAttack, 0, "+-+-", "CTCTC"},
        {kActionMagic, kHeal, "+++", "CSTF"},
        {kActionMagic, kHeal, "+--", "CSCC"},
        {kActionMagic, kHeal, "++-+", "CSTST"},
        {kActionMagic, kIce, "++", "CSF"},
        {kActionItem, 1000, "+++", "CITF"},
        {kActionItem, 1005, "++", "CIF"},
        {kActionDefend, 0, "+", "CF"},
        {kActionFlee, 0, "-+", "CCF"},
        {9, 0, "++", "CTF"},  // an unknown type is an attack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moves) + " from type " + std::to_string(c.type));
        std::string seen = StepName(model.Start(c.type, c.parameter, 1, 0).step);
        for (const char* m = c.moves; *m; ++m) {
            auto page = model.Step(*m == '+' ? +1 : -1);
            seen += page ? StepName(page->step) : "F";
        }
        EXPECT_EQ(seen, c.expected);
        // Checked for walks that stop on a page as well, so Finished must be false there.
        EXPECT_EQ(model.Finished(), seen.back() == 'F');
    }
    // Flee finishes on its first step forward, and its result can still be read afterwards.
    model.Start(kActionFlee, 0, 1, 0);
    EXPECT_FALSE(model.Step(+1));
    EXPECT_EQ(model.GetResult().type, kActionFlee);
    EXPECT_FALSE(model.Step(-1)) << "a finished command takes no more steps";
}

TEST_F(CommandModelTest, ButtonCaptionsFollowTheCommandAndTheSpell) {
    const char* next = "次へ>";
    const char* execute = "実行";
    // The rows stand in the order of the command types, so the type is also the selected row.
    // Types above 2 finish from this page and show the execute caption at once.
    for (int32_t t = 0; t <= 4; ++t) {
        CommandPage p = model.Start(t, 0, 1, 0);
        EXPECT_EQ(p.next.caption, t > 2 ? execute : next) << t;
        EXPECT_TRUE(p.next.enabled);
        EXPECT_FALSE(p.backEnabled);
        ASSERT_EQ(p.rows.size(), 5u);
        EXPECT_EQ(p.rows[0].name, "攻撃");
        EXPECT_EQ(p.rows[4].name, "逃走");
        EXPECT_EQ(p.selectedRow, t);
    }
    // Picking another command changes the caption.
    model.Start(kActionAttack, 0, 1, 0);
    EXPECT_EQ(model.SelectCommand(kActionDefend).caption, execute);
    EXPECT_EQ(model.SelectCommand(kActionMagic).caption, next);

    model.Start(kActionMagic, kHeal, 1, 0);
    // Heal can be cast here, so Step must return a page; dereferencing an empty optional would be
    // undefined.
    CommandPage spells = *model.Step(+1);
    EXPECT_EQ(spells.next.caption, next);
    EXPECT_TRUE(spells.backEnabled);
    // A spell without a target finishes from the list.
    EXPECT_EQ(model.SelectListRow(2).caption, execute);
    // Row 2 is Ice, after Heal and HealAll. Selecting it replaces the remembered kHeal, and target
    // mode 0 lets the next step finish.
    EXPECT_EQ(model.Parameter(), kIce);
    EXPECT_EQ(model.TargetMode(), 0);
    EXPECT_FALSE(model.Step(+1));

    model.Start(kActionMagic, kHeal, 1, 0);
    model.Step(+1);
    CommandPage target = *model.Step(+1);
    EXPECT_EQ(target.next.caption, execute);
    EXPECT_TRUE(target.backEnabled);
}

TEST_F(CommandModelTest, SpellRowsAreTheSpellsTheMemberCanCastNow) {
    CommandPage p = model.Start(kActionMagic, kHealAll, 1, 0);
    p = *model.Step(+1);
    EXPECT_TRUE(p.spellColumns);
    // Group 0 and the field-only spell are left out; group 3 is not learned anyway.
    ASSERT_EQ(p.rows.size(), 3u);
    EXPECT_EQ(p.rows[0].name, "Heal");
    EXPECT_EQ(p.rows[0].data, kHeal);
    // The image follows the group: 19 for group 1 and 20 for group 2.
    EXPECT_EQ(p.rows[0].image, 19);
    // For a spell the count column holds its MP cost as text.
    EXPECT_EQ(p.rows[0].count, "4");
    EXPECT_EQ(p.rows[0].description, "desc");
    EXPECT_EQ(p.rows[2].image, 20);
    // The remembered spell stays chosen.
    EXPECT_EQ(p.selectedRow, 1);
    EXPECT_EQ(model.Parameter(), kHealAll);
    EXPECT_EQ(model.TargetMode(), 2);

    // A remembered spell past every row falls back to the first.
    model.Start(kActionMagic, 9 << 16, 1, 0);
    p = *model.Step(+1);
    EXPECT_EQ(p.selectedRow, 0);
    EXPECT_EQ(model.Parameter(), kHeal);

    // Too little MP for all but the cheapest.
    member.mp = 4;
    model.Setup({0, 1}, {7, 8}, member);
    model.Start(kActionMagic, kHeal, 1, 0);
    p = *model.Step(+1);
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_EQ(p.rows[0].data, kHeal);
}

// With no group learned the spell page still opens, so that the player can go back. The remembered
// kHeal is dropped to 0, and target mode 0 brings the execute caption, which is then disabled.
TEST_F(CommandModelTest, NoCastableSpellGivesAnEmptyListAndADisabledExecute) {
    member.flags = 0;
    model.Setup({0}, {7}, member);
    model.Start(kActionMagic, kHeal, 1, 0);
    CommandPage p = *model.Step(+1);
    EXPECT_TRUE(p.rows.empty());
    EXPECT_EQ(p.next.caption, "実行");
    EXPECT_FALSE(p.next.enabled);
    EXPECT_EQ(model.Parameter(), 0);
    EXPECT_EQ(model.TargetMode(), 0);
    EXPECT_EQ(model.Step(-1)->step, CommandStep::Commands);
}

TEST_F(CommandModelTest, ItemRowsAreTheBattleItemsThePartyOwns) {
    model.Start(kActionItem, 1005, 1, 0);
    CommandPage p = *model.Step(+1);
    EXPECT_FALSE(p.spellColumns);
    // Field-only, 'E'-letter, equipment without a spell and unknown ids are left out.
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0].name, "Herb");
    // Herb's record has icon 3, and the row shows image 2.
    EXPECT_EQ(p.rows[0].image, 2);
    EXPECT_EQ(p.rows[0].count, "3");
    EXPECT_EQ(p.rows[1].data, 1005);
    EXPECT_EQ(p.selectedRow, 1);
    // An item takes its target mode from its effect spell: Bomb leads to 201, Ice, with target 0.
    EXPECT_EQ(model.TargetMode(), 0);
    EXPECT_EQ(p.next.caption, "実行");
    // A remembered item no longer owned falls back to the first row.
    model.Start(kActionItem, 1003, 1, 0);
    p = *model.Step(+1);
    EXPECT_EQ(p.selectedRow, 0);
    EXPECT_EQ(model.Parameter(), 1000);
    EXPECT_EQ(model.TargetMode(), 1);
}

TEST_F(CommandModelTest, DefaultTargets) {
    struct Case {
        int32_t type, parameter, target;
        int32_t side, expectTarget;  // what the tree proposes
        // A tree item's data has the index in the upper sixteen bits and the side in the lower, 0
        // for the party and 1 for the enemies. An upper half of 0xFFFF means the whole side.
        int32_t selected;            // the selected item's data
        bool partyOpen, enemiesOpen;
    };
    // A remembered target is kept if it fits, as index 1 does. The whole side is no answer for an
    // attack, and index 4 lies past two enemies, so both become 0. HealAll takes the whole party,
    // and both branches stay closed.
    const Case cases[] = {
        {kActionAttack, 0, kWholeSide, 1, 0, (0 << 16) | 1, false, true},
        {kActionAttack, 0, 1, 1, 1, (1 << 16) | 1, false, true},
        {kActionAttack, 0, 4, 1, 0, (0 << 16) | 1, false, true},  // past the enemies
        {kActionMagic, kHeal, 1, 0, 1, (1 << 16) | 0, true, false},
        {kActionMagic, kHealAll, 0, 0, kWholeSide, int32_t(0xFFFF0000u), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.target));
        // The third argument is 1 for each case, so side 0 in the heal cases must come from the
        // spell itself.
        model.Start(c.type, c.parameter, 1, c.target);
        std::optional<CommandPage> p;
        // An attack reaches the target page in one step and a spell in two. The loop also stops
        // when the command finishes, and the assertion below then ends the test before the empty
        // page is read.
        do p = model.Step(+1);
        while (p && p->step != CommandStep::Target);
        ASSERT_TRUE(p);
        EXPECT_EQ(model.Side(), c.side);
        EXPECT_EQ(model.Target(), c.expectTarget);
        EXPECT_EQ(p->selectedData, c.selected);
        EXPECT_EQ(p->roots[0].expanded, c.partyOpen);
        EXPECT_EQ(p->roots[1].expanded, c.enemiesOpen);
        EXPECT_EQ(p->roots[0].name, "パーティ");
        EXPECT_EQ(p->roots[1].name, "敵");
        // The result already holds the proposed target while the page is still open.
        const CommandResult r = model.GetResult();
        EXPECT_EQ(r.side, c.side);
        EXPECT_EQ(r.target, c.expectTarget);
    }
}

TEST_F(CommandModelTest, TargetTreeNamesAndPicks) {
    model.Start(kActionAttack, 0, 1, 0);
    EXPECT_EQ(model.GetResult().side, kWholeSide) << "no target before the target step";
    CommandPage p = *model.Step(+1);
    ASSERT_EQ(p.roots[0].children.size(), 2u);
    EXPECT_EQ(p.roots[0].children[1].name, "Shiel");
    EXPECT_EQ(p.roots[0].children[1].image, kImageBattler);
    ASSERT_EQ(p.roots[1].children.size(), 2u);
    EXPECT_EQ(p.roots[1].children[1].name, "Bat");
    EXPECT_EQ(p.roots[1].image, kImageExpanded);
    EXPECT_EQ(p.roots[0].image, kImageCollapsed);
    // One battler is asked for: a group is refused, the previous enemy stays.
    EXPECT_TRUE(model.SelectTreeItem((1 << 16) | 1, false));
    // This is the enemies' group node, side 1 with index 0xFFFF. The second argument is true for a
    // group and false for a single battler.
    EXPECT_FALSE(model.SelectTreeItem(int32_t(0xFFFF0001u), true));
    EXPECT_EQ(model.Target(), 1);
    EXPECT_EQ(model.Side(), 1);
    // A member of the party may be struck too.
    EXPECT_TRUE(model.SelectTreeItem((1 << 16) | 0, false));
    EXPECT_FALSE(model.Step(+1));
    const CommandResult r = model.GetResult();
    EXPECT_EQ(r.type, kActionAttack);
    EXPECT_EQ(r.side, 0);
    EXPECT_EQ(r.target, 1);
}

TEST_F(CommandModelTest, HeaderFaceAndGauges) {
    struct Case {
        int hp, maxHp, shownHp, expression;
    };
    // With a maximum of 100, expression 2 holds down to 40, expression 3 from 39 to 20, and 6
    // below that. The shown HP is clamped to 0..maxHp, so 150 shows 100 and -5 shows 0.
    const Case cases[] = {{100, 100, 100, 2}, {40, 100, 40, 2}, {39, 100, 39, 3}, {20, 100, 20, 3},
                          {19, 100, 19, 6},   {0, 100, 0, 6},   {150, 100, 100, 2}, {-5, 100, 0, 6}};
    for (const Case& c : cases) {
        member.hp = int16_t(c.hp);
        member.maxHp = int16_t(c.maxHp);
        member.mp = 50;  // above its maximum
        const MemberHeader h = model.Setup({0}, {7}, member);
        EXPECT_EQ(h.hp, c.shownHp) << c.hp;
        EXPECT_EQ(h.expression, c.expression) << c.hp;
        EXPECT_EQ(h.mp, 40);
        EXPECT_EQ(h.name, "Touma");
        EXPECT_EQ(h.facePath, "FACE\\F" + std::string(c.expression == 2 ? "0002" : c.expression == 3 ? "0003" : "0006") + ".BMP");
    }
}

}  // namespace
}  // namespace qv
