/*
 * Settles a spell and writes its presentation, and supplies the rings, flights, shields and
 * endings that items and special abilities use too. BuildSpellSequence runs CommonFrame, which
 * finds caster, spell and targets, charges the MP, writes the charge-up and can end the cast as a
 * miss; SpellCase then picks a function by spell id. The spell functions store their results in
 * the battler records before emitting the poses that depend on them. Some close the sequence
 * themselves; for the rest the shared ending is added.
 */
#include "battle/build_spell.h"

#include <algorithm>
#include <cstdlib>

#include "battle/build_util.h"
#include "battle/formulas.h"
#include "engine/battle_renderer.h"
#include "engine/memory.h"
#include "engine/model_triangles.h"
#include "engine/fixed.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "field/items.h"
#include "platform/rand.h"

namespace qv {
namespace builder {

using platform::Rand;

namespace {
int32_t Mul(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 16); }
// A turn is 256 steps and the table holds the sine, so the cosine reads a quarter turn, 64, ahead.
// The mask also wraps negative angles: -30 becomes 226.
int32_t Cos(int a) { return SineTable[size_t((a + 64) & 255)]; }
int32_t Sin(int a) { return SineTable[size_t(a & 255)]; }
}  // namespace

// Party members have a value for each spell group; other sides, and a group outside
// 1..kSpellGroups, fall back to combat[kMgc]. The clamp to 0..999 is what callers build on: prof /
// 200 is then 0..4, so steps such as 6 - prof / 200 stay positive.
int SpellProficiency(int side, int index, int group) {
    Battler* b = BattlerOf(side, index);
    if (!b) return 0;
    int p = side == kSideParty && group >= 1 && group <= kSpellGroups ? b->magic[size_t(group - 1)] : b->combat[kMgc];
    return std::clamp(p, 0, 999);
}

void SetStageFloor(int n) {
    std::string_view name = StageTopList.Name(n);
    // An entry without a name, or an image that fails to load, leaves the present floor as it is.
    TimEntry* floor = name.empty() ? nullptr : TimLoad(name);
    if (!floor) return;
    if (floor->pixels) {
        // The inner scope drops the lock on the pixels before the image is released.
        ScopedLock texels(floor->pixels);
        SetFloorTexture(std::span<const uint8_t>(texels.p, MemSize(floor->pixels)));
    }
    TimRelease(floor);
}

// A copy of where the model stands during the build; it doesn't follow later movement in the
// sequence.
Point3 ModelPosition(const BattlerRefs& b) { return {b.model->x, b.model->y, b.model->z}; }

void SpriteRing(int sprite, Point3 c, int32_t radius, int count, int angle, int duration, int mode) {
    for (int k = 0; k < count; ++k) {
        // Spreads count sprites over the turn from the given angle: three start at 0, 85 and 170.
        int a = (angle + 256 * k / std::max(count, 1)) & 255;
        int m = mode;
        // A negative mode asks for a random one, 2..4, for each sprite.
        if (m < 0) m = Rand() % 30 / 10 + 2;
        SpriteAtPoint(sprite, c.x + Mul(radius, Cos(a)), c.y + Mul(radius, Sin(a)), c.z, duration, m);
    }
}

// Layers of seven sprites over the side's rows, each shifted by 0..7 units on every axis.
// heightStep sets the density: 5 gives heights 0 to 20 and 35 sprites, 2 gives 12 layers and 84.
// Values below 1 are raised to 1, since 0 would never end the loop.
void SpriteRain(int sprite, int side, int heightStep, int wait) {
    int y0 = side == kSideParty ? 144 : 104;
    for (int h = 0; h < 24; h += std::max(heightStep, 1)) {
        for (int x = 104; x <= 152; x += 8) {
            int dz = Rand() % 80 / 10;
            int dy = Rand() % 80 / 10;
            int dx = Rand() % 80 / 10;
            SpriteAtPoint(sprite, Units(x - 4 + dx), Units(y0 + dy), Units(h + dz), h / 6 + 4, h / 5 + 1);
        }
        Wait(wait);
    }
}

// Leaves in register 0 the point step / of along the way from register 0 to register 1: for 3 of
// 10, (7 * start + 3 * end) / 10. Register 1 is scaled too, so both must be loaded again before
// the next call.
void BlendRegisters(int step, int of) {
    Emit(SeqRegMul, 0, 0, 1, Units(step));
    Emit(SeqRegMul, 0, 0, 0, Units(of - step));
    Emit(SeqRegAdd, 0, 0, 0, 1);
    Emit(SeqRegDiv, 0, 0, 0, Units(of));
}

void DebrisBursts(const BattlerRefs& t, int sprite, int count) {
    for (int i = 0; i < count; ++i) {
        // Each burst takes attach point 2 afresh, jitters it and waits 90, so six bursts add waits
        // of 540. The mode is 2..4 and the duration 1..4.
        RegFromAttach(t, 2, 0);
        Emit(SeqRegJitter, 0, 0, 0, 4, 4, 4);
        int mode = Rand() % 30 / 10 + 2;
        int duration = Rand() % 40 / 10 + 1;
        SpriteAt(sprite, 0, duration, mode);
        Wait(90);
    }
}

void ShieldBlock(int i, const BattlerRefs& t, bool sound) {
    // Shields take effect slots from 15 downward by battler index, which leaves the low slots to
    // the blasts and flights that may be on show at the same time.
    int actor = std::clamp(15 - i, 0, 15);
    if (sound) Sound(91);
    ReloadEffectModel(actor, 507);
    Emit(SeqPlaceAt, kKindEffectModel, actor, t.model->x, t.model->y + Units(t.side == kSideParty ? -4 : 4), 0);
    Emit(SeqSetFacing, kKindEffectModel, actor, 0);
    Emit(SeqShow, kKindEffectModel, actor, 1);
    Emit(SeqTurnTo, kKindEffectModel, actor, 64);
}

void ShowLabel(const BattlerRefs& t) { Emit(SeqShow, t.side + kKindPopupLabel, t.index, 1); }
void ShowConditionLabel(const BattlerRefs& t, int visible) {
    Emit(SeqShow, t.side + kKindConditionLabel, t.index, visible);
}

void HurtPose(const BattlerRefs& t) {
    // pendingDamage must be settled first, since HurtVariant compares it with the HP. A
    // knocked-out target is given the pose but no label.
    Emit(SeqSetModel, t.side, t.index, HurtVariant(*t.battler));
    if (!t.KnockedOut()) ShowLabel(t);
}

namespace {
// Moves a combat value by at most `amount` toward `limit`, never past it; the change made.
int ShiftValue(int16_t& v, int amount, int limit) {
    // room is the distance left, so the step is cut short at the limit: 90 with limit 100 and
    // amount 20 moves 10. At the limit itself nothing moves and 0 is returned.
    int room = std::abs(limit - v);
    bool toward = limit > v ? amount > 0 : limit < v;
    if (!toward) return 0;
    int change = std::clamp(std::abs(amount), 0, room);
    v = int16_t(limit > v ? v + change : v - change);
    return change;
}
}  // namespace

// doubled holds the ceiling of each stat. The change returned can be smaller than the amount asked
// for.
int RaiseValue(Battler& b, int stat, int amount) {
    return ShiftValue(b.combat[size_t(stat)], std::max(amount, 0), b.doubled[size_t(stat)]);
}
// The floor is the halved value: 60 with halved 50 and amount 30 drops by 10 only.
int DropValue(Battler& b, int stat, int amount) {
    return ShiftValue(b.combat[size_t(stat)], std::max(amount, 0), b.halved[size_t(stat)]);
}

void SetCondition(const BattlerRefs& t, int32_t condition, int picture, bool resetTimer) {
    // The condition becomes pending and its picture is loaded hidden; ShowConditionLabel has to
    // reveal it.
    t.battler->pendingCondition = condition;
    // A higher speed gives a smaller timer: 300 gives 1200, while 1400 would give 100 but is held
    // at 200.
    if (resetTimer) t.battler->turnTimer = std::clamp(1500 - t.battler->combat[kSpd], 200, 2000);
    SetLabelTexture(*t.conditionLabel, picture);
    SetVisible(*t.conditionLabel, false);
}

std::vector<BattlerRefs> SideBattlers(int side) {
    std::vector<BattlerRefs> out;
    for (int i = 0; i < SideCount(side); ++i) {
        BattlerRefs b;
        // Knocked-out and fled battlers are included. An index whose lookup fails is skipped, so a
        // place in the vector need not be the battler's index; use b.index for commands.
        if (LookupBattler(side, i, b)) out.push_back(b);
    }
    return out;
}

// The model and its shadow are separate kinds, so both have to be hidden, and only after the walk
// to the far end of the battler's own side, y 192 for the party and 64 for the enemies.
void RunAway(const BattlerRefs& b) {
    bool party = b.side == kSideParty;
    Emit(SeqSetModel, b.side, b.index, kVariantMoving);
    Emit(SeqTurnTo, b.side, b.index, party ? 64 : 192);
    Emit(SeqWalkTo, b.side, b.index, Units(128), Units(party ? 192 : 64), 0);
    Emit(SeqWaitArrived2, b.side, b.index, 1);
    Emit(SeqShow, b.side, b.index, 0);
    Emit(SeqShow, b.side + kKindShadow, b.index, 0);
}

void EscapeSpiral(int side, const std::function<void()>& atThirteenth) {
    int cy = side == kSideParty ? 148 : 108;
    // 24 passes shrink the radius from 24 units to 1 while the height sinks from 16 to 8. The
    // three arms sit a quarter turn apart and advance 20 steps a pass.
    for (int cnt = 48, pass = 0; cnt > 0; cnt -= 2, ++pass) {
        for (int k = 0; k < 3; ++k) {
            int a = (20 * pass + 64 * k) & 255;
            int sprite = Rand() % 20 / 10 ? 62 : 37;
            int32_t r = Halves(cnt);
            SpriteAtPoint(sprite, Units(128) + Mul(r, Cos(a)), Units(cy) + Mul(r, Sin(a)), Units(cnt / 6 + 8), 8, 3);
        }
        Wait(30);
        if (pass == 12 && atThirteenth) atThirteenth();
    }
}

void FlightOfModels(const BattlerRefs& from, const BattlerRefs& to, const Flight& f,
                    const std::function<void()>& between) {
    // Slots 0..14 carry the flight; slot 15, the first one used for shields, is left alone.
    int count = std::clamp(f.count, 1, 15);
    Point3 A = ModelPosition(from);
    for (int i = 0; i < count; ++i) {
        ReloadEffectModel(i, f.model);
        int facing = f.facing;
        if (f.randomPhase) {
            int phase = Rand() % 640 / 10;
            EffectActorModels[size_t(i)].animTime = uint32_t(phase);
        }
        if (f.randomFacing) facing = Rand() % 2560 / 10;
        RegFromAttach(from, 2, 0);
        Emit(SeqPlaceAt, kKindEffectModel, i, kFromRegister, 0);
        Emit(SeqSetFacing, kKindEffectModel, i, facing);
        Emit(SeqShow, kKindEffectModel, i, 1);
        // First leg: the copies fan out above the caster, centred on it. With three, 4 * i - 4
        // gives -4, 0 and 4 units.
        Emit(SeqSlideToAtSpeed, kKindEffectModel, i, A.x + Units(4 * i - 2 * (count - 1)), A.y, A.z + Units(16),
             Units(1));
    }
    if (f.riseSound >= 0) Sound(f.riseSound);
    Emit(SeqLoopMark);
    for (int i = 0; i < count; ++i) {
        if (f.spin) Emit(SeqAddFacing, kKindEffectModel, i, 30);
        RegFromAttach(kKindEffectModel, i, 0, 0);
        SpriteAt(f.star, 0, 1, 1);
    }
    // The arrival of the first model ends the loop for all of them.
    Emit(SeqLoopArrived, kKindEffectModel, 0);
    if (between) between();
    // The target goes into register 1 because the star loops use register 0; loaded once, it
    // serves as the goal of all the models.
    RegFromAttach(to, 2, 1);
    for (int i = 0; i < count; ++i)
        Emit(f.spin ? SeqSlideToAtSpeed : SeqWalkToAtSpeed, kKindEffectModel, i, kFromRegister, 1, 0, Units(3));
    Emit(SeqLoopMark);
    for (int i = 0; i < count; ++i) {
        if (f.spin) Emit(SeqAddFacing, kKindEffectModel, i, 50);
        RegFromAttach(kKindEffectModel, i, 0, 0);
        SpriteAt(f.star, 0, 1, 1);
    }
    Emit(SeqLoopArrived, kKindEffectModel, 0);
    for (int i = 0; i < count; ++i) Emit(SeqShow, kKindEffectModel, i, 0);
}

void FlameCrossing(const BattlerRefs& from, Point3 to) {
    for (int k = 0; k <= 24; k += 6) {
        Sound(42);
        // The blend of BlendRegisters written out in steps of 24: five flames, at 0, a quarter,
        // half, three quarters and the whole way, all at height 2. Both registers are loaded anew
        // each time because the scaling changes them.
        Emit(SeqRegSet, 0, 0, 0, from.model->x, from.model->y, Units(2));
        Emit(SeqRegSet, 0, 0, 1, to.x, to.y, Units(2));
        Emit(SeqRegMul, 0, 0, 1, Units(k));
        Emit(SeqRegMul, 0, 0, 0, Units(24 - k));
        Emit(SeqRegAdd, 0, 0, 0, 1);
        Emit(SeqRegDiv, 0, 0, 0, Units(24));
        SpriteAt(60, 0, 4, 2);
        Wait(10);
    }
}

void SparkleBurst(int sprite, Point3 at, int perRing) {
    for (int r = 0; r < 16; ++r) {
        SpriteRing(sprite, {at.x, at.y, at.z + Units(r)}, Units(8), perRing, 480 - 30 * r, 3, -1);
        if (r % 2 == 1) Wait(10);
    }
}

void TurningModelAt(int model, const BattlerRefs& t, int loops) {
    ReloadEffectModel(0, model);
    Emit(SeqPlaceAt, kKindEffectModel, 0, t.model->x, t.model->y, 0);
    Emit(SeqSetFacing, kKindEffectModel, 0, 0);
    Emit(SeqShow, kKindEffectModel, 0, 1);
    Emit(SeqLoopMark);
    Emit(SeqAddFacing, kKindEffectModel, 0, 8);
    Wait(10);
    Emit(SeqLoopFrame, kKindEffectModel, 0, loops);
    Emit(SeqShow, kKindEffectModel, 0, 0);
}

void SweepFrom(const BattlerRefs& actor, int model, int f) {
    ReloadEffectModel(0, model);
    RegFromAttach(actor, 2, 0);
    Emit(SeqPlaceAt, kKindEffectModel, 0, kFromRegister, 0);
    // The model starts 32 steps short of f and, after its event 3, turns to 32 past it: a sweep of
    // a quarter turn.
    Emit(SeqSetFacing, kKindEffectModel, 0, (f - 32) & 255);
    Emit(SeqShow, kKindEffectModel, 0, 1);
    Emit(SeqWaitAnimEvent, kKindEffectModel, 0, 3);
    Emit(SeqTurnTo, kKindEffectModel, 0, (f + 32) & 255);
    Emit(SeqWaitArrived, kKindEffectModel, 0);
    Emit(SeqShow, kKindEffectModel, 0, 0);
}

void CentreBlast(int model) {
    Sound(106);
    Sound(59);
    Sound(167);
    ReloadEffectModel(0, model);
    Emit(SeqPlaceAt, kKindEffectModel, 0, Halves(255), Halves(255), 0);
    Emit(SeqShow, kKindEffectModel, 0, 1);
    Emit(SeqLoopMark);
    Emit(SeqAddFacing, kKindEffectModel, 0, 8);
    Wait(30);
    // The model is left visible at the end; the caller hides slot 0 once the hits are shown.
    Emit(SeqLoopFrame, kKindEffectModel, 0, 2);
}

// The ring radius is half the counter, so it closes in as the counter falls; heightOf turns the
// same counter into a height. Battlers that have fled are passed over, but the pass still waits.
// An atPass of -1 never matches, which is how a caller goes without the callback.
void StarSpiral(const std::vector<BattlerRefs>& about, int sprite, int from, int step, int duration, int mode,
                int heightOf(int), int atPass, const std::function<void()>& then) {
    int pass = 0;
    for (int counter = from; counter > 0; counter -= std::max(step, 1), ++pass) {
        for (const BattlerRefs& t : about) {
            if (t.Fled()) continue;
            Point3 p = ModelPosition(t);
            p.z += Units(heightOf(counter));
            SpriteRing(sprite, p, Halves(counter), 3, 20 * pass, duration, mode);
        }
        if (pass == atPass && then) then();
        Wait(30);
    }
}

void HealAllEnding(const std::vector<BattlerRefs>& targets, int glow) {
    Sound(81);
    for (const BattlerRefs& t : targets)
        if (!t.Fled() && !t.KnockedOut()) ShowLabel(t);
    for (const BattlerRefs& t : targets) {
        if (t.Fled()) continue;
        RegFromAttach(t, 2, 0);
        SpriteAt(glow, 0, 5, 2);
    }
}

void SealSequence() {
    // Emit drops what doesn't fit, so a long effect could lose its ending. This cuts the list back
    // to two entries short of its full length, room for a Wait and a SeqEnd; the last entry kept
    // is overwritten by a default command.
    constexpr int kRoom = kSequenceLength - 2;
    if (SequenceCount > kRoom) {
        BattleSequence[size_t(kRoom - 1)] = SequenceCommand{};
        SequenceCount = kRoom;
    }
}

void HealingRings(const BattlerRefs& t, int sprite, int perRing, int duration, const std::function<void()>& atSeventh) {
    Point3 c = ModelPosition(t);
    // Twelve rings sink from height 24 to 2 and shrink from radius 12 to 1. The callback runs at
    // pass 6, before that pass's wait.
    for (int pass = 0, h = 24; pass < 12; ++pass, h -= 2) {
        SpriteRing(sprite, {c.x, c.y, c.z + Units(h)}, Halves(h), perRing, 20 * pass, duration, 1);
        if (pass == 6 && atSeventh) atSeventh();
        Wait(30);
    }
}

void RisingRings(const BattlerRefs& t, int sprite, int passes, int perRing, int duration, int wait, int atPass,
                 const std::function<void()>& then) {
    Point3 c = ModelPosition(t);
    for (int pass = 0; pass < passes; ++pass) {
        // The radius stays at 6 and the height grows by 2 a pass.
        SpriteRing(sprite, {c.x, c.y, c.z + Units(2 * pass)}, Units(6), perRing, 40 * pass, duration, 1);
        if (pass == atPass && then) then();
        Wait(wait);
    }
}

}  // namespace builder

