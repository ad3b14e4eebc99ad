/*
 * Runs enemy abilities through BuildSpecialSequence and checks the command list, the pending
 * values on the battlers and the popup labels. The builder picks the target itself, so the tests
 * read CurrentAction.targetIndex only after the build. It also draws from the shared generator, so
 * a test that predicts a result seeds it, repeats the draws in the builder's order, then seeds it
 * again with the same number before building. Battle state is global, so loops call SetUp again
 * before each fresh case.
 */
#include "battle/build_special.h"

#include <gtest/gtest.h>

#include "battle/builder_fixture.h"
#include "battle/enemy_ai.h"
#include "battle/formulas.h"

namespace qv::test {
namespace {

using platform::Rand;
using platform::SRand;

// Adds a monster catalogue on top of the fixture's battle. Record id 1 matches the id that Prepare
// gives every enemy character.
struct SpecialTest : BuilderTest {
    void SetUp() override {
        BuilderTest::SetUp();
        MonsterCatalogue.clear();
        MonsterRecord m;
        m.id = 1;
        m.targeting = 0;
        m.level = 0;  // never avoids a knocked-out member
        MonsterRecord end;
        end.id = 0xFFFF;
        MonsterCatalogue = {m, end};
    }
    void TearDown() override {
        BuilderTest::TearDown();
        MonsterCatalogue.clear();
    }
    static void Ability(int n) {
        // The target passed here is the enemy's own side on purpose: the builder has to replace
        // it, which the tests check through targetSide.
        Act(kSideEnemy, 0, kActionSpecial, n, kSideEnemy, 0);
        BuildSpecialSequence();
    }
    // Draws of the target choice: the member, then the avoidance roll.
    static int TargetDraws() { return 2; }
};

TEST_F(SpecialTest, EveryAbilityBuildsAPlayableList) {
    for (int n = 0; n <= 12; ++n)
        for (uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(::testing::Message() << "ability " << n << " seed " << seed);
            // The framework runs SetUp once per test, so each pass resets the battle itself;
            // otherwise pending values would carry over from the previous ability.
            SetUp();
            SRand(seed);
            Ability(n);
            ExpectPlayable();
            EXPECT_EQ(CurrentAction.targetSide, kSideParty);
            EXPECT_EQ(EnemyBattlers[0].defending, 0);
        }
}

TEST_F(SpecialTest, AbilitiesAboveTwelveBuildNothingButStillAimAtTheParty) {
    for (int n : {13, 200, 0x7FFF}) {
        SetUp();
        Ability(n);
        ExpectCommands({Cmd(SeqEnd)});
        EXPECT_EQ(CurrentAction.targetSide, kSideParty);
        EXPECT_EQ(CurrentAction.targetIndex, kWholeSide);
    }
    // The low 16 bits are 3, so ability 3 is built. A refused ability leaves one SeqEnd, hence the
    // check for more than one command.
    Ability(0x10000 | 3);  // only the low half counts
    EXPECT_GT(SequenceCount, 1);
}

TEST_F(SpecialTest, CallForHelpWithAFullLineShowsMiss) {
    Ability(0);
    // With two enemies there is still room in the line, so the ability succeeds and draws no popup
    // text over the caster.
    EXPECT_FALSE(DrawnLabels().count(&EnemyPopupLabels[0]));
    EXPECT_EQ(Written()[1], Cmd(SeqTurnTo, 10, 0, 64 + 80));
    SetUp();
    // Five enemies fill the line, so the call fails and MISS appears over the caster. Show kind 12
    // is the enemy side's popup label.
    EnemyCount = 5;
    Ability(0);
    EXPECT_EQ(LabelOf(kSideEnemy, 0), (LabelText{1, 0, "MISS", "    "}));
    EXPECT_EQ(CountOp(SeqShow, 12), 1);
}

TEST_F(SpecialTest, StatusOnAKnockedOutMemberFailsWithoutADraw) {
    // With a party of one, the target choice can only land on the knocked-out member.
    BattlePartyCount = 1;
    PartyBattlers[0].condition = kConditionKnockedOut;
    SRand(42);
    Ability(2);
    uint32_t after = platform::RandState();
    // Target choice: the member, the avoidance roll; the charge-up scatter: three.
    SRand(42);
    // Two draws for the target and three for one scatter pass. If the status roll had drawn as
    // well, the two generator states would differ.
    for (int i = 0; i < 2 + 3; ++i) Rand();
    EXPECT_EQ(after, platform::RandState());
    EXPECT_EQ(PartyBattlers[0].pendingCondition, kNoPendingCondition);
    EXPECT_EQ(LabelOf(kSideParty, 0), (LabelText{1, 0, "MISS", "    "}));
    bool charge15 = false;
    // The failed cast spawns sprite 15, while a successful ability 2 spawns 19, so the outcome has
    // to be settled before the charge-up is written.
    for (const auto& c : Written()) charge15 |= c.opcode == SeqSpawnSprite && c.index == 15;
    EXPECT_TRUE(charge15);
    auto w = Written();
    bool koPose = false;
    // The member is put back into 0x85, the model that the blow also uses when its damage reaches
    // the target's hp.
    for (const auto& c : w) koPose |= c == Cmd(SeqSetModel, 0, 0, 0x85);
    EXPECT_TRUE(koPose);
}

TEST_F(SpecialTest, SuccessfulStatusShowsThePictureAndLastsTwoToFiveTurns) {
    struct Case {
        int ability;
        int32_t condition;
        int charge;
    };
    for (Case c : {Case{1, kConditionSleep, 19}, Case{2, kConditionParalysis, 19}, Case{3, kConditionConfusion, 19},
                   Case{4, kConditionBerserk, 16}}) {
        int successes = 0;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SetUp();
            SRand(seed);
            // A high magic value makes most of the twelve seeds succeed; the failures are skipped,
            // and more than six successes are required below.
            EnemyBattlers[0].combat[kMgc] = 900;
            Ability(c.ability);
            Battler& t = PartyBattlers[size_t(CurrentAction.targetIndex)];
            if (t.pendingCondition != c.condition) continue;
            ++successes;
            EXPECT_GE(t.duration, 2);
            EXPECT_LE(t.duration, 5);
            // Success shows the condition picture, kind 3, and leaves out the popup label, kind 2.
            EXPECT_EQ(CountOp(SeqShow, 3), 1);
            EXPECT_EQ(CountOp(SeqShow, 2), 0);
            bool charge = false;
            for (const auto& cmd : Written()) charge |= cmd.opcode == SeqSpawnSprite && cmd.index == c.charge;
            EXPECT_TRUE(charge);
        }
        EXPECT_GT(successes, 6) << c.ability;
    }
}

TEST_F(SpecialTest, BlowGoldenList) {
    // The outcome from the same seed in the same order: the target, the hit, the damage, then
    // the charge-up's scatter (the fixture's models have no attachment slots).
    SRand(8);
    // These calls must stay in this order, since each one consumes draws and shifts the results of
    // those after it.
    int t = ChooseEnemyTarget(MonsterCatalogue[0]);
    Battler a = EnemyBattlers[0], b = PartyBattlers[size_t(t)];
    int hit = CheckHit(a, b);
    int32_t d = std::max(1, CalcPhysicalDamage(a, EnemyCharacters[0], b, BattlePartyCharacters[size_t(t)]));
    // Scatter is drawn z first, then y, then x. Integer division gives -3 to 6 for z and -4 to 3
    // for the others: a remainder of 57 becomes 5 - 3 = 2.
    int dz = Rand() % 100 / 10 - 3;
    int dy = Rand() % 80 / 10 - 4;
    int dx = Rand() % 80 / 10 - 4;
    // The list below describes a hit only, so the seed must produce one.
    ASSERT_TRUE(hit);
    SRand(8);
    Ability(12);
    EXPECT_EQ(CurrentAction.targetIndex, t);
    // The attacker stops 12 short of the member's home row, on the enemies' side. For t = 1 that
    // is x = 117 + 21 = 138 and y = 132.
    int32_t x = U(117 + 21 * t), y = U(144 - 12), z = U(8);
    // The member has 100 hp, so damage of 100 or more selects model 0x85 and anything less selects
    // 0x84.
    ExpectCommands({
        Cmd(SeqSetModel, 10, 0, 0x81),
        Cmd(SeqCameraTarget, 0, 0, x, y, z, 176, 8, U(40)),
        Cmd(SeqWalkTo, 10, 0, x, y, 0),
        Cmd(SeqWaitArrived2, 10, 0, 1),
        Cmd(SeqTurnTo, 10, 0, 64),
        Cmd(SeqWaitArrived, 10, 0),
        Cmd(SeqSetModel, 10, 0, 0xB0),
        Cmd(SeqLoopMark),
        Cmd(SeqRegFromAttach, 10, 0, 0, 0),
        Cmd(SeqRegSet, 0, 0, 2, U(dx), U(dy), U(dz)),
        Cmd(SeqRegAdd, 0, 0, 0, 2),
        Cmd(SeqSpawnSprite, 0, 15, kFromRegister, 0, 0, 4, 1),
        Cmd(SeqWait, 0, 0, 30),
        Cmd(SeqLoopAnimEvent, 10, 0, 3),
        Cmd(SeqRegFromAttach, 0, t, 2, 0),
        Cmd(SeqSetModel, 0, t, 100 <= d ? 0x85 : 0x84),
        Cmd(SeqSpawnSprite, 0, 20, kFromRegister, 0, 0, 3, 4),
        Cmd(SeqShow, 2, t, 1),
        Cmd(SeqCameraTarget, 0, 0, x, y, z, 96, 8, U(72)),
        Cmd(SeqReturnHome, 10, 0),
        Cmd(SeqWaitHome, 10, 0, 1),
        Cmd(SeqSetModel, 10, 0, 0x80),
        Cmd(SeqWaitFrame, 0, t, 1),
        Cmd(SeqWait, 0, 0, 500),
        Cmd(SeqEnd),
    });
    EXPECT_EQ(PartyBattlers[size_t(t)].pendingDamage, d);
    EXPECT_EQ(LabelOf(kSideParty, t), (LabelText{1, 2, " DMG", builder::LabelNumber(d)}));
}

TEST_F(SpecialTest, BlowDealsAtLeastOneAndMissesTheFallen) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SetUp();
        SRand(seed);
        // Attack 1 against defence 9000 pushes the formula to its bottom, where a hit must still
        // deal 1. Zero damage is therefore accepted only together with a MISS label.
        EnemyBattlers[0].combat[kAtk] = 1;
        EnemyBattlers[0].level = 1;
        PartyBattlers[0].combat[kDef] = 9000;
        PartyBattlers[1].combat[kDef] = 9000;
        Ability(12);
        Battler& t = PartyBattlers[size_t(CurrentAction.targetIndex)];
        EXPECT_TRUE(t.pendingDamage == 0 || t.pendingDamage >= 1);
        if (t.pendingDamage == 0) {
            EXPECT_EQ(LabelOf(kSideParty, CurrentAction.targetIndex).caption, "MISS");
        }
    }
    SetUp();
    BattlePartyCount = 1;
    PartyBattlers[0].condition = kConditionKnockedOut;
    Ability(12);
    EXPECT_EQ(PartyBattlers[0].pendingDamage, 0);
    EXPECT_EQ(LabelOf(kSideParty, 0).caption, "MISS");
}

