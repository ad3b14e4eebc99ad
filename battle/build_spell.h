#pragma once
// Spells in battle: the forty spells of the five groups, cast by either side. The outcome is
// settled here when the action is built; the sequence only shows it.
#include <cstdint>
#include <functional>
#include <vector>

#include "battle/build_attack.h"

namespace qv {

// The current magic action: parameter (group << 16) | level.
void BuildSpellSequence();

namespace builder {
// The caster's skill as the spell sees it: its magic proficiency in the group (an enemy's MGC),
// held to 0..999 so that every count and pass the skill drives stays bounded.
int SpellProficiency(int side, int index, int group);
// Turns a stage's floor into top.lst entry n (the floor spell and its end).
void SetStageFloor(int n);

// Pieces of presentation that spells and the items copying them share.
struct Point3 {
    int32_t x = 0, y = 0, z = 0;
};
Point3 ModelPosition(const BattlerRefs& b);
// count sprites evenly on a circle; a negative mode draws rand() % 30 / 10 + 2 for each.
void SpriteRing(int sprite, Point3 centre, int32_t radius, int count, int angle, int duration, int mode);
// Seven sprites a pass over a side's line, passes while the height stays below 24.
void SpriteRain(int sprite, int side, int heightStep, int wait);
// The point `step` tenths of the way from register 0's source to register 1's: left in register 0.
void BlendRegisters(int step, int of);
// Debris bursts at the target's attachment point 2.
void DebrisBursts(const BattlerRefs& t, int sprite, int count);
// The magic barrier's block before battler i of a side (effect actor 15 - i).
void ShieldBlock(int i, const BattlerRefs& t, bool sound);
void HurtPose(const BattlerRefs& t);
void ShowLabel(const BattlerRefs& t);
void ShowConditionLabel(const BattlerRefs& t, int visible);
// Combat value changes within the doubled and halved values; the change made.
int RaiseValue(Battler& b, int stat, int amount);
int DropValue(Battler& b, int stat, int amount);
// A condition taking hold: pending, optional turn-timer reset, its picture on the hidden label.
void SetCondition(const BattlerRefs& t, int32_t condition, int picture, bool resetTimer);
// A side's battlers (0 or 10) in slot order.
std::vector<BattlerRefs> SideBattlers(int side);
// The escape of a battler: turn away, run off, vanish.
void RunAway(const BattlerRefs& b);
// The closing spiral of an escape about a side's line, 24 passes; `atThirteenth` after the
// thirteenth pass's wait.
void EscapeSpiral(int side, const std::function<void()>& atThirteenth);
// Effect models 0.. leave the user's attachment point 2, rise trailing stars until model 0 has
// risen, then fly at the target's attachment point 2 and vanish. `between` runs after the rise.
struct Flight {
    int model = 0;
    int count = 1;
    int facing = 0;        // used unless randomFacing
    bool randomFacing = false;
    bool randomPhase = false;  // a random animation start, drawn before the facing
    bool spin = false;         // turning all the way, sliding rather than walking
    int star = 0;
    int riseSound = -1;  // played as the rise begins
};
void FlightOfModels(const BattlerRefs& from, const BattlerRefs& to, const Flight& f,
                    const std::function<void()>& between);
// A flame crossing in five steps from one model's spot to a point, and the burst of 16 rings of
// sparkles that follows it.
void FlameCrossing(const BattlerRefs& from, Point3 to);
void SparkleBurst(int sprite, Point3 at, int perRing);
// Effect actor 0 shows `model` at the battler's feet, turning until it has looped `loops` + 1
// times, then vanishes.
void TurningModelAt(int model, const BattlerRefs& t, int loops);
// Effect actor 0 with `model` rises at the actor's attachment point 2 turning from facing f - 32
// to f + 32, then vanishes.
void SweepFrom(const BattlerRefs& actor, int model, int f);
// The three blast sounds, then effect actor 0 with `model` at the stage centre, turning until it
// has looped three times (left shown).
void CentreBlast(int model);
// Passes of three sprites 64 apart about each target not fled, closing in from `from` by `step`:
// radius counter / 2, height heightOf(counter); `atPass` before that pass's wait.
void StarSpiral(const std::vector<BattlerRefs>& about, int sprite, int from, int step, int duration, int mode,
                int heightOf(int), int atPass, const std::function<void()>& then);
// The close of a heal of a side: its sound, the labels of those standing, a glow on each.
void HealAllEnding(const std::vector<BattlerRefs>& targets, int glow);
// Keeps the list closed: when it is about full, its last places become a SeqEnd so that the
// closing commands still fit.
void SealSequence();
// Descending rings of a healing: 12 passes from height 24 down to 2, `atSeventh` run before the
// seventh pass's wait.
void HealingRings(const BattlerRefs& t, int sprite, int perRing, int duration, const std::function<void()>& atSeventh);
// Rising rings as of the cure: passes at heights 0, 2, 4 ..., each turned 40 further.
void RisingRings(const BattlerRefs& t, int sprite, int passes, int perRing, int duration, int wait, int atPass,
                 const std::function<void()>& then);
}  // namespace builder

}  // namespace qv
