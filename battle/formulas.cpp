/*
 * Turns the battlers' levels, stats and proficiencies into hits, damage, healing, stat changes and
 * condition lengths. The four damage rules share one shape: attack and defence are limited to
 * 1..9999, a roll scales attack squared over defence, and FinishDamage applies the floor and the
 * cap. Three of them also weigh levels through LevelFactorA, which doubles every five levels.
 * CheckStatusHit sets the duration that CountDownStatus later runs down. Adding, dropping or
 * reordering a random draw shifts the results that follow it.
 */
#include "battle/formulas.h"

#include <algorithm>
#include <cmath>

#include "platform/rand.h"

namespace qv {

namespace {

std::array<double, kLevelFactors> Factors(double exponentStep) {
    std::array<double, kLevelFactors> f{};
    for (int i = 0; i < kLevelFactors; ++i) f[size_t(i)] = 256.0 * std::pow(2.0, exponentStep * i);
    return f;
}

int Rand() { return platform::Rand(); }

// The value goes through Wrap16 before the limits apply, so a sum beyond 16 bits is limited as its
// wrapped value, not as the large number.
int16_t Clamp16(int32_t v, int lo, int hi) { return int16_t(std::clamp(int32_t(Wrap16(v)), lo, hi)); }

double FactorA(int level) { return LevelFactorA[size_t(std::clamp(level, 0, kLevelFactors - 1))]; }

// The ending all four damage rules share: a floor that grows with the attack, both capped.
int FinishDamage(int32_t attack, double v) {
    // The attack must be at least 1, or the modulus is zero; the callers see to that. With attack
    // 200, t is 0 to 199 and the floor comes out between 1 and 5.
    const int t = Rand() % (attack * 10) / 10;
    const int u = Rand() % 20 / 10;
    int floor = 1 + u + t / 50;
    // Capping while v is still a double keeps the later conversion to int in range.
    if (v > double(kMaxDamage)) v = double(kMaxDamage);
    if (floor > kMaxDamage) floor = kMaxDamage;
    return v > double(floor) ? int(v) : floor;
}

// Gives 80 to 119, so damage varies by about a fifth either way.
int DamageRoll() { return Rand() % 400 / 10 + 80; }

}  // namespace

// Filled at start-up too, so a value asked for before the first battle is never a division by 0.
std::array<double, kLevelFactors> LevelFactorA = Factors(0.2);
std::array<double, kLevelFactors> LevelFactorB = Factors(0.1);

void FillLevelFactors() {
    LevelFactorA = Factors(0.2);
    LevelFactorB = Factors(0.1);
}

int16_t MagicProficiency(const Battler& b, int group) {
    if (group < 1 || group > kSpellGroups) return 0;
    return b.magic[size_t(group - 1)];
}

// Example: level 10 with art 20 against level 10 with art 30, defending, gives a = 70 and d = 110.
// x = -40 leads to index 7, whose miss value is 8, so rolls 9 to 99 hit. With a bow d falls to 82,
// the index is 9 and the miss value 6.
int CheckHit(const Battler& attacker, const Battler& defender) {
    const int16_t a = Wrap16(attacker.level * 5 + attacker.combat[kArt]);
    int16_t d = Wrap16(defender.level * 5 + defender.combat[kArt] * (defender.defending ? 2 : 1));
    const bool bow = attacker.attackKind == kAttackBow;
    if (bow) d = Wrap16(d * 3 / 4);
    const int x = std::clamp<int>(Wrap16(a - d), -120, 120);
    // The division truncates towards zero, so differences from -11 to 11 share index 10. An x of
    // 120 would give 20, one past the table, hence the limit of 19.
    const int i = std::clamp(x / 12 + 10, 0, 19);
    if (!bow && defender.flying) {
        const int r = Rand() % 1000 / 10;
        // Against a flyer any other attack first fails on rolls 76 to 99, and then still has to
        // pass the normal check with a second draw.
        if (r > 75) return 0;
    }
    const int r = Rand() % 1000 / 10;
    return r > MissTable[size_t(i)] ? 1 : 0;
}

int CalcPhysicalDamage(const Battler& attacker, const CharacterRecord& attackerRecord,
                       const Battler& defender, const CharacterRecord& defenderRecord) {
    int best = -999, type = 0;
    // Picks the type where the attack exceeds the defence by most; on a tie the lower index stays.
    // The same type then feeds both A and D.
    for (int t = 0; t < kTypeRowSize; ++t) {
        const int diff = Wrap16(attackerRecord.typeAttack[size_t(t)] - defenderRecord.typeDefence[size_t(t)]);
        if (diff > best) {
            best = diff;
            type = t;
        }
    }
    const int la = std::clamp<int>(attacker.level, 0, kLevelFactors - 1);
    const int ld = std::clamp<int>(defender.level, 0, kLevelFactors - 1);
    const int kind = attacker.attackKind;
    const int16_t skill = kind >= 0 && kind < kWeaponSkillCount ? attacker.weapon[size_t(kind)] : 0;
    const int16_t A = Clamp16(skill / 5 + attackerRecord.typeAttack[size_t(type)] + attacker.combat[kAtk], 1,
                              kMaxDamage);
    const int16_t D = Clamp16(defenderRecord.typeDefence[size_t(type)] + defender.combat[kDef], 1, kMaxDamage);
    const int f = DamageRoll();
    // At equal levels, A = 100, D = 50 and f = 100 give 40, and doubling A gives 160. An attacker
    // five levels higher doubles the result.
    const double v = double(f) / (double(D) * FactorA(ld)) * FactorA(la) * double(A) * double(A) * 0.002;
    return FinishDamage(A, v);
}

int CalcElementDamage(int element, int power, const Battler& attacker,
                      const CharacterRecord& attackerRecord, const Battler& defender,
                      const CharacterRecord& defenderRecord) {
    if (power == 0) power = 10;
    const int la = std::clamp<int>(attacker.level, 0, kLevelFactors - 1);
    const int ld = std::clamp<int>(defender.level, 0, kLevelFactors - 1);
    int16_t A = attacker.combat[kMgc];
    int16_t D = defender.combat[kMgr];
    // Elements 1 to 5 use type entries 3 to 7. Any other element leaves the bare kMgc against
    // kMgr.
    if (element >= 1 && element <= kSpellGroups) {
        A = Wrap16(A + MagicProficiency(attacker, element) / 10 + attackerRecord.typeAttack[size_t(2 + element)]);
        D = Wrap16(D + defenderRecord.typeDefence[size_t(2 + element)]);
    }
    A = Clamp16(A, 1, kMaxDamage);
    D = Clamp16(D, 1, kMaxDamage);
    const int f = DamageRoll();
    // At equal levels, power 10, A = 100, D = 50 and f = 100 give 80; power 5 would match the
    // physical rule.
    const double v = double(f) / (double(D) * FactorA(ld)) * FactorA(la) * double(power * 4) * double(A) *
                     double(A) * 0.0001;
    return FinishDamage(A, v);
}

int CalcPartyDamage(const Battler& b, const CharacterRecord& c) {
    const int16_t D = Clamp16(b.combat[kMgr] + c.typeDefence[4], 1, kMaxDamage);
    // No attacker is passed in: the strength comes from the SpecialEffect globals, which must be
    // set beforehand, and levels play no part. The unsigned sum keeps an overflow defined.
    const int16_t A = Clamp16(
        int32_t(uint32_t(SpecialEffectMagic) + uint32_t(SpecialEffectPower / 10) + uint32_t(SpecialEffectBase)), 1,
        kMaxDamage);
    const int f = DamageRoll();
    const double v = double(f) / double(D) * double(A) * double(A) * 0.002;
    return FinishDamage(A, v);
}

int CalcSpecialDamage(int element, const Battler& defender, const CharacterRecord& defenderRecord) {
    int A = 0;
    // Fifteen throws of two six-sided dice, so A lies between 30 and 180 and averages 105.
    for (int term = 0; term < 15; ++term) {
        const int first = Rand() % 60 / 10;
        const int second = Rand() % 60 / 10;
        A += first + second + 2;
    }
    const int ld = std::clamp<int>(defender.level, 0, kLevelFactors - 1);
    int32_t d = defender.combat[kMgr];
    if (element >= 1 && element <= kSpellGroups) d += defenderRecord.typeDefence[size_t(2 + element)];
    const int16_t D = Clamp16(d, 1, kMaxDamage);
    const int f = DamageRoll();
    // FactorA(15) stands in for the attacker's level: against a level 15 defender the factors
    // cancel, and against level 20 the damage halves.
    const double v =
        double(f) / (double(D) * FactorA(ld)) * double(A) * double(A) * FactorA(15) * 0.002;
    return FinishDamage(A, v);
}

int CheckStatusHit(const Battler& caster, Battler& target, int power) {
    // The limits keep the outcome open: 100 still succeeds on 101 of 1000 rolls, and 900 fails on
    // 99.
    int16_t v = Clamp16((caster.level - target.level) * 5 - target.combat[kMgr] + caster.combat[kMgc] + power,
                        100, 900);
    v = Wrap16(v - Rand() % 10000 / 10);
    if (v < 0) return 0;
    // What is left of v sets the length, 2 to 5. A v of 500 less a roll of 120 leaves 380, so the
    // duration is 3. The condition itself is not set here.
    target.duration = v / 300 + 2;
    return 1;
}

int CalcHealAmount(int group, int spellId, const Battler& caster, const Battler& target) {
    int16_t base = 0;
    if (spellId == 101) base = int16_t(target.maxHp / 4);
    else if (spellId == 105) base = int16_t(target.maxHp / 2);
    const int p = MagicProficiency(caster, group) / 25;
    // Adds 0 to p. A p of -1 would make the modulus zero, so it skips the draw.
    if (p != -1) base = Wrap16(base + Rand() % (10 * p + 10) / 10);
    return std::max<int>(base, 30);
}

int CalcStatChange(const Battler& caster, int group) {
    const int16_t v = Wrap16(MagicProficiency(caster, group) / 10 + caster.combat[kMgc] / 4);
    const int16_t h = int16_t(v / 2);
    int r = 0;
    // h is zero when v is between -1 and 1, which would make the modulus zero. With v = 40 the
    // draw adds 0 to 19 to 30, giving 30 to 49.
    if (h != 0) r = Rand() % (10 * h) / 10;
    return Clamp16(v * 3 / 4 + r, 10, 999);
}

int CountDownStatus(Battler& b) {
    switch (b.condition) {
    case kConditionParalysis:
    case kConditionConfusion:
    case kConditionSleep:
    case kConditionSilence:
    case kConditionBerserk:
        b.duration -= 1;
        // Zero still counts as active, so a duration of 2 ends on the third call.
        if (b.duration < 0) {
            b.condition = kConditionNone;
            return 1;
        }
        return 0;
    default: return 0;
    }
}

}  // namespace qv
