/*
 * Steps and draws the battle scene and keeps its camera, tint and fire state. UpdateBattleFrame
 * divides time in two ways: whole steps of kWorldStep move battlers, labels, tint and camera,
 * while model animation, fire rows and sprites work from the frame's own dt. StepBattlerMovement
 * follows the placements and move states that the sequence player sets, and reports back through
 * moveState, which the player's waits test. The steps run before the camera is set and the draw
 * list is built, so the picture shows the positions they produced.
 */
#include "battle/stage.h"

#include <algorithm>
#include <limits>

#include "battle/battle_display.h"
#include "battle/build_util.h"
#include "battle/records.h"
#include "battle/state.h"
#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "engine/model_triangles.h"
#include "engine/scene.h"
#include "engine/sound.h"
#include "engine/geometry.h"
#include "field/main_frame.h"
#include "field/state.h"

namespace qv {

BattleCamera BattleCameraCurrent{};
BattleCamera BattleCameraTarget{};
// The view to come back to: SeqCameraTarget saves it, and ApplyBattleCameraMode copies it to the
// target when auto mode resumes.
BattleCamera BattleCameraDefault{};
int32_t CameraMode = kCameraAuto;
uint32_t StepAccumulator = 0;
int32_t TintLevel = 0;
int32_t TintDelta = 0;
int32_t TintApplied = 0;
uint32_t FireClock = 0;
int32_t FireHeight = 0;

namespace {

constexpr int32_t Units(double v) { return int32_t(v * 65536.0); }
constexpr int32_t kStandardFocal = Units(320.0);
constexpr int kFireWallEffect = 207;
constexpr int kFloorSwapEffect = 106;
constexpr int kFireSprite = 11;
constexpr int kLabelFrames = 8;
constexpr int kSpriteFrames = 8;

int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The distance the move functions measure: the differences cut to sixteenths, their length
// times 256, so 1.0 of it is a sixteenth of a world unit.
int32_t MeasuredDistance(const SceneObject& o, int32_t tx, int32_t ty, int32_t tz) {
    auto diff = [](int32_t a, int32_t b) { return int32_t((int64_t(b) - a) / 16); };
    int64_t dx = diff(o.x, tx), dy = diff(o.y, ty), dz = diff(o.z, tz);
    // One unit along x gives dx = 4096 and a square of 256, or 1/16 and 1/256 in 16.16; the root
    // times 256 is 16.0. An axis less than a sixteenth of a unit off shifts down to 0.
    int64_t sq = ((dx * dx) >> 16) + ((dy * dy) >> 16) + ((dz * dz) >> 16);
    return Saturate(int64_t(FixedSqrt(Saturate(sq))) * 256);
}

int32_t Whole(uint8_t v) { return int32_t(v) << 16; }

// Clamped move toward a whole-unit point; reports the distance left after the step.
int32_t ClampedStep(SceneObject& o, int32_t tx, int32_t ty, int32_t tz, int32_t speed, int32_t maximum,
                    int32_t minimum) {
    MoveTowardClamped(o.x, o.y, o.z, tx, ty, tz, speed, maximum, minimum);
    return MeasuredDistance(o, tx, ty, tz);
}

// Move at a given speed; true once within the arrival distance, or standing on the target
// (a speed of 0 would never come closer than 0).
bool FineStepArrives(SceneObject& o, int32_t tx, int32_t ty, int32_t tz, int32_t speed8, int32_t speed4) {
    MoveTowardFine(o.x, o.y, o.z, tx, ty, tz, speed8);
    const int32_t left = MeasuredDistance(o, tx, ty, tz);
    return left < speed4 || left == 0;
}

int32_t FlyingBob(uint8_t phase) { return WrapAdd(SineTable[size_t(4 * (phase & 63))], 2); }

void Turn(SceneObject& o, int toward, int divisor, int measureFrom) {
    // The step shrinks as the facing gets closer, and the + 1 keeps it from becoming 0 before the
    // goal: a distance of 64 with divisor 8 gives 9. measureFrom affects only the size of the
    // step.
    o.yaw = uint16_t(TurnToward(o.yaw & 255, toward & 255, AngleDistance(o.yaw & 255, measureFrom & 255) / divisor + 1) & 255);
}

// A one-shot cast pose has played out: back to the idle model, started from its first frame.
void EndOneShotPose(BattlerPlacement& p, SceneObject& o, const Battler& b) {
    const NameList& list = b.side == kSideParty ? UserModelList : EnemyModelList;
    p.variant = uint8_t(kVariantIdle);
    MimEntry* old = o.descriptor;
    std::string name = ModelVariantName(list, p.modelIndex, p.variant);
    o.descriptor = name.empty() ? nullptr : MimLoad(name);
    o.drawFlags = 0;
    o.animTime = 0;
    o.loopCount = 0;
    o.eventHistory = 0;
    if (old) MimRelease(old);
}

void StepCamera() {
    if (CameraMode == kCameraAuto) {
        EaseBattleCamera();
        return;
    }
    if (BattleState == kBattleStateOpening) return;
    BattleViewDisplay::MouseDelta drag;
    if (BattleViewDisplay* view = GetBattleViewDisplay()) drag = view->TakeMouseDelta();
    const int32_t yaw = (drag.yaw + 4) / 5;
    const int32_t pitch = (drag.pitch + 4) / 5;
    const int32_t distance = (drag.distance + 4) / 5;
    BattleCamera& t = BattleCameraTarget;
    t.pitch = std::clamp(t.pitch - pitch, 0, 64);
    t.distance = Saturate(std::clamp<int64_t>(int64_t(t.distance) + int64_t(distance) * Units(0.5), Units(50.0),
                                              Units(180.0)));
    t.x = Units(128.0);
    t.y = Units(128.0);
    t.z = Units(12.0);
    t.focal = kStandardFocal;
    t.yaw = (t.yaw + yaw) & 255;
    if (CameraMode == kCameraActorEye || CameraMode == kCameraTargetEye) FollowBattleCamera(CameraMode);
    EaseBattleCamera();
}

void StepTint() {
    if (ElementTintMask < 0) return;
    TintLevel = WrapAdd(TintLevel, TintDelta);
    // The level swings between two bounds by 4 a step. With a nonzero mask, 380 + 4 passes the
    // top, so the level becomes 383 and the delta -4. A level of 0 is first pulled up to the lower
    // bound, which also sets the delta.
    const int32_t low = ElementTintMask ? 256 : 128, high = ElementTintMask ? 383 : 255;
    if (TintLevel < low) {
        TintLevel = low;
        TintDelta = 4;
    } else if (TintLevel > high) {
        TintLevel = high;
        TintDelta = -4;
    }
}

void AnimateConditionLabel(SceneObject& label) {
    if (!IsVisible(label)) return;
    // yaw serves as a tick counter and animTime as the picture number: a new picture every 8
    // steps, the full round in 64.
    label.yaw = uint16_t(label.yaw + 1);
    if (label.yaw >= kLabelFrames) {
        label.yaw = 0;
        label.animTime = (label.animTime + 1) % kLabelFrames;
    }
}

void WorldStep() {
    // The effect has used up its power: 250 / 100 is 2, so a use count of 3 ends it. Clearing
    // SpecialEffect below keeps the floor from being reloaded on each later step.
    if (SpecialEffectPower / 100 < SpecialEffectUses) {
        if (SpecialEffect == kFloorSwapEffect) {
            std::string_view name = StageTopList.Name(2 * StageIndex);
            if (TimEntry* floor = name.empty() ? nullptr : TimLoad(name)) {
                if (floor->pixels) {
                    ScopedLock texels(floor->pixels);
                    SetFloorTexture(std::span<const uint8_t>(texels.p, MemSize(floor->pixels)));
                }
                TimRelease(floor);
            }
        }
        SpecialEffect = 0;
    }
    for (int i = 0; i < kMaxEffectActors; ++i)
        if (IsVisible(EffectActorModels[size_t(i)]))
            StepBattlerMovement(EffectActorPlacements[size_t(i)], EffectActorModels[size_t(i)], EffectActors[size_t(i)]);
    for (int i = 0; i < SideCount(kSideParty); ++i)
        StepBattlerMovement(PartyPlacements[size_t(i)], PartyModels[size_t(i)], PartyBattlers[size_t(i)]);
    for (int i = 0; i < SideCount(kSideEnemy); ++i)
        StepBattlerMovement(EnemyPlacements[size_t(i)], EnemyModels[size_t(i)], EnemyBattlers[size_t(i)]);
    for (int i = 0; i < SideCount(kSideParty); ++i) AnimateConditionLabel(PartyConditionLabels[size_t(i)]);
    for (int i = 0; i < SideCount(kSideEnemy); ++i) AnimateConditionLabel(EnemyConditionLabels[size_t(i)]);
    StepTint();
    StepCamera();
}

// The model's animation clock and its event tracks for one frame of dt units.
void AnimateModel(SceneObject& o, uint32_t dt) {
    // A model that could not be loaded has no clock: it counts a pass each frame, so a sequence
    // waiting on its motion goes on instead of waiting for ever.
    if (!o.descriptor) {
        o.loopCount = uint16_t(o.loopCount + 1);
        return;
    }
    const MimEntry& mim = *o.descriptor;
    const uint64_t start = uint64_t(mim.loopStart) * 100, end = uint64_t(mim.loopEnd) * 100;
    const uint64_t step = uint64_t(mim.speed) * dt / 30;
    uint64_t time = o.animTime;
    // Times are hundredths of an animation frame, and a pass is counted both on leaving loopStart
    // and on reaching loopEnd. With loopStart 0, loopEnd 20, speed 100 and dt 30 a step is 100:
    // the first step counts 1, the twentieth reaches 2000, counts 2 and returns to 0, and the next
    // counts 3. The player's waits and the pose limit in StepBattlerMovement depend on this.
    if (time <= start && time + step > start) o.loopCount = uint16_t(o.loopCount + 1);
    time += step;
    if (time >= end) {
        o.loopCount = uint16_t(o.loopCount + 1);
        time = start;
    }
    o.animTime = uint32_t(std::min<uint64_t>(time, std::numeric_limits<uint32_t>::max()));

    if (!mim.events) return;
    const uint32_t frame = std::min<uint32_t>(o.animTime / 100, kAnimFrames - 1);
    int32_t flags = 0;
    {
        ScopedLock tracks(mim.events);
        if (MemSize(mim.events) >= size_t(kEventTracks) * kAnimFrames)
            for (int n = 0; n < kEventTracks; ++n)
                if (tracks.p[size_t(n) * kAnimFrames + frame]) flags |= 1 << n;
    }
    const int32_t old = o.eventHistory;
    // Older flags move up one byte per frame, the layout AnimEventHolds reads. A sound starts only
    // if its bit was clear the frame before, so a track set over several frames plays it once.
    o.eventHistory = int32_t((uint32_t(old) << 8) | uint32_t(flags));
    const int32_t rose = flags & ~old;
    if ((rose & 1) && mim.sound1 != kNoSound) SoundPlay(mim.sound1);
    if ((rose & 2) && mim.sound2 != kNoSound) SoundPlay(mim.sound2);
}

void ListBattler(SceneObject& model, SceneObject& popup, SceneObject& condition, SceneObject& shadow) {
    int32_t x, y, z;
    GetAttachPointPosition(model, 2, x, y, z);
    shadow.x = x;
    shadow.y = y;
    shadow.z = z;
    if (IsVisible(popup)) {
        popup.x = x;
        popup.y = y;
        popup.z = WrapAdd(z, Units(13.0));
        AddBattleDrawItem(&popup);
    }
    if (IsVisible(condition)) {
        condition.x = x;
        condition.y = y;
        condition.z = WrapAdd(z, Units(9.0));
        AddBattleDrawItem(&condition);
    }
    shadow.z = 0;
    AddBattleDrawItemBehind(&shadow);
    AddBattleDrawItem(&model);
}

void FireWall(uint32_t dt) {
    FireClock += dt;
    if (SpecialEffect != kFireWallEffect) return;
    // The clock also runs while the effect is off, so this cap limits the catch-up to 600 / 120 =
    // 5 rows.
    FireClock = std::min<uint32_t>(FireClock, 600);
    while (FireClock >= 120) {
        // Seven sprites from x = 104 to 152 make one row. Rows climb through heights 0, 4 up to 20
        // and then restart at 0; the last argument goes from 1 to 3 with the height.
        for (int k = 0; k < 7; ++k)
            SpawnEffectSprite(Units(104.0 + 8.0 * k), Units(128.0), FireHeight, kFireSprite, 3, (FireHeight >> 16) / 8 + 1);
        FireHeight = WrapAdd(FireHeight, Units(4.0));
        if (FireHeight >= Units(24.0)) FireHeight = 0;
        FireClock -= 120;
    }
}

void AdvanceSprites(uint32_t dt) {
    const uint32_t steps = dt >= kWorldStep ? dt / kWorldStep : 0;
    for (SceneObject& s : EffectSprites) {
        if (!s.sprite) continue;
        if (steps) {
            // The ticks of several steps at once: a frame every `duration` ticks.
            const uint64_t duration = std::max<uint16_t>(s.loopCount, 1);
            // In a sprite, loopCount is the ticks per picture, yaw the ticks so far and animTime
            // the picture. With duration 3, yaw 2 and 5 steps there are 7 ticks: two pictures on,
            // 1 tick left. Past the eighth picture the texture is released and the sprite is not
            // listed.
            const uint64_t ticks = uint64_t(s.yaw) + steps;
            const uint64_t frame = uint64_t(s.animTime) + ticks / duration;
            s.yaw = uint16_t(ticks % duration);
            if (frame >= kSpriteFrames) {
                ReleaseObjectTexture(s);
                continue;
            }
            s.animTime = uint32_t(frame);
        }
        AddBattleDrawItem(&s);
    }
}

void ApplyTint(BattleViewDisplay* view) {
    if (ElementTintMask >= 0) {
        const int32_t l = TintLevel;
        if (view) {
            // Mask 0 changes all three channels together. Otherwise bit values 2, 4 and 1 select
            // the first, second and third argument, and a channel without its bit stays at 255.
            if (ElementTintMask == 0)
                view->SetLightColour(l, l, l);
            else
                view->SetLightColour(ElementTintMask & 2 ? l : 255, ElementTintMask & 4 ? l : 255,
                                     ElementTintMask & 1 ? l : 255);
        }
        TintApplied = 1;
    } else if (TintApplied) {
        if (view) view->SetLightColour(255, 255, 255);
        TintApplied = 0;
    }
}

}  // namespace

void ApplyBattleCameraMode(int mode) {
    static constexpr BattleCamera kFixed[3] = {
        {Units(128.0), Units(128.0), Units(12.0), 128, 0, Units(80.0), kStandardFocal},
        {Units(128.0), Units(128.0), Units(12.0), 128, 64, Units(80.0), kStandardFocal},
        {Units(128.0), Units(128.0), Units(12.0), 224, 18, Units(96.0), kStandardFocal},
    };
    if (mode >= 1 && mode <= 3) {
        BattleCameraTarget = kFixed[mode - 1];
        CameraMode = mode;
    } else if (mode == kCameraActorEye || mode == kCameraTargetEye) {
        CameraMode = mode;
    } else {
        BattleCameraTarget = BattleCameraDefault;
        // Set separately because SeqCameraTarget gives no focal length; the saved default carries
        // whatever the target had then.
        BattleCameraTarget.focal = kStandardFocal;
        CameraMode = kCameraAuto;
    }
}

void EaseBattleCamera() {
    BattleCamera& c = BattleCameraCurrent;
    const BattleCamera& t = BattleCameraTarget;
    auto ease = [](int32_t& cur, int32_t target) {
        // Covers 15/16 of the gap: 16.0 becomes 1.0, then 1/16. The arithmetic is 64-bit because a
        // 16.16 gap times 15 can overflow 32 bits.
        cur = Saturate(int64_t(cur) + (int64_t(target) - cur) * 15 / 16);
    };
    ease(c.x, t.x);
    ease(c.y, t.y);
    ease(c.z, t.z);
    ease(c.distance, t.distance);
    c.yaw = TurnToward(c.yaw, t.yaw, AngleDistance(c.yaw, t.yaw) / 32 + 1);
    c.pitch = TurnToward(c.pitch, t.pitch, AngleDistance(c.pitch, t.pitch) / 32 + 1);
    c.focal = t.focal;
}

void FollowBattleCamera(int32_t mode) {
    const bool actor = mode == kCameraActorEye;
    const int32_t side = actor ? CurrentAction.actorSide : CurrentAction.targetSide;
    const int32_t index = actor ? CurrentAction.actorIndex : CurrentAction.targetIndex;
    SceneObject* o = nullptr;
    if (side == kSideParty) {
        if (index >= 0 && index < SideCount(kSideParty)) o = &PartyModels[size_t(index)];
    } else if (index >= 0 && index < SideCount(kSideEnemy)) {
        o = &EnemyModels[size_t(index)];
    }
    BattleCamera& t = BattleCameraTarget;
    if (o) {
        int32_t x, y, z;
        // Attach point 3 is preferred, then point 2 raised by 2 units. If both fail, the x, y and
        // z left by the last call are used, so GetAttachPointPosition has to write them even when
        // it returns false.
        if (!GetAttachPointPosition(*o, 3, x, y, z)) {
            if (GetAttachPointPosition(*o, 2, x, y, z))
                z = WrapAdd(z, Units(2.0));
            else
                z = WrapAdd(z, Units(4.0));
        }
        t.x = x;
        t.y = y;
        t.z = z;
        t.focal = Units(160.0);
        t.yaw = (128 - int(o->yaw)) & 255;
    } else {
        const bool party = side == kSideParty;
        t.x = Units(128.0);
        t.y = party ? Units(192.0) : Units(64.0);
        t.z = Units(8.0);
        t.focal = Units(240.0);
        t.yaw = party ? 192 : 64;
    }
    t.z = std::max(WrapAdd(t.z, Units(2.0)), Units(2.0));
    t.pitch = 0;
    t.distance = -Units(0.5);
    BattleCameraCurrent = t;
}

void StepBattlerMovement(BattlerPlacement& p, SceneObject& o, Battler& b) {
    // These variants go back to idle once loopCount passes 4. Effect actors are left out because
    // EndOneShotPose chooses between the party and enemy model lists only.
    if (p.variant >= 0xA0 && p.variant <= 0xA4 && o.loopCount > 4 && (b.side == kSideParty || b.side == kSideEnemy))
        EndOneShotPose(p, o, b);
    if (b.flying) {
        // Cancels the offset that the previous step subtracted with this same phase, so the
        // distances and moves below work on the plain height. The last line then applies the
        // offset for the advanced phase; the two must stay paired or the height drifts.
        o.z = WrapAdd(o.z, FlyingBob(b.phase));
        b.phase = uint8_t(b.phase + 1);
    }
    const int32_t hx = Whole(p.homeX), hy = Whole(p.homeY), hz = Whole(p.homeZ);
    const int32_t tx = Whole(p.targetX), ty = Whole(p.targetY), tz = Whole(p.targetZ);
    // Measured from home, and used for the moves to a target as well: their speed is d / 4 with
    // limits of 2.0 and 8.0, so a battler gains speed as it gets farther from home. At d = 20.0 it
    // is 5.0.
    const int32_t d = MeasuredDistance(o, hx, hy, hz);
    const int32_t speed8 = Saturate(int64_t(b.speed) * 8), speed4 = Saturate(int64_t(b.speed) * 4);
    auto faceTarget = [&](int divisor) {
        p.targetFacing = uint8_t(FixedAngle(WrapSub(tx, o.x), WrapSub(ty, o.y)));
        Turn(o, p.targetFacing, divisor, p.targetFacing);
    };
    switch (b.moveState) {
    case kMoveHome:
        // The turn's step is measured from the target facing, not the home facing.
        Turn(o, p.homeFacing, 16, p.targetFacing);
        // A battler more than an eighth of a unit from home starts back on its own, without a
        // command.
        if (d > Units(2.0)) b.moveState = kMoveReturn;
        break;
    case kMoveReturn:
        Turn(o, p.homeFacing, 16, p.targetFacing);
        if (ClampedStep(o, hx, hy, hz, d / 3, Units(12.0), Units(3.0)) < Units(2.0)) b.moveState = kMoveHome;
        break;
    case kMoveToTarget:
        faceTarget(4);
        if (ClampedStep(o, tx, ty, tz, d / 4, Units(8.0), Units(2.0)) < Units(2.0)) b.moveState = kMoveArrived;
        break;
    case kMoveTurnToTarget:
        Turn(o, p.targetFacing, 8, p.targetFacing);
        if ((o.yaw & 255) == p.targetFacing) b.moveState = kMoveArrived;
        break;
    case kMoveAtSpeed:
        faceTarget(4);
        if (FineStepArrives(o, tx, ty, tz, speed8, speed4)) b.moveState = kMoveArrived;
        break;
    case kMoveKeepFacing:
        if (ClampedStep(o, tx, ty, tz, d / 4, Units(8.0), Units(2.0)) < Units(2.0)) b.moveState = kMoveArrived;
        break;
    case kMoveAtSpeedKeepFacing:
        if (FineStepArrives(o, tx, ty, tz, speed8, speed4)) b.moveState = kMoveArrived;
        break;
    // kMoveArrived ends up here: the battler stays put until something sets another state.
    default: break;
    }
    if (b.flying) o.z = WrapSub(o.z, FlyingBob(b.phase));
}

void UpdateBattleFrame(uint32_t dt) {
    // A frame with no time also discards the part step saved up. It lists no models or sprites, so
    // the draw list stays empty between backdrop and foreground.
    if (dt == 0)
        StepAccumulator = 0;
    else
        StepAccumulator += dt;
    // A long frame runs several steps and a short one may run none; the remainder, less than
    // kWorldStep, carries over.
    while (StepAccumulator >= kWorldStep) {
        WorldStep();
        StepAccumulator -= kWorldStep;
    }

    SetBattleCamera(BattleCameraCurrent);
    ClearBattleDrawList();
    DrawBattleBackdrop(GetFrameDelta());
    if (dt != 0) {
        for (int i = 0; i < SideCount(kSideParty); ++i) {
            const size_t k = size_t(i);
            // Animated even while hidden, so passes and events still advance for a sequence
            // waiting on the model. Effect actors, by contrast, animate only while visible.
            AnimateModel(PartyModels[k], dt);
            if (IsVisible(PartyModels[k]))
                ListBattler(PartyModels[k], PartyPopupLabels[k], PartyConditionLabels[k], PartyBattleShadows[k]);
        }
        for (int i = 0; i < SideCount(kSideEnemy); ++i) {
            const size_t k = size_t(i);
            AnimateModel(EnemyModels[k], dt);
            if (IsVisible(EnemyModels[k]))
                ListBattler(EnemyModels[k], EnemyPopupLabels[k], EnemyConditionLabels[k], EnemyShadows[k]);
        }
        for (SceneObject& e : EffectActorModels) {
            if (!e.descriptor || !IsVisible(e)) continue;
            AnimateModel(e, dt);
            AddBattleDrawItem(&e);
        }
        FireWall(dt);
        AdvanceSprites(dt);
    }
    DrawBattleDrawList();
    DrawBattleForeground();
    BattleViewDisplay* view = GetBattleViewDisplay();
    ApplyTint(view);
    if (view) view->Present(1);
}

}  // namespace qv
