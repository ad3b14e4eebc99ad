/*
 * Decides a battler's action without the player, for enemies and for party members ruled by their
 * condition. ChooseEnemyAction draws one of four actions from the monster's weights, lets low HP
 * or a condition override it, then fills in the target; ChooseStateAction does the same for the
 * party without weights. An enemy's deliberate choice of victim goes through ChooseEnemyTarget,
 * which samples members at random instead of scanning them. The battle tables are only read and
 * the result goes into the BattleAction, so the order of the random draws is part of the
 * behaviour.
 */
#include "battle/enemy_ai.h"

#include <algorithm>
#include <limits>

#include "field/items.h"
#include "platform/rand.h"

namespace qv {

namespace {

// After 101 rejections the next draw is accepted unchecked, so a party with nobody acceptable ends
// the loop instead of hanging it.
constexpr int kRejectedDrawLimit = 101;
constexpr int kSpellDrawLimit = 100;

int RandomOf(int count) {
    if (count <= 0) return 0;
    // With a count of 4 the remainder is 0 to 39 and the result 0 to 3. A count of 0 has to return
    // earlier, or the modulus would be zero.
    return platform::Rand() % (count * 10) / 10;
}

const Battler& Member(int i) { return PartyBattlers[size_t(std::clamp(i, 0, kMaxBattleParty - 1))]; }
bool KnockedOut(int i) { return Member(i).condition == kConditionKnockedOut; }
bool Fled(int i) { return Member(i).condition == kConditionFled; }
uint16_t StatusWord(int i) { return BattlePartyCharacters[size_t(std::clamp(i, 0, kMaxBattleParty - 1))].status; }

// A random member drawn again while `reject` holds; after the limit the next draw stands.
template <typename Reject>
int DrawMember(Reject reject) {
    for (int rejected = 0;; ++rejected) {
        const int s = RandomPartyMember();
        if (rejected >= kRejectedDrawLimit || !reject(s)) return s;
    }
}

void Attack(BattleAction& a, const MonsterRecord& m, int32_t parameter) {
    a.type = kActionAttack;
    a.parameter = parameter;
    a.targetSide = kSideParty;
    a.targetIndex = ChooseEnemyTarget(m);
}

}  // namespace

int RandomPartyMember() { return RandomOf(std::clamp(BattlePartyCount, 0, kMaxBattleParty)); }
int RandomEnemy() { return RandomOf(std::clamp(EnemyCount, 0, kMaxEnemies)); }

int ChooseEnemyTarget(const MonsterRecord& m) {
    const int count = std::clamp(BattlePartyCount, 0, kMaxBattleParty);
    switch (m.targeting) {
    case 1:
    case 2: {
        const bool weakest = m.targeting == 1;
        int s = weakest ? DrawMember([](int i) { return KnockedOut(i) || Fled(i); })
                        : DrawMember([](int i) { return KnockedOut(i); });
        // One more draw per party member, replacing s when its HP is strictly lower (mode 1) or
        // higher (mode 2). Draws may repeat, so the extreme is likely but not certain: with four
        // standing members, five draws miss a given one about 24 times in 100.
        for (int n = 0; n < count; ++n) {
            const int t = DrawMember([](int i) { return KnockedOut(i); });
            if (weakest ? Member(t).hp < Member(s).hp : Member(t).hp > Member(s).hp) s = t;
        }
        return s;
    }
    case 4:
    case 5: {
        const bool wantsClear = m.targeting == 4;
        int s = 0;
        // Mode 4 looks for a status word of zero, mode 5 for a nonzero one. After as many misses
        // as there are members the last one drawn is taken; an empty party yields 0.
        for (int n = 0; n < count; ++n) {
            s = DrawMember([](int i) { return KnockedOut(i); });
            if ((StatusWord(s) == 0) == wantsClear) return s;
        }
        return s;
    }
    default: {
        // The monster's level doubles as the chance in 100 that it leaves the fallen alone.
        for (int rejected = 0;; ++rejected) {
            const int s = RandomPartyMember();
            if (rejected >= kRejectedDrawLimit) return s;
            // Fled members are rejected before the percentage roll, so this rejection uses up one
            // random number, not two.
            if (Fled(s)) continue;
            const int r = platform::Rand() % 1000 / 10;
            if (r < m.level && KnockedOut(s)) continue;
            return s;
        }
    }
    }
}

void ChooseEnemyAction(BattleAction& a) {
    const int actor = std::clamp(a.actorIndex, 0, kMaxEnemies - 1);
    const Battler& self = EnemyBattlers[size_t(actor)];
    const MonsterRecord& m = FindMonster(int16_t(EnemyCharacters[size_t(actor)].id));

    // Weights come from the file: the sum is kept where ten times it still fits.
    int64_t sum = 0;
    for (int32_t w : m.actionWeights) sum += w;
    // The lower bound of 1 keeps the modulus valid when the weights are all zero.
    const int total = int(std::clamp<int64_t>(sum, 1, std::numeric_limits<int>::max() / 10));
    int64_t r = platform::Rand() % (total * 10) / 10;
    int c = 0;
    // Walks the weights, subtracting the ones passed. With weights 50, 30, 15, 5 and r = 85, 35 is
    // left after the first and 5 after the second, and 5 < 15 picks action 2. If no weight
    // matches, action 0 stands.
    for (int i = 0; i < 4; ++i) {
        const int64_t w = m.actionWeights[size_t(i)];
        if (r < w) {
            c = i;
            break;
        }
        r -= w;
        if (i == 3) c = 0;
    }

    if (m.targeting == 3) {
        const int k = platform::Rand() % 50 / 10;
        // k is 0 to 4, so at 40 % of HP or more the enemy stays. At 35 of 100 only k = 4 gives 40
        // > 35, one chance in five. The conditions are looked at later, so a berserk or confused
        // enemy can flee too.
        if (self.maxHp * k / 10 > self.hp) {
            a.type = kActionFlee;
            a.targetSide = kSideEnemy;
            a.targetIndex = kWholeSide;
            return;
        }
    }

    if (self.condition == kConditionBerserk) c = 1;
    if (self.condition == kConditionSilence && c == 2) c = 0;

    if (self.condition == kConditionConfusion) {
        a.type = kActionAttack;
        a.parameter = 0;
        const int q = platform::Rand() % 100 / 10;
        // Eight rolls in ten turn the confused enemy on its own side, whatever action was drawn
        // above.
        if (q >= 2) {
            a.targetSide = kSideEnemy;
            a.targetIndex = RandomEnemy();
            if (a.targetIndex == a.actorIndex) a.type = kActionDefend;  // nothing is built
        } else {
            a.targetSide = kSideParty;
            a.targetIndex = RandomPartyMember();
            if (Fled(a.targetIndex)) a.type = kActionDefend;
        }
        return;
    }

    switch (c) {
    case 1: Attack(a, m, m.strongAttack + 1); return;
    case 2: {
        int32_t spellId = 0;
        for (int draw = 1; draw < kSpellDrawLimit; ++draw) {
            const int i = platform::Rand() % 50 / 10;
            if (m.spells[size_t(i)] != 0) {
                spellId = m.spells[size_t(i)];
                break;
            }
        }
        if (spellId == 0) {
            // A last draw that would have been the hundredth is still drawn, and it counts for nothing.
            platform::Rand();
            Attack(a, m, 0);
            return;
        }
        const MagicRecord& spell = FindMagicById(spellId);
        a.type = kActionMagic;
        // Group 2 and level 3 pack to 0x00020003. The uint16_t cast keeps a negative level from
        // spilling into the group half.
        a.parameter = (int32_t(spell.group) << 16) | uint16_t(spell.level);
        if (spell.target > 0) {
            a.targetSide = kSideEnemy;
            a.targetIndex = RandomEnemy();
        } else {
            a.targetSide = kSideParty;
            a.targetIndex = ChooseEnemyTarget(m);
        }
        // Too little MP replaces the finished spell with a plain attack, which draws its target
        // anew.
        if (self.mp < spell.mpCost) Attack(a, m, 0);
        return;
    }
    case 3:
        a.type = kActionSpecial;
        a.parameter = m.special;
        a.targetSide = kSideParty;
        a.targetIndex = ChooseEnemyTarget(m);
        return;
    default: Attack(a, m, 0); return;
    }
}

int ChooseStateAction(BattleAction& a) {
    const int self = a.actorIndex;
    const int32_t condition = Member(self).condition;
    if (condition == kConditionBerserk) {
        a.type = kActionAttack;
        a.parameter = 0;
        a.targetSide = kSideEnemy;
        a.targetIndex = RandomEnemy();
    } else if (condition == kConditionConfusion) {
        a.type = kActionAttack;
        a.parameter = 0;
        const int q = platform::Rand() % 100 / 10;
        if (q < 2) {
            a.targetSide = kSideEnemy;
            a.targetIndex = RandomEnemy();
        } else {
            a.targetSide = kSideParty;
            a.targetIndex = RandomPartyMember();
            // Only the type changes here; the target fields keep the drawn index.
            if (Fled(a.targetIndex) || a.targetIndex == self) a.type = kActionDefend;
        }
    } else {
        a.type = kActionDefend;
    }
    return 1;
}

}  // namespace qv
