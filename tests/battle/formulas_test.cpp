/*
 * Checks the battle formulas by computing the expected values a second time from the same random
 * numbers. Draws reads ahead and resets the generator, so the formula called next starts at the
 * first of those numbers. The expectations therefore fix the order of the draws as well as the
 * arithmetic. The generator, the level factors and the special effect values are global, so tests
 * seed before a call whose result depends on a draw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "battle/formulas.h"
#include "platform/rand.h"

namespace qv {
namespace {

// The next n numbers the generator gives after SRand(seed).
std::vector<int> Draws(uint32_t seed, int n) {
    platform::SRand(seed);
    std::vector<int> d;
    for (int i = 0; i < n; ++i) d.push_back(platform::Rand());
    // Seeds once more, because reading ahead has moved the generator on.
    platform::SRand(seed);
    return d;
}

// The sword matters for the hit test, where a flying defender costs it an extra draw that a bow
// does not need.
Battler Fighter(int level, int art) {
    Battler b;
    b.level = int16_t(level);
    b.combat[kArt] = int16_t(art);
    b.attackKind = kAttackSword;
    return b;
}

TEST(BattleFormulas, HitTestUsesTheMissTableAndTheFlyingDraw) {
    struct Case {
        Battler attacker, defender;
        int threshold;  // miss when the draw is at or below it
        bool flyingDraw;
    };
    Battler defending = Fighter(10, 100);
    defending.defending = 1;
    Battler flying = Fighter(10, 50);
    flying.flying = 1;
    Battler bow = Fighter(10, 50);
    bow.attackKind = kAttackBow;
    const Case cases[] = {
        {Fighter(10, 50), Fighter(10, 50), 5, false},     // equal: index 10
        {Fighter(10, 100), defending, 22, false},         // x = -100: index 2
        {Fighter(40, 300), Fighter(1, 0), 1, false},      // x above 120: index 19
        {Fighter(1, 0), Fighter(40, 300), 30, false},     // index 0
        {Fighter(10, 50), flying, 5, true},               // 24 in 100 to miss first
        {bow, flying, 4, false},  // a bow ignores flying; d x 3/4 = 75 gives x = 25, index 12
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 0; seed < 300; ++seed) {
            const auto d = Draws(seed, 2);
            bool hit;
            // The first draw, as a number from 0 to 99, must be at most 75 to reach a flyer, so 76
            // to 99 miss. Only then does the second draw face the table. Without flying the first
            // draw does that job, and with threshold 5 the values 0 to 5 miss.
            if (c.flyingDraw)
                hit = d[0] % 1000 / 10 <= 75 && d[1] % 1000 / 10 > c.threshold;
            else
                hit = d[0] % 1000 / 10 > c.threshold;
            ASSERT_EQ(CheckHit(c.attacker, c.defender), hit ? 1 : 0) << c.threshold << " seed " << seed;
        }
    }
}

TEST(BattleFormulas, PhysicalDamageFollowsItsRule) {
    Battler a = Fighter(10, 0), d = Fighter(10, 0);
    a.combat[kAtk] = 50;
    a.weapon[kSword] = 100;
    d.combat[kDef] = 30;
    CharacterRecord ar, dr;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        const auto r = Draws(seed, 3);
        // The spread f runs from 80 to 119 percent.
        const int f = r[0] % 400 / 10 + 80;
        // A = 100 / 5 + 50 = 70, D = 30, equal levels: v = f x 4900 x 0.002 / 30; the floor is at most 3.
        const int expected = int(double(f) / 30.0 * 70.0 * 70.0 * 0.002);
        ASSERT_EQ(CalcPhysicalDamage(a, ar, d, dr), expected) << seed;
    }
    // The damage type is the first one with the greatest margin.
    ar.typeAttack = {0, 5, 0, 5, 0, 0, 0, 0};
    dr.typeDefence = {0, 0, 0, 0, 0, 0, 0, 100};
    platform::SRand(1);
    const int withType1 = CalcPhysicalDamage(a, ar, d, dr);
    ar.typeAttack = {0, 5, 0, 0, 0, 0, 0, 0};
    platform::SRand(1);
    EXPECT_EQ(CalcPhysicalDamage(a, ar, d, dr), withType1);
}

TEST(BattleFormulas, DamageStaysWithinOneAndTheCap) {
    CharacterRecord rec;
    Battler weak = Fighter(0, 0), strong = Fighter(99, 0), wall = Fighter(99, 0);
    // Attack 1 at level 0 against defence 9999 at level 99 leaves nothing from the formula itself,
    // so the floor decides the result.
    weak.combat[kAtk] = 1;
    wall.combat[kDef] = 9999;
    wall.combat[kMgr] = 9999;
    strong.combat[kAtk] = 9999;
    strong.combat[kMgc] = 9999;
    // No defence is set, so the formulas must cope with a divisor that would otherwise be zero.
    Battler soft = Fighter(0, 0);
    for (uint32_t seed = 0; seed < 50; ++seed) {
        platform::SRand(seed);
        const int low = CalcPhysicalDamage(weak, rec, wall, rec);
        EXPECT_GE(low, 1);
        EXPECT_LE(low, 2);
        platform::SRand(seed);
        EXPECT_EQ(CalcPhysicalDamage(strong, rec, soft, rec), 9999);
        platform::SRand(seed);
        EXPECT_EQ(CalcElementDamage(2, 100, strong, rec, soft, rec), 9999);
        platform::SRand(seed);
        EXPECT_GE(CalcElementDamage(0, 1, weak, rec, wall, rec), 1);
        platform::SRand(seed);
        EXPECT_GE(CalcSpecialDamage(3, wall, rec), 1);
    }
}

TEST(BattleFormulas, ElementPowerZeroIsPowerTenAndGroupsAddTheirValues) {
    Battler a = Fighter(20, 0), d = Fighter(15, 0);
    a.combat[kMgc] = 80;
    // The slot is the group less one, so this is the value of group 2, used in the calls below.
    a.magic = {0, 300, 0, 0, 0};
    d.combat[kMgr] = 40;
    CharacterRecord ar, dr;
    ar.typeAttack[4] = 10;  // fire
    dr.typeDefence[4] = 20;
    for (uint32_t seed = 0; seed < 30; ++seed) {
        platform::SRand(seed);
        const int zero = CalcElementDamage(2, 0, a, ar, d, dr);
        platform::SRand(seed);
        EXPECT_EQ(CalcElementDamage(2, 10, a, ar, d, dr), zero);
        const auto r = Draws(seed, 1);
        const int f = r[0] % 400 / 10 + 80;
        // Fire: A = 80 + 300 / 10 + 10 = 120, D = 40 + 20 = 60.
        const double v = double(f) / (60.0 * LevelFactorA[15]) * LevelFactorA[20] * 40.0 * 120.0 * 120.0 * 0.0001;
        EXPECT_EQ(CalcElementDamage(2, 10, a, ar, d, dr), int(v)) << seed;
    }
}

TEST(BattleFormulas, SpecialDamageDrawsThirtyTermNumbersThenItsOwn) {
    Battler d = Fighter(15, 0);
    d.combat[kMgr] = 50;
    CharacterRecord dr;
    for (uint32_t seed = 0; seed < 30; ++seed) {
        // Numbers 0 to 29 build the attack value, 30 is the spread, and 31 and 32 belong to the
        // floor.
        const auto r = Draws(seed, 33);
        int A = 0;
        for (int i = 0; i < 30; ++i) A += r[size_t(i)] % 60 / 10;
        // Thirty terms of 0 to 5 plus 30 put A between 30 and 180. If each term were 2, A would be
        // 90, and f = 100 would give 100 / 50 x 8100 x 0.002 = 32.4, so 32.
        A += 30;
        const int f = r[30] % 400 / 10 + 80;
        const double v = double(f) / 50.0 * A * A * 0.002;  // level 15 against level 15
        // These are integer divisions. For A = 90 the last term is 0 or 1, so the floor lies
        // between 1 and 3.
        const int floor = 1 + r[32] % 20 / 10 + (r[31] % (A * 10) / 10) / 50;
        EXPECT_EQ(CalcSpecialDamage(0, d, dr), std::max(int(v), floor)) << seed;
    }
}

TEST(BattleFormulas, PartyDamageUsesTheEffectValues) {
    SpecialEffectMagic = 100;
    SpecialEffectPower = 500;
    SpecialEffectBase = 50;
    Battler b = Fighter(1, 0);
    b.combat[kMgr] = 30;
    CharacterRecord c;
    c.typeDefence[4] = 20;
    const auto r = Draws(3, 1);
    const int f = r[0] % 400 / 10 + 80;
    // The attack value is 100 + 500 / 10 + 50 = 200 and the defence 30 + 20 = 50. At f = 100 that
    // gives 160.
    EXPECT_EQ(CalcPartyDamage(b, c), int(double(f) / 50.0 * 200.0 * 200.0 * 0.002));
    // The effect values are global and would otherwise reach later tests.
    SpecialEffectMagic = SpecialEffectPower = SpecialEffectBase = 0;
}

TEST(BattleFormulas, StatusHitSetsTheDuration) {
    Battler caster = Fighter(50, 0), target = Fighter(1, 0);
    caster.combat[kMgc] = 2000;  // clamps to 900
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const auto r = Draws(seed, 1);
        // The draw runs from 0 to 999, so only 901 and above fail. A draw of 450 leaves v = 450
        // and a duration of 450 / 300 + 2 = 3; v = 0 still succeeds and gives 2.
        const int v = 900 - r[0] % 10000 / 10;
        // A marker value that shows a failed attempt leaves the old duration alone.
        target.duration = -7;
        const int ok = CheckStatusHit(caster, target, 0);
        ASSERT_EQ(ok, v < 0 ? 0 : 1) << seed;
        ASSERT_EQ(target.duration, v < 0 ? -7 : v / 300 + 2) << seed;
    }
    // The clamp's floor: a hopeless caster still has 100 to draw against.
    Battler hopeless = Fighter(1, 0);
    target = Fighter(99, 0);
    target.combat[kMgr] = 5000;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const auto r = Draws(seed, 1);
        // With the chance held at 100, the draws 0 to 100 still succeed.
        ASSERT_EQ(CheckStatusHit(hopeless, target, 0), 100 - r[0] % 10000 / 10 < 0 ? 0 : 1);
    }
}

TEST(BattleFormulas, HealAndStatChange) {
    Battler caster = Fighter(1, 0), target = Fighter(1, 0);
    target.maxHp = 40;
    platform::SRand(5);
    EXPECT_EQ(CalcHealAmount(1, 101, caster, target), 30);  // 10 + 0, at least 30
    target.maxHp = 400;
    caster.magic[0] = 250;  // p = 10
    for (uint32_t seed = 0; seed < 30; ++seed) {
        const auto r = Draws(seed, 1);
        // The draw adds 0 to p, here 0 to 10, to half of the 400 maximum HP.
        EXPECT_EQ(CalcHealAmount(1, 105, caster, target), 200 + r[0] % 110 / 10);
    }
    // Groups outside 1..5 read no proficiency; -1 draws nothing.
    caster.magic[0] = -30;
    const uint32_t before = (platform::SRand(9), platform::RandState());
    EXPECT_EQ(CalcHealAmount(1, 7, caster, target), 30);
    EXPECT_EQ(platform::RandState(), before);
    // There are five slots for groups 1 to 5, so 0 and 6 would index outside the array.
    EXPECT_EQ(MagicProficiency(caster, 0), 0);
    EXPECT_EQ(MagicProficiency(caster, 6), 0);

    Battler weak = Fighter(1, 0);
    platform::SRand(4);
    const uint32_t state = platform::RandState();
    EXPECT_EQ(CalcStatChange(weak, 2), 10);  // v = 0: h = 0, no draw
    EXPECT_EQ(platform::RandState(), state);
    Battler mage = Fighter(1, 0);
    mage.magic[1] = 400;
    mage.combat[kMgc] = 80;  // v = 40 + 20 = 60, h = 30
    for (uint32_t seed = 0; seed < 30; ++seed) {
        const auto r = Draws(seed, 1);
        // The draw spans 0 to h - 1 = 29, so the results run from 45 to 74, around v = 60.
        EXPECT_EQ(CalcStatChange(mage, 2), 45 + r[0] % 300 / 10);
    }
    // Now v is 4500 + 20, so far above the cap of 999 that the draw cannot matter and no seed is
    // needed.
    mage.combat[kMgc] = 9000;
    EXPECT_EQ(CalcStatChange(mage, 2), 999);
}

TEST(BattleFormulas, ConditionsCountDown) {
    struct Case {
        int32_t condition;
        int32_t duration;
        int ended;
        int32_t conditionAfter, durationAfter;
    };
    // A duration of 0 ends the condition on this call and leaves -1, so a duration of 2 lasts
    // through two more calls and ends on the third. Stone, knocked out and fled do not count down:
    // their duration stays 0 and the condition remains.
    const Case cases[] = {
        {kConditionParalysis, 0, 1, 0, -1},  {kConditionSleep, 2, 0, kConditionSleep, 1},
        {kConditionConfusion, 0, 1, 0, -1},  {kConditionBerserk, 1, 0, kConditionBerserk, 0},
        {kConditionSilence, 0, 1, 0, -1},    {kConditionStone, 0, 0, kConditionStone, 0},
        {kConditionNone, 0, 0, 0, 0},        {kConditionKnockedOut, 0, 0, kConditionKnockedOut, 0},
        {kConditionFled, 0, 0, kConditionFled, 0},
    };
    for (const Case& c : cases) {
        Battler b;
        b.condition = c.condition;
        b.duration = c.duration;
        EXPECT_EQ(CountDownStatus(b), c.ended) << c.condition;
        EXPECT_EQ(b.condition, c.conditionAfter) << c.condition;
        EXPECT_EQ(b.duration, c.durationAfter) << c.condition;
    }
}

TEST(BattleFormulas, LevelFactors) {
    FillLevelFactors();
    EXPECT_DOUBLE_EQ(LevelFactorA[0], 256.0);
    // Ten levels multiply the first table by 4 and the second by 2. The ratios are compared with a
    // tolerance because the entries may carry rounding errors.
    EXPECT_NEAR(LevelFactorA[10] / LevelFactorA[0], 4.0, 1e-9);
    EXPECT_NEAR(LevelFactorB[20] / LevelFactorB[10], 2.0, 1e-9);
}

}  // namespace
}  // namespace qv
