/*
 * Checks what using an item in battle does: the command list, the count left in the bag, the
 * pending damage and condition, the changed values and the label shown. The fixture makes one item
 * and one spell row for an effect code, so a test picks an item by its code and lets Use name the
 * action and run the builder. Changes to battlers belong between SetUp and Use, because SetUp
 * rebuilds the catalogues and the counts and Use reads them.
 */
#include "battle/build_item.h"

#include <gtest/gtest.h>

#include "battle/builder_fixture.h"
#include "field/variables.h"

namespace qv::test {
namespace {

// Every effect code the item builder reads and the target mode its catalogue row gives.
struct EffectRow {
    int code;
    int target;
};
constexpr EffectRow kEffects[] = {
    {10201, -1}, {11211, -1}, {10301, 1},  {10402, -1}, {11232, -1}, {10501, 0},  {11241, 0},
    {11000, 1},  {11001, 1},  {11002, 1},  {11003, 1},  {11004, 1},  {11005, 1},  {11006, 1},
    {11007, 1},  {11008, 2},  {11202, 1},  {11207, 1},  {11222, -1}, {11231, 1},  {11233, 0},
    {11250, 1},  {11251, 1},  {11252, 1},  {11253, 1},  {11254, 1},  {11260, 2},  {12345, 1},
};

// Extends the battle fixture with catalogues made from kEffects. Item ids count up from 2000 in
// table order, so code 10201 is item 2000 and code 11000, the eighth row, is 2007.
struct ItemTest : BuilderTest {
    void SetUp() override {
        BuilderTest::SetUp();
        ItemCatalogue.clear();
        MagicCatalogue.clear();
        int id = 2000;
        for (const EffectRow& e : kEffects) {
            ItemRecord item;
            item.id = int16_t(id++);
            item.kind = 'I';
            item.use = 'B';
            item.effectSpell = e.code;
            ItemCatalogue.push_back(item);
            MagicRecord m;
            m.id = e.code;
            m.target = int16_t(e.target);
            MagicCatalogue.push_back(m);
        }
        // Both catalogues end with a marker row, id -1 for items and group -1 for spells, which
        // has to come after the real rows.
        ItemRecord end;
        end.id = -1;
        ItemCatalogue.push_back(end);
        MagicRecord endMagic;
        endMagic.group = -1;
        MagicCatalogue.push_back(endMagic);
        for (const ItemRecord& item : ItemCatalogue)
            if (item.id > 0) SetItemCount(item.id, 3);
    }
    // The counts are set back to 0 while the catalogue still exists, since the loop takes the ids
    // from it; clearing first would leave them behind for later tests.
    void TearDown() override {
        BuilderTest::TearDown();
        for (const ItemRecord& item : ItemCatalogue)
            if (item.id > 0) SetItemCount(item.id, 0);
        ItemCatalogue.clear();
        MagicCatalogue.clear();
    }
    // Finds the item by its effect code, which is unique in kEffects. A code outside the table
    // gives 0.
    static int ItemOf(int code) {
        for (const ItemRecord& item : ItemCatalogue)
            if (item.effectSpell == code) return item.id;
        return 0;
    }
    // Party slot 0 is the user, and slot 1 is the target unless a test says otherwise. Battlers,
    // counts and special effects must be arranged before this call, as the list is built at once.
    static void Use(int code, int targetSide = kSideParty, int target = 1) {
        Act(kSideParty, 0, kActionItem, ItemOf(code), targetSide, target);
        BuildItemSequence();
    }
};

// Runs the 28 codes against both sides, 56 lists in all, including a healing item used on an enemy
// or an attack item on a friend. SetUp puts the count back to 3 before each use, so 2 must remain
// every time.
TEST_F(ItemTest, EveryEffectCodeBuildsAPlayableListAndUsesTheItemUp) {
    for (const EffectRow& e : kEffects)
        for (int targetSide : {kSideParty, kSideEnemy}) {
            SCOPED_TRACE(::testing::Message() << e.code << " at side " << targetSide);
            SetUp();
            Use(e.code, targetSide, 1);
            ExpectPlayable();
            EXPECT_EQ(GetItemCount(ItemOf(e.code)), 2);
            // The use pose opens every item.
            auto w = Written();
            EXPECT_EQ(w[0], Cmd(SeqNop));
            EXPECT_EQ(w[2], Cmd(SeqSetModel, 0, 0, 135));
            EXPECT_EQ(w[w.size() - 2], Cmd(SeqWait, 0, 0, 500));
        }
}

TEST_F(ItemTest, ConsumptionByKindAndUseLetters) {
    struct Case {
        char kind, use;
        uint8_t owned, after;
    };
    for (Case c : {Case{'I', 'B', 3, 2}, Case{'I', 'E', 3, 3}, Case{'I', 'B', 0, 0}, Case{'E', 'B', 3, 3}}) {
        SetUp();
        int id = ItemOf(11000);
        for (auto& item : ItemCatalogue)
            if (item.id == id) item.kind = c.kind, item.use = c.use;
        SetItemCount(id, c.owned);
        Use(11000);
        EXPECT_EQ(GetItemCount(id), c.after) << c.kind << c.use;
    }
    // Missing records: nothing happens and nothing is used up.
    SetUp();
    // Slot 3 has no battler record here, so the builder writes nothing but the end mark.
    Use(11000, kSideParty, 3);
    ExpectCommands({Cmd(SeqEnd)});
    EXPECT_EQ(GetItemCount(ItemOf(11000)), 3);
}

TEST_F(ItemTest, FledTargetUsesTheItemAndShowsMissOverTheUser) {
    PartyBattlers[1].condition = kConditionFled;
    Use(11000);
    EXPECT_EQ(GetItemCount(ItemOf(11000)), 2);
    EXPECT_EQ(LabelOf(kSideParty, 0), (LabelText{1, 0, "MISS", "    "}));
    // The sums wrap at 256: (192 + 200) & 255 is 136 and (192 + 224) & 255 is 160. The label
    // command names slot 0, the user, as the target has left.
    ExpectCommands({
        Cmd(SeqNop),
        Cmd(SeqCameraTarget, 0, 0, U(117), U(144), U(4), (192 + 200) & 255, 16, U(48)),
        Cmd(SeqSetModel, 0, 0, 135),
        Cmd(SeqWaitAnimEvent, 0, 0, 3),
        Cmd(SeqSetModel, 0, 0, 128),
        Cmd(SeqCameraTarget, 0, 0, U(117), U(144), U(8), (192 + 224) & 255, 10, U(56)),
        Cmd(SeqCameraTarget, 0, 0, U(117), U(144), U(10), 192, 10, U(72)),
        Cmd(SeqShow, 2, 0, 1),
        Cmd(SeqWait, 0, 0, 150),
        Cmd(SeqSetModel, 0, 0, 128),
        Cmd(SeqWait, 0, 0, 150),
        Cmd(SeqEnd),
    });
    EXPECT_EQ(PartyBattlers[1].pendingDamage, 0);
}

TEST_F(ItemTest, HealsAreFittedBeforeTheLabelIsChosen) {
    struct Case {
        int code;
        int16_t hp, mp;
        bool knockedOut;
        int pending, mpAfter;
        LabelText label;
    };
    // The member's limits are 120 HP and 50 MP. With 100 HP there is room for 20, so the heal is
    // cut to 20 before the label is picked; at 120 there is no room and the label turns to MISS.
    const Case cases[] = {
        {11000, 100, 40, false, -20, 40, {1, 0, "HEAL", "  20"}},
        {11001, 120, 40, false, 0, 40, {1, 0, "MISS", "    "}},
        {11003, 100, 50, false, 0, 50, {1, 0, "MISS", "    "}},
        {11004, 100, 10, false, 0, 50, {1, 0, "@@@@", "  40"}},
        {11006, 30, 20, false, -60, 32, {1, 1, "HEAL", "@@@@"}},
        {11007, 0, 0, true, 0, 0, {1, 0, "MISS", "    "}},
        {11002, 150, 40, false, 0, 40, {1, 0, "MISS", "    "}},  // above the maximum: never a negative heal
        {11005, 100, 70, false, 0, 70, {1, 0, "MISS", "    "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SetUp();
        PartyBattlers[1].hp = c.hp;
        PartyBattlers[1].mp = c.mp;
        if (c.knockedOut) PartyBattlers[1].condition = kConditionKnockedOut;
        Use(c.code);
        // Healed HP waits as negative pending damage, while MP is changed in the battler during
        // the build. That is why one is compared with a pending amount and the other with the
        // final value.
        EXPECT_EQ(PartyBattlers[1].pendingDamage, c.pending);
        EXPECT_EQ(PartyBattlers[1].mp, c.mpAfter);
        EXPECT_EQ(LabelOf(kSideParty, 1), c.label);
    }
}

TEST_F(ItemTest, RaiseShowsTheWholeAmountEvenWhenNothingFits) {
    // Puts defence at its ceiling, the doubled value, so that the raise has no room left.
    PartyBattlers[1].combat[kDef] = PartyBattlers[1].doubled[kDef];
    int before = PartyBattlers[1].combat[kDef];
    Use(10301);
    EXPECT_EQ(PartyBattlers[1].combat[kDef], before);
    EXPECT_EQ(LabelOf(kSideParty, 1), (LabelText{1, 0, " DEF", " +20"}));  // 200 / 10

    SetUp();
    // A tenth of 3 would be 0, yet the label shows +10; further down, a tenth of 5000 would be 500
    // and the label stops at +100. The shown amount is thus kept between these two.
    PartyBattlers[1].combat[kArt] = 3;
    Use(11202);
    EXPECT_EQ(LabelOf(kSideParty, 1).value, " +10");
    SetUp();
    PartyBattlers[1].combat[kSpd] = 5000;
    Use(11231);
    EXPECT_EQ(LabelOf(kSideParty, 1).value, "+100");

    SetUp();
    Use(11233, kSideEnemy, 0);
    EXPECT_EQ(EnemyBattlers[0].combat[kSpd], 10);  // 20 - 10, the halved floor
    EXPECT_EQ(LabelOf(kSideEnemy, 0).value, " -10");
}

TEST_F(ItemTest, CuresOnlyTheirOwnCondition) {
    struct Case {
        int code;
        int32_t condition;
        bool cured;
    };
    for (Case c : {Case{11250, kConditionParalysis, true}, Case{11250, kConditionConfusion, false},
                   Case{11251, kConditionSleep, true}, Case{11252, kConditionConfusion, true},
                   Case{11253, kConditionBerserk, true}, Case{11254, kConditionNone, true},
                   Case{11254, kConditionKnockedOut, false}}) {
        SetUp();
        PartyBattlers[1].condition = c.condition;
        Use(c.code);
        // Two values must be kept apart here: kConditionNone asks for the condition to be cleared,
        // kNoPendingCondition asks for no change. A cure that does not match must leave the
        // latter.
        EXPECT_EQ(PartyBattlers[1].pendingCondition, c.cured ? kConditionNone : kNoPendingCondition) << c.code;
        EXPECT_EQ(LabelOf(kSideParty, 1).caption, c.cured ? "CURE" : "MISS");
        EXPECT_EQ(CountOp(SeqShow, 3), 1);  // the condition label hidden either way
    }
}

TEST_F(ItemTest, EscapeBellUnderEscapeForbidden) {
    EscapeForbidden = 1;
    Use(11260);
    EXPECT_EQ(LabelOf(kSideParty, 0), (LabelText{2, 0, "MISS", "    "}));
    EXPECT_EQ(PartyBattlers[0].pendingCondition, kNoPendingCondition);
    EXPECT_EQ(GetItemCount(ItemOf(11260)), 2);
    // The test does not reset EscapeForbidden itself, so this second run relies on SetUp to clear
    // it. The bell then takes both members out of the battle, though Use aims at slot 1, and in
    // the forbidden case above it was used up all the same.
    SetUp();
    Use(11260);
    EXPECT_EQ(PartyBattlers[0].pendingCondition, kConditionFled);
    EXPECT_EQ(PartyBattlers[1].pendingCondition, kConditionFled);
}

TEST_F(ItemTest, AttackItemsAndTheRevive) {
    Use(10201, kSideEnemy, 1);
    EXPECT_GT(EnemyBattlers[1].pendingDamage, 0);
    EXPECT_EQ(LabelOf(kSideEnemy, 1).caption, " DMG");
    EXPECT_EQ(CountOp(SeqSound, 42), 5);

    SetUp();
    SpecialEffect = 507, SpecialEffectSide = kSideEnemy;
    Use(11222, kSideEnemy, 0);
    EXPECT_EQ(SpecialEffectUses, 0);  // items pass the barriers by
    EXPECT_EQ(CountOp(SeqSound, 91), 0);

    SetUp();
    PartyBattlers[1].condition = kConditionKnockedOut;
    Use(11207);
    EXPECT_EQ(PartyBattlers[1].pendingCondition, kConditionNone);
    // The revived member gets the full 120 HP back as negative pending damage, together with the
    // cleared condition.
    EXPECT_EQ(PartyBattlers[1].pendingDamage, -120);
    EXPECT_EQ(CountOp(SeqFlash, 7), 1);
}

}  // namespace
}  // namespace qv::test
