/*
 * Checks the command lists that the attack builders write for playback, and the damage, conditions
 * and labels they settle along the way. A test arranges the battlers, names the action with Act,
 * runs the builder for the acting side and compares the written list and the battlers with what it
 * expects. Where chance is involved, a test seeds the generator and repeats the draws, so the
 * number and order of the builder's draws matter as much as its results. Loops call SetUp again to
 * start from a fresh battlefield, and must do so before changing any battler.
 */
#include "battle/build_attack.h"

#include <gtest/gtest.h>

#include "battle/builder_fixture.h"
#include "battle/formulas.h"

namespace qv::test {
namespace {

using platform::Rand;
using platform::SRand;

struct AttackTest : BuilderTest {};

TEST_F(AttackTest, SelfOrFledTargetShowsMissAndNothingMoves) {
    for (bool fled : {false, true}) {
        SetUp();
        if (fled) PartyBattlers[1].condition = kConditionFled;
        Act(kSideParty, 0, kActionAttack, 0, kSideParty, fled ? 1 : 0);
        // Copied after Act and before the build, so the comparison at the end catches a change the
        // builder makes to the target and ignores what Act itself did.
        Battler before = PartyBattlers[fled ? 1 : 0];
        BuildPartyAttackSequence();
        int t = fled ? 1 : 0;
        ExpectCommands({Cmd(SeqShow, 2, t, 1), Cmd(SeqWait, 0, 0, 300), Cmd(SeqEnd)});
        EXPECT_EQ(LabelOf(kSideParty, t), (LabelText{1, 0, "MISS", "????"}));
        EXPECT_EQ(PartyBattlers[fled ? 1 : 0], before);
    }
}

// Striking a member who is already down plays a throw and deals no damage. The enemy walks up to y
// 132, steps on to 136, and the member is slid to y 152, where five dust puffs follow.
TEST_F(AttackTest, EnemyThrowsAKnockedOutMemberIntoTheDust) {
    PartyBattlers[0].condition = kConditionKnockedOut;
    Act(kSideEnemy, 0, kActionAttack, 0, kSideParty, 0);
    BuildEnemyAttackSequence();
    int32_t px = U(117), py = U(132);
    std::vector<SequenceCommand> e = {
        Cmd(SeqSetModel, 10, 0, 129),
        Cmd(SeqWalkTo, 10, 0, px, py, 0),
        Cmd(SeqWaitArrived2, 10, 0, 1),
        Cmd(SeqTurnTo, 10, 0, 64),
        Cmd(SeqWaitArrived, 10, 0),
        Cmd(SeqSetModel, 10, 0, 144),
        Cmd(SeqWaitAnimEvent, 10, 0, 3),
        Cmd(SeqSetModel, 0, 0, 133),
        Cmd(SeqRegFromAttach, 0, 0, 2, 0),
        Cmd(SeqSpawnSprite, 0, 20, kFromRegister, 0, 0, 3, 4),
        Cmd(SeqSlideToAtSpeed, 0, 0, U(117), U(152), U(20), U(4)),
        Cmd(SeqCameraTarget, 0, 0, px, py, U(8), 224, 8, U(72)),
        Cmd(SeqWalkTo, 10, 0, px, py + U(4), 0),
        Cmd(SeqSetModel, 10, 0, 145),
        Cmd(SeqFlash, kFlashRed, 10),
        Cmd(SeqWaitAnimEvent, 10, 0, 3),
        Cmd(SeqRegFromAttach, 0, 0, 2, 0),
        Cmd(SeqRegJitter, 0, 0, 0, 4, 4, 0),
        Cmd(SeqSpawnSprite, 0, 20, kFromRegister, 0, 0, 2, 5),
        Cmd(SeqSlideTo, 0, 0, U(117), U(152), 0),
        Cmd(SeqWait, 0, 0, 100),
        Cmd(SeqRegJitter, 0, 0, 0, 4, 4, 0),
        Cmd(SeqSpawnSprite, 0, 20, kFromRegister, 0, 0, 4, 2),
        Cmd(SeqWait, 0, 0, 100),
        Cmd(SeqRegJitter, 0, 0, 0, 4, 4, 0),
        Cmd(SeqSpawnSprite, 0, 20, kFromRegister, 0, 0, 4, 2),
        Cmd(SeqWaitArrived2, 0, 0, 0),
        Cmd(SeqCameraTarget, 0, 0, U(117), U(144), U(12), 64, 40, U(32)),
    };
    // Nothing here seeds the builder's own run. The lists can match only if the generator stood at
    // seed 1234 when building began and nothing was drawn before the first puff.
    SRand(1234);
    for (int puff = 0; puff < 5; ++puff) {
        // The mode is drawn before the duration, although the command takes them the other way
        // round. A remainder of 27 gives 27 / 10 + 1 = 3; modes lie in 1 to 4 and durations in 1
        // to 8.
        int mode = Rand() % 40 / 10 + 1;
        int duration = Rand() % 80 / 10 + 1;
        e.push_back(Cmd(SeqRegFromAttach, 0, 0, 2, 0));
        e.push_back(Cmd(SeqRegSet, 0, 0, 1, 0, U(-4), 0));
        e.push_back(Cmd(SeqRegJitter, 0, 0, 1, 2, 2, 0));
        e.push_back(Cmd(SeqRegAdd, 0, 0, 0, 1));
        e.push_back(Cmd(SeqSpawnSprite, 0, 25, kFromRegister, 0, 0, duration, mode));
    }
    for (auto c : {Cmd(SeqReturnHome, 0, 0), Cmd(SeqReturnHome, 10, 0), Cmd(SeqWaitHome, 10, 0, 1),
                   Cmd(SeqSetModel, 10, 0, 128), Cmd(SeqWait, 0, 0, 300), Cmd(SeqEnd)})
        e.push_back(c);
    ExpectCommands(e);
    EXPECT_EQ(PartyBattlers[0].pendingDamage, 0);
    EXPECT_FALSE(DrawnLabels().count(&PartyPopupLabels[0]));
}

// The outcome as the rules settle it, drawn from the same seed in the same order.
struct Blow {
    int hit;
    int32_t damage;
};
// Call it after the battlers are arranged. It works on copies, draws the hit first and then the
// damage even on a miss, so the draws stay in step with the builder. Strength 1 doubles, 2 gives
// nothing and other nonzero values triple; the cap comes after that, so 4000 at strength 3 is
// 12000, cut to 9999. It uses up draws, so the caller must seed again before building.
Blow EnemyBlow(int parameter) {
    SRand(1234);
    Battler a = EnemyBattlers[0], t = PartyBattlers[0];
    int hit = CheckHit(a, t);
    int32_t d = CalcPhysicalDamage(a, EnemyCharacters[0], t, BattlePartyCharacters[0]);
    if (parameter == 1) d *= 2;
    else if (parameter == 2) d = 0;
    else if (parameter) d *= 3;
    d = std::min(d, 9999);
    if (!hit) d = 0;
    return {hit, d};
}

TEST_F(AttackTest, EnemyBlowGoldenList) {
    Act(kSideEnemy, 0, kActionAttack, 0, kSideParty, 0);
    Blow b = EnemyBlow(0);
    // The list below is that of a hit; a miss would make the comparison meaningless, so the test
    // stops here.
    ASSERT_TRUE(b.hit);
    SRand(1234);
    BuildEnemyAttackSequence();
    int32_t px = U(117), py = U(132);
    // The roll decides one command in this list: the struck member takes model 133 from 100 damage
    // up and 132 below that.
    ExpectCommands({
        Cmd(SeqSetModel, 10, 0, 129),
        Cmd(SeqCameraTarget, 0, 0, px, py, U(8), 176, 8, U(48)),
        Cmd(SeqWalkTo, 10, 0, px, py, 0),
        Cmd(SeqWaitArrived2, 10, 0, 1),
        Cmd(SeqTurnTo, 10, 0, 64),
        Cmd(SeqWaitArrived, 10, 0),
        Cmd(SeqSetModel, 10, 0, 144),
        Cmd(SeqWaitAnimEvent, 10, 0, 3),
        Cmd(SeqRegFromAttach, 0, 0, 2, 0),
        Cmd(SeqSetModel, 0, 0, b.damage >= 100 ? 133 : 132),
        Cmd(SeqSpawnSprite, 0, 20, kFromRegister, 0, 0, 3, 4),
        Cmd(SeqShow, 2, 0, 1),
        Cmd(SeqCameraTarget, 0, 0, px, py, U(8), 96, 8, U(72)),
        Cmd(SeqReturnHome, 10, 0),
        Cmd(SeqWaitHome, 10, 0, 1),
        Cmd(SeqSetModel, 10, 0, 128),
        Cmd(SeqWaitFrame, 0, 0, 1),
        Cmd(SeqSetModel, 0, 0, 128),
        Cmd(SeqWait, 0, 0, 500),
        Cmd(SeqEnd),
    });
    EXPECT_EQ(PartyBattlers[0].pendingDamage, b.damage);
    EXPECT_EQ(LabelOf(kSideParty, 0), (LabelText{1, 2, " DMG", builder::LabelNumber(b.damage)}));
}

TEST_F(AttackTest, EnemyStrengthsAndTheBarrier) {
    struct Case {
        int parameter;
        bool shield;
        int atk;
    };
    // The attack value of 9000 is there to push the damage towards its cap, with the barrier and
    // without it; 40 gives ordinary blows.
    for (Case c : {Case{1, false, 40}, Case{2, false, 40}, Case{3, false, 40}, Case{0, true, 40},
                   Case{3, true, 9000}, Case{1, false, 9000}}) {
        SCOPED_TRACE(::testing::Message() << c.parameter << " shield " << c.shield << " atk " << c.atk);
        SetUp();
        EnemyBattlers[0].combat[kAtk] = int16_t(c.atk);
        EnemyBattlers[0].level = 60;
        if (c.shield) SpecialEffect = 308, SpecialEffectSide = kSideParty;
        Act(kSideEnemy, 0, kActionAttack, c.parameter, kSideParty, 0);
        Blow b = EnemyBlow(c.parameter);
        // The barrier halves after the cap and rounds up: 7 becomes 4 and 9999 becomes 5000, the
        // upper limit checked below. A miss stays at 0, since (0 + 1) / 2 is 0.
        int32_t expected = c.shield ? (b.damage + 1) / 2 : b.damage;
        if (expected < 1) expected = 0;
        SRand(1234);
        BuildEnemyAttackSequence();
        ExpectPlayable();
        EXPECT_EQ(PartyBattlers[0].pendingDamage, expected);
        EXPECT_LE(PartyBattlers[0].pendingDamage, c.shield ? 5000 : 9999);
        if (expected == 0) {
            EXPECT_EQ(LabelOf(kSideParty, 0), (LabelText{1, 0, "MISS", "    "}));
        }
        // The strong blow plays even when it does nothing.
        EXPECT_EQ(Written()[6], Cmd(SeqSetModel, 10, 0, c.parameter ? 145 : 144));
        // The barrier sounds and counts a use once, and only if some damage got through to it.
        EXPECT_EQ(CountOp(SeqSound, 94), c.shield && expected > 0 ? 1 : 0);
        EXPECT_EQ(SpecialEffectUses, c.shield && expected > 0 ? 1 : 0);
    }
}

TEST_F(AttackTest, ConditionShakenOffOneTimeInThreeEvenOnAMiss) {
    int cleared = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SetUp();
        // Seeded after SetUp, so that nothing SetUp does to the generator can replace this seed.
        SRand(seed);
        PartyBattlers[0].condition = kConditionConfusion;
        PartyBattlers[0].combat[kArt] = 2000;  // almost always a miss
        Act(kSideEnemy, 0, kActionAttack, 0, kSideParty, 0);
        BuildEnemyAttackSequence();
        cleared += PartyBattlers[0].pendingCondition == 0;
    }
    // One in three of 300 seeds is about 100; the bounds accept 71 to 129, wide enough for chance
    // but too narrow for one in two or one in five.
    EXPECT_GT(cleared, 70);
    EXPECT_LT(cleared, 130);
}

TEST_F(AttackTest, PartyMemberOnAKnockedOutAllyAlwaysHitsCriticallyWithoutALabel) {
    PartyBattlers[1].condition = kConditionKnockedOut;
    // Twenty different seeds, so a single lucky roll cannot pass for a certain hit.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetUp();
        PartyBattlers[1].condition = kConditionKnockedOut;
        SRand(seed);
        Act(kSideParty, 0, kActionAttack, 0, kSideParty, 1);
        BuildPartyAttackSequence();
        ExpectPlayable();
        EXPECT_GT(PartyBattlers[1].pendingDamage, 0);
        EXPECT_EQ(Written()[6], Cmd(SeqSetModel, 0, 0, 145));  // critical sword blow
        EXPECT_EQ(CountOp(SeqShow, 2), 0);
        // Same side: the actor turns to 64.
        EXPECT_EQ(Written()[4], Cmd(SeqTurnTo, 0, 0, 64));
    }
}

