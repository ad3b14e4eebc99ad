/*
 * Settles a battler's special ability and writes the commands that show it. BuildSpecialSequence
 * reads the ability number, aims at the whole party or lets ChooseEnemyTarget name one member, and
 * passes control to the function for that number. Damage, conditions and labels are stored in the
 * battler records during the build, since the poses emitted afterwards depend on them. Abilities
 * at one target write their own ending; the others share the sealed one at the bottom.
 */
#include "battle/build_special.h"

#include <algorithm>

#include "battle/build_attack.h"
#include "battle/build_spell.h"
#include "battle/build_util.h"
#include "battle/enemy_ai.h"
#include "battle/formulas.h"
#include "field/catalogues.h"
#include "platform/rand.h"

namespace qv {
namespace {

using namespace builder;
using platform::Rand;

constexpr int kAbilityMotion = 0xB0;

// target is looked up only for numbers 1..4 and 12; for the others its pointers are null.
struct Ability {
    BattlerRefs actor;
    BattlerRefs target;
    int number = 0;
    int f = 64;  // facing toward the other side
};

// Sprites around the actor while its ability motion builds, repeated until its event 3.
void ChargeUp(const Ability& a, int sprite) {
    int32_t x, y, z;
    bool has[4];
    // The coordinates are discarded; what matters is whether the model has each of the points
    // 0..3.
    for (int n = 0; n < 4; ++n) has[n] = GetAttachPointPosition(*a.actor.model, n, x, y, z) != 0;
    auto at = [&](int slot) {
        RegFromAttach(a.actor, slot, 0);
        SpriteAt(sprite, 0, 4, 1);
    };
    // Everything up to SeqLoopAnimEvent is written once and repeated during play until the
    // motion's event 3, so the random offset below is the same on each repeat.
    Emit(SeqLoopMark);
    if (has[0]) at(0);
    if (has[1]) at(1);
    if (!has[0] && !has[1]) {
        if (has[3]) at(3);
        if (has[2]) at(2);
        if (!has[2] && !has[3]) {
            RegFromAttach(a.actor, 0, 0);
            // With none of the four points found, point 0 is used with an offset: dz is 0..9 less
            // 3, so -3..6, and dx and dy are -4..3. It passes through register 2 and is added to
            // register 0.
            int dz = Rand() % 100 / 10 - 3;
            int dy = Rand() % 80 / 10 - 4;
            int dx = Rand() % 80 / 10 - 4;
            Emit(SeqRegSet, 0, 0, 2, Units(dx), Units(dy), Units(dz));
            Emit(SeqRegAdd, 0, 0, 0, 2);
            SpriteAt(sprite, 0, 4, 1);
        }
    }
    Wait(30);
    Emit(SeqLoopAnimEvent, a.actor.side, a.actor.index, 3);
}

void CallForHelp(Ability& a) {
    const SceneObject& m = *a.actor.model;
    Emit(SeqTurnTo, a.actor.side, a.actor.index, (a.f + 80) & 255);
    Emit(SeqWaitArrived, a.actor.side, a.actor.index);
    Camera(m.x, m.y, m.z + Units(8), a.f + 224, 10, Units(56));
    Emit(SeqTurnTo, a.actor.side, a.actor.index, (a.f + 128) & 255);
    Emit(SeqWaitArrived, a.actor.side, a.actor.index);
    Emit(SeqSetModel, a.actor.side, a.actor.index, kAbilityMotion);
    ChargeUp(a, 35);
    // This decides just the shot or the MISS; EnemyCount is not changed here.
    if (EnemyCount < kMaxEnemies) {
        Camera(Units(128), Units(128), Units(12), a.f, 5, Units(80));
    } else {
        Label(*a.actor.label, 1, 0, "MISS", "    ");
        ShowLabel(a.actor);
    }
}

void SingleTarget(Ability& a) {
    const BattlerRefs& A = a.actor;
    const BattlerRefs& T = a.target;
    Battler& t = *T.battler;
    // Stays 0 for a condition, so the pose test further down picks the knocked-out pose only when
    // HP is already 0 or less.
    int32_t damage = 0;
    int charge = 15;
    bool success = false;
    bool condition = a.number <= 4;
    if (condition) {
        struct Effect {
            int32_t condition;
            int picture;
            int charge;
        };
        static constexpr Effect kEffects[] = {{kConditionSleep, 5, 19},
                                              {kConditionParalysis, 6, 19},
                                              {kConditionConfusion, 7, 19},
                                              {kConditionBerserk, 9, 16}};
        // The table is in ability order, 1..4; number 0 must not get this far.
        const Effect& e = kEffects[a.number - 1];
        t.pendingCondition = kNoPendingCondition;
        if (!T.KnockedOut() && CheckStatusHit(*A.battler, t, 150)) {
            success = true;
            t.pendingCondition = e.condition;
            charge = e.charge;
            SetLabelTexture(*T.conditionLabel, e.picture);
            // The picture is loaded hidden and revealed by ShowConditionLabel when the ability
            // lands; the popup label is blanked meanwhile.
            SetVisible(*T.conditionLabel, false);
            Label(*T.label, 1, 0, "    ", "    ");
        } else {
            Label(*T.label, 1, 0, "MISS", "    ");
        }
        t.pendingDamage = 0;
    } else {
        t.pendingCondition = kNoPendingCondition;
        int hit = CheckHit(*A.battler, t);
        if (hit && !T.KnockedOut()) {
            success = true;
            // A blow that lands costs at least 1 HP, even if the formula gives nothing.
            damage = std::max(1, CalcPhysicalDamage(*A.battler, *A.character, t, *T.character));
            t.pendingDamage = int16_t(damage);
            Label(*T.label, 1, 2, " DMG", LabelNumber(damage));
        } else {
            t.pendingDamage = 0;
            Label(*T.label, 1, 0, "MISS", "    ");
        }
    }

    int32_t x = T.HomeX();
    int32_t y = Units(T.placement->homeY - 12);
    int32_t z = T.model->z + Units(8);
    AppendSequenceCommand(0, SeqSetModel, A.side, A.index, kVariantMoving);
    Camera(x, y, z, 176, 8, Units(40));
    Emit(SeqWalkTo, A.side, A.index, x, y, 0);
    Emit(SeqWaitArrived2, A.side, A.index, 1);
    Emit(SeqTurnTo, A.side, A.index, 64);
    Emit(SeqWaitArrived, A.side, A.index);
    Emit(SeqSetModel, A.side, A.index, kAbilityMotion);
    ChargeUp(a, charge);
    RegFromAttach(kKindPartyModel, T.index, 2, 0);
    if (success) {
        // HP is still the value before the blow, so damage equal to it is a knock-out: 40 HP and
        // 40 damage.
        Emit(SeqSetModel, T.side, T.index, t.hp <= damage ? kVariantKnockedOut : kVariantHurt);
        SpriteAt(20, 0, 3, 4);
        if (condition)
            ShowConditionLabel(T, 1);
        else
            ShowLabel(T);
    } else {
        ShowLabel(T);
        Emit(SeqSetModel, T.side, T.index, T.KnockedOut() ? kVariantKnockedOut : kVariantDodge);
    }
    // Under effect 207 the actor takes damage in return, whether or not its ability landed.
    if (SpecialEffect == 207) {
        A.battler->pendingDamage = int16_t(CalcPartyDamage(*A.battler, *A.character));
        Label(*A.label, 1, 2, " DMG", LabelNumber(A.battler->pendingDamage));
        SpecialEffectUses += 1;
        ShowLabel(A);
    }
    Camera(x, y, z, 96, 8, Units(72));
    Emit(SeqReturnHome, A.side, A.index);
    Emit(SeqWaitHome, A.side, A.index, 1);
    Emit(SeqSetModel, A.side, A.index, kVariantIdle);
    Emit(SeqWaitFrame, T.side, T.index, 1);
    Wait(500);
    Emit(SeqEnd);
}

std::vector<BattlerRefs> Members() {
    std::vector<BattlerRefs> out;
    // Knocked-out members stay in the list, so callers must leave them out themselves where it
    // matters.
    for (const BattlerRefs& b : SideBattlers(kSideParty))
        if (!b.Fled()) out.push_back(b);
    return out;
}

int32_t BaseDamage(const Ability& a, int element, const BattlerRefs& t) {
    return CalcElementDamage(element, 0, *a.actor.battler, *a.actor.character, *t.battler, *t.character);
}

void DamageLabel(const BattlerRefs& t, int32_t d) {
    t.battler->pendingDamage = int16_t(Cap9999(d));
    Label(*t.label, 1, 2, " DMG", LabelNumber(t.battler->pendingDamage));
}

int StruckVariant(const Battler& b, int32_t d) { return b.hp <= d ? kVariantKnockedOut : kVariantHurt; }

void ElementWave(const Ability& a) {
    // Numbers 5..9 become elements 1..5, and the sprite is number + 5, so 10..14.
    int e = a.number - 4;
    Camera(Units(128), Units(128), Units(32), 232, 35, Units(64));
    Sound(164);
    auto members = Members();
    for (const BattlerRefs& m : members) DamageLabel(m, BaseDamage(a, e, m));
    for (int r = 0; r < 10; ++r) {
        if (r == 5) Camera(Units(128), Units(128), Units(5), 280, 25, Units(72));
        for (const BattlerRefs& m : members) {
            // Both registers are reloaded for each sprite, because BlendRegisters scales them in
            // place. Step r puts the sprite r tenths of the way from the actor to the member.
            RegFromAttach(a.actor, 3, 0);
            RegFromAttach(m, 2, 1);
            BlendRegisters(r, 10);
            SpriteAt(a.number + 5, 0, 7, r / 3 + 3);
        }
        Wait(30);
    }
    for (const BattlerRefs& m : members) {
        Emit(SeqSetModel, m.side, m.index, HurtVariant(*m.battler));
        if (!m.KnockedOut()) ShowLabel(m);
    }
}

void FieldBlast(const Ability& a) {
    Camera(Units(128), Units(128), 0, a.f + 32, 10, Units(96));
    CentreBlast(209);
    for (int side : {kSideParty, kSideEnemy}) {
        bool guarded = SpecialEffect == 507 && SpecialEffectSide == side;
        for (const BattlerRefs& t : SideBattlers(side)) {
            if (t.KnockedOut() || t.Fled()) continue;
            int32_t base = BaseDamage(a, 0, t);
            // Both divisions round up: a base of 100 costs a party member 34 and an enemy 12. Both
            // sides are hit, and effect 507 halves the result of the side it guards once more, 34
            // to 17.
            int32_t d = side == kSideParty ? (base + 2) / 3 : (base + 8) / 9;
            if (guarded) {
                ShieldBlock(t.index, t, true);
                d = (d + 1) / 2;
            }
            DamageLabel(t, d);
            ShowLabel(t);
            Emit(SeqSetModel, t.side, t.index, StruckVariant(*t.battler, d));
        }
    }
    // CentreBlast leaves its model on show, so it is hidden here.
    Emit(SeqShow, kKindEffectModel, 0, 0);
}

void RisingWall(const Ability& a) {
    Sound(115);
    SweepFrom(a.actor, 203, a.f);
    Sound(187);
    // Six layers of seven sprites, 42 in all, each moved by a random 0..7 units on every axis.
    // Higher layers get a longer duration, 4 up to 7.
    for (int z0 = 0; z0 <= 20; z0 += 4) {
        for (int x0 = 104; x0 <= 152; x0 += 8) {
            int c = Rand() % 80 / 10;
            int b = Rand() % 80 / 10;
            int ax = Rand() % 80 / 10;
            SpriteAtPoint(31, Units(x0 - 4 + ax), Units(144 + b), Units(z0 + c), z0 / 6 + 4, z0 / 5 + 1);
        }
        Wait(5);
    }
    Emit(SeqSetModel, a.actor.side, a.actor.index, kVariantIdle);
    Camera(Units(128), Units(128), Units(8), 304, 15, Units(64));
    for (const BattlerRefs& m : Members()) {
        int32_t d = BaseDamage(a, 0, m);
        if (m.KnockedOut()) continue;
        DamageLabel(m, d);
        Emit(SeqSetModel, m.side, m.index, StruckVariant(*m.battler, d));
        ShowLabel(m);
    }
}

}  // namespace

void BuildSpecialSequence() {
    BattleAction& act = CurrentAction;
    // The action's own target is overwritten: the whole party first, then one member for the
    // single-target numbers.
    act.targetSide = kSideParty;
    act.targetIndex = kWholeSide;
    Ability a;
    a.f = act.actorSide == kSideParty ? 192 : 64;
    StartSequence();
    if (!LookupBattler(act.actorSide, act.actorIndex, a.actor)) return;
    a.number = act.parameter & 0xFFFF;
    // Stops with StartSequence's lone SeqEnd, as do the failed lookups.
    if (a.number > 12) return;
    bool single = (a.number >= 1 && a.number <= 4) || a.number == 12;
    if (single) {
        const MonsterRecord& monster = FindMonster(int16_t(a.actor.character->id));
        act.targetIndex = ChooseEnemyTarget(monster);
        if (!LookupBattler(kSideParty, act.targetIndex, a.target)) return;
    }
    a.actor.battler->defending = 0;
    AppendSequenceCommand(0, SeqNop);
    if (single) {
        SingleTarget(a);
        // SingleTarget has written its own SeqEnd, so the shared ending must not follow.
        return;
    }
    if (a.number == 0) {
        CallForHelp(a);
    } else {
        const SceneObject& m = *a.actor.model;
        Emit(SeqSetModel, a.actor.side, a.actor.index, kAbilityMotion);
        Camera(m.x, m.y, m.z + Units(8), a.f + 224, 10, Units(56));
        if (a.number <= 9)
            ElementWave(a);
        else if (a.number == 10)
            FieldBlast(a);
        else
            RisingWall(a);
    }
    // Frees the last two entries so that the Wait and SeqEnd fit.
    SealSequence();
    Wait(500);
    Emit(SeqEnd);
}

}  // namespace qv
