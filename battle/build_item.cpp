/*
 * Settles a battle item's effect and writes the commands that show it. BuildItemSequence resolves
 * the user, the item and its targets into one Use, spends the item, writes the opening shots and
 * passes the Use to ItemCase, which picks an effect by the item's effectSpell code. The effects
 * change the battler records and draw their labels during the build, and emit sounds, sprites and
 * poses through the helpers they share with spells. Results are stored first because poses and
 * labels are chosen from them.
 */
#include "battle/build_item.h"

#include <algorithm>

#include "battle/build_attack.h"
#include "battle/build_spell.h"
#include "battle/build_util.h"
#include "battle/formulas.h"
#include "field/items.h"
#include "field/variables.h"
#include "platform/rand.h"

namespace qv {
namespace {

using namespace builder;
using platform::Rand;

// target is filled in only when single is set; otherwise its pointers stay null and targets must
// be used. af and tf are the base facings of the user's and the target side, 192 for the party and
// 64 for the enemies, so camera yaws can be given relative to either.
struct Use {
    BattlerRefs user;
    BattlerRefs target;
    bool single = false;
    int side = 0;
    std::vector<BattlerRefs> targets;
    ItemRecord item;
    int code = 0;
    int af = 192;
    int tf = 0;
};

void UserIdle(const Use& u) { Emit(SeqSetModel, u.user.side, u.user.index, kVariantIdle); }
// The yaw is counted from the target side's facing, so one set of numbers gives mirrored shots:
// yaw 100 at a party member is 192 + 100 = 292, which wraps to 36 in a turn of 256.
void TargetCamera(const Use& u, const BattlerRefs& t, int zUp, int yaw, int pitch, int distance) {
    Camera(t.model->x, t.model->y, t.model->z + Units(zUp), u.tf + yaw, pitch, Units(distance));
}
void OverviewCamera(int yaw, int pitch, int distance, int z = 12) {
    Camera(Units(128), Units(128), Units(z), yaw, pitch, Units(distance));
}

// A fixed-strength stat change: a tenth of the value, 10..100.
int StatAmount(const Battler& b, int stat) { return std::clamp(b.combat[size_t(stat)] / 10, 10, 100); }

// Must run before HurtPose and CloseDamage, which choose poses from pendingDamage. The cap comes
// before the narrowing to int16_t, so a large result can't wrap.
void Damage(const Use& u, int element) {
    const BattlerRefs& t = u.target;
    int32_t d = CalcSpecialDamage(element, *t.battler, *t.character);
    t.battler->pendingDamage = int16_t(Cap9999(d));
    Label(*t.label, 1, 2, " DMG", LabelNumber(t.battler->pendingDamage));
}

void CloseDamage(const Use& u, int debris) {
    const BattlerRefs& t = u.target;
    DebrisBursts(t, debris, 6);
    Emit(SeqWaitFrame, t.side, t.index, 2);
    // HP is not lowered during the build, so survival is judged against the pending damage: 100 HP
    // against 100 damage leaves the target in the pose HurtPose gave it.
    if (t.battler->hp > t.battler->pendingDamage) Emit(SeqSetModel, t.side, t.index, kVariantIdle);
}

void FireItem(const Use& u) {  // 10201, 11211
    const BattlerRefs& t = u.target;
    Damage(u, 2);
    Point3 T = ModelPosition(t);
    TargetCamera(u, t, 4, 100, 10, 80);
    FlameCrossing(u.user, T);
    UserIdle(u);
    TargetCamera(u, t, 12, 88, 0, 48);
    Sound(106);
    SparkleBurst(31, T, 2);
    HurtPose(t);
    TargetCamera(u, t, 12, 100, 0, 48);
    CloseDamage(u, 11);
}

void FlightItem(const Use& u, int model, int element) {  // 10402, 11232, 11222
    const BattlerRefs& t = u.target;
    Damage(u, element);
    TargetCamera(u, t, 8, 120, 10, 72);
    Sound(model == 402 ? 184 : 115);
    Flight f;
    f.model = model;
    f.count = 2;
    f.facing = u.af;
    f.randomFacing = f.spin = model == 402;
    f.star = model == 402 ? 38 : 37;
    FlightOfModels(u.user, t, f, [&] {
        UserIdle(u);
        Sound(model == 402 ? 116 : 45);
    });
    HurtPose(t);
    CloseDamage(u, model == 402 ? 13 : 12);
}

void RaiseItem(const Use& u, int stat, const char* caption, int star, int sound, bool labelOverKnockedOut) {
    const BattlerRefs& t = u.target;
    int amount = StatAmount(*t.battler, stat);
    RaiseValue(*t.battler, stat, amount);
    Label(*t.label, 1, 0, caption, LabelSigned(amount));
    TargetCamera(u, t, 8, 96, 16, 72);
    Point3 T = ModelPosition(t);
    // Twelve rings climb from height 2 to 24 while the radius grows from half a unit to 6 (24 / 2
    // = 12 halves). At h = 12, the sixth ring, the shot moves closer and the label appears.
    for (int h = 2, pass = 0; h <= 24; h += 2, ++pass) {
        SpriteRing(star, {T.x, T.y, T.z + Units(h)}, Halves(h / 2), 3, 24 * pass, 1, 1);
        if (h == 12) {
            TargetCamera(u, t, 8, 104, 12, 56);
            Sound(sound);
            UserIdle(u);
            if (labelOverKnockedOut || !t.KnockedOut()) ShowLabel(t);
        }
        Wait(30);
    }
}

// Fits a heal to what the battler lacks; never below nothing, even for a value above its
// maximum.
int Fit(int amount, int value, int maximum) { return std::clamp(amount, 0, std::max(0, maximum - value)); }

void HealLabel(const BattlerRefs& t, int h, int m) {
    // Expects the amounts ApplyHeal really gave, not the nominal ones. When both HP and MP were
    // restored the label carries no number at all.
    if (h == 0 && m == 0)
        Label(*t.label, 1, 0, "MISS", "    ");
    else if (m == 0)
        Label(*t.label, 1, 0, "HEAL", LabelNumber(h));
    else if (h == 0)
        Label(*t.label, 1, 0, "@@@@", LabelNumber(m));
    else
        Label(*t.label, 1, 1, "HEAL", "@@@@");
}

// HP as a pending heal, MP at once; h and m become what was given.
void ApplyHeal(const BattlerRefs& t, int& h, int& m) {
    Battler& b = *t.battler;
    // A knocked-out battler gets nothing, so a heal can't bring anyone back; ReviveItem does that
    // through pendingCondition.
    if (t.KnockedOut()) h = m = 0;
    // Fitting keeps the totals within the maximum: 180 of 200 HP with a heal of 50 gives 20.
    h = Fit(h, b.hp, b.maxHp);
    m = Fit(m, b.mp, b.maxMp);
    // Negative pending damage means healing. MP is added during the build instead, before any of
    // the sequence plays.
    b.pendingDamage = int16_t(-h);
    b.mp = int16_t(b.mp + m);
}

void HealItem(const Use& u) {  // 11000..11007
    const BattlerRefs& t = u.target;
    const Battler& b = *t.battler;
    int h = 0, m = 0;
    switch (u.code) {
        case 11000: h = 50; break;
        case 11001: h = 150; break;
        case 11002: h = b.maxHp; break;
        case 11003: m = 20; break;
        case 11004: m = 80; break;
        case 11005: m = b.maxMp; break;
        case 11006: h = b.maxHp / 2, m = b.maxMp / 4; break;
        default: h = b.maxHp, m = b.maxMp; break;
    }
    // ApplyHeal rewrites h and m by reference, so it has to precede the label.
    ApplyHeal(t, h, m);
    HealLabel(t, h, m);
    TargetCamera(u, t, 2, 96, 60, 64);
    HealingRings(t, 30, 2, 2, [&] {
        UserIdle(u);
        TargetCamera(u, t, 4, 104, 30, 48);
    });
    Sound(81);
    if (!t.KnockedOut()) ShowLabel(t);
}

void HealAllItem(const Use& u) {  // 11008
    for (const BattlerRefs& t : u.targets) {
        if (t.Fled()) continue;
        int h = t.battler->maxHp, m = t.battler->maxMp;
        ApplyHeal(t, h, m);
        Label(*t.label, 1, 1, "HEAL", "@@@@");
    }
    OverviewCamera(u.tf + 32, 20, 80);
    // Counter 24 in steps of 4 makes six passes, and the callback fires at pass 3. The height
    // lambda captures nothing because StarSpiral takes a plain function pointer.
    StarSpiral(u.targets, 35, 24, 4, 2, 1, [](int k) { return k; }, 3, [&] {
        UserIdle(u);
        OverviewCamera(u.tf + 16, 14, 64);
    });
    HealAllEnding(u.targets, 15);
}

void ParalyseItem(const Use& u) {  // 10501, 11241
    OverviewCamera(u.tf, 20, 80);
    Sound(95);
    SpriteRain(61, u.side, 5, 20);
    UserIdle(u);
    OverviewCamera(u.tf, 24, 72, 8);
    Sound(97);
    for (const BattlerRefs& t : u.targets) {
        // One check per target. The && skips it for a knocked-out target, which then counts as a
        // miss.
        bool ok = !t.KnockedOut() && CheckStatusHit(*u.user.battler, *t.battler, 150);
        if (ok) {
            SetCondition(t, kConditionParalysis, 6, true);
            ShowConditionLabel(t, 1);
            Emit(SeqSetModel, t.side, t.index, kVariantHurt);
            Emit(SeqWaitFrame, t.side, t.index, 2);
            Emit(SeqSetModel, t.side, t.index, kVariantIdle);
        } else {
            Label(*t.label, 1, 1, "MISS", "    ");
            ShowLabel(t);
            Wait(30);
        }
    }
}

void SlowItem(const Use& u) {  // 11233
    for (const BattlerRefs& t : u.targets) {
        if (t.Fled()) continue;
        int amount = StatAmount(*t.battler, kSpd);
        DropValue(*t.battler, kSpd, amount);
        Label(*t.label, 1, 0, " SPD", LabelSigned(-amount));
    }
    OverviewCamera(u.tf, 20, 80);
    SpriteRain(38, u.side, 5, 20);
    UserIdle(u);
    OverviewCamera(u.tf + 16, 20, 72);
    for (const BattlerRefs& t : u.targets)
        if (!t.Fled()) ShowLabel(t);
}

void ReviveItem(const Use& u) {  // 11207
    const BattlerRefs& t = u.target;
    bool revived = t.KnockedOut();
    if (revived) t.battler->pendingCondition = kConditionNone;
    t.battler->pendingDamage = int16_t(-t.battler->maxHp);
    Label(*t.label, 1, 0, "HEAL", " ALL");
    TargetCamera(u, t, 8, 96, 20, 64);
    HealingRings(t, 30, 2, 2, [&] {
        UserIdle(u);
        TargetCamera(u, t, 6, 104, 14, 52);
    });
    TargetCamera(u, t, 6, 110, 12, 56);
    Sound(81);
    Sound(167);
    ShowLabel(t);
    if (revived) Emit(SeqSetModel, t.side, t.index, kVariantIdle);
    Emit(SeqFlash, 7, 10);
    TurningModelAt(108, t, 1);
}

void CureItem(const Use& u, int32_t condition) {  // 11250..11254; condition -1 = any
    const BattlerRefs& t = u.target;
    Battler& b = *t.battler;
    // A named condition must match exactly, so a paralysis cure on a sleeper misses. With -1 the
    // target merely has to be standing; a knock-out is not cured that way.
    if (condition < 0 ? !t.KnockedOut() : b.condition == condition) b.pendingCondition = kConditionNone;
    if (b.pendingCondition != kNoPendingCondition)
        Label(*t.label, 1, 1, "CURE", "    ");
    else
        Label(*t.label, 1, 1, "MISS", "    ");
    TargetCamera(u, t, 8, 96, 16, 72);
    RisingRings(t, 30, 8, 5, 1, 60, 6, [&] {
        if (!t.KnockedOut()) ShowLabel(t);
        ShowConditionLabel(t, 0);
        UserIdle(u);
        TargetCamera(u, t, 8, 104, 12, 56);
        Sound(81);
    });
}

void EscapeItem(const Use& u) {  // 11260
    // BuildItemSequence has counted a spendable item down before this test, so a forbidden escape
    // still uses it up.
    if (EscapeForbidden) {
        Label(*u.user.label, 2, 0, "MISS", "    ");
        ShowLabel(u.user);
        return;
    }
    std::vector<BattlerRefs> escapers;
    for (const BattlerRefs& b : SideBattlers(kSideParty))
        if (!b.KnockedOut()) {
            b.battler->pendingCondition = kConditionFled;
            escapers.push_back(b);
        }
    Sound(98);
    Camera(Units(128), Units(128), Units(12), u.af, 30, Units(64));
    EscapeSpiral(kSideParty, [&] {
        UserIdle(u);
        Camera(Units(128), Units(128), Units(12), u.af, 2, Units(96));
    });
    for (const BattlerRefs& b : escapers) RunAway(b);
}

void ItemCase(const Use& u) {
    // Effects that read u.target are guarded, because its pointers are null for a whole-side item.
    // An unlisted code gets the shared opening and ending alone.
    bool one = u.single;
    switch (u.code) {
        case 10201:
        case 11211: if (one) FireItem(u); break;
        case 10301: if (one) RaiseItem(u, kDef, " DEF", 37, 81, false); break;
        case 10402:
        case 11232: if (one) FlightItem(u, 402, 4); break;
        case 10501:
        case 11241: ParalyseItem(u); break;
        case 11000: case 11001: case 11002: case 11003:
        case 11004: case 11005: case 11006: case 11007: if (one) HealItem(u); break;
        case 11008: HealAllItem(u); break;
        case 11202: if (one) RaiseItem(u, kArt, " ART", 35, 81, false); break;
        case 11207: if (one) ReviveItem(u); break;
        case 11222: if (one) FlightItem(u, 302, 3); break;
        case 11231: if (one) RaiseItem(u, kSpd, " SPD", 37, 135, true); break;
        case 11233: SlowItem(u); break;
        case 11250: if (one) CureItem(u, kConditionParalysis); break;
        case 11251: if (one) CureItem(u, kConditionSleep); break;
        case 11252: if (one) CureItem(u, kConditionConfusion); break;
        case 11253: if (one) CureItem(u, kConditionBerserk); break;
        case 11254: if (one) CureItem(u, -1); break;
        case 11260: EscapeItem(u); break;
        default: break;
    }
}

}  // namespace

void BuildItemSequence() {
    StartSequence();
    Use u;
    const BattleAction& act = CurrentAction;
    // Giving up here or at the target lookup leaves StartSequence's lone SeqEnd and spends
    // nothing.
    if (!LookupBattler(act.actorSide, act.actorIndex, u.user)) return;
    u.item = FindItem(int16_t(act.parameter));
    u.code = u.item.effectSpell;
    const MagicRecord& effect = LookupMagicById(u.code);
    int mode = effect.target;
    if (mode == 1 || mode == -1) {
        if (!LookupBattler(act.targetSide, act.targetIndex, u.target)) return;
        u.single = true;
        u.side = u.target.side;
        u.targets = {u.target};
    } else {
        // Mode 0 is aimed at the enemies whatever the action says; other modes follow the action,
        // and any side but the enemies' counts as the party.
        u.side = mode == 0 ? kSideEnemy : (act.targetSide == kSideEnemy ? kSideEnemy : kSideParty);
        CurrentAction.targetIndex = kWholeSide;
        u.targets = SideBattlers(u.side);
    }
    int owned = GetItemCount(u.item.id);
    // The owned > 0 test stops an empty stock from wrapping: 0 - 1 as uint8_t would become 255.
    // Kinds other than 'I' and items with use 'E' are not counted down.
    if (u.item.kind == 'I' && u.item.use != 'E' && owned > 0) SetItemCount(u.item.id, uint8_t(owned - 1));
    u.user.battler->defending = 0;
    u.user.battler->frontRow = 1;
    u.af = u.user.side == kSideParty ? 192 : 64;
    u.tf = u.side == kSideParty ? 192 : 64;

    const SceneObject& m = *u.user.model;
    AppendSequenceCommand(0, SeqNop);
    Camera(m.x, m.y, m.z + Units(4), u.af + 200, 16, Units(48));
    Emit(SeqSetModel, u.user.side, u.user.index, 135);
    Emit(SeqWaitAnimEvent, u.user.side, u.user.index, 3);
    UserIdle(u);
    Camera(m.x, m.y, m.z + Units(8), u.af + 224, 10, Units(56));
    // A fled target ends the action with a MISS over the user and its own SeqEnd, so the ending
    // below is not reached.
    if (u.single && u.target.Fled()) {
        Camera(m.x, m.y, m.z + Units(10), u.af, 10, Units(72));
        Label(*u.user.label, 1, 0, "MISS", "    ");
        ShowLabel(u.user);
        Wait(150);
        UserIdle(u);
        Wait(150);
        Emit(SeqEnd);
        return;
    }
    ItemCase(u);
    // Keeps two entries free for the Wait and SeqEnd that follow, however much the effect emitted.
    SealSequence();
    Wait(500);
    Emit(SeqEnd);
}

}  // namespace qv
