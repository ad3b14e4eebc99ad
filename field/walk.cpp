/*
 * Moves and animates the characters on the cell map, where the high 16 bits of a coordinate are
 * the cell and the low 16 the place inside it. The step pass turns keys or a script's move request
 * into a walk state, a velocity, wall checks, a new cell and a height. The animation pass then
 * advances time, shadow, pose fade and sounds, and registers the objects for drawing. The passes
 * meet in the scene object: the animation pass raises loopCount, the walk states wait on it, and
 * SetPartyActorModel resets it with each change of animation. Only the leader reads the keys and
 * queues triggers, and only while no script runs.
 */
#include "field/walk.h"

#include "field/script_commands.h"

#include <cstdlib>
#include <cstring>

#include "engine/anim_cache.h"
#include "engine/fixed.h"
#include "engine/geometry.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "engine/scene.h"
#include "engine/sound.h"
#include "field/field_view.h"
#include "field/main_frame.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/script.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "platform/key_state.h"

namespace qv {

namespace {

// Indexed by SpeedClass, in 1/65536 of a cell per step: about 0.36 cell, then half and double
// that.
constexpr int32_t kGlideSpeeds[3] = {23592, 11796, 47184};
constexpr int32_t kFallStep = 13107;  // 0.2 cell
constexpr int16_t kFullPose = 4096;
// Yaw has 256 units to the full turn, so turning right round takes 64 steps.
constexpr int kTurnStep = 4;
constexpr size_t kBlendVectors = 3072 / sizeof(ShortVector);

struct FootstepPair {
    int first, second;
};
// By floor type; types past the table are silent.
constexpr FootstepPair kFootsteps[10] = {{-1, -1}, {30, 31}, {32, 33}, {34, 35}, {36, 37},
                                         {40, 41}, {61, 62}, {-1, -1}, {-1, -1}, {-1, -1}};

// Class 1 halves and class 2 doubles the speed. Larger values fall back to 0, which keeps the
// result a valid index into kGlideSpeeds.
int SpeedClass(const ActorRecord& a) {
    return a.speedClass <= 2 ? a.speedClass : 0;
}

// A quarter turn is 64 yaw units, so the cosine is the sine read 64 entries further on.
int32_t Cos(int yaw) {
    return SineTable[size_t((yaw + 64) & 255)];
}
int32_t Sin(int yaw) {
    return SineTable[size_t(yaw & 255)];
}

// The -1 keeps the character's model. The call also puts loopCount back to 0 and may replace the
// descriptor, so values read from the object earlier are stale afterwards.
void SetAnimation(int id, int variant) {
    SetPartyActorModel(id, -1, variant);
}

int Yaw(const SceneObject& o) {
    return o.yaw & 255;
}

// Move 0 in the walk, run and backward states: turn on the spot or stand.
void StopMoving(int id, ActorRecord& a, SceneObject& o, int turn) {
    if (turn == 1 || turn == 2) {
        SetAnimation(id, turn == 1 ? kAnimTurnDown : kAnimTurnUp);
        a.walkState = turn == 1 ? kWalkTurnDown : kWalkTurnUp;
        // Has to follow SetAnimation, which zeroes the count. With 1 in place the turn need not
        // wait for the animation to reach its loop.
        o.loopCount = 1;
    } else {
        SetAnimation(id, kAnimStand);
        a.walkState = kWalkStand;
    }
}

// Move 1, 2 or 3 starts walking, running or walking backward; false for move 0.
bool StartMove(int id, ActorRecord& a, int move) {
    static constexpr int kAnims[4] = {0, kAnimWalk, kAnimRun, kAnimBackward};
    static constexpr int32_t kStates[4] = {0, kWalkWalk, kWalkRun, kWalkBackward};
    if (move < 1 || move > 3) return false;
    SetAnimation(id, kAnims[move]);
    a.walkState = kStates[move];
    return true;
}

// Step 3: the walk state machine.
void RunWalkState(int id, ActorRecord& a, SceneObject& o, const WalkInputs& in, Velocity& v) {
    // Only the three moving states write v, and only when the requested move is the state's own. A
    // tick that changes state therefore spends itself on the new animation and sets no velocity.
    switch (a.walkState) {
        case kWalkPlace: {
            o.x = WithFraction(o.x, 0x8000);
            o.y = WithFraction(o.y, 0x8000);
            int64_t g0 = GetGroundHeight(o.x, o.y, 0), g1 = GetGroundHeight(o.x, o.y, 1);
            // Takes the layer whose ground is nearer to the present height, layer 1 on a tie. At
            // height 2 with grounds at 0 and 3 the distances are 2 and 1, so layer 1 wins.
            o.heightLayer = std::llabs(g1 - o.z) <= std::llabs(g0 - o.z) ? 1 : 0;
            o.z = GetGroundHeight(o.x, o.y, o.heightLayer);
            a.walkState = kWalkStand;
            break;
        }
        case kWalkStand:
            // A move takes precedence over a turn. StartMove has already done the work when it
            // returns true, so the branch stays empty.
            if (StartMove(id, a, in.move)) {
            } else if (in.turn == 1) {
                SetAnimation(id, kAnimTurnDown), a.walkState = kWalkTurnDown;
            } else if (in.turn == 2) {
                SetAnimation(id, kAnimTurnUp), a.walkState = kWalkTurnUp;
            } else if (ScriptRunning == 0 && a.variant != 0) {
                // Restores the standing pose once no script runs; during a script the pose it
                // chose is left alone.
                SetAnimation(id, kAnimStand);
            }
            break;
        case kWalkWalk:
        case kWalkRun:
        case kWalkBackward: {
            const int own = a.walkState == kWalkWalk ? 1 : a.walkState == kWalkRun ? 2 : 3;
            if (in.move == own) {
                TurnBy(o, in.turn);
                // Until the animation has passed its loop start the walker may turn but does not
                // travel.
                if (o.loopCount > 0) {
                    v = Along(Yaw(o), own == 2 ? kRunSpeed : kWalkSpeed);
                    // Walking backward keeps the yaw and reverses only the velocity.
                    if (own == 3) v = {-v.x, -v.y};
                }
            } else if (!StartMove(id, a, in.move)) {
                StopMoving(id, a, o, in.turn);
            }
            break;
        }
        case kWalkTurnDown:
        case kWalkTurnUp:
            if (!StartMove(id, a, in.move)) {
                const int own = a.walkState == kWalkTurnDown ? 1 : 2;
                // A reversed turn switches animation and, through the count set in StopMoving,
                // already turns in this tick. A turn begun from standing waits for loopCount to
                // rise from 0.
                if (in.turn != 0 && in.turn != own) {
                    StopMoving(id, a, o, in.turn);
                } else if (in.turn == 0) {
                    SetAnimation(id, kAnimStand), a.walkState = kWalkStand;
                }
                if (o.loopCount > 0 && in.turn != 0) TurnBy(o, in.turn);
            }
            break;
        case kWalkFall: {
            int32_t ground = GetGroundHeight(o.x, o.y, o.heightLayer);
            // Ground above the walker ends the fall at once, without the landing animation.
            if (ground > o.z) {
                o.z = ground;
                SetAnimation(id, kAnimStand);
                o.transitionWeight = kFullPose;
                a.walkState = kWalkStand;
            } else if (o.loopCount > 0) {
                o.z -= kFallStep;
                // Less than one step from the ground counts as landed. A drop of one cell (65536)
                // leaves 52429, 39322, 26215, 13108 and then 1, so it lands on the fifth step.
                if (int64_t(o.z) - ground < kFallStep) {
                    o.z = ground;
                    SetAnimation(id, kAnimLand);
                    // Set after SetAnimation, which clears the weight when the model name changes.
                    o.transitionWeight = kFullPose;
                    a.walkState = kWalkLand;
                }
            }
            break;
        }
        case kWalkLand:
            // The count passes 2 after about one run of the landing loop, because AnimateOne
            // counts both the loop's end and the advance that follows it.
            if (o.loopCount > 2) {
                SetAnimation(id, kAnimStand);
                o.transitionWeight = kFullPose;
                a.walkState = kWalkStand;
            }
            break;
        default:
            // An unknown state is repaired by placing the walker afresh on the next tick.
            a.walkState = kWalkPlace;
            break;
    }
}

// Step 9, one axis: crossing into the next cell takes that side's passability.
void Cross(int id, ActorRecord& a, SceneObject& o, int32_t& pos, int32_t& vel, int plusDir,
           int minusDir, uint8_t& cell, bool throughWalls) {
    // Only a step that changes the cell number is tested, from the cell being left, as pos is not
    // yet updated. The y call comes after the x call and so starts from the new x.
    if (((pos + vel) >> 16) != (pos >> 16)) {
        int n = TestStep(o.x, o.y, vel > 0 ? plusDir : minusDir, o.heightLayer);
        // 15 means blocked and must be ruled out before the bits are read, since it has both of
        // them set. Otherwise bit 0 is the height layer entered and bit 1 starts a fall.
        if (n == 15) {
            if (!throughWalls) vel = 0;
        } else {
            o.heightLayer = uint8_t(n & 1);
            if (n & 2) {
                SetAnimation(id, kAnimFall);
                o.transitionWeight = kFullPose;
                a.walkState = kWalkFall;
            }
        }
    }
    pos += vel;
    cell = uint8_t(pos >> 16);
}

void QueueCheckCells(const ActorRecord& a) {
    static constexpr int kOffsets[3] = {0, 1, 7};
    for (int o : kOffsets) {
        // Facing lags the eight directions by one, hence the + 1. The offsets give the cell ahead
        // and its two neighbours: at yaw 0 facing is 7, t runs 0, 1, 7, and the cells are (+1, 0),
        // (+1, +1) and (+1, -1).
        const int t = (a.facing + 1 + o) & 7;
        int dx = (t == 0 || t == 1 || t == 7) ? 1 : (t == 3 || t == 4 || t == 5) ? -1 : 0;
        int dy = (t == 1 || t == 2 || t == 3) ? 1 : (t == 5 || t == 6 || t == 7) ? -1 : 0;
        QueueTrigger(kTriggerCheck, uint8_t(a.cell[0] + dx), uint8_t(a.cell[1] + dy), a.cell[2], 0);
    }
}

void StepOne(int id) {
    ActorRecord& a = PartyActors[size_t(id)];
    if (!a.object || !a.object->descriptor) return;
    SceneObject& o = *a.object;
    const bool leader = id == PartyIds[0];

    // A glide heads straight for the target in all three axes and returns early, so walls, walk
    // states and triggers play no part. The cell fields keep the old cell until arrival.
    if (a.moveRequest && a.glide) {
        const int32_t tx = int32_t(uint32_t(a.targetCell[0]) << 16),
                      ty = int32_t(uint32_t(a.targetCell[1]) << 16),
                      tz = int32_t(uint32_t(a.targetCell[2]) << 16);
        MoveToward(o.x, o.y, o.z, tx, ty, tz, kGlideSpeeds[SpeedClass(a)]);
        int64_t dx = int64_t(o.x) - tx, dy = int64_t(o.y) - ty, dz = int64_t(o.z) - tz;
        // The squares are scaled back to 16.16, where 0x4000 is 0.25, so arrival means closer than
        // half a cell. The products need 64 bits.
        if (((dx * dx) >> 16) + ((dy * dy) >> 16) + ((dz * dz) >> 16) < 0x4000) {
            a.glide = 0;
            a.moveRequest = 0;
            a.cell = a.targetCell;
        }
        return;
    }

    const std::array<uint8_t, 3> startCell = a.cell;
    WalkInputs in;
    // Request 1 walks to the target cell, 2 only turns to the target yaw. For 2 the remaining
    // distance stays 0, so no move is ever asked for.
    if (a.moveRequest == 1 || a.moveRequest == 2) {
        int32_t remaining = 0;
        if (a.moveRequest == 1) {
            // Aimed anew at the centre of the target cell on every tick, so the course corrects
            // itself on the way.
            a.targetYaw =
                uint8_t(FixedAngle(int32_t(uint32_t(a.targetCell[0]) << 16) + 0x8000 - o.x,
                                   int32_t(uint32_t(a.targetCell[1]) << 16) + 0x8000 - o.y));
            remaining = CellDistance(a.targetCell[0], a.targetCell[1], o.x, o.y);
        }
        in.check = FieldViewWalkCheck();
        // The signed byte picks the shorter way round: from yaw 250 to 10 the difference is -240,
        // which wraps to +16, a turn of kind 2.
        const int diff = int8_t(uint8_t(a.targetYaw - Yaw(o)));
        const int mag = std::abs(diff);
        // From 48 units (67.5 degrees) the walker turns on the spot, from 12 to 47 it turns while
        // moving, and below 12 it goes straight.
        if (mag >= 48) {
            in.turn = diff > 0 ? 2 : 1;
        } else {
            in.turn = mag >= 12 ? (diff > 0 ? 2 : 1) : 0;
            in.move = remaining == 0 ? 0 : (SpeedClass(a) == 2 ? 2 : 1);
        }
        if (a.moveRequest == 1 && remaining == 0) {
            o.x = WithFraction(o.x, kCellCentre);
            o.y = WithFraction(o.y, kCellCentre);
            a.moveRequest = 0;
        } else if (a.moveRequest == 2 && in.turn == 0) {
            a.moveRequest = 0;
        }
    } else if (leader && ScriptRunning == 0) {
        in = ReadLeaderWalkInput();
        a.targetCell = a.cell;
        a.targetYaw = uint8_t(Yaw(o));
    }

    Velocity v;
    RunWalkState(id, a, o, in, v);

    // The factors multiply: field mode with class 2 gives 3/4 * 2 = 1.5 times the speed. Turning
    // and falling are not scaled.
    if (FieldMode) v = {v.x * 3 / 4, v.y * 3 / 4};
    if (SpeedClass(a) == 1) v = {v.x / 2, v.y / 2};
    if (SpeedClass(a) == 2) v = {v.x * 2, v.y * 2};

    // Debug walking: Page Up and Down pick the height layer, Ctrl walks through every side.
    if (DebugMode) {
        if (platform::IsPageUpKeyDown()) o.heightLayer = 1;
        if (platform::IsPageDownKeyDown()) o.heightLayer = 0;
    }
    const bool throughWalls = DebugMode && platform::IsControlKeyDown();

    // Taken after the walk state so that this tick's turn counts. Yaw 16 to 47 gives 0, and yaw 0
    // gives 7.
    a.facing = uint8_t(((Yaw(o) - 16) & 255) >> 5);
    if (a.walkState == kWalkFall) PullBack(o, v);  // a fall never passes a wall, Ctrl or not
    if (leader && ScriptRunning == 0 && in.check) QueueCheckCells(a);

    // Comes before Cross, so a walker heading for a blocked side is stopped on the centre line
    // rather than at the cell's edge.
    if (!throughWalls) PullBack(o, v);
    Cross(id, a, o, o.x, v.x, 0, 2, a.cell[0], throughWalls);
    Cross(id, a, o, o.y, v.y, 1, 3, a.cell[1], throughWalls);
    // During a fall the height belongs to the fall state; taking the ground height here would end
    // the drop at once.
    if (a.walkState != kWalkFall) o.z = GetGroundHeight(o.x, o.y, o.heightLayer);
    a.cell[2] = uint8_t(o.z >> 16);

    if (leader && LeaderCameraFlag) SetCameraFollow(&o.x, &o.y, &o.z);
    // The comparison includes the height cell, so a change of height alone also queues both
    // triggers, the cell left before the cell entered.
    if (leader && ScriptRunning == 0 && a.cell != startCell) {
        QueueTrigger(kTriggerLeft, startCell[0], startCell[1], startCell[2], 0);
        QueueTrigger(kTriggerEntered, a.cell[0], a.cell[1], a.cell[2], 0);
        SetStepFlag();
    }
}

// The result is in hundredths of a key: speed 100 over 15 units gives 50, half a key.
uint32_t AnimationStep(const MimEntry& m, uint32_t units) {
    return m.speed * units / 30;
}

void AdvanceShadow(int id, uint32_t units) {
    const SceneObject& o = *PartyActors[size_t(id)].object;
    SceneObject& s = PartyShadows[size_t(id)];
    // The repair must run while the shadow still holds its old position, before the lines below
    // move it.
    if (s.drawn) {
        RepairUnderObject(&s);
        s.drawn = 0;
    }
    if (s.descriptor) {
        s.animTime += AnimationStep(*s.descriptor, units);
        if (s.animTime >= s.descriptor->loopEnd * 100) s.animTime = s.descriptor->loopStart * 100;
    }
    // 655 is about 0.01 cell.
    s.x = o.x - 655;
    s.y = o.y - 655;
    s.heightLayer = o.heightLayer;
    s.z = GetGroundHeight(o.x, o.y, o.heightLayer);
    RegisterSceneObject(&s);
}

void FadeTransition(SceneObject& o, uint32_t units) {
    if (!o.transitionVertices || !o.transitionNormals || !o.descriptor->vdf) return;
    // A factor out of 256: 4 units give 255, 256 units give 192, and anything longer drops the old
    // pose at once. The captured vectors and the weight shrink by the same factor.
    const int32_t f = units < 257 ? 256 - int32_t(units / 4) : 0;
    for (MemHandle h : {o.transitionVertices, o.transitionNormals}) {
        auto* d = reinterpret_cast<ShortVector*>(MemLock(h));
        const size_t n = std::min(kBlendVectors, MemSize(h) / sizeof(ShortVector));
        for (size_t i = 0; i < n; ++i) {
            d[i].x = int16_t(d[i].x * f / 256);
            d[i].y = int16_t(d[i].y * f / 256);
            d[i].z = int16_t(d[i].z * f / 256);
        }
        MemUnlock(h);
    }
    o.transitionWeight = int16_t(o.transitionWeight * f / 256);
}

int EventBits(const SceneObject& o) {
    const MimEntry& m = *o.descriptor;
    const uint32_t key = o.animTime / 100;
    if (!m.events || key >= 256) return 0;
    const uint8_t* tracks = MemLock(m.events);
    int bits = 0;
    // Each track is 256 bytes, one per key, so key 10 of track 1 is byte 266. Any non-zero byte
    // sets the track's bit.
    for (int k = 0; k < kEventTracks; ++k)
        if (tracks[size_t(k) * 256 + key]) bits |= 1 << k;
    MemUnlock(m.events);
    return bits;
}

void PlaySounds(const ActorRecord& a, const SceneObject& o, int rising) {
    if (!rising || IsOutsideInnerView(o.x, o.y, o.z)) return;
    const MimEntry& m = *o.descriptor;
    const uint16_t codes[2] = {m.sound1, m.sound2};
    // For these variants the floor chooses the sound and the model's code only says whether that
    // foot is heard at all. Variants 7 to 14, landing apart, play the model's own codes, and
    // higher ones are silent.
    if (a.variant < 7 || a.variant == kAnimLand) {
        const uint16_t floor = GetFloorType(o.x, o.y, o.heightLayer);
        const FootstepPair step = floor < 10 ? kFootsteps[floor] : FootstepPair{-1, -1};
        const int sounds[2] = {step.first, step.second};
        for (int b = 0; b < 2; ++b)
            if ((rising & (1 << b)) && codes[b] != kNoSound && sounds[b] >= 0) SoundPlay(sounds[b]);
    } else if (a.variant <= 14) {
        for (int b = 0; b < 2; ++b)
            if ((rising & (1 << b)) && codes[b] != kNoSound) SoundPlay(codes[b]);
    }
}

void AnimateOne(int id, uint32_t units) {
    ActorRecord& a = PartyActors[size_t(id)];
    if (!a.object || !a.object->descriptor) return;
    SceneObject& o = *a.object;
    // Done before the hidden test so that an actor just hidden is still wiped from its last place.
    if (o.drawn) {
        RepairUnderObject(&o);
        o.drawn = 0;
    }
    if (a.hidden) return;
    AdvanceShadow(id, units);
    FadeTransition(o, units);

    const MimEntry& m = *o.descriptor;
    const uint32_t start = m.loopStart * 100, end = m.loopEnd * 100, step = AnimationStep(m, units);
    // Counts the passing of the loop start. A wrap leaves the time exactly on the start, so the
    // next advance counts again: 1 on entering the loop, 2 at its end, 3 one advance later.
    if (o.animTime <= start && o.animTime + step > start) ++o.loopCount;
    o.animTime += step;
    if (o.animTime >= end) {
        ++o.loopCount;
        o.animTime = start;
    }

    const int previous = o.eventHistory & 0xFF;
    const int current = EventBits(o);
    o.eventHistory = current | (previous << 8);
    // Only bits that were clear in the previous frame make a sound, so a track held over several
    // frames is heard once.
    PlaySounds(a, o, current & ~previous);
    RegisterSceneObject(&o);
}

}  // namespace

// Turn 1 lowers the yaw and 2 raises it, wrapping at 256, so 2 becomes 254 on a turn of kind 1.
// Other values leave it alone.
void TurnBy(SceneObject& o, int turn) {
    if (turn == 1) o.yaw = uint16_t((o.yaw - kTurnStep) & 255);
    if (turn == 2) o.yaw = uint16_t((o.yaw + kTurnStep) & 255);
}

// The fraction must lie in 0 to 0xFFFF or it would spill into the cell number. 0x00053210 with
// 0x8000 becomes 0x00058000.
int32_t WithFraction(int32_t v, int32_t fraction) {
    return int32_t((uint32_t(v) & 0xFFFF0000u) | uint32_t(fraction));
}

Velocity Along(int yaw, int32_t speed) {
    return {int32_t((int64_t(Cos(yaw)) * speed) >> 16), int32_t((int64_t(Sin(yaw)) * speed) >> 16)};
}

// A walker at or past the centre line of a blocked side is held on it: one exactly on the line
// stays there instead of stepping past and being pulled back every other tick.
void PullBack(SceneObject& o, Velocity& v) {
    const int layer = o.heightLayer;
    const int32_t fx = o.x & 0xFFFF, fy = o.y & 0xFFFF;
    bool blocked[4];
    // Sides 0 to 3 are +x, +y, -x and -y. The next four lines drop a blocked side while the walker
    // is still short of the centre line towards it, and at the end only velocity into a remaining
    // side is cancelled.
    for (int d = 0; d < 4; ++d) blocked[d] = TestStep(o.x, o.y, d, layer) == 15;
    if (blocked[0] && fx < kCellCentre) blocked[0] = false;
    if (blocked[1] && fy < kCellCentre) blocked[1] = false;
    if (blocked[2] && fx > kCellCentre) blocked[2] = false;
    if (blocked[3] && fy > kCellCentre) blocked[3] = false;
    if (blocked[0] || blocked[2]) o.x = WithFraction(o.x, kCellCentre);
    if (blocked[1] || blocked[3]) o.y = WithFraction(o.y, kCellCentre);
    if ((blocked[0] && v.x > 0) || (blocked[2] && v.x < 0)) v.x = 0;
    if ((blocked[1] && v.y > 0) || (blocked[3] && v.y < 0)) v.y = 0;
}

std::optional<LeaderAim> AimFromLeader(Point tile) {
    const int leader = PartyIds[0];
    if (leader < 0 || leader >= kCharacterCount) return std::nullopt;
    const ActorRecord& a = PartyActors[size_t(leader)];
    if (!a.object) return std::nullopt;
    const SceneObject& o = *a.object;
    // The screen point is projected at the leader's own height. The resulting angle difference is
    // signed, -128 to 127, with positive values towards higher yaw. Here facing is the full yaw of
    // 0 to 255, not the eighth kept in ActorRecord.
    const FixedVector at = ScreenToWorld(tile.x, tile.y, o.z);
    LeaderAim aim;
    aim.facing = uint8_t(Yaw(o));
    aim.inOwnCell = (at.x >> 16) == a.cell[0] && (at.y >> 16) == a.cell[1];
    aim.angleDelta = aim.inOwnCell ? 0 : int8_t(uint8_t(FixedAngle(at.x - o.x, at.y - o.y) - Yaw(o)));
    return aim;
}

WalkInputs ReadLeaderWalkInput() {
    return {FieldViewWalkMove(), FieldViewWalkTurn(), FieldViewWalkCheck()};
}

void StepPartyActors() {
    // Runs over every character number; those without an object or descriptor are skipped inside.
    for (int id = 0; id < kCharacterCount; ++id) StepOne(id);
}

void AnimatePartyActors(uint32_t units) {
    for (int id = 0; id < kCharacterCount; ++id) AnimateOne(id, units);
}

// A negative nameIndex or variant keeps the present one. The object holds one loaded descriptor,
// which is released here before the next is loaded.
void SetPartyActorModel(int id, int nameIndex, int variant) {
    if (id < 0 || id >= kCharacterCount) return;
    ActorRecord& a = PartyActors[size_t(id)];
    if (!a.object) a.object = &PartyMotion[size_t(id)];
    SceneObject& o = *a.object;
    std::string oldModel;
    if (MimEntry* old = o.descriptor) {
        // Copied before the release, because the comparison further down still needs the name.
        oldModel = old->modelName;
        // Capture the pose being left so the new animation fades in from it.
        if (o.transitionVertices && o.transitionNormals && old->vdf && old->ndf && old->keyCount &&
            old->tmd) {
            uint8_t* rawVertices = MemLock(o.transitionVertices);
            uint8_t* rawNormals = MemLock(o.transitionNormals);
            // Cleared first so that entries beyond the old model's vertex and normal counts hold
            // no leftovers.
            std::memset(rawVertices, 0, MemSize(o.transitionVertices));
            std::memset(rawNormals, 0, MemSize(o.transitionNormals));
            auto* vs = reinterpret_cast<ShortVector*>(rawVertices);
            auto* ns = reinterpret_cast<ShortVector*>(rawNormals);
            const int vn = int(std::min<size_t>(
                old->tmd->vertexCount, MemSize(o.transitionVertices) / sizeof(ShortVector)));
            const int nn = int(std::min<size_t>(
                old->tmd->normalCount, MemSize(o.transitionNormals) / sizeof(ShortVector)));
            ApplyKeyBlend(*old, o.animTime, vs, vn, ns, nn);
            MemUnlock(o.transitionVertices);
            MemUnlock(o.transitionNormals);
            o.transitionWeight = kFullPose;
        }
        MimRelease(old);
        o.descriptor = nullptr;
    }
    if (nameIndex >= 0) a.modelName = uint8_t(nameIndex);
    if (variant >= 0) a.variant = uint8_t(variant);
    const std::string name = ModelVariantName(UserModelList, a.modelName, a.variant);
    // Without a name the descriptor stays null, and the step and animation passes then leave the
    // character out.
    o.descriptor = name.empty() ? nullptr : MimLoad(name);
    // A captured pose fits only the same model's vertices, so a different model starts without a
    // fade.
    if (!o.descriptor || o.descriptor->modelName != oldModel) o.transitionWeight = 0;
    o.animTime = 0;
    o.eventHistory = 0;
    o.loopCount = 0;
    o.drawFlags = 0;
}

void TogglePartyTranslucency() {
    for (const ActorRecord& a : PartyActors) {
        if (!a.object || !a.object->descriptor || !a.object->descriptor->tmd) continue;
        const TmdEntry& t = *a.object->descriptor->tmd;
        if (!t.prims) continue;
        auto* prims = reinterpret_cast<TmdPrim*>(MemLock(t.prims));
        const size_t n = std::min<size_t>(t.primCount, MemSize(t.prims) / sizeof(TmdPrim));
        // XOR makes this a toggle: a second call on the same models restores their flags.
        for (size_t i = 0; i < n; ++i) prims[i].flags ^= kPrimTranslucent;
        MemUnlock(t.prims);
    }
}

}  // namespace qv