TEST_F(AttackTest, ProficiencyGainComesFromEnemySlotZeroAndStopsAtTen) {
    PartyBattlers[0].weaponGain[kAxe] = 9;
    PartyBattlers[0].attackKind = kAttackAxe;
    EnemyBattlers[0].level = 40;  // d clamps to 5
    Act(kSideParty, 0, kActionAttack, 0, kSideEnemy, 1);
    SRand(99);
    // r lies in 0 to 4, so (r + 4) / 3 is 1 or 2, and bonus / 3 adds 1 only when bonus is 3. The
    // gain is thus at least 1, and starting from 9 the sum reaches the cap of 10 whatever the
    // draws are.
    int r = Rand() % 50 / 10;
    int bonus = Rand() % 40 / 10;
    int gain = std::min(9 + (r + 4) / 3 + bonus / 3, 10);
    SRand(99);
    BuildPartyAttackSequence();
    EXPECT_EQ(PartyBattlers[0].weaponGain[kAxe], gain);
    EXPECT_EQ(PartyBattlers[0].weaponGain[kAxe], 10);
    EXPECT_EQ(PartyBattlers[0].frontRow, 1);
    EXPECT_EQ(PartyBattlers[0].defending, 0);
}

// The wall strikes back at the attacker itself: the sword wielder takes pending damage and a label
// from either side, while an archer takes neither and no use is counted.
TEST_F(AttackTest, CounterBlowOfTheFireWall) {
    struct Case {
        int actorSide;
        int kind;
        bool counter;
    };
    for (Case c : {Case{kSideEnemy, kAttackSword, true}, Case{kSideParty, kAttackSword, true},
                   Case{kSideParty, kAttackBow, false}}) {
        SetUp();
        SpecialEffect = 207;
        SpecialEffectPower = 300;
        SpecialEffectMagic = 50;
        int targetSide = c.actorSide == kSideParty ? kSideEnemy : kSideParty;
        BattlerOf(c.actorSide, 0)->attackKind = c.kind;
        BattlerOf(targetSide, 0)->combat[kArt] = 3000;  // a miss: the counter comes anyway
        Act(c.actorSide, 0, kActionAttack, 0, targetSide, 0);
        if (c.actorSide == kSideParty)
            BuildPartyAttackSequence();
        else
            BuildEnemyAttackSequence();
        ExpectPlayable();
        Battler& actor = *BattlerOf(c.actorSide, 0);
        EXPECT_EQ(actor.pendingDamage > 0, c.counter);
        EXPECT_EQ(SpecialEffectUses, c.counter ? 1 : 0);
        bool shown = false;
        // The label commands address a side as its number plus 2, so the search looks for the
        // label over the attacker, not the one over the target.
        for (const auto& cmd : Written()) shown |= cmd == Cmd(SeqShow, c.actorSide + 2, 0, 1);
        EXPECT_EQ(shown, c.counter);
        if (c.counter) {
            EXPECT_EQ(LabelOf(c.actorSide, 0).caption, " DMG");
        }
    }
}