TEST_F(SpecialTest, FireWallCostsEverySingleTargetAbilityButNoFieldOne) {
    for (int n = 1; n <= 12; ++n) {
        SetUp();
        SpecialEffect = 207;
        SpecialEffectPower = 100;
        Ability(n);
        // Abilities 1 to 4 and 12 aim at one member and trigger the effect once; the rest leave
        // its use count at 0.
        bool single = n <= 4 || n == 12;
        if (n != 10) {  // the blast hurts its caster anyway
            EXPECT_EQ(EnemyBattlers[0].pendingDamage > 0, single) << n;
        }
        EXPECT_EQ(SpecialEffectUses, single ? 1 : 0) << n;
    }
}

TEST_F(SpecialTest, FieldBlastHurtsEveryoneAndTheBarrierHalvesOneSide) {
    SpecialEffect = 507;
    SpecialEffectSide = kSideEnemy;
    EnemyBattlers[0].combat[kMgc] = 400;
    PartyBattlers[1].condition = kConditionFled;
    SRand(5);
    // The rounding: (d + 2) / 3 for the party, (d + 8) / 9 and the barrier's half for enemies.
    std::vector<int32_t> expected;
    {
        // Damage is drawn for party member 0, then enemy 0, then enemy 1. The fled member is left
        // out because the builder makes no draw for it.
        Battler a = EnemyBattlers[0];
        // Adding 2 before dividing by 3 rounds up, so 10 becomes 4.
        expected.push_back((CalcElementDamage(0, 0, a, EnemyCharacters[0], PartyBattlers[0], BattlePartyCharacters[0]) + 2) / 3);
        for (int j = 0; j < 2; ++j) {
            // Both divisions round up: 100 becomes 108 / 9 = 12, and the barrier then makes it 13
            // / 2 = 6.
            int32_t d = (CalcElementDamage(0, 0, a, EnemyCharacters[0], EnemyBattlers[size_t(j)],
                                           EnemyCharacters[size_t(j)]) + 8) / 9;
            expected.push_back((d + 1) / 2);
        }
    }
    SRand(5);
    Ability(10);
    ExpectPlayable();
    EXPECT_EQ(PartyBattlers[0].pendingDamage, expected[0]);
    EXPECT_EQ(PartyBattlers[1].pendingDamage, 0);
    EXPECT_EQ(EnemyBattlers[0].pendingDamage, expected[1]);  // the caster too
    EXPECT_EQ(EnemyBattlers[1].pendingDamage, expected[2]);
    // The barrier sounds once for each of the two enemies, yet its use count stays at 0 for this
    // field ability.
    EXPECT_EQ(CountOp(SeqSound, 91), 2);
    EXPECT_EQ(SpecialEffectUses, 0);
}

TEST_F(SpecialTest, WavesPassOverTheFledAndIgnoreBothBarriers) {
    for (int n : {5, 9, 11}) {
        SetUp();
        SpecialEffect = 507;
        // The barrier covers the side being hit, so a missing sound 91 shows that the waves pass
        // by it.
        SpecialEffectSide = kSideParty;
        PartyBattlers[0].condition = kConditionFled;
        Ability(n);
        EXPECT_EQ(PartyBattlers[0].pendingDamage, 0);
        EXPECT_GT(PartyBattlers[1].pendingDamage, 0);
        EXPECT_EQ(CountOp(SeqSound, 91), 0);
        EXPECT_FALSE(DrawnLabels().count(&PartyPopupLabels[0]));
    }
}

}  // namespace
}  // namespace qv::test
