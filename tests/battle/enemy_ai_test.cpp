/*
 * Tests how enemies choose an action and a target, and which actions a condition forces on a party
 * member. The choices are random, so several tests seed the generator, take the same draws
 * themselves and work out what must follow; an added, dropped or reordered draw in the code breaks
 * them. ChooseEnemyAction finds the monster in the global catalogue, so a changed record must go
 * through Install first. ChooseEnemyTarget is handed the record directly and needs no Install.
 */
#include <gtest/gtest.h>

#include "battle/enemy_ai.h"
#include "field/items.h"
#include "platform/rand.h"

namespace qv {
namespace {

struct EnemyAiTest : ::testing::Test {
    MonsterRecord monster;
    void SetUp() override {
        monster = MonsterRecord{};
        // Both EnemyCharacters below carry this id, which ties them to the installed record.
        monster.id = 1;
        Install();
        MagicRecord spell;
        spell.id = 201;
        spell.group = 2;
        spell.level = 3;
        spell.mpCost = 10;
        spell.target = -1;
        // Starts as a copy, so the heal also costs 10 MP.
        MagicRecord heal = spell;
        heal.id = 101;
        heal.group = 1;
        heal.level = 1;
        heal.target = 1;
        MagicRecord end;
        end.group = -1;
        MagicCatalogue = {spell, heal, end};
        BattlePartyCount = 3;
        EnemyCount = 2;
        for (auto& b : PartyBattlers) b = Battler{};
        for (auto& b : EnemyBattlers) b = Battler{};
        // Gives 50, 60 and 70 HP, so that the members differ in strength.
        for (int i = 0; i < 3; ++i) PartyBattlers[size_t(i)].hp = int16_t(50 + 10 * i);
        EnemyCharacters[0].id = 1;
        EnemyCharacters[1].id = 1;
        EnemyBattlers[0].hp = EnemyBattlers[0].maxHp = 100;
        EnemyBattlers[0].mp = 50;
        // A status word set by one test would otherwise still be there for the next, since these
        // records are global.
        for (auto& c : BattlePartyCharacters) c = CharacterRecord{};
    }
    // The catalogue receives a copy of monster. Later edits to the member have no effect on
    // ChooseEnemyAction until this runs again.
    void Install() {
        MonsterRecord end;
        end.id = 0xFFFF;
        MonsterCatalogue = {monster, end};
    }
    void TearDown() override {
        MonsterCatalogue.clear();
        MagicCatalogue.clear();
        BattlePartyCount = EnemyCount = 0;
    }
    // Lets enemy 0 choose from a known seed and a fresh action, so the same seed and state give
    // the same answer and no field is left from an earlier call.
    BattleAction Act(uint32_t seed) {
        platform::SRand(seed);
        BattleAction a;
        a.actorSide = kSideEnemy;
        a.actorIndex = 0;
        ChooseEnemyAction(a);
        return a;
    }
};

TEST_F(EnemyAiTest, ZeroWeightsAttack) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
        const BattleAction a = Act(seed);
        EXPECT_EQ(a.type, kActionAttack);
        EXPECT_EQ(a.parameter, 0);
        EXPECT_EQ(a.targetSide, kSideParty);
        EXPECT_LT(a.targetIndex, 3);
    }
}