TEST_F(AttackTest, BowShootsAnArrowFromTheHand) {
    PartyBattlers[0].attackKind = kAttackBow;
    Act(kSideParty, 0, kActionAttack, 0, kSideEnemy, 1);
    BuildPartyAttackSequence();
    ExpectPlayable();
    auto w = Written();
    EXPECT_EQ(w[0].opcode, SeqTurnTo);
    EXPECT_EQ(w[1].opcode, SeqCameraTarget);
    EXPECT_EQ(w[3].opcode, SeqSetModel);
    // Either model is accepted, because this test does not fix the roll.
    EXPECT_TRUE(w[3].a1 == 152 || w[3].a1 == 153);
    EXPECT_EQ(w[5], Cmd(SeqReturnHome, 0, 0));
    EXPECT_EQ(CountOp(SeqShow, 20), 2);  // the arrow shown and hidden
    EXPECT_EQ(CountOp(SeqWalkTo), 0);     // the archer stays where it stands
}

// A label value is four characters wide and padded on the left. A minus sign takes one place, so
// negative numbers stop at -999 where positive ones reach 9999; the signed form always spends a
// place on the sign and stops at 999 both ways.
TEST(AttackLabels, ValuesThatDoNotFitAreCappedNotCut) {
    EXPECT_EQ(builder::LabelNumber(7), "   7");
    EXPECT_EQ(builder::LabelNumber(9999), "9999");
    EXPECT_EQ(builder::LabelNumber(12345), "9999");
    EXPECT_EQ(builder::LabelNumber(-5000), "-999");
    EXPECT_EQ(builder::LabelSigned(100), "+100");
    EXPECT_EQ(builder::LabelSigned(1000), "+999");
    EXPECT_EQ(builder::LabelSigned(-1000), "-999");
    EXPECT_EQ(builder::LabelSigned(0), "  +0");
}

}  // namespace
}  // namespace qv::test