namespace {

using namespace builder;
using platform::Rand;

// What CommonFrame finds out and the spell functions read. target has null pointers unless single
// is set, and prof is 0..999. af and tf are the facings of the caster's and the target side, 192
// or 64.
struct Cast {
    BattlerRefs caster;
    BattlerRefs target;  // the single target
    bool single = false;
    int side = 0;  // the target side
    std::vector<BattlerRefs> targets;
    MagicRecord spell;
    int group = 0;
    int prof = 0;
    int af = 0;
    int tf = 0;
    bool shielded = false;
    bool endsItself = false;

    // Sprite numbers follow from the group: for group 2 debris is 11, glow 16, sparkle 31 and star
    // 36.
    int Debris() const { return group + 9; }
    int Glow() const { return group + 14; }
    int Sparkle() const { return group + 29; }
    int Star() const { return group + 34; }
    // 5 to 9 bursts; a proficiency of 650 gives 8.
    int DebrisCount() const { return 5 + prof / 200; }
};

int32_t ElementDamage(const Cast& c, const BattlerRefs& t) {
    return CalcElementDamage(c.group, c.spell.mpCost, *c.caster.battler, *c.caster.character, *t.battler,
                             *t.character);
}

// Damage settled into the target: the barrier halves it, the label shows it.
void SetDamage(const BattlerRefs& t, int32_t d, bool shielded) {
    // Rounds up, so 101 becomes 51 and 1 stays 1. The halving comes before the cap: 25000 is
    // stored as 9999.
    if (shielded) d = (d + 1) / 2;
    t.battler->pendingDamage = int16_t(Cap9999(d));
    Label(*t.label, 1, 2, " DMG", LabelNumber(t.battler->pendingDamage));
}

void UseBarrier(const Cast& c) {
    // Counts one use per call, however many targets were covered.
    if (c.shielded) SpecialEffectUses += 1;
}

bool Standing(const BattlerRefs& t) { return !t.Fled() && !t.KnockedOut(); }

void TargetCamera(const Cast& c, const BattlerRefs& t, int zUp, int yaw, int pitch, int distance) {
    Camera(t.model->x, t.model->y, t.model->z + Units(zUp), c.tf + yaw, pitch, Units(distance));
}
void OverviewCamera(int yaw, int pitch, int distance, int z = 12) {
    Camera(Units(128), Units(128), Units(z), yaw, pitch, Units(distance));
}
void CasterCamera(const Cast& c, int zUp, int yaw, int pitch, int distance) {
    Camera(c.caster.model->x, c.caster.model->y, c.caster.model->z + Units(zUp), c.af + yaw, pitch, Units(distance));
}

// A named function for StarSpiral's plain function pointer. With it a ring at counter 24 has
// height 24 and radius 12, so the rings form a cone that narrows downward.
int HeightSame(int counter) { return counter; }

// The frame every spell shares up to its own case. False when the build stops here.
bool CommonFrame(Cast& c) {
    StartSequence();
    const BattleAction& act = CurrentAction;
    if (!LookupBattler(act.actorSide, act.actorIndex, c.caster)) return false;
    // The group is in the high 16 bits and the rank in the low 16: 0x00020003 is group 2, rank 3.
    // Values out of range leave StartSequence's lone SeqEnd.
    int group = act.parameter >> 16;
    int level = act.parameter & 0xFFFF;
    if (group < 1 || group > kSpellGroups || level < 1 || level > 8) return false;
    c.group = group;
    c.spell = FindMagicByGroupRank(int16_t(group), int16_t(level));
    int mode = c.spell.target;
    if (mode == 1 || mode == -1) {
        if (!LookupBattler(act.targetSide, act.targetIndex, c.target)) return false;
        c.single = true;
        c.side = c.target.side;
        c.targets = {c.target};
    } else {
        // Mode 0 aims across from the caster; other modes take the side named by the action, with
        // everything but the enemies read as the party.
        if (mode == 0)
            c.side = c.caster.side == kSideParty ? kSideEnemy : kSideParty;
        else
            c.side = act.targetSide == kSideEnemy ? kSideEnemy : kSideParty;
        CurrentAction.targetIndex = kWholeSide;
        c.targets = SideBattlers(c.side);
    }
    Battler& caster = *c.caster.battler;
    // Practice earned by casting: d is 1..5 and grows with the level of the first enemy against
    // the caster's. Equal levels give 6, cut to 5; an enemy 3 levels lower gives 3, so first is
    // 0..2.
    int d = std::clamp(EnemyBattlers[0].level - caster.level + 6, 1, 5);
    int first = Rand() % (10 * d) / 10;
    int second = Rand() % 40 / 10;
    auto& gain = caster.magicGain[size_t(group - 1)];
    // second / 3 is 1 for just one of the four values, so a cast adds first plus 1 or 2. The sum
    // held in magicGain stops at 10. It is added before the silence check below, so a failed cast
    // still earns it.
    gain = int16_t(std::min(gain + first + 1 + second / 3, 10));

    c.prof = SpellProficiency(c.caster.side, c.caster.index, group);
    int pose = c.caster.side == kSideParty ? 164 - c.prof / 200 : 160;
    // A caster whose MP would go below nothing keeps 0.
    caster.mp = int16_t(std::max(0, caster.mp - c.spell.mpCost));
    caster.defending = 0;
    if (c.caster.side == kSideParty) caster.frontRow = 1;
    c.af = c.caster.side == kSideParty ? 192 : 64;
    c.tf = c.side == kSideParty ? 192 : 64;
    c.shielded = SpecialEffect == 507 && SpecialEffectSide == c.side;

    AppendSequenceCommand(0, SeqNop);
    CasterCamera(c, 4, 200, 16, 48);
    Emit(SeqSetModel, c.caster.side, c.caster.index, pose);

    // The charge-up: sparkles at the hands (or head and body) while the pose builds.
    int32_t x, y, z;
    bool has[4];
    // Finds which attach points the model has, as the sparkles go to the first pair with any point
    // present: 0 and 1, else 3 and 2, else point 0 with a random offset.
    for (int n = 0; n < 4; ++n) has[n] = GetAttachPointPosition(*c.caster.model, n, x, y, z) != 0;
    const Point3 at = ModelPosition(c.caster);
    // The step is 5 at low proficiency and 2 from 900 up, so 5 passes become 12.
    for (int h = 0; h < 24; h += 5 - c.prof / 300) {
        Emit(SeqRegSet, 0, 0, 0, at.x, at.y, at.z + Units(h));
        Emit(SeqRegJitter, 0, 0, 0, 4, 4, 1);
        auto sparkleAt = [&](int slot) {
            RegFromAttach(c.caster, slot, 0);
            SpriteAt(c.Sparkle(), 0, 4, 1);
        };
        if (has[0] || has[1]) {
            if (has[0]) sparkleAt(0);
            if (has[1]) sparkleAt(1);
        } else if (has[3] || has[2]) {
            if (has[3]) sparkleAt(3);
            if (has[2]) sparkleAt(2);
        } else {
            int dz = Rand() % 100 / 10 - 3;
            int dy = Rand() % 80 / 10 - 4;
            int dx = Rand() % 80 / 10 - 4;
            RegFromAttach(c.caster, 0, 0);
            Emit(SeqRegSet, 0, 0, 2, Units(dx), Units(dy), Units(dz));
            Emit(SeqRegAdd, 0, 0, 0, 2);
            SpriteAt(c.Sparkle(), 0, 4, 1);
        }
        Wait(30);
    }
    CasterCamera(c, 8, 224, 10, 56);
    // Written once and repeated in play until the pose reaches event 3, so the length follows the
    // animation.
    Emit(SeqLoopMark);
    for (int slot = 0; slot < 2; ++slot) {
        RegFromAttach(c.caster, slot, 0);
        SpriteAt(c.Sparkle(), 0, 4, 1);
    }
    Wait(60);
    Emit(SeqLoopAnimEvent, c.caster.side, c.caster.index, 3);

    // The cast fails under silence, under effect 106 (see Darkness) or on a single target that has
    // fled. MP and practice are already booked, and the sequence is closed here, so the caller
    // must add nothing on false.
    if (caster.condition == kConditionSilence || SpecialEffect == 106 || (c.single && c.target.Fled())) {
        CasterCamera(c, 10, 0, 10, 72);
        Label(*c.caster.label, 1, 0, "MISS", "    ");
        ShowLabel(c.caster);
        Wait(150);
        Emit(SeqSetModel, c.caster.side, c.caster.index, kVariantIdle);
        Wait(150);
        Emit(SeqEnd);
        return false;
    }
    return true;
}

// --- single-target damage -------------------------------------------------------------------

void FireBolt(Cast& c) {  // 201
    const BattlerRefs& t = c.target;
    SetDamage(t, ElementDamage(c, t), c.shielded);
    Point3 T = ModelPosition(t);
    TargetCamera(c, t, 4, 100, 10, 80);
    FlameCrossing(c.caster, T);
    TargetCamera(c, t, 12, 88, 0, 48);
    Sound(106);
    SparkleBurst(c.Sparkle(), T, 1 + c.prof / 200);
    if (c.shielded) {
        ShieldBlock(0, t, true);
        UseBarrier(c);
    }
    HurtPose(t);
    TargetCamera(c, t, 12, 100, 0, 48);
    DebrisBursts(t, c.Debris(), c.DebrisCount());
    Emit(SeqWaitFrame, t.side, t.index, 2);
}

void FlyingDamage(Cast& c, int model, int riseSound, int flySound, bool spin) {  // 202, 302, 402
    const BattlerRefs& t = c.target;
    SetDamage(t, ElementDamage(c, t), c.shielded);
    TargetCamera(c, t, 8, 120, 10, 72);
    if (model == 402) Sound(184);
    if (model == 202) Sound(42);
    if (model == 302) Sound(115);
    Flight f;
    f.model = model;
    f.count = 1 + c.prof / 200;
    f.facing = c.af;
    // Spin, random facing and random phase go together, for model 402 alone; the others fly facing
    // af.
    f.randomFacing = f.randomPhase = f.spin = spin;
    f.star = c.Star();
    f.riseSound = riseSound;
    FlightOfModels(c.caster, t, f, [&] {
        if (flySound >= 0) Sound(flySound);
    });
    if (c.shielded) {
        ShieldBlock(0, t, true);
        UseBarrier(c);
    }
    HurtPose(t);
    DebrisBursts(t, c.Debris(), c.DebrisCount());
    Emit(SeqWaitFrame, t.side, t.index, 2);
    // A survivor returns from the hurt pose to idle for this model only; damage equal to HP leaves
    // it down.
    if (model == 302 && t.battler->hp > t.battler->pendingDamage) Emit(SeqSetModel, t.side, t.index, kVariantIdle);
}

void SoulBolt(Cast& c) {  // 508
    const BattlerRefs& t = c.target;
    int32_t d = ElementDamage(c, t);
    if (c.shielded) SpecialEffectUses += 1;
    SetDamage(t, d, c.shielded);
    bool success = false;
    if (!t.KnockedOut() && CheckStatusHit(*c.caster.battler, *t.battler, 100)) {
        success = true;
        SetCondition(t, kConditionSleep, 5, false);
    }
    auto sounds = [] {
        Sound(96);
        Sound(92);
        Sound(95);
    };
    sounds();
    std::vector<BattlerRefs> self{c.caster};
    // The spiral turns about the caster, not the target: 48 in steps of 4 is 12 passes, with
    // heights from 32 down to 10.
    StarSpiral(self, c.Star(), 48, 4, 8, 3, [](int k) { return k / 2 + 8; }, 6, [&] {
        sounds();
        TargetCamera(c, t, 8, 96, 12, 72);
    });
    Sound(52);
    for (int step = 0; step < 10; ++step) {
        RegFromAttach(c.caster, 2, 0);
        RegFromAttach(t, 2, 1);
        BlendRegisters(step, 10);
        SpriteAt(63, 0, 3, 3);
        if (step == 5) Sound(52);
        if (step % 2 == 1) Wait(5);
    }
    Sound(15);
    if (!t.KnockedOut()) ShowLabel(t);
    if (c.shielded) {
        ShieldBlock(0, t, true);
        SpecialEffectUses += 1;
    }
    Emit(SeqSetModel, t.side, t.index, HurtVariant(*t.battler));
    DebrisBursts(t, c.Debris(), 7);
    if (success) ShowConditionLabel(t, 1);
}

// --- whole-side damage ----------------------------------------------------------------------

// Damage to every target that stands (or, with koToo, is merely not fled); returns who got it.
std::vector<BattlerRefs> SideDamage(Cast& c, int add, int div, bool skipKnockedOut) {
    // The result is in target order with the skipped ones missing, so its positions need not match
    // those of c.targets.
    std::vector<BattlerRefs> hit;
    for (const BattlerRefs& t : c.targets) {
        if (t.Fled() || (skipKnockedOut && t.KnockedOut())) continue;
        int32_t d = ElementDamage(c, t);
        // add sets the rounding: 99 with (3, 3) gives 34, with (2, 3) it gives 33, and (0, 1)
        // leaves the damage whole.
        SetDamage(t, (d + add) / div, c.shielded);
        hit.push_back(t);
    }
    if (!hit.empty()) UseBarrier(c);
    return hit;
}

void HolyWheel(Cast& c) {  // 107
    auto hit = SideDamage(c, 3, 3, true);
    Sound(186);
    ReloadEffectModel(0, 107);
    Emit(SeqPlaceAt, kKindEffectModel, 0, Units(128), Units(c.side == kSideParty ? 148 : 108), 0);
    Emit(SeqShow, kKindEffectModel, 0, 1);
    Emit(SeqLoopMark);
    Emit(SeqAddFacing, kKindEffectModel, 0, 8);
    Wait(10);
    Emit(SeqLoopAnimEvent, kKindEffectModel, 0, 0);
    Sound(42);
    for (int pass = 0; pass < 10; ++pass) {
        for (const BattlerRefs& t : hit) {
            RegFromAttach(t, 2, 0);
            int dz = Rand() % 100 / 10 - 3;
            int dy = Rand() % 80 / 10 - 4;
            int dx = Rand() % 80 / 10 - 4;
            Emit(SeqRegSet, 0, 0, 2, Units(dx), Units(dy), Units(dz));
            Emit(SeqRegAdd, 0, 0, 0, 2);
            // Later sprites are shorter-lived: the duration falls from 8 to 4 over the ten passes
            // while the mode climbs from 1 to 4.
            SpriteAt(c.Sparkle(), 0, 8 - pass / 2, pass / 3 + 1);
        }
        Wait(10);
        Emit(SeqAddFacing, kKindEffectModel, 0, 8);
    }
    for (size_t i = 0; i < hit.size(); ++i) {
        if (c.shielded) ShieldBlock(hit[i].index, hit[i], true);
        ShowLabel(hit[i]);
    }
    OverviewCamera(c.tf + 32, 20, 80);
    Emit(SeqLoopMark);
    Emit(SeqAddFacing, kKindEffectModel, 0, 8);
    Wait(10);
    Emit(SeqLoopFrame, kKindEffectModel, 0, 2);
    Emit(SeqShow, kKindEffectModel, 0, 0);
}

void FireStream(Cast& c) {  // 203
    auto hit = SideDamage(c, 3, 3, true);
    OverviewCamera(c.af, 35, 80, 32);
    Sound(164);
    for (int step = 0; step < 10; ++step) {
        // The stream goes to everyone who has not fled, while hit holds just the standing ones who
        // take damage.
        for (const BattlerRefs& t : c.targets) {
            if (t.Fled()) continue;
            RegFromAttach(c.caster, 2, 0);
            RegFromAttach(t, 2, 1);
            BlendRegisters(step, 10);
            SpriteAt(c.Sparkle(), 0, c.prof / 100 + 2, step / 3 + 1);
        }
        Wait(30);
    }
    for (size_t i = 0; i < hit.size(); ++i) {
        if (c.shielded) ShieldBlock(hit[i].index, hit[i], i == 0);
        HurtPose(hit[i]);
    }
}

void FireRain(Cast& c) {  // 205
    auto hit = SideDamage(c, 2, 3, true);
    Sound(115);
    SweepFrom(c.caster, 203, c.af);
    Sound(187);
    // Proficiency thickens and speeds the rain: at 0, height step 6 and wait 25; at 800, step 2
    // and wait 5.
    SpriteRain(c.Debris(), c.side, 6 - c.prof / 200, 25 - 5 * (c.prof / 200));
    for (const BattlerRefs& t : hit) {
        if (c.shielded) ShieldBlock(t.index, t, true);
        ShowLabel(t);
        Emit(SeqSetModel, t.side, t.index, HurtVariant(*t.battler));
    }
}

// Hits on random battlers of the side, each adding to its total (206, 408).
void RandomHits(Cast& c, bool model) {
    int count = int(c.targets.size());
    for (const BattlerRefs& t : c.targets) t.battler->pendingDamage = 0;
    // Also protects the % (10 * count) below from a zero divisor.
    if (count == 0) return;
    std::vector<int32_t> total(size_t(count), 0);
    std::vector<bool> struck(size_t(count), false);
    if (model) ReloadEffectModel(0, 408);
    int hits = c.prof / 200 + count;
    bool anyShielded = false;
    for (int k = 0; k < hits; ++k) {
        // Any index 0..count - 1, repeats included; with three targets and proficiency 450 there
        // are 2 + 3 = 5 draws. One that lands on a battler who has fled is lost, not drawn again.
        int i = Rand() % (10 * count) / 10;
        const BattlerRefs& t = c.targets[size_t(i)];
        if (t.Fled()) continue;
        int32_t d = ElementDamage(c, t);
        if (c.shielded) {
            d = (d + 1) / 2;
            anyShielded = true;
        }
        // Capped at each step, so the running total fits the int16_t copy.
        total[size_t(i)] = Cap9999(total[size_t(i)] + d);
        t.battler->pendingDamage = int16_t(total[size_t(i)]);
        int yaw = Rand() % 640 / 10;
        int distance = Rand() % 80 / 10;
        if (model) Sound(k % 2 == 0 ? 51 : 59);
        // One shield per target, at its first hit; struck keeps later hits from placing it again.
        if (c.shielded && !struck[size_t(i)]) ShieldBlock(t.index, t, true);
        struck[size_t(i)] = true;
        TargetCamera(c, t, 8, 96 + yaw, 10, 96 + distance);
        if (model) {
            Emit(SeqPlaceAt, kKindEffectModel, 0, t.model->x, t.model->y, 0);
            Emit(SeqShow, kKindEffectModel, 0, 1);
            Emit(SeqLoopMark);
            Emit(SeqAddFacing, kKindEffectModel, 0, 85);
            Wait(90);
            Emit(SeqLoopAnimEvent, kKindEffectModel, 0, 3);
            Emit(SeqShow, kKindEffectModel, 0, 0);
        } else {
            Sound(99);
            // Twenty sprites fall from the field's centre at height 48; at s = 20 the blend is
            // exactly the target.
            for (int s = 1; s <= 20; ++s) {
                Emit(SeqRegSet, 0, 0, 0, Units(128), Units(128), Units(48));
                RegFromAttach(t, 2, 1);
                BlendRegisters(s, 20);
                SpriteAt(c.Sparkle(), 0, 3, 2);
                if (s % 5 == 0) Wait(2);
                if (s == 20) Sound(59);
            }
        }
    }
    if (anyShielded) UseBarrier(c);
    for (size_t i = 0; i < size_t(count); ++i)
        if (!c.targets[i].Fled()) Label(*c.targets[i].label, 1, 2, " DMG", LabelNumber(total[i]));
    if (model)
        OverviewCamera(c.tf, 20, 80, 8);
    else
        Sound(59);
    for (const BattlerRefs& t : c.targets)
        if (!t.Fled() && !t.KnockedOut()) ShowLabel(t);
    for (const BattlerRefs& t : c.targets)
        if (t.battler->pendingDamage > 0) Emit(SeqSetModel, t.side, t.index, HurtVariant(*t.battler));
    Wait(300);
}

void FireStorm(Cast& c) {  // 208
    bool anyShielded = false;
    std::vector<std::pair<BattlerRefs, bool>> hit;
    // Both sides are hit, the caster's included: 100 becomes 50 on the target side and 12 on the
    // other, each rounded up. Each side is tested for the barrier by itself, because c.shielded
    // covers the target side only.
    for (int side : {kSideParty, kSideEnemy}) {
        bool guarded = SpecialEffect == 507 && SpecialEffectSide == side;
        for (const BattlerRefs& t : SideBattlers(side)) {
            if (!Standing(t)) continue;
            int32_t d = ElementDamage(c, t);
            d = side == c.side ? (d + 1) / 2 : (d + 8) / 9;
            if (guarded) {
                d = (d + 1) / 2;
                anyShielded = true;
            }
            t.battler->pendingDamage = int16_t(Cap9999(d));
            Label(*t.label, 1, 2, " DMG", LabelNumber(t.battler->pendingDamage));
            hit.push_back({t, guarded});
        }
    }
    if (anyShielded) SpecialEffectUses += 1;
    OverviewCamera(c.af, 10, 80, 32);
    Sound(106);
    int angle = 0;
    // Sixteen passes, cnt 63 down to 3. cnt % 16 is 15 at 63, 47, 31 and 15, where the camera
    // moves to a new direction.
    for (int cnt = 63; cnt > 0; cnt -= 4, angle += 6) {
        if (cnt % 16 == 15) {
            OverviewCamera(c.af + 4 * cnt, cnt / 12 + 10, 80, 22);
            Sound(164);
        }
        // cnt / -20 goes from -3 to 0, so the mode climbs from 1 to 4 as the ring shrinks and
        // sinks.
        SpriteRing(60, {Units(128), Units(128), Halves(cnt)}, Halves(cnt), 3, angle, 4, 4 + cnt / -20);
        Wait(30);
    }
    CentreBlast(208);
    for (auto& [t, guarded] : hit) {
        if (guarded) ShieldBlock(t.index, t, true);
        HurtPose(t);
    }
    Emit(SeqShow, kKindEffectModel, 0, 0);
}

void IceFall(Cast& c) {  // 304
    auto hit = SideDamage(c, 3, 3, true);
    std::vector<bool> slept;
    for (const BattlerRefs& t : hit) {
        bool ok = CheckStatusHit(*c.caster.battler, *t.battler, 0) != 0;
        if (ok) SetCondition(t, kConditionSleep, 5, true);
        slept.push_back(ok);
    }
    int y0 = c.side == kSideParty ? 140 : 100;
    Sound(3);
    for (int cnt = 48, pass = 0; cnt > 0; cnt -= 2, ++pass) {
        for (int k = 0; k < 3; ++k) {
            int dx = Rand() % 480 / 10;
            int dy = Rand() % 160 / 10;
            SpriteAtPoint(64, Units(104 + dx), Units(y0 + dy), Halves(cnt), 9, 5);
        }
        if (pass == 12) {
            OverviewCamera(c.tf + 16, 24, 72);
            Sound(3);
        }
        Wait(30);
    }
    for (const BattlerRefs& t : c.targets) {
        if (t.Fled()) continue;
        if (c.shielded) ShieldBlock(t.index, t, true);
        if (t.KnockedOut()) continue;
        // hit leaves out knocked-out targets, so the entry is found by battler index, not by
        // position; slept runs parallel to hit.
        for (size_t i = 0; i < hit.size(); ++i)
            if (hit[i].index == t.index) {
                HurtPose(t);
                if (slept[i]) ShowConditionLabel(t, 1);
            }
    }
}

void Waves(Cast& c) {  // 307
    auto hit = SideDamage(c, 0, 1, true);
    int y0 = c.side == kSideParty ? 140 : 100;
    Sound(1);
    Sound(10);
    // The view swings 16 a pass while each pass writes three rows of seven sprites, 168 in all,
    // one unit higher every time.
    for (int pass = 0; pass < 8; ++pass) {
        OverviewCamera(c.tf + 16 * pass, 20, 80);
        if (pass == 4) {
            Sound(1);
            Sound(10);
        }
        for (int row = 0; row < 3; ++row) {
            for (int x = 104; x <= 152; x += 8) {
                int which = Rand() % 20 / 10;
                SpriteAtPoint(which ? 32 : 12, Units(x), Units(y0 + 4 * row), Units(2 + pass), 4, row + 1);
            }
            Wait(6);
        }
    }
    for (const BattlerRefs& t : c.targets) {
        if (t.Fled()) continue;
        if (c.shielded) ShieldBlock(t.index, t, true);
        if (!t.KnockedOut()) HurtPose(t);
    }
    (void)hit;
    Wait(60);
    // Its own SeqEnd tells BuildSpellSequence to add no further ending.
    Emit(SeqEnd);
}

void Tornado(Cast& c) {  // 406
    SideDamage(c, 0, 1, true);
    int y = c.side == kSideParty ? 148 : 108;
    Sound(3);
    ReloadEffectModel(0, 406);
    RegFromAttach(c.caster, 2, 0);
    Emit(SeqPlaceAt, kKindEffectModel, 0, kFromRegister, 0);
    Emit(SeqShow, kKindEffectModel, 0, 1);
    Emit(SeqWalkToAtSpeed, kKindEffectModel, 0, Units(96), Units(y), 0, Units(4));
    Emit(SeqWaitArrived, kKindEffectModel, 0);
    // The model starts at x = 96, so even sweeps go to 160 and odd ones back. There are 1 to 5, by
    // proficiency, and each loop turns the model until it arrives.
    for (int sweep = 0; sweep < 1 + c.prof / 200; ++sweep) {
        Sound(sweep % 2 == 0 ? 135 : 3);
        Emit(SeqWalkToAtSpeed, kKindEffectModel, 0, Units(sweep % 2 == 0 ? 160 : 96), Units(y), 0, Units(3));
        Emit(SeqLoopMark);
        Emit(SeqAddFacing, kKindEffectModel, 0, 24);
        Emit(SeqLoopArrived, kKindEffectModel, 0);
    }
    Emit(SeqShow, kKindEffectModel, 0, 0);
    for (const BattlerRefs& t : c.targets) {
        if (t.Fled()) continue;
        if (c.shielded) ShieldBlock(t.index, t, true);
        if (!t.KnockedOut()) HurtPose(t);
    }
    Wait(60);
    Emit(SeqEnd);
}

// --- healing, raises, drops -------------------------------------------------------------------

void Heal(Cast& c) {  // 101
    const BattlerRefs& t = c.target;
    // A knocked-out target gets 0 and its label stays hidden; healing is stored as negative
    // damage.
    int heal = t.KnockedOut() ? 0 : CalcHealAmount(c.group, 101, *c.caster.battler, *t.battler);
    t.battler->pendingDamage = int16_t(-heal);
    Label(*t.label, 1, 0, "HEAL", LabelNumber(heal));
    TargetCamera(c, t, 8, 96, 20, 64);
    HealingRings(t, c.Star(), 1 + c.prof / 200, 2, {});
    Sound(81);
    if (!t.KnockedOut()) ShowLabel(t);
    for (int slot = 0; slot <= 4; ++slot) {
        RegFromAttach(t, slot, 0);
        SpriteAt(c.Glow(), 0, 5, 2);
    }
}

void HealAll(Cast& c) {  // 105
    for (const BattlerRefs& t : c.targets) {
        if (t.Fled()) continue;
        int heal = t.KnockedOut() ? 0 : CalcHealAmount(c.group, 105, *c.caster.battler, *t.battler);
        t.battler->pendingDamage = int16_t(-heal);
        Label(*t.label, 1, 0, "HEAL", LabelNumber(heal));
    }
    OverviewCamera(c.tf + 32, 20, 80);
    StarSpiral(c.targets, c.Star(), 24, 4, 2, 1, HeightSame, 3, [&] { OverviewCamera(c.tf + 16, 14, 64); });
    HealAllEnding(c.targets, c.Glow());
}

void Revive(Cast& c) {  // 108
    const BattlerRefs& t = c.target;
    bool revived = t.KnockedOut();
    // Only a knocked-out target has its condition cleared; a standing one gets the heal and keeps
    // what it has.
    if (revived) t.battler->pendingCondition = kConditionNone;
    t.battler->pendingDamage = int16_t(-t.battler->maxHp);
    Label(*t.label, 1, 0, "HEAL", " ALL");
    TargetCamera(c, t, 8, 96, 20, 64);
    HealingRings(t, c.Sparkle(), 1 + c.prof / 200, 2, {});
    TargetCamera(c, t, 6, 110, 12, 56);
    Sound(81);
    Sound(167);
    ShowLabel(t);
    if (revived) Emit(SeqSetModel, t.side, t.index, kVariantIdle);
    TurningModelAt(108, t, 1);
}

void RaiseOne(Cast& c, int stat, const char* caption, int sound) {  // 102, 301, 401
    const BattlerRefs& t = c.target;
    // One target gets twice the change that whole-side raises and drops use. RaiseValue may cut it
    // at the ceiling, so the label shows what it returned.
    int amount = 2 * CalcStatChange(*c.caster.battler, c.group);
    int change = RaiseValue(*t.battler, stat, amount);
    Label(*t.label, 1, 0, caption, LabelSigned(change));
    TargetCamera(c, t, 8, 96, 16, 72);
    Point3 T = ModelPosition(t);
    for (int pass = 0, h = 2; pass < 12; ++pass, h += 2) {
        SpriteRing(c.Star(), {T.x, T.y, T.z + Units(h)}, Halves(h / 2), 3, 24 * pass, 1, 1);
        if (h == 12) {
            if (!t.KnockedOut()) ShowLabel(t);
            TargetCamera(c, t, 8, 104, 12, 56);
            Sound(sound);
        }
        Wait(30);
    }
}

void DropSide(Cast& c, int stat, const char* caption, int valueFont, bool skipKnockedOut) {
    for (const BattlerRefs& t : c.targets) {
        if (t.Fled() || (skipKnockedOut && t.KnockedOut())) continue;
        int change = DropValue(*t.battler, stat, CalcStatChange(*c.caster.battler, c.group));
        Label(*t.label, 1, valueFont, caption, LabelSigned(-change));
    }
}

void ShowSideLabels(const Cast& c, bool knockedOutToo) {
    // Fled battlers get no label here; knocked-out ones only on request.
    for (const BattlerRefs& t : c.targets)
        if (!t.Fled() && (knockedOutToo || !t.KnockedOut())) ShowLabel(t);
}

void Weaken(Cast& c) {  // 104
    DropSide(c, kArt, " ART", 2, false);
    OverviewCamera(c.tf, 20, 80);
    Sound(167);
    Emit(SeqFlash, 15, 40);
    ShowSideLabels(c, false);
    Emit(SeqFlash, 7, 40);
}

void SlowAll(Cast& c) {  // 403
    DropSide(c, kSpd, " SPD", 0, false);
    OverviewCamera(c.tf, 20, 80);
    SpriteRain(c.Star(), c.side, 6 - c.prof / 200, 25 - 5 * (c.prof / 200));
    ShowSideLabels(c, true);
    Sound(97);
}

void MindDrop(Cast& c) {  // 505
    DropSide(c, kMgr, " MGR", 2, true);
    OverviewCamera(c.tf, 20, 80);
    SpriteRain(c.Star(), c.side, 6 - c.prof / 200, 25 - 5 * (c.prof / 200));
    Sound(97);
    ShowSideLabels(c, false);
}

void MindRaise(Cast& c) {  // 503
    for (const BattlerRefs& t : c.targets) {
        if (!Standing(t)) continue;
        int change = RaiseValue(*t.battler, kMgr, CalcStatChange(*c.caster.battler, c.group));
        Label(*t.label, 1, 0, " MGR", LabelSigned(change));
    }
    std::vector<BattlerRefs> standing;
    for (const BattlerRefs& t : c.targets)
        if (Standing(t)) standing.push_back(t);
    Sound(96);
    OverviewCamera(c.tf + 32, 20, 80);
    StarSpiral(standing, c.Star(), 24, 4, 2, 1, HeightSame, -1, {});
    Sound(81);
    for (const BattlerRefs& t : standing) ShowLabel(t);
}

void Crush(Cast& c) {  // 305
    for (const BattlerRefs& t : c.targets) {
        if (t.KnockedOut()) continue;
        // Two stats fall, each by its own CalcStatChange; the label gives the second, kDef.
        DropValue(*t.battler, kAtk, CalcStatChange(*c.caster.battler, c.group));
        int change = DropValue(*t.battler, kDef, CalcStatChange(*c.caster.battler, c.group));
        Label(*t.label, 2, 2, "@@@@", LabelSigned(-change));
    }
    OverviewCamera(c.tf, 24, 88);
    int y0 = c.side == kSideParty ? 140 : 100;
    static constexpr int kSounds[] = {2, 34, 49, 35};
    // Fifteen models drop on random spots, x 104..151 and y from y0 to y0 + 15. Each starts 4
    // units higher than the one before, from 40 to 96, and is sent off after a further wait of 30.
    for (int i = 0; i < 15; ++i) {
        ReloadEffectModel(i, 305);
        int dx = Rand() % 480 / 10;
        int dy = Rand() % 160 / 10;
        Emit(SeqPlaceAt, kKindEffectModel, i, Units(128), Units(128), Units(40 + 4 * i));
        Emit(SeqShow, kKindEffectModel, i, 1);
        Emit(SeqSlideToAtSpeed, kKindEffectModel, i, Units(104 + dx), Units(y0 + dy), 0, Units(4));
        Sound(kSounds[i % 4]);
        Wait(30);
    }
    Emit(SeqLoopMark);
    for (int i = 0; i < 15; ++i) {
        RegFromAttach(kKindEffectModel, i, 0, 0);
        SpriteAt(c.Glow(), 0, 4, 1);
    }
    // Model 14 starts last and highest, so the loop waits for that one.
    Emit(SeqLoopArrived, kKindEffectModel, 14);
    for (int i = 0; i < 15; ++i) Emit(SeqShow, kKindEffectModel, i, 0);
    ShowSideLabels(c, false);
}

// --- conditions -------------------------------------------------------------------------------

void Cure(Cast& c) {  // 103
    const BattlerRefs& t = c.target;
    if (!t.KnockedOut()) t.battler->pendingCondition = kConditionNone;
    Label(*t.label, 1, 1, "CURE", "    ");
    TargetCamera(c, t, 8, 96, 16, 72);
    RisingRings(t, c.Sparkle(), 7 + c.prof / 200, 5, 1, 60, 6, [&] {
        if (!t.KnockedOut()) {
            ShowLabel(t);
            ShowConditionLabel(t, 0);
        }
        TargetCamera(c, t, 8, 104, 12, 56);
        Sound(81);
    });
}

void Berserk(Cast& c) {  // 204
    const BattlerRefs& t = c.target;
    // Works on the caster's own side alone; no hit check is made.
    bool ok = t.side == c.caster.side && !t.KnockedOut();
    if (ok) {
        SetCondition(t, kConditionBerserk, 9, false);
        // Rand() % 20 / 10 is 0 or 1, so the duration is 3 or 4.
        t.battler->duration = 3 + Rand() % 20 / 10;
    } else {
        Label(*t.label, 1, 0, "MISS", "    ");
    }
    TargetCamera(c, t, 8, 96, 16, 72);
    RisingRings(t, c.Sparkle(), 7 + c.prof / 200, 5, 3, 60, -1, {});
    Sound(187);
    if (ok)
        ShowConditionLabel(t, 1);
    else
        ShowLabel(t);
}

void SingleCondition(Cast& c, int32_t condition, int picture, int power, bool closerCamera) {  // 407, 504
    const BattlerRefs& t = c.target;
    bool ok = !t.KnockedOut() && CheckStatusHit(*c.caster.battler, *t.battler, power);
    if (ok)
        SetCondition(t, condition, picture, false);
    else
        Label(*t.label, 1, 1, "MISS", "    ");
    TargetCamera(c, t, 8, 96, 16, 72);
    // Passing -1 keeps the closer shot from being taken; 6 takes it at the seventh ring, so there
    // must be at least 7 passes, as 7 + prof / 200 ensures.
    RisingRings(t, c.Sparkle(), 7 + c.prof / 200, 5, 1, 60, closerCamera ? 6 : -1,
                [&] { TargetCamera(c, t, 8, 104, 12, 56); });
    Sound(97);
    if (ok) {
        ShowConditionLabel(t, 1);
        // Confusion alone also changes the pose, and on a miss it leaves a knocked-out target's
        // label hidden and waits 300.
        if (condition == kConditionConfusion) Emit(SeqSetModel, t.side, t.index, kVariantHurt);
    } else if (condition == kConditionConfusion) {
        if (!t.KnockedOut()) ShowLabel(t);
        Wait(300);
    } else {
        ShowLabel(t);
    }
}

void Paralyse(Cast& c) {  // 501
    std::vector<bool> ok;
    for (const BattlerRefs& t : c.targets) {
        // ok needs an entry for each target, a fled one included, since the loop below uses the
        // same index for both.
        bool hit = false;
        if (!t.Fled()) {
            hit = !t.KnockedOut() && CheckStatusHit(*c.caster.battler, *t.battler, 150);
            if (hit)
                SetCondition(t, kConditionParalysis, 6, true);
            else
                Label(*t.label, 1, 1, "MISS", "    ");
        }
        ok.push_back(hit);
    }
    OverviewCamera(c.tf, 20, 80);
    Sound(95);
    SpriteRain(61, c.side, 6 - c.prof / 200, 25 - 5 * (c.prof / 200));
    Sound(97);
    for (size_t i = 0; i < c.targets.size(); ++i) {
        if (c.targets[i].Fled()) continue;
        if (ok[i])
            ShowConditionLabel(c.targets[i], 1);
        else
            ShowLabel(c.targets[i]);
    }
}

void Weakness(Cast& c) {  // 502
    const BattlerRefs& t = c.target;
    // Searches typeDefence[3..7] for the smallest value. The strict comparison keeps the first of
    // equals: 40, 20, 20, 60, 50 gives k = 1. If none is below 999, k stays 0.
    int k = 0;
    int lowest = 999;
    for (int e = 1; e <= 5; ++e) {
        int v = t.character->typeDefence[size_t(2 + e)];
        if (v < lowest) {
            lowest = v;
            k = e - 1;
        }
    }
    Label(*t.label, 2, 0, "WEAK", " <> ");
    // The condition label is borrowed to show the result, so its picture and visibility are saved
    // here and put back at the end.
    int previous = t.conditionLabel->transitionWeight;
    int wasVisible = t.conditionLabel->visible;
    TargetCamera(c, t, 8, 96, 16, 72);
    Sound(95);
    Sound(97);
    Sound(96);
    for (int h = 0; h <= 18; h += 6) {
        SpriteAtPoint(61, t.model->x, t.model->y, t.model->z + Units(h), h / 6 + 4, h / 5 + 1);
        Wait(5);
    }
    Emit(SeqSetModel, t.side + kKindConditionLabel, t.index, 40 + k);
    ShowLabel(t);
    ShowConditionLabel(t, 1);
    for (int twice = 0; twice < 2; ++twice) {
        Sound(93);
        Wait(1920);
    }
    Emit(SeqSetModel, t.side + kKindConditionLabel, t.index, previous);
    ShowConditionLabel(t, wasVisible);
}

void Drain(Cast& c) {  // 506
    const BattlerRefs& t = c.target;
    Battler& caster = *c.caster.battler;
    // The target can't lose more MP than it has; the inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    int32_t d = t.KnockedOut() ? 0 : std::clamp<int32_t>(ElementDamage(c, t), 0, std::max<int16_t>(t.battler->mp, 0));
    t.battler->mp = int16_t(t.battler->mp - d);
    // The caster takes just what fits: with 95 of 100 MP and d = 30 the target still loses 30
    // while the caster gains 5. The room is counted after the spell's cost was paid.
    int gain = std::clamp<int32_t>(d, 0, std::max(0, caster.maxMp - caster.mp));
    caster.mp = int16_t(caster.mp + gain);
    Label(*t.label, 1, 2, " MP ", LabelSigned(-d));
    Label(*c.caster.label, 1, 0, " MP ", LabelSigned(gain));
    TargetCamera(c, t, 8, 96, 16, 72);
    Sound(96);
    Sound(95);
    for (int h = 0; h <= 18; h += 6) {
        SpriteAtPoint(61, t.model->x, t.model->y, t.model->z + Units(h), h / 6 + 4, h / 5 + 1);
        Wait(5);
    }
    ShowLabel(t);
    Sound(95);
    for (int step = 0; step < 10; ++step) {
        Emit(SeqRegSet, 0, 0, 0, t.model->x, t.model->y, Units(24));
        Emit(SeqRegSet, 0, 0, 1, c.caster.model->x, c.caster.model->y, Units(24));
        BlendRegisters(step, 10);
        SpriteAt(61, 0, 4, step / 3 + 1);
        Wait(90);
    }
    Sound(92);
    for (int h = 24; h >= 0; h -= 6) {
        SpriteAtPoint(61, c.caster.model->x, c.caster.model->y, c.caster.model->z + Units(h), h / 6 + 4, h / 5 + 1);
        Wait(5);
    }
    ShowLabel(c.caster);
}

// --- escape, flight, blow-away ----------------------------------------------------------------

void Escape(Cast& c) {  // 303
    // The MP is already spent when escape is forbidden; nobody gets a pending condition then.
    if (EscapeForbidden) {
        Label(*c.caster.label, 2, 0, "MISS", "    ");
        ShowLabel(c.caster);
        return;
    }
    std::vector<BattlerRefs> escapers;
    for (const BattlerRefs& b : SideBattlers(c.caster.side))
        if (!b.KnockedOut()) {
            b.battler->pendingCondition = kConditionFled;
            escapers.push_back(b);
        }
    Sound(98);
    Camera(Units(128), Units(128), Units(12), c.af, 30, Units(64));
    EscapeSpiral(c.caster.side, [&] { Camera(Units(128), Units(128), Units(12), c.af, 2, Units(96)); });
    for (const BattlerRefs& b : escapers) RunAway(b);
}

void Float(Cast& c) {  // 405
    for (const BattlerRefs& t : c.targets) t.battler->flying = 1;
    OverviewCamera(c.tf, 20, 80);
    Sound(96);
    for (int cnt = 0, pass = 0; cnt <= 20; cnt += 4, ++pass) {
        for (const BattlerRefs& t : c.targets) {
            if (t.Fled()) continue;
            Point3 p = ModelPosition(t);
            p.z += Units(cnt);
            SpriteRing(62, p, Units(cnt / 4), 3, 20 * pass, 2, 1);
        }
        if (pass == 3) OverviewCamera(c.tf + 16, 14, 64);
        Wait(30);
    }
    Wait(60);
    Emit(SeqEnd);
}

void BlowAway(Cast& c) {  // 404
    std::vector<BattlerRefs> gone, missed;
    // Works on the enemies whatever side was aimed at; c.targets is not used.
    for (const BattlerRefs& t : SideBattlers(kSideEnemy)) {
        if (EscapeForbidden) {
            Label(*t.label, 1, 1, "MISS", "    ");
            missed.push_back(t);
            continue;
        }
        // roll is 0..19. Equal levels give 5 > roll, 5 of the 20 values; a lead of 15 levels can't
        // fail, and a caster 5 levels lower can't succeed.
        int roll = Rand() % 200 / 10;
        if (c.caster.battler->level - t.battler->level + 5 > roll) {
            // A knocked-out enemy that passes the roll lands in neither list and stays where it
            // is.
            if (!t.KnockedOut()) {
                t.battler->pendingCondition = kConditionFled;
                gone.push_back(t);
            }
        } else {
            Label(*t.label, 1, 1, "MISS", "    ");
            missed.push_back(t);
        }
    }
    Camera(Units(128), Units(128), Units(12), 192, 22, Units(80));
    Sound(148);
    static constexpr int kX[] = {108, 128, 148};
    for (int i = 0; i < 3; ++i) {
        ReloadEffectModel(i, 404);
        Emit(SeqPlaceAt, kKindEffectModel, i, Units(kX[i]), Units(192), 0);
        Emit(SeqShow, kKindEffectModel, i, 1);
        Emit(SeqSlideToAtSpeed, kKindEffectModel, i, Units(kX[i]), Units(64), 0, Units(4));
    }
    Emit(SeqWaitArrived, kKindEffectModel, 0);
    for (int i = 0; i < 3; ++i) Emit(SeqShow, kKindEffectModel, i, 0);
    Camera(Units(128), Units(128), Units(12), 192, 2, Units(96));
    for (const BattlerRefs& t : gone) {
        Sound(135);
        Emit(SeqSetModel, t.side, t.index, kVariantMoving);
        Emit(SeqTurnTo, t.side, t.index, 192);
        Emit(SeqWalkTo, t.side, t.index, Units(128), Units(64), 0);
        Emit(SeqWaitArrived2, t.side, t.index, 1);
        Emit(SeqShow, t.side, t.index, 0);
        Emit(SeqShow, t.side + kKindShadow, t.index, 0);
    }
    for (const BattlerRefs& t : missed)
        if (!t.KnockedOut()) ShowLabel(t);
}

// --- the field spells -------------------------------------------------------------------------

void ViewsFromAbove(const Cast& c, int soundAfterSecond) {
    // Four shots, a quarter turn apart and 20 units closer each time. The last has no wait, so the
    // caller's next command follows at once.
    static constexpr int kDistance[] = {80, 60, 40, 20};
    for (int v = 0; v < 4; ++v) {
        Camera(Units(128), Units(128), Units(32), c.af + 64 * v, 64, Units(kDistance[v]));
        if (v == 1 && soundAfterSecond >= 0) Sound(soundAfterSecond);
        if (v < 3) Wait(400);
    }
}

void Barrier(Cast& c, int id, int startSound, int endSound) {  // 308, 507
    // These globals are set during the build, but the effect itself is switched on by SeqSetEffect
    // at the end of the sequence.
    SpecialEffectUses = 0;
    SpecialEffectSide = c.side;
    SpecialEffectPower = c.prof;
    Sound(startSound);
    // Slots run down from 15, one for each target that has not fled; slot 15 is therefore the
    // first placed, and the wait below watches it.
    int actor = 15;
    for (const BattlerRefs& t : c.targets) {
        if (t.Fled() || actor < 0) continue;
        ReloadEffectModel(actor, id);
        Emit(SeqPlaceAt, kKindEffectModel, actor, t.model->x, t.model->y + Units(t.side == kSideParty ? -8 : 8), 0);
        Emit(SeqSetFacing, kKindEffectModel, actor, 0);
        Emit(SeqShow, kKindEffectModel, actor, 1);
        Emit(SeqTurnTo, kKindEffectModel, actor, 64);
        --actor;
    }
    Emit(SeqWaitArrived, kKindEffectModel, 15);
    Sound(endSound);
    Emit(SeqSetEffect, id);
}

void Darkness(Cast& c) {  // 106
    SpecialEffectPower = c.prof;
    SpecialEffectUses = 0;
    SetStageFloor(2 * StageIndex + 1);
    Sound(15);
    ViewsFromAbove(c, -1);
    // SpecialEffect 106 is what CommonFrame tests to turn a cast into a miss.
    Emit(SeqSetEffect, 106);
}

void FireWall(Cast& c) {  // 207
    SpecialEffectUses = 0;
    SpecialEffectPower = c.prof;
    // Copies of the caster's values, taken now so that they stay fixed whatever happens to the
    // caster afterwards.
    SpecialEffectBase = c.caster.character->typeAttack[4];
    SpecialEffectMagic = c.caster.battler->combat[kMgc];
    Sound(106);
    ViewsFromAbove(c, 59);
    Emit(SeqFlash, kFlashRed, 50);
    Emit(SeqSetEffect, 207);
}

void SpellCase(Cast& c) {
    // Functions that read c.target run only with a single target, since its pointers are null
    // otherwise. An unlisted id gets the shared frame and ending with nothing between.
    auto one = [&] { return c.single; };
    switch (c.spell.id) {
        case 101: if (one()) Heal(c); break;
        case 102: if (one()) RaiseOne(c, kArt, " ART", 81); break;
        case 103: if (one()) Cure(c); break;
        case 104: Weaken(c); break;
        case 105: HealAll(c); break;
        case 106: Darkness(c); break;
        case 107: HolyWheel(c); break;
        case 108: if (one()) Revive(c); break;
        case 201: if (one()) FireBolt(c); break;
        case 202: if (one()) FlyingDamage(c, 202, 187, -1, false); break;
        case 203: FireStream(c); break;
        case 204: if (one()) Berserk(c); break;
        case 205: FireRain(c); break;
        case 206: RandomHits(c, false); break;
        case 207: FireWall(c); break;
        case 208: FireStorm(c); break;
        case 301: if (one()) RaiseOne(c, kDef, " DEF", 81); break;
        case 302: if (one()) FlyingDamage(c, 302, -1, 45, false); break;
        case 303: Escape(c); break;
        case 304: IceFall(c); break;
        case 305: Crush(c); break;
        case 306:
            Wait(60);
            Emit(SeqEnd);
            break;
        case 307: Waves(c); break;
        case 308: Barrier(c, 308, 98, 94); break;
        case 401: if (one()) RaiseOne(c, kSpd, " SPD", 135); break;
        case 402: if (one()) FlyingDamage(c, 402, -1, 116, true); break;
        case 403: SlowAll(c); break;
        case 404: BlowAway(c); break;
        case 405: Float(c); break;
        case 406: Tornado(c); break;
        case 407: if (one()) SingleCondition(c, kConditionSilence, 8, 50, false); break;
        case 408: RandomHits(c, true); break;
        case 501: Paralyse(c); break;
        case 502: if (one()) Weakness(c); break;
        case 503: MindRaise(c); break;
        case 504: if (one()) SingleCondition(c, kConditionConfusion, 7, 50, true); break;
        case 505: MindDrop(c); break;
        case 506: if (one()) Drain(c); break;
        case 507: Barrier(c, 507, 95, 91); break;
        case 508: if (one()) SoulBolt(c); break;
        default: break;
    }
}

}  // namespace

void BuildSpellSequence() {
    Cast c;
    // On false the sequence is already complete, either the lone SeqEnd or the MISS ending.
    if (!CommonFrame(c)) return;
    // Remembers the count so that an end is looked for only if the case added commands.
    int before = SequenceCount;
    SpellCase(c);
    // Cases that close themselves leave their own end behind.
    bool closed = SequenceCount > before && BattleSequence[size_t(SequenceCount - 1)].opcode == SeqEnd;
    SealSequence();
    if (!closed) {
        Wait(500);
        Emit(SeqEnd);
    }
}

}  // namespace qv