TEST_F(EnemyAiTest, StrongAttackSpellAndSpecial) {
    // A single weight above zero makes the kind of action certain, whatever is drawn.
    monster.actionWeights = {0, 1, 0, 0};
    monster.strongAttack = 4;
    Install();
    // The parameter is strongAttack + 1, here 4 + 1.
    EXPECT_EQ(Act(1).parameter, 5);

    monster.actionWeights = {0, 0, 0, 1};
    monster.special = 7;
    Install();
    EXPECT_EQ(Act(1).type, kActionSpecial);
    EXPECT_EQ(Act(1).parameter, 7);

    monster.actionWeights = {0, 0, 1, 0};
    // Zeros are empty slots. The choice draws again when it meets one, and must find 201 within
    // its hundred tries.
    monster.spells = {0, 0, 201, 0, 0};
    Install();
    BattleAction a = Act(3);
    EXPECT_EQ(a.type, kActionMagic);
    // The spell id becomes the packed form of its record, group 2 and level 3.
    EXPECT_EQ(a.parameter, (2 << 16) | 3);
    EXPECT_EQ(a.targetSide, kSideParty);
    monster.spells = {101, 0, 0, 0, 0};  // a spell for its own side
    Install();
    a = Act(3);
    EXPECT_EQ(a.targetSide, kSideEnemy);
    EXPECT_LT(a.targetIndex, 2);

    // Too little MP: an attack on the target the targeting gives.
    monster.spells = {0, 0, 201, 0, 0};
    Install();
    // One less than the cost of 10.
    EnemyBattlers[0].mp = 9;
    a = Act(3);
    EXPECT_EQ(a.type, kActionAttack);
    EXPECT_EQ(a.parameter, 0);
    EXPECT_EQ(a.targetSide, kSideParty);

    // No spells at all: an attack, after the hundred draws.
    monster.spells = {};
    Install();
    platform::SRand(3);
    // One draw comes before the spell choice, and a hundred more fail to find a spell. The next
    // number picks the target: % 30 / 10 gives 0 to 2, so 47 would become 17 and then member 1.
    for (int i = 0; i < 101; ++i) platform::Rand();
    const int targetDraw = platform::Rand() % 30 / 10;
    a = Act(3);
    EXPECT_EQ(a.type, kActionAttack);
    EXPECT_EQ(a.targetIndex, targetDraw);

    // Silence turns the spell into an attack; berserk makes every blow strong.
    monster.spells = {0, 0, 201, 0, 0};
    Install();
    // Restores the MP first, so that silence alone explains the attack.
    EnemyBattlers[0].mp = 50;
    EnemyBattlers[0].condition = kConditionSilence;
    EXPECT_EQ(Act(3).type, kActionAttack);
    EnemyBattlers[0].condition = kConditionBerserk;
    monster.strongAttack = 1;
    Install();
    // The weights still ask for a spell, yet berserk gives an attack with strongAttack + 1 = 2.
    EXPECT_EQ(Act(3).parameter, 2);
}

TEST_F(EnemyAiTest, WeakEnemiesOfModeThreeFlee) {
    monster.targeting = 3;
    Install();
    // A tenth of the maximum of 100 makes this enemy weak enough to think of fleeing.
    EnemyBattlers[0].hp = 10;
    int fled = 0;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        platform::SRand(seed);
        platform::Rand();
        // The second draw decides. It yields 0 to 4, and 2 or more means flight: 123 gives 23,
        // then 2, so the enemy flees. That is three in five, or about 120 of the 200 seeds, well
        // inside the limits below.
        const int k = platform::Rand() % 50 / 10;
        const BattleAction a = Act(seed);
        ASSERT_EQ(a.type == kActionFlee, k >= 2) << seed;
        if (a.type == kActionFlee) {
            ++fled;
            EXPECT_EQ(a.targetSide, kSideEnemy);
            EXPECT_EQ(a.targetIndex, kWholeSide);
        }
    }
    EXPECT_GT(fled, 80);
    EXPECT_LT(fled, 160);
}

TEST_F(EnemyAiTest, AConfusedEnemyAloneBuildsNothingWhenItPicksItself) {
    EnemyCount = 1;
    EnemyBattlers[0].condition = kConditionConfusion;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        platform::SRand(seed);
        platform::Rand();
        // Yields 0 to 9, so eight in ten turn on their own side. With one enemy left that can only
        // be the actor itself, and the action comes out as kActionDefend.
        const int q = platform::Rand() % 100 / 10;
        const BattleAction a = Act(seed);
        if (q >= 2) {
            EXPECT_EQ(a.targetSide, kSideEnemy);
            EXPECT_EQ(a.type, kActionDefend);
        } else {
            EXPECT_EQ(a.targetSide, kSideParty);
            EXPECT_EQ(a.type, kActionAttack);
        }
    }
}

