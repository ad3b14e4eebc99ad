#pragma once
// The battle's world between two pictures: battlers walking and turning, labels animating, the
// element tint pulsing, the camera easing or following the mouse, and one frame drawn into the
// battle view.
#include <cstdint>

#include "engine/battle_renderer.h"

namespace qv {

struct Battler;
struct BattlerPlacement;
struct SceneObject;

// What is drawn, where it goes, and the automatic view to come back to.
extern BattleCamera BattleCameraCurrent;
extern BattleCamera BattleCameraTarget;
extern BattleCamera BattleCameraDefault;

// 0 automatic; 1, 2, 3 fixed views the mouse turns; 4 the actor's eye; 5 the target's eye.
extern int32_t CameraMode;
inline constexpr int32_t kCameraAuto = 0;
inline constexpr int32_t kCameraActorEye = 4;
inline constexpr int32_t kCameraTargetEye = 5;

inline constexpr uint32_t kWorldStep = 30;  // time units per movement step
extern uint32_t StepAccumulator;

extern int32_t TintLevel;
extern int32_t TintDelta;
extern int32_t TintApplied;

// The fire wall of special effect 207.
extern uint32_t FireClock;
extern int32_t FireHeight;

// The camera modes: 1..3 put the target on their fixed views, 4 and 5 only set the mode, any
// other value takes the default camera back with the standard focal and mode 0.
void ApplyBattleCameraMode(int mode);

// Advances the world by dt time units (movement in steps of 30) and draws one frame. dt = 0
// draws the stage alone and forgets the steps not yet taken.
void UpdateBattleFrame(uint32_t dt);
// One movement step of a battler: its model turns and moves by its movement state.
void StepBattlerMovement(BattlerPlacement& placement, SceneObject& object, Battler& battler);
// One step of the current camera toward the target.
void EaseBattleCamera();
// The eye views: the target looks from the actor's (mode 4) or the target's (mode 5) model.
void FollowBattleCamera(int32_t mode);

}  // namespace qv
