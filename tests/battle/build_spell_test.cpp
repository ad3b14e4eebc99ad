/*
 * Casts spells through BuildSpellSequence and checks the commands, the labels and the changes to
 * both sides. The build itself takes the mp cost and adds magicGain, while damage, healing and
 * most conditions wait in pending fields. Cast turns a spell id into an action and picks the side
 * from the spell's row when the test names none. Exact damage is predicted by seeding the
 * generator, using up the draws made before the damage, and calling the same formula as the
 * builder.
 */
#include "battle/build_spell.h"

#include <gtest/gtest.h>

#include "battle/builder_fixture.h"
#include "battle/formulas.h"
#include "battle/spell_table.h"

namespace qv::test {
namespace {

using platform::Rand;
using platform::SRand;

// The spell table is loaded after the battle is reset and emptied again afterwards, so other
// suites don't inherit it.
struct SpellTest : BuilderTest {
    void SetUp() override {
        BuilderTest::SetUp();
        LoadSpellTable();
    }
    void TearDown() override {
        BuilderTest::TearDown();
        MagicCatalogue.clear();
    }
    // Cast by party member 0 (or enemy 0) at the side's member 1 when the spell wants one.
    static void Cast(int id, int casterSide = kSideParty, int targetSide = -1, int target = 1) {
        // A positive row target means the caster's own side. For an enemy's healing spell, own is
        // true and the party test is false, so they differ and the enemy side is chosen; for its
        // attack both are false, which gives the party.
        if (targetSide < 0) {
            int mode = 0;
            for (auto r : kSpellRows)
                if (r.id == id) mode = r.target;
            bool own = mode > 0;
            targetSide = own == (casterSide == kSideParty) ? kSideParty : kSideEnemy;
        }
        Act(casterSide, 0, kActionMagic, SpellParameter(id), targetSide, target);
        BuildSpellSequence();
    }
    // Each charge-up pass writes one jitter of register 0 with spread 4, so counting those with
    // the right z spread gives the number of passes.
    static int Jitters(int z) {
        int n = 0;
        for (const auto& c : Written()) n += c.opcode == SeqRegJitter && c.a1 == 0 && c.a4 == z && c.a2 == 4;
        return n;
    }
};

TEST_F(SpellTest, EveryOneOfTheFortyBuildsAPlayableListForEitherSideAndAnySkill) {
    for (const SpellRow& row : kSpellRows)
        for (int casterSide : {kSideParty, kSideEnemy})
            for (int skill : {0, 450, 999, 30000}) {
                // The trace names the row, side and skill, since a failure in these nested loops
                // would otherwise not tell which cast broke.
                SCOPED_TRACE(::testing::Message() << row.id << " side " << casterSide << " skill " << skill);
                SetUp();
                // Every magic group gets the skill because the loop casts from all of them. 30000
                // still fits in 16 bits and tests how the builder handles skills above 999.
                BattlerOf(casterSide, 0)->magic.fill(int16_t(skill));
                BattlerOf(casterSide, 0)->combat[kMgc] = int16_t(std::min(skill, 9999));
                Cast(row.id, casterSide);
                ExpectPlayable();
                // Spell 506 drains mp back to its caster, so the plain subtraction doesn't hold
                // for it.
                if (row.id != 506) {
                    EXPECT_EQ(BattlerOf(casterSide, 0)->mp, 40 - row.mp);
                }
                // The hundreds digit selects the group: 408 gives 4 - 1 = index 3.
                EXPECT_LE(BattlerOf(casterSide, 0)->magicGain[size_t(row.id / 100 - 1)], 10);
                for (int side : {kSideParty, kSideEnemy})
                    for (int i = 0; i < SideCount(side); ++i) EXPECT_LE(BattlerOf(side, i)->pendingDamage, 9999);
            }
}

TEST_F(SpellTest, ChargeUpPassesFollowTheSkill) {
    struct Case {
        int skill;
        int passes;
    };
    // The passes stay at 5 up to skill 299, reach 6 at 300 and end at 12. Skills below 0 count as
    // 0 and those above 999 as 999, as the last two cases show.
    for (Case c : {Case{0, 5}, Case{299, 5}, Case{300, 6}, Case{600, 8}, Case{999, 12}, Case{-50, 5},
                   Case{20000, 12}}) {
        SetUp();
        // Index 1 is the group of spell 201.
        PartyBattlers[0].magic[1] = int16_t(c.skill);
        Cast(201);
        EXPECT_EQ(Jitters(1), c.passes) << c.skill;
        int skill = std::clamp(c.skill, 0, 999);
        // The casting pose drops by one for every 200 points of skill: 164 for skill 0, and 164 -
        // 4 = 160 for 999.
        EXPECT_EQ(Written()[2], Cmd(SeqSetModel, 0, 0, 164 - skill / 200));
    }
}

TEST_F(SpellTest, FailuresSpendTheCostAndShowMiss) {
    // Three causes of failure: the caster is silenced, effect 106 is active, or the target has
    // fled.
    for (int why = 0; why < 3; ++why) {
        SetUp();
        if (why == 0) PartyBattlers[0].condition = kConditionSilence;
        if (why == 1) SpecialEffect = 106;
        if (why == 2) EnemyBattlers[1].condition = kConditionFled;
        Cast(201);
        auto w = Written();
        ASSERT_GE(w.size(), 7u);
        // The failed ending is show, wait, pose, wait and end, so the label's command sits fifth
        // from the back.
        EXPECT_EQ(w[w.size() - 5], Cmd(SeqShow, 2, 0, 1));
        EXPECT_EQ(w.back(), Cmd(SeqEnd));
        EXPECT_EQ(LabelOf(kSideParty, 0), (LabelText{1, 0, "MISS", "    "}));
        // The cost of 5 is taken from 40 even though the spell fails, and the skill still gains.
        EXPECT_EQ(PartyBattlers[0].mp, 35);
        EXPECT_GT(PartyBattlers[0].magicGain[1], 0);
        EXPECT_EQ(EnemyBattlers[1].pendingDamage, 0);
    }
}

TEST_F(SpellTest, CommonFrameAndFailureGoldenList) {
    // Silence makes the cast fail, so the list holds only the shared charge-up and the failure
    // ending.
    PartyBattlers[0].condition = kConditionSilence;
    SRand(21);
    Rand();
    Rand();  // the skill gain's two draws
    // Camera angles wrap to a byte: 192 + 200 = 392, which leaves 136.
    std::vector<SequenceCommand> e = {
        Cmd(SeqNop),
        Cmd(SeqCameraTarget, 0, 0, U(117), U(144), U(4), (192 + 200) & 255, 16, U(48)),
        Cmd(SeqSetModel, 0, 0, 164),
    };
    // Skill 100 gives five passes, at heights 0, 5, 10, 15 and 20. The offsets are drawn z, y, x,
    // although the command stores them x, y, z.
    for (int h = 0; h < 24; h += 5) {
        int dz = Rand() % 100 / 10 - 3;
        int dy = Rand() % 80 / 10 - 4;
        int dx = Rand() % 80 / 10 - 4;
        for (auto c : {Cmd(SeqRegSet, 0, 0, 0, U(117), U(144), U(h)), Cmd(SeqRegJitter, 0, 0, 0, 4, 4, 1),
                       Cmd(SeqRegFromAttach, 0, 0, 0, 0), Cmd(SeqRegSet, 0, 0, 2, U(dx), U(dy), U(dz)),
                       Cmd(SeqRegAdd, 0, 0, 0, 2), Cmd(SeqSpawnSprite, 0, 31, kFromRegister, 0, 0, 4, 1),
                       Cmd(SeqWait, 0, 0, 30)})
            e.push_back(c);
    }
    for (auto c : {Cmd(SeqCameraTarget, 0, 0, U(117), U(144), U(8), (192 + 224) & 255, 10, U(56)), Cmd(SeqLoopMark),
                   Cmd(SeqRegFromAttach, 0, 0, 0, 0), Cmd(SeqSpawnSprite, 0, 31, kFromRegister, 0, 0, 4, 1),
                   Cmd(SeqRegFromAttach, 0, 0, 1, 0), Cmd(SeqSpawnSprite, 0, 31, kFromRegister, 0, 0, 4, 1),
                   Cmd(SeqWait, 0, 0, 60), Cmd(SeqLoopAnimEvent, 0, 0, 3),
                   Cmd(SeqCameraTarget, 0, 0, U(117), U(144), U(10), 192, 10, U(72)), Cmd(SeqShow, 2, 0, 1),
                   Cmd(SeqWait, 0, 0, 150), Cmd(SeqSetModel, 0, 0, 128), Cmd(SeqWait, 0, 0, 150), Cmd(SeqEnd)})
        e.push_back(c);
    // The same seed again, so that the builder meets the draws used for the list above.
    SRand(21);
    Cast(201);
    ExpectCommands(e);
}

TEST_F(SpellTest, BadGroupOrLevelOrTargetLeavesOneEnd) {
    // The high half holds the group and the low half the level: group 0, group 6, level 9 and
    // level 0 are all refused.
    for (int parameter : {0, 6 << 16 | 1, 1 << 16 | 9, 2 << 16}) {
        SetUp();
        Act(kSideParty, 0, kActionMagic, parameter, kSideEnemy, 1);
        BuildSpellSequence();
        ExpectCommands({Cmd(SeqEnd)});
        // The refusal comes before the cost is paid, so the mp is untouched.
        EXPECT_EQ(PartyBattlers[0].mp, 40);
    }
    Act(kSideParty, 0, kActionMagic, SpellParameter(201), kSideEnemy, 4);  // no fourth enemy
    BuildSpellSequence();
    ExpectCommands({Cmd(SeqEnd)});
    Act(kSideEffect, 0, kActionMagic, SpellParameter(201), kSideEnemy, 1);
    BuildSpellSequence();
    ExpectCommands({Cmd(SeqEnd)});
}

// Uses up the draws the builder makes before its damage roll, then asks the real formula. The
// caller has to seed the generator just before.
int32_t ExpectedElementDamage(int group, int mp, const Battler& c, const CharacterRecord& cr, const Battler& t,
                              const CharacterRecord& tr, int drawsBefore) {
    for (int i = 0; i < drawsBefore; ++i) Rand();
    return CalcElementDamage(group, mp, c, cr, t, tr);
}

TEST_F(SpellTest, FireBoltUnderTheMagicBarrier) {
    for (bool barrier : {false, true}) {
        SetUp();
        if (barrier) SpecialEffect = 507, SpecialEffectSide = kSideEnemy;
        // Draws before the damage: two for the skill gain, three per charge-up pass (no slots).
        SRand(55);
        // Copied before the cast, because casting lowers the caster's mp and raises its gain.
        Battler caster = PartyBattlers[0];
        // Skill 100 means five passes, so 2 + 3 * 5 = 17 draws come first.
        int32_t d = ExpectedElementDamage(2, 5, caster, BattlePartyCharacters[0], EnemyBattlers[1],
                                          EnemyCharacters[1], 2 + 3 * 5);
        SRand(55);
        Cast(201);
        ExpectPlayable();
        // The barrier's half rounds up: 7 becomes 4.
        int32_t expected = barrier ? (d + 1) / 2 : d;
        EXPECT_EQ(EnemyBattlers[1].pendingDamage, expected);
        EXPECT_EQ(LabelOf(kSideEnemy, 1), (LabelText{1, 2, " DMG", builder::LabelNumber(expected)}));
        EXPECT_EQ(SpecialEffectUses, barrier ? 1 : 0);
        EXPECT_EQ(CountOp(SeqSound, 91), barrier ? 1 : 0);
        EXPECT_EQ(CountOp(SeqSound, 42), 5);
    }
    SetUp();
    SpecialEffect = 507, SpecialEffectSide = kSideEnemy;
    Cast(508);
    // Spell 508 uses the barrier twice in a battle with two enemies.
    EXPECT_EQ(SpecialEffectUses, 2);
}

TEST_F(SpellTest, EnemyWholeSideSpellAlwaysHitsTheParty) {
    // The action names the enemy side, but the builder redirects the spell to the whole party.
    Act(kSideEnemy, 0, kActionMagic, SpellParameter(203), kSideEnemy, 0);
    BuildSpellSequence();
    EXPECT_EQ(CurrentAction.targetIndex, kWholeSide);
    EXPECT_GT(PartyBattlers[0].pendingDamage, 0);
    EXPECT_GT(PartyBattlers[1].pendingDamage, 0);
    EXPECT_EQ(EnemyBattlers[1].pendingDamage, 0);
}

TEST_F(SpellTest, HealsAndTheRevive) {
    PartyBattlers[1].condition = kConditionKnockedOut;
    // Healing is stored as negative damage. A knocked-out member gets none: its label text is
    // drawn, but no command shows it.
    Cast(101, kSideParty, kSideParty, 1);
    EXPECT_EQ(PartyBattlers[1].pendingDamage, 0);
    EXPECT_EQ(LabelOf(kSideParty, 1), (LabelText{1, 0, "HEAL", "   0"}));
    EXPECT_EQ(CountOp(SeqShow, 2), 0);

    SetUp();
    PartyBattlers[1].condition = kConditionKnockedOut;
    // The side-wide heal passes over the fallen member and still gives the caster at least 30.
    Cast(105);
    EXPECT_EQ(PartyBattlers[1].pendingDamage, 0);
    EXPECT_LE(PartyBattlers[0].pendingDamage, -30);

    SetUp();
    PartyBattlers[1].condition = kConditionKnockedOut;
    Cast(108, kSideParty, kSideParty, 1);
    EXPECT_EQ(PartyBattlers[1].pendingCondition, kConditionNone);
    // The revive restores the full maximum of 120, and kConditionNone is a real pending change
    // here, unlike kNoPendingCondition.
    EXPECT_EQ(PartyBattlers[1].pendingDamage, -120);
    EXPECT_EQ(LabelOf(kSideParty, 1), (LabelText{1, 0, "HEAL", " ALL"}));
}

TEST_F(SpellTest, RaisesStopAtTheDoubledValueAndDropsAtTheHalved) {
    // Three below the limit, so the raise is cut to +3; the label reports what was gained, not
    // what the spell could give.
    PartyBattlers[1].combat[kArt] = PartyBattlers[1].doubled[kArt] - 3;
    Cast(102, kSideParty, kSideParty, 1);
    EXPECT_EQ(PartyBattlers[1].combat[kArt], PartyBattlers[1].doubled[kArt]);
    EXPECT_EQ(LabelOf(kSideParty, 1).value, "  +3");

    SetUp();
    PartyBattlers[1].combat[kArt] = PartyBattlers[1].doubled[kArt];
    Cast(102, kSideParty, kSideParty, 1);
    EXPECT_EQ(LabelOf(kSideParty, 1).value, "  +0");

    SetUp();
    // A strong caster makes the drop overshoot, so it stops at the halved value: 30 falls to 15,
    // shown as -15.
    PartyBattlers[0].magic.fill(999);
    PartyBattlers[0].combat[kMgc] = 900;
    Cast(104);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(EnemyBattlers[size_t(i)].combat[kArt], EnemyBattlers[size_t(i)].halved[kArt]);
        EXPECT_EQ(LabelOf(kSideEnemy, i), (LabelText{1, 2, " ART", " -15"}));
    }
}

TEST_F(SpellTest, RandomHitsTotalAtMost9999) {
    for (int id : {206, 408}) {
        SetUp();
        PartyBattlers[0].combat[kMgc] = 9000;
        PartyBattlers[0].level = 99;
        PartyBattlers[0].magic.fill(999);
        Cast(id);
        ExpectPlayable();
        for (int i = 0; i < 2; ++i) {
            int d = EnemyBattlers[size_t(i)].pendingDamage;
            EXPECT_LE(d, 9999);
            EXPECT_EQ(LabelOf(kSideEnemy, i).value, builder::LabelNumber(d));
        }
        // At least one enemy has to reach the cap, otherwise the checks above would pass without
        // testing it.
        EXPECT_EQ(std::max(EnemyBattlers[0].pendingDamage, EnemyBattlers[1].pendingDamage), 9999) << id;
    }
}

TEST_F(SpellTest, EscapeAndBlowAwayUnderEscapeForbidden) {
    EscapeForbidden = 1;
    Cast(303);
    EXPECT_EQ(LabelOf(kSideParty, 0), (LabelText{2, 0, "MISS", "    "}));
    EXPECT_EQ(PartyBattlers[0].pendingCondition, kNoPendingCondition);
    EXPECT_EQ(PartyBattlers[1].pendingCondition, kNoPendingCondition);

    SetUp();
    EscapeForbidden = 1;
    // The knocked-out enemy must get no popup, so a single label is expected for two enemies.
    EnemyBattlers[1].condition = kConditionKnockedOut;
    Cast(404);
    EXPECT_EQ(LabelOf(kSideEnemy, 0), (LabelText{1, 1, "MISS", "    "}));
    EXPECT_EQ(EnemyBattlers[0].pendingCondition, kNoPendingCondition);
    int shown = 0;
    for (const auto& c : Written()) shown += c.opcode == SeqShow && c.kind == 12;
    EXPECT_EQ(shown, 1);  // not over the knocked-out one

    // SetUp allows escape again, so the standing member is marked as fled and the knocked-out one
    // is left alone.
    SetUp();
    PartyBattlers[1].condition = kConditionKnockedOut;
    Cast(303);
    EXPECT_EQ(PartyBattlers[0].pendingCondition, kConditionFled);
    EXPECT_EQ(PartyBattlers[1].pendingCondition, kNoPendingCondition);
}

TEST_F(SpellTest, WeaknessPicksTheLowestElement) {
    struct Case {
        std::array<int16_t, 5> defences;
        int picture;
    };
    // The picture is 40 plus the position of the lowest defence, and a tie goes to the first: 20
    // at positions 1 and 2 gives 41. When none is below 999, position 0 is chosen.
    for (Case c : {Case{{50, 20, 20, 70, 90}, 41}, Case{{999, 999, 1200, 999, 999}, 40},
                   Case{{999, 998, 999, 999, 999}, 41}}) {
        SetUp();
        // The five defences being compared start at typeDefence[3].
        for (int e = 0; e < 5; ++e) EnemyCharacters[1].typeDefence[size_t(3 + e)] = c.defences[size_t(e)];
        Cast(502);
        EXPECT_EQ(CountOp(SeqSetModel, 13), 2);
        bool found = false;
        for (const auto& cmd : Written()) found |= cmd == Cmd(SeqSetModel, 13, 1, c.picture);
        EXPECT_TRUE(found) << c.picture;
        EXPECT_EQ(LabelOf(kSideEnemy, 1), (LabelText{2, 0, "WEAK", " <> "}));
    }
}

TEST_F(SpellTest, DrainTakesNoMoreThanThereIs) {
    // With this much magic the drain is limited by the enemy's 7 mp, not by its strength.
    PartyBattlers[0].combat[kMgc] = 3000;
    PartyBattlers[0].mp = 45;
    EnemyBattlers[1].mp = 7;
    Cast(506);
    EXPECT_EQ(EnemyBattlers[1].mp, 0);
    EXPECT_EQ(PartyBattlers[0].mp, 42);  // 45 - 10 + 7
    EXPECT_EQ(LabelOf(kSideEnemy, 1).value, "  -7");
    EXPECT_EQ(LabelOf(kSideParty, 0).value, "  +7");

    SetUp();
    PartyBattlers[0].combat[kMgc] = 3000;
    PartyBattlers[0].mp = 58 - 8;  // 40 after the cost; room for 10
    // Now the caster's maximum is the limit: the enemy has 30 mp, but only 10 fit.
    PartyBattlers[0].maxMp = 50;
    EnemyBattlers[1].mp = 30;
    Cast(506);
    EXPECT_EQ(PartyBattlers[0].mp, 50);
}

TEST_F(SpellTest, ParalysisResetsTheTurnTimerWithinItsBounds) {
    struct Case {
        int16_t spd;
        int timer;
    };
    // Very high speed stops at the lower bound of 200 and negative speed at the upper bound of
    // 2000, with one case between them.
    for (Case c : {Case{1400, 200}, Case{-900, 2000}, Case{500, 1000}}) {
        int successes = 0;
        for (uint32_t seed = 1; seed < 20; ++seed) {
            SetUp();
            SRand(seed);
            PartyBattlers[0].combat[kMgc] = 2000;
            EnemyBattlers[0].combat[kSpd] = c.spd;
            // 5 lies outside the bounds, so a timer that was not reset would be noticed.
            EnemyBattlers[0].turnTimer = 5;
            Cast(501);
            // The spell can fail, so only seeds that paralyse enemy 0 are checked, and more than
            // ten of nineteen must.
            if (EnemyBattlers[0].pendingCondition != kConditionParalysis) continue;
            ++successes;
            EXPECT_EQ(EnemyBattlers[0].turnTimer, c.timer);
            EXPECT_GE(EnemyBattlers[0].duration, 2);
            EXPECT_LE(EnemyBattlers[0].duration, 5);
        }
        EXPECT_GT(successes, 10);
    }
}

TEST_F(SpellTest, FieldSpellsStoreTheirValuesAtOnceAndStartWhenPlayed) {
    PartyBattlers[0].magic.fill(640);
    Cast(308, kSideParty, kSideParty, 0);
    // Side and power are stored during the build, but the effect number stays 0 until the
    // SeqSetEffect command is played.
    EXPECT_EQ(SpecialEffect, 0);
    EXPECT_EQ(SpecialEffectSide, kSideParty);
    EXPECT_EQ(SpecialEffectPower, 640);
    EXPECT_EQ(CountOp(SeqSetEffect, 308), 1);
    EXPECT_EQ(CountOp(SeqShow, 20), 2);  // one barrier before each member

    SetUp();
    BattlePartyCharacters[0].typeAttack[4] = 33;
    PartyBattlers[0].combat[kMgc] = 77;
    Cast(207);
    // Base and magic are copied from the caster's typeAttack[4] and combat[kMgc] while the list is
    // built.
    EXPECT_EQ(SpecialEffectBase, 33);
    EXPECT_EQ(SpecialEffectMagic, 77);
    EXPECT_EQ(CountOp(SeqSetEffect, 207), 1);
}

}  // namespace
}  // namespace qv::test
