#pragma once
// The battle's numbers: whether a blow lands, how much it and a spell deal, whether a condition
// takes hold and for how long, how much a heal restores, how large a raise or a lowering is, and
// how conditions run out. Every random number is drawn by its own statement, in the order the
// rules give, so a seeded generator replays a fight exactly.
#include <array>
#include <cstdint>

#include "battle/records.h"
#include "field/roster.h"

namespace qv {

inline constexpr std::array<int16_t, 20> MissTable{30, 26, 22, 18, 14, 10, 9, 8, 7, 6,
                                                   5,  5,  4,  4,  3,  3,  3, 2, 2, 1};
inline constexpr int kLevelFactors = 100;
inline constexpr int kMaxDamage = 9999;
// 256 x 2^(0.2 i) and 256 x 2^(0.1 i), by level 0..99.
extern std::array<double, kLevelFactors> LevelFactorA;
extern std::array<double, kLevelFactors> LevelFactorB;
void FillLevelFactors();

// A battler's proficiency in spell group 1..5; 0 for any other group.
int16_t MagicProficiency(const Battler& b, int group);

int CheckHit(const Battler& attacker, const Battler& defender);
int CalcPhysicalDamage(const Battler& attacker, const CharacterRecord& attackerRecord,
                       const Battler& defender, const CharacterRecord& defenderRecord);
int CalcElementDamage(int element, int power, const Battler& attacker,
                      const CharacterRecord& attackerRecord, const Battler& defender,
                      const CharacterRecord& defenderRecord);
int CalcPartyDamage(const Battler& b, const CharacterRecord& c);
int CalcSpecialDamage(int element, const Battler& defender, const CharacterRecord& defenderRecord);
// 1 and the target's duration set, or 0 and the target unchanged.
int CheckStatusHit(const Battler& caster, Battler& target, int power);
int CalcHealAmount(int group, int spellId, const Battler& caster, const Battler& target);
int CalcStatChange(const Battler& caster, int group);
// 1 when the condition ended now.
int CountDownStatus(Battler& b);

}  // namespace qv