TEST_F(EnemyAiTest, TargetsByMode) {
    // The party now has 5, 60 and 500 HP.
    PartyBattlers[0].hp = 5;
    PartyBattlers[2].hp = 500;
    monster.targeting = 1;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        platform::SRand(seed);
        const int t = ChooseEnemyTarget(monster);
        EXPECT_NE(t, 2) << seed;  // the strongest is never the weakest found
    }
    monster.targeting = 2;
    PartyBattlers[2].condition = kConditionKnockedOut;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        platform::SRand(seed);
        EXPECT_NE(ChooseEnemyTarget(monster), 2);
    }
    // Avoidance 100 never goes for the fallen; 0 may.
    monster.targeting = 0;
    // In mode 0 the level serves as the avoidance: at 100 no seed may pick the fallen member 2, at
    // 0 at least one must.
    monster.level = 100;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        platform::SRand(seed);
        EXPECT_NE(ChooseEnemyTarget(monster), 2);
    }
    monster.level = 0;
    int fallen = 0;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        platform::SRand(seed);
        fallen += ChooseEnemyTarget(monster) == 2;
    }
    EXPECT_GT(fallen, 0);
    // Mode 4 prefers a clear status word, mode 5 a set one.
    PartyBattlers[2].condition = 0;
    BattlePartyCharacters[1].status = 1;
    monster.targeting = 5;
    int marked = 0;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        platform::SRand(seed);
        marked += ChooseEnemyTarget(monster) == 1;
    }
    // An even choice among three members would give about 33, so more than 50 shows a real
    // preference.
    EXPECT_GT(marked, 50);
    // Everyone down: the draws stop after their limit instead of looping for ever.
    for (auto& b : PartyBattlers) b.condition = kConditionKnockedOut;
    for (int mode : {1, 2, 4, 5}) {
        monster.targeting = mode;
        // After the limit the result is still an index inside the party, although that member is
        // down.
        EXPECT_LT(ChooseEnemyTarget(monster), 3);
    }
    BattlePartyCount = 0;
    // An empty party gives 0, which is also the first member's index, so a caller has to check the
    // count for itself.
    EXPECT_EQ(ChooseEnemyTarget(monster), 0);
}

TEST_F(EnemyAiTest, ForcedPartyActions) {
    BattleAction a;
    a.actorIndex = 1;
    PartyBattlers[1].condition = kConditionBerserk;
    platform::SRand(2);
    EXPECT_EQ(ChooseStateAction(a), 1);
    EXPECT_EQ(a.type, kActionAttack);
    EXPECT_EQ(a.targetSide, kSideEnemy);
    PartyBattlers[1].condition = kConditionConfusion;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        platform::SRand(seed);
        // Both numbers are read ahead, and the seed is set again so that ChooseStateAction meets
        // the same ones. The action is reused from seed to seed, so each call has to overwrite the
        // previous side and type.
        const int q = platform::Rand() % 100 / 10;
        const int member = platform::Rand() % 30 / 10;
        platform::SRand(seed);
        ChooseStateAction(a);
        if (q < 2) {
            EXPECT_EQ(a.targetSide, kSideEnemy);
        } else {
            EXPECT_EQ(a.targetSide, kSideParty);
            EXPECT_EQ(a.targetIndex, member);
            // Member 1 is the actor: picking itself turns the blow into a defence.
            EXPECT_EQ(a.type, member == 1 ? kActionDefend : kActionAttack);
        }
    }
    PartyBattlers[1].condition = kConditionSleep;
    ChooseStateAction(a);
    EXPECT_EQ(a.type, kActionDefend);
}

}  // namespace
}  // namespace qv
