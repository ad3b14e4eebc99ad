#pragma once
// The party's walkers on the field map: one walking tick, one drawn frame, model changes.
#include <cstdint>

namespace qv {

// Walking inputs of one tick.
struct WalkInputs {
    int move = 0;   // 0 none, 1 walk, 2 run, 3 backward
    int turn = 0;   // 0 none, 1 decreasing yaw, 2 increasing yaw
    int check = 0;  // the secondary button is held
};

// Walk states.
enum WalkState : int32_t {
    kWalkPlace = 0,
    kWalkStand = 1,
    kWalkWalk = 2,
    kWalkRun = 3,
    kWalkBackward = 4,
    kWalkTurnDown = 5,
    kWalkTurnUp = 6,
    kWalkFall = 7,
    kWalkLand = 8,
};

// Animation numbers (model variants).
enum WalkAnimation : int {
    kAnimStand = 0,
    kAnimWalk = 1,
    kAnimTurnUp = 2,
    kAnimTurnDown = 3,
    kAnimBackward = 4,
    kAnimFall = 5,
    kAnimRun = 6,
    kAnimLand = 15,
};

inline constexpr int32_t kWalkSpeed = 5898;
inline constexpr int32_t kRunSpeed = 11796;

void StepPartyActors();
void AnimatePartyActors(uint32_t units);
void SetPartyActorModel(int id, int nameIndex, int variant);
void TogglePartyTranslucency();

// Shared by the party and the map objects' walkers.
struct SceneObject;
struct Velocity {
    int32_t x = 0, y = 0;
};
// (cos yaw, sin yaw) x speed, 16.16.
Velocity Along(int yaw, int32_t speed);
// Turn 1 lowers the yaw by one step, turn 2 raises it.
void TurnBy(SceneObject& o, int turn);
// v with its fraction (the low 16 bits) replaced.
int32_t WithFraction(int32_t v, int32_t fraction);
// Holds a walker on the centre line of each blocked side and stops its motion into it.
void PullBack(SceneObject& o, Velocity& v);

// The leader's inputs for the next tick come from here (the field view's walking input).
WalkInputs ReadLeaderWalkInput();

}  // namespace qv
