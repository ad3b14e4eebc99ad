/*
 * Works out one physical attack and writes it down as a list of sequence commands for movement,
 * camera, models, sparks and labels. Both public builders start with BeginAttack, which restarts
 * the shared sequence and looks up actor and target from CurrentAction. They then settle hit and
 * damage, and only after that choose the melee or bow sequence, since models and labels depend on
 * the result; an enemy's blow at a fallen target skips this and goes to KnockedOutThrow. Hit
 * points are not changed here: the damage is left in pendingDamage.
 */
#include "battle/build_attack.h"

#include <algorithm>
#include <cstdio>

#include "battle/build_util.h"
#include "battle/formulas.h"
#include "engine/geometry.h"
#include "platform/rand.h"

namespace qv {
namespace builder {

using platform::Rand;

// Fails for an unknown side, an index beyond the side's count or its table, or a missing scene
// object. In that last case the pointers are already partly filled, so use the result only after
// true.
bool LookupBattler(int side, int index, BattlerRefs& out) {
    out = {};
    out.side = side;
    out.index = index;
    if (side != kSideParty && side != kSideEnemy) return false;
    if (index < 0 || index >= std::min(SideCount(side), side == kSideParty ? kMaxBattleParty : kMaxEnemies))
        return false;
    size_t i = size_t(index);
    if (side == 0) {
        out.placement = &PartyPlacements[i];
        out.character = &BattlePartyCharacters[i];
        out.battler = &PartyBattlers[i];
    } else {
        out.placement = &EnemyPlacements[i];
        out.character = &EnemyCharacters[i];
        out.battler = &EnemyBattlers[i];
    }
    out.model = FindSceneObject(side, index);
    out.label = BattleObject(side + 2, index);
    out.conditionLabel = BattleObject(side + 3, index);
    return out.model && out.label && out.conditionLabel;
}

int Emit(int32_t opcode, int32_t kind, int32_t index, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
         int32_t a5, int32_t a6) {
    return AppendSequenceCommand(-1, opcode, kind, index, a1, a2, a3, a4, a5, a6);
}

// Leaves one blank command, so a builder that gives up early does not leave the previous action's
// commands in force.
void StartSequence() {
    BattleSequence[0] = SequenceCommand{};
    SequenceCount = 1;
}

// The yaw wraps into 0..255, so -16 becomes 240; the pitch is passed as given.
void Camera(int32_t x, int32_t y, int32_t z, int yaw, int pitch, int32_t distance) {
    Emit(SeqCameraTarget, 0, 0, x, y, z, yaw & 255, pitch, distance);
}
void Sound(int n) { Emit(SeqSound, n); }
void Wait(int units) { Emit(SeqWait, 0, 0, units); }
// kFromRegister takes the place of x and the register number that of y, so the position is the one
// the register holds when the command runs.
void SpriteAt(int sprite, int reg, int duration, int mode) {
    Emit(SeqSpawnSprite, 0, sprite, kFromRegister, reg, 0, duration, mode);
}
void SpriteAtPoint(int sprite, int32_t x, int32_t y, int32_t z, int duration, int mode) {
    Emit(SeqSpawnSprite, 0, sprite, x, y, z, duration, mode);
}
void RegFromAttach(int kind, int index, int slot, int reg) { Emit(SeqRegFromAttach, kind, index, slot, reg); }
void RegFromAttach(const BattlerRefs& b, int slot, int reg) { RegFromAttach(b.side, b.index, slot, reg); }

// The clamp keeps the text at four characters: 37 gives two spaces and "37", 12000 gives "9999".
std::string LabelNumber(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%4d", std::clamp(v, -999, 9999));
    return text;
}
// The sign takes one of the four places, hence the lower limit of 999: 37 gives a space and "+37".
std::string LabelSigned(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%+4d", std::clamp(v, -999, 999));
    return text;
}
// Called after each label made through Label, with the same arguments; null means nobody listens.
LabelListener LabelDrawn = nullptr;

void Label(SceneObject& label, int captionFont, int valueFont, std::string_view caption, std::string_view value) {
    MakePopupLabel(label, captionFont, valueFont, caption, value);
    if (LabelDrawn) LabelDrawn(label, captionFont, valueFont, caption, value);
}

// Picks 133 when the pending damage takes all remaining hit points (40 against 40), otherwise 132.
// The damage must have been stored first, which SettleBlow does.
int HurtVariant(const Battler& b) { return b.pendingDamage >= b.hp ? 133 : 132; }
int32_t Cap9999(int32_t d) { return std::min<int32_t>(d, 9999); }

}  // namespace builder

namespace {

using namespace builder;
using platform::Rand;

constexpr int kImpact = 20;
constexpr int kDust = 25;
constexpr int kShieldModel = 308;
constexpr int kArrowModel = 0;
constexpr int kShieldSound = 94;
constexpr int kBow = 4;

// What one builder run hands from step to step. The flag shield means the target's side is under
// effect 308; counter means the actor is hurt by its own attack and its label must be shown too.
struct Attack {
    BattlerRefs actor, target;
    int32_t px = 0, py = 0;  // approach point
    bool shield = false;
    bool counter = false;
};

// The part both attack builders share. False when the builder is done (records missing, or the
// self and fled-target ending written).
bool BeginAttack(Attack& a) {
    StartSequence();
    const BattleAction& act = CurrentAction;
    if (!LookupBattler(act.actorSide, act.actorIndex, a.actor)) return false;
    if (!LookupBattler(act.targetSide, act.targetIndex, a.target)) return false;
    // A blow at oneself or at someone who has fled gets a complete short sequence of its own, so
    // the caller must add nothing after the false.
    if ((a.target.side == a.actor.side && a.target.index == a.actor.index) || a.target.Fled()) {
        Label(*a.target.label, 1, 0, "MISS", "????");
        AppendSequenceCommand(0, SeqShow, a.target.side + 2, a.target.index, 1);
        Wait(300);
        Emit(SeqEnd);
        return false;
    }
    a.px = a.target.HomeX();
    // The actor stops 12 units from the target's home, towards lower y for a party member and
    // higher y for an enemy.
    a.py = a.target.HomeY() + Units(a.target.side == 0 ? -12 : 12);
    // Attacking ends the actor's own defence, and a party member also moves to the front row, even
    // if the blow then misses.
    a.actor.battler->defending = 0;
    if (a.actor.side == 0) a.actor.battler->frontRow = 1;
    a.shield = SpecialEffect == 308 && SpecialEffectSide == a.target.side;
    bool bow = a.actor.side == 0 && a.actor.battler->attackKind == kBow;
    // Under effect 207 an attack on the other side hurts the attacker, with damage worked out from
    // the attacker's own values. A party bow is exempt, which is why BowSequence never looks at
    // counter.
    if (SpecialEffect == 207 && a.target.side != a.actor.side && !bow) {
        a.actor.battler->pendingDamage = int16_t(CalcPartyDamage(*a.actor.battler, *a.actor.character));
        Label(*a.actor.label, 1, 2, " DMG", LabelNumber(a.actor.battler->pendingDamage));
        SpecialEffectUses += 1;
        a.counter = true;
    }
    return true;
}

// Steps shared after the damage is known: the chance to shake off a condition, the shield's
// halving, a blow of no damage counting as a miss, and the label.
void SettleBlow(Attack& a, int& hit, int32_t& damage) {
    Battler& t = *a.target.battler;
    if (t.condition == 4 || t.condition == 256) {
        // Gives 0, 1 or 2, so the condition goes in about one case in three. The roll is made for
        // a miss as well.
        int roll = Rand() % 30 / 10;
        if (roll == 1) t.pendingCondition = 0;
    }
    // Rounds up, 7 to 4 and 1 to 1, so the barrier alone never turns a hit into a miss.
    if (a.shield) damage = (damage + 1) / 2;
    if (damage < 1) {
        hit = 0;
        damage = 0;
    }
    // Stored only for a real hit. The cast is in range because both callers cap the damage at 9999
    // first.
    if (hit) t.pendingDamage = int16_t(damage);
    if (damage == 0)
        Label(*a.target.label, 1, 0, "MISS", "    ");
    else
        Label(*a.target.label, 1, 2, " DMG", LabelNumber(damage));
}

// The barrier that effect 308 raises before the blown-at battler. Each blow it takes uses it up
// a little, so that the barrier ends after its lifetime like every other effect.
void ShieldCommands(const Attack& a) {
    Sound(kShieldSound);
    ReloadEffectModel(15, kShieldModel);
    // The barrier stands 8 units out on the side the attacker comes from, inside the 12 units of
    // the approach point.
    int32_t y = a.target.model->y + Units(a.target.side == 0 ? -8 : 8);
    Emit(SeqPlaceAt, 20, 15, a.target.model->x, y, 0);
    Emit(SeqSetFacing, 20, 15, 0);
    Emit(SeqShow, 20, 15, 1);
    Emit(SeqTurnTo, 20, 15, 64);
    SpecialEffectUses += 1;
}

// The flash and the two further sparks of a strong or critical blow.
void HeavyBlowSparks(bool waitFirst) {
    // The sparks appear around register 0, so the caller must have loaded the target's point there
    // before.
    Emit(SeqFlash, kFlashRed, 10);
    if (waitFirst) Wait(100);
    Emit(SeqRegJitter, 0, 0, 0, 4, 4, 0);
    SpriteAt(kImpact, 0, 2, 5);
    Wait(100);
    Emit(SeqRegJitter, 0, 0, 0, 4, 4, 0);
    SpriteAt(kImpact, 0, 4, 2);
}

// The model goes back to 128 only after the wait, so the actor does not change pose on the way.
void ReturnActorHome(const Attack& a) {
    Emit(SeqReturnHome, a.actor.side, a.actor.index);
    Emit(SeqWaitHome, a.actor.side, a.actor.index, 1);
    Emit(SeqSetModel, a.actor.side, a.actor.index, 128);
}

void CloseBlow(const Attack& a, int32_t damage) {
    Emit(SeqWaitFrame, a.target.side, a.target.index, 1);
    // The target stands up again only if it survives: with 40 hit points, damage 39 restores it
    // and 40 leaves it down. A miss arrives here with damage 0.
    if (a.target.battler->hp > damage) Emit(SeqSetModel, a.target.side, a.target.index, 128);
    Wait(500);
    Emit(SeqEnd);
}

// An enemy's blow at a party member who is already down: thrown up, landing in the dust.
void KnockedOutThrow(Attack& a) {
    const BattlerRefs& A = a.actor;
    const BattlerRefs& T = a.target;
    // Taken while building, so both slides aim at the same spot 8 units behind the target's
    // present place: first up to height 20, then down to 0.
    int32_t tx = T.model->x, ty = T.model->y;
    AppendSequenceCommand(0, SeqSetModel, A.side, A.index, 129);
    Emit(SeqWalkTo, A.side, A.index, a.px, a.py, 0);
    Emit(SeqWaitArrived2, A.side, A.index, 1);
    Emit(SeqTurnTo, A.side, A.index, 64);
    Emit(SeqWaitArrived, A.side, A.index);
    Emit(SeqSetModel, A.side, A.index, 144);
    Emit(SeqWaitAnimEvent, A.side, A.index, 3);
    Emit(SeqSetModel, T.side, T.index, 133);
    RegFromAttach(T, 2, 0);
    SpriteAt(kImpact, 0, 3, 4);
    Emit(SeqSlideToAtSpeed, T.side, T.index, tx, ty + Units(8), Units(20), Units(4));
    Camera(a.px, a.py, A.model->z + Units(8), 224, 8, Units(72));
    Emit(SeqWalkTo, A.side, A.index, a.px, a.py + Units(4), 0);
    Emit(SeqSetModel, A.side, A.index, 145);
    Emit(SeqFlash, kFlashRed, 10);
    Emit(SeqWaitAnimEvent, A.side, A.index, 3);
    RegFromAttach(T, 2, 0);
    Emit(SeqRegJitter, 0, 0, 0, 4, 4, 0);
    SpriteAt(kImpact, 0, 2, 5);
    Emit(SeqSlideTo, T.side, T.index, tx, ty + Units(8), 0);
    for (int burst = 0; burst < 2; ++burst) {
        Wait(100);
        Emit(SeqRegJitter, 0, 0, 0, 4, 4, 0);
        SpriteAt(kImpact, 0, 4, 2);
    }
    Emit(SeqWaitArrived2, T.side, T.index, 0);
    Camera(T.HomeX(), T.HomeY(), T.HomeZ() + Units(12), 64, 40, Units(32));
    for (int puff = 0; puff < 5; ++puff) {
        RegFromAttach(T, 2, 0);
        // Register 1 holds a small shaken offset that is added to the target's point in register
        // 0. Loading register 0 afresh for each puff keeps the offsets from piling up.
        Emit(SeqRegSet, 0, 0, 1, 0, Units(-4), 0);
        Emit(SeqRegJitter, 0, 0, 1, 2, 2, 0);
        Emit(SeqRegAdd, 0, 0, 0, 1);
        // The mode runs from 1 to 4 and the duration from 1 to 8; a remainder of 27 gives mode 3.
        int mode = Rand() % 40 / 10 + 1;
        int duration = Rand() % 80 / 10 + 1;
        SpriteAt(kDust, 0, duration, mode);
    }
    Emit(SeqReturnHome, T.side, T.index);
    if (a.counter) Emit(SeqShow, A.side + 2, A.index, 1);
    ReturnActorHome(a);
    Wait(300);
    Emit(SeqEnd);
}

void BowSequence(Attack& a, int hit, bool critical, int32_t damage) {
    const BattlerRefs& A = a.actor;
    const BattlerRefs& T = a.target;
    // The arrow uses effect slot 0 and the barrier slot 15, so both can be on screen in one shot.
    ReloadEffectModel(0, kArrowModel);
    int32_t ax = A.model->x, ay = A.model->y, az = A.model->z;
    int32_t tx = T.model->x, ty = T.model->y;
    AppendSequenceCommand(0, SeqTurnTo, A.side, A.index, FixedAngle(tx - ax, ty - ay));
    Camera(a.px, a.py, az + Units(10), 12, 12, Units(critical ? 48 : 64));
    Emit(SeqWaitArrived, A.side, A.index);
    Emit(SeqSetModel, A.side, A.index, critical ? 153 : 152);
    Emit(SeqWaitAnimEvent, A.side, A.index, 3);
    Emit(SeqReturnHome, A.side, A.index);
    if (hit) {
        // Register 1 is the arrow's start at the actor, register 0 its end at the target.
        RegFromAttach(A, 1, 1);
        RegFromAttach(T, 2, 0);
        Emit(SeqPlaceAt, 20, 0, kFromRegister, 1);
        Emit(SeqWalkToAtSpeed, 20, 0, kFromRegister, 0, 0, Units(4));
        Emit(SeqShow, 20, 0, 1);
        Emit(SeqWaitArrived2, 20, 0, 0);
        if (a.shield) ShieldCommands(a);
        Emit(SeqSetModel, T.side, T.index, HurtVariant(*T.battler));
        SpriteAt(kImpact, 0, 3, 4);
        if (critical) HeavyBlowSparks(true);
    } else {
        // For a miss, the whole way from actor to target is added to the target's point, so the
        // arrow flies on past it: from 0,0 at a target at 10,40 it ends near 20,80.
        Emit(SeqRegSet, 0, 0, 2, tx - ax, ty - ay, 0);
        RegFromAttach(A, 1, 1);
        RegFromAttach(T, 2, 0);
        Emit(SeqRegAdd, 0, 0, 0, 2);
        Emit(SeqSetModel, T.side, T.index, 131);
        Emit(SeqPlaceAt, 20, 0, kFromRegister, 1);
        Emit(SeqWalkToAtSpeed, 20, 0, kFromRegister, 0, 0, Units(4));
        Emit(SeqShow, 20, 0, 1);
        Emit(SeqWaitArrived2, 20, 0, 0);
    }
    if (!T.KnockedOut()) Emit(SeqShow, T.side + 2, T.index, 1);
    Emit(SeqShow, 20, 0, 0);
    Camera(a.px, a.py, az + Units(8), 224, 8, Units(72));
    Emit(SeqWaitHome, A.side, A.index, 1);
    Emit(SeqSetModel, A.side, A.index, 128);
    CloseBlow(a, damage);
}

// Approach, blow, reaction, return: the melee blow of either side.
void MeleeSequence(Attack& a, int hit, bool heavy, int32_t damage, bool party) {
    const BattlerRefs& A = a.actor;
    const BattlerRefs& T = a.target;
    int32_t z = T.model->z + Units(8);
    bool sameSide = A.side == T.side;
    AppendSequenceCommand(0, SeqSetModel, A.side, A.index, 129);
    Camera(a.px, a.py, z, party ? 48 : 176, 8, Units(heavy ? 32 : 48));
    // A flying enemy swoops in at its own height.
    int32_t approachZ = !party && A.battler->flying ? Units(6) : 0;
    Emit(SeqWalkTo, A.side, A.index, a.px, a.py, approachZ);
    Emit(SeqWaitArrived2, A.side, A.index, 1);
    // Attackers normally face the other side, 192 for the party and 64 for enemies; a blow at
    // one's own side turns them round.
    if (party)
        Emit(SeqTurnTo, A.side, A.index, sameSide ? 64 : 192);
    else
        Emit(SeqTurnTo, A.side, A.index, sameSide ? 192 : 64);
    Emit(SeqWaitArrived, A.side, A.index);
    // Each attack kind has a pair of models, normal and heavy: kind 3 gives 150 and 151. Enemies
    // always use 144 and 145.
    int blow = party ? 144 + 2 * std::clamp(int(A.battler->attackKind), 0, 5) : 144;
    Emit(SeqSetModel, A.side, A.index, blow + (heavy ? 1 : 0));
    Emit(SeqWaitAnimEvent, A.side, A.index, 3);
    RegFromAttach(T, 2, 0);
    if (hit) {
        Emit(SeqSetModel, T.side, T.index, damage >= T.battler->hp ? 133 : 132);
        if (!party && a.shield) ShieldCommands(a);
        SpriteAt(kImpact, 0, 3, 4);
        if (party && a.shield) ShieldCommands(a);
        if (heavy) HeavyBlowSparks(false);
    } else {
        Emit(SeqSetModel, T.side, T.index, 131);
    }
    if (!party || !T.KnockedOut()) Emit(SeqShow, T.side + 2, T.index, 1);
    if (a.counter) Emit(SeqShow, A.side + 2, A.index, 1);
    Camera(a.px, a.py, z, party ? 224 : 96, 8, Units(72));
    ReturnActorHome(a);
    CloseBlow(a, damage);
}

}  // namespace

void BuildEnemyAttackSequence() {
    Attack a;
    if (!BeginAttack(a)) return;
    // Checked before any hit or damage is worked out, so the target's pendingDamage stays as it
    // was.
    if (a.target.KnockedOut()) {
        KnockedOutThrow(a);
        return;
    }
    int hit = CheckHit(*a.actor.battler, *a.target.battler);
    int32_t damage = CalcPhysicalDamage(*a.actor.battler, *a.actor.character, *a.target.battler, *a.target.character);
    int32_t strength = CurrentAction.parameter;
    bool strong = strength != 0;
    // Strength 1 doubles the damage, 2 removes it so that SettleBlow makes it a miss, and any
    // other value but 0 triples it.
    if (strength == 1)
        damage *= 2;
    else if (strength == 2)
        damage = 0;
    else if (strong)
        damage *= 3;
    // Capped before SettleBlow halves it: 4000 tripled is 12000, capped to 9999, and 5000 behind a
    // barrier.
    damage = Cap9999(damage);
    if (!hit) damage = 0;
    SettleBlow(a, hit, damage);
    MeleeSequence(a, hit, strong, damage, false);
}

void BuildPartyAttackSequence() {
    Attack a;
    if (!BeginAttack(a)) return;
    Battler& actor = *a.actor.battler;
    Battler& target = *a.target.battler;
    int kind = std::clamp(int(actor.attackKind), 0, 5);

    // Compares the actor with the first enemy, whoever the target is. Equal levels give 6, limited
    // to 5, so r runs from 0 to 4; a far weaker enemy leaves only 0.
    int d = std::clamp(EnemyBattlers[0].level - actor.level + 6, 1, 5);
    int r = Rand() % (10 * d) / 10;
    int bonus = Rand() % 40 / 10;
    auto& gain = actor.weaponGain[size_t(kind)];
    // Adds 1 to 3 points per attack, hit or miss, up to a total of 10: r 3 gives 2 and bonus 3
    // gives 1 more.
    gain = int16_t(std::min(gain + (r + 4) / 3 + bonus / 3, 10));

    int hit = CheckHit(actor, target);
    int p = actor.weapon[size_t(kind)];
    int roll = Rand() % 30000 / 10;
    // The roll runs from 0 to 2999. A weapon value of 51 counts as 50, so rolls below 250 are
    // critical.
    bool critical = 2 * (p / 2) + 200 > roll;
    if (!critical) critical = actor.condition == 512;
    // Below a tenth of the maximum, rounded down, each blow is critical: with 95 the limit is 9,
    // so 8 qualifies and 9 does not.
    if (actor.maxHp / 10 > actor.hp) critical = true;
    if (a.target.KnockedOut()) {
        critical = true;
        hit = 1;
    }
    int32_t damage = CalcPhysicalDamage(actor, *a.actor.character, target, *a.target.character);
    // Condition 512 makes every blow critical but only doubles it; other criticals triple.
    if (critical) damage *= actor.condition == 512 ? 2 : 3;
    damage = Cap9999(damage);
    if (!hit) damage = 0;
    SettleBlow(a, hit, damage);
    // Comes after SettleBlow, which can still turn the hit into a miss; a miss must not play the
    // heavy version.
    if (!hit) critical = false;

    if (kind == kBow)
        BowSequence(a, hit, critical, damage);
    else
        MeleeSequence(a, hit, critical, damage, true);
}

}  // namespace qv
