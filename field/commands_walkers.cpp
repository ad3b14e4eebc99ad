// Placing, moving, turning, showing and animating the party, the objects and the talkers;
// the camera.
#include "engine/geometry.h"
#include "engine/lists.h"
#include "engine/scene.h"
#include "field/battle_port.h"
#include "field/commands.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/state.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "field/walk.h"

namespace qv {

namespace {

// Turns a script's object number into a record, or null when it is outside the loaded count or the
// table. Most helpers below accept null and do nothing, so handlers can pass the result straight
// on.
ActorRecord* ObjectArg(int o) {
    return o >= 0 && o < ObjectCount && o < kMaxObjects ? &Objects[size_t(o)] : nullptr;
}
ActorRecord* TalkerArg(int t) {
    return t >= 0 && t < TalkerCount && t < kMaxTalkers ? &Talkers[size_t(t)] : nullptr;
}

void Place(ActorRecord* w, int32_t p) {
    if (w) PlaceWalker(*w, uint32_t(p));
}

// A cell travels as one number, with X in bits 16 to 23, Y in bits 8 to 15 and Z in the low byte:
// 0x0A1403 is cell 10, 20, 3.
void SetTarget(ActorRecord& w, int32_t p) {
    w.targetCell = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
}

void WalkTo(ActorRecord* w, int32_t p) {
    if (!w) return;
    SetTarget(*w, p);
    w->moveRequest = 1;
}

// Differs from WalkTo only in setting the glide flag along with the request.
void GlideTo(ActorRecord* w, int32_t p) {
    if (!w) return;
    SetTarget(*w, p);
    w->glide = 1;
    w->moveRequest = 1;
}

// The target cell is set to the walker's own cell, which drops any earlier destination; request 2
// stands for a turn, where 1 stands for a move.
void TurnToYaw(ActorRecord* w, uint8_t yaw) {
    if (!w) return;
    w->targetCell = w->cell;
    w->targetYaw = yaw;
    w->moveRequest = 2;
}

// Directions count eighths of a turn and a full circle is 256 yaw units: 2 gives 64, and 8 wraps
// back to 0.
void TurnTo(ActorRecord* w, int32_t d) {
    TurnToYaw(w, uint8_t(d * 32));
}

// The angle comes from the positions of the scene objects, not the cells, so both walkers need an
// object. It runs from w towards other, and only w turns.
void FaceToward(ActorRecord* w, const ActorRecord* other) {
    if (!w || !other || !w->object || !other->object) return;
    TurnToYaw(w, uint8_t(FixedAngle(other->object->x - w->object->x, other->object->y - w->object->y)));
}

void Show(ActorRecord* w, int32_t n) {
    if (w) w->hidden = n == 0;
}

// Only arms the wait and returns; WaitUntilStill below is the one that loops on the spot.
void Wait(ActorRecord* w, int32_t v) {
    if (w) ArmScriptMotionWait(w, w->object, uint32_t(v));
}

// A model index the list does not hold, or a variant past a byte, would wrap onto another model.
bool IsModelArg(const NameList& list, int name, int variant) {
    return name >= 0 && size_t(name) < list.Count() && name <= 255 && variant >= 0 && variant <= 255;
}

void SceneModel(ActorRecord* w, int name, int variant) {
    if (w && IsModelArg(ObjectList, name, variant)) ReloadActorModel(w, w->object, name, variant);
}

// Party models are checked against UserModelList and set by character id, whereas objects and
// talkers use ObjectList and their record. An argument that fails the check leaves the current
// model in place.
void PartyModel(int c, int name, int variant) {
    int id = PartyIdArg(c);
    if (id >= 0 && IsModelArg(UserModelList, name, variant)) SetPartyActorModel(id, name, variant);
}

// The camera follows a point; it glides there unless the jump flag asks for a snap.
void Follow(int32_t* x, int32_t* y, int32_t* z) {
    SetCameraFollow(x, y, z);
    if (CameraJumpFlag) SnapCamera();
}

// kCharacterCount is the first value past the valid ids, so PartyIdArg resolves it to the first
// party member.
ActorRecord* Leader() {
    return PartyWalkerArg(kCharacterCount);
}

// Keeps the world running until the walker has no move request left (or the wait's budget
// runs out).
void WaitUntilStill(ActorRecord* w) {
    // The first call names the walker to wait for; the calls with null continue that same wait.
    // The walker must not be null here.
    if (WaitForMotion(w, w->object, 0))
        while (WaitForMotion(nullptr, nullptr, 0)) {
        }
}

}  // namespace

int CmdObjPos(const ScriptArgs& a) { Place(ObjectArg(a.value[0]), a.value[1]); return 0; }
int CmdTlkrPos(const ScriptArgs& a) { Place(TalkerArg(a.value[0]), a.value[1]); return 0; }
int CmdMyPos(const ScriptArgs& a) { Place(PartyWalkerArg(a.value[0]), a.value[1]); return 0; }

int CmdObjMov(const ScriptArgs& a) { WalkTo(ObjectArg(a.value[0]), a.value[1]); return 0; }
int CmdTlkrMov(const ScriptArgs& a) { WalkTo(TalkerArg(a.value[0]), a.value[1]); return 0; }
int CmdMyMov(const ScriptArgs& a) { WalkTo(PartyWalkerArg(a.value[0]), a.value[1]); return 0; }

int CmdMyTrans(const ScriptArgs& a) { GlideTo(PartyWalkerArg(a.value[0]), a.value[1]); return 0; }
int CmdObjTrans(const ScriptArgs& a) { GlideTo(ObjectArg(a.value[0]), a.value[1]); return 0; }

int CmdMyDir(const ScriptArgs& a) { TurnTo(PartyWalkerArg(a.value[0]), a.value[1]); return 0; }
int CmdObjDir(const ScriptArgs& a) { TurnTo(ObjectArg(a.value[0]), a.value[1]); return 0; }
int CmdTlkrDir(const ScriptArgs& a) { TurnTo(TalkerArg(a.value[0]), a.value[1]); return 0; }

int CmdMyFace(const ScriptArgs& a) {
    FaceToward(PartyWalkerArg(a.value[0]), ObjectArg(a.value[1]));
    return 0;
}
int CmdObjFace(const ScriptArgs& a) {
    FaceToward(ObjectArg(a.value[0]), PartyWalkerArg(a.value[1]));
    return 0;
}
int CmdTlkrFace(const ScriptArgs& a) {
    FaceToward(TalkerArg(a.value[0]), PartyWalkerArg(a.value[1]));
    return 0;
}
int CmdMyMyFace(const ScriptArgs& a) {
    ActorRecord* w = PartyWalkerArg(a.value[0]);
    ActorRecord* other = PartyWalkerArg(a.value[1]);
    // Two arguments can resolve to the same walker, for instance when both fall back to the
    // leader; there is then no direction to face.
    if (w != other) FaceToward(w, other);
    return 0;
}

int CmdDispOff(const ScriptArgs&) {
    for (int i = 0; i < PartyCount && i < kMaxPartySize; ++i) Show(PartyWalkerArg(PartyIds[size_t(i)]), 0);
    return 0;
}
int CmdMyDisp(const ScriptArgs& a) {
    ActorRecord* w = PartyWalkerArg(a.value[0]);
    ActorRecord* leader = Leader();
    Show(w, a.value[1]);
    // The walker takes the leader's yaw at once, without a turn request, so a follower appears
    // facing the same way.
    if (w && w->object && leader && leader->object) w->object->yaw = leader->object->yaw;
    return 0;
}
int CmdObjDisp(const ScriptArgs& a) { Show(ObjectArg(a.value[0]), a.value[1]); return 0; }
int CmdTlkrDisp(const ScriptArgs& a) { Show(TalkerArg(a.value[0]), a.value[1]); return 0; }

int CmdObjModel(const ScriptArgs& a) { SceneModel(ObjectArg(a.value[0]), a.value[1], 0); return 0; }
int CmdTlkrModel(const ScriptArgs& a) { SceneModel(TalkerArg(a.value[0]), a.value[1], 0); return 0; }
int CmdObjAnim(const ScriptArgs& a) {
    ActorRecord* w = ObjectArg(a.value[0]);
    // An animation is a variant of the model: the current model name is loaded again with another
    // variant number.
    if (w) SceneModel(w, w->modelName, a.value[1]);
    return 0;
}
int CmdTlkrAnim(const ScriptArgs& a) {
    ActorRecord* w = TalkerArg(a.value[0]);
    if (w) SceneModel(w, w->modelName, a.value[1]);
    return 0;
}
int CmdMyModel(const ScriptArgs& a) { PartyModel(a.value[0], a.value[1], 0); return 0; }
int CmdMyAnim(const ScriptArgs& a) {
    ActorRecord* w = PartyWalkerArg(a.value[0]);
    if (w) PartyModel(a.value[0], w->modelName, a.value[1]);
    return 0;
}

int CmdMyWait(const ScriptArgs& a) { Wait(PartyWalkerArg(a.value[0]), a.value[1]); return 0; }
int CmdObjWait(const ScriptArgs& a) { Wait(ObjectArg(a.value[0]), a.value[1]); return 0; }
int CmdTlkrWait(const ScriptArgs& a) { Wait(TalkerArg(a.value[0]), a.value[1]); return 0; }

int CmdObjType(const ScriptArgs& a) {
    if (ActorRecord* w = ObjectArg(a.value[0])) w->walkMode = uint8_t(a.value[1]);
    return 0;
}
int CmdObjSpd(const ScriptArgs& a) {
    if (ActorRecord* w = ObjectArg(a.value[0])) w->speedClass = uint16_t(a.value[1] & 255);
    return 0;
}
int CmdMySpd(const ScriptArgs& a) {
    if (ActorRecord* w = PartyWalkerArg(a.value[0])) w->speedClass = uint16_t(a.value[1] & 255);
    return 0;
}

int CmdScroll(const ScriptArgs& a) {
    // Non-zero makes the camera jump and stop tracking the leader; zero lets it glide and track
    // the leader again.
    CameraJumpFlag = a.value[0] != 0;
    if (CameraJumpFlag) SnapCamera();
    LeaderCameraFlag = a.value[0] == 0;
    return 0;
}

int CmdSetView(const ScriptArgs& a) {
    // A point some five cells beyond the cell in +X and +Y, which shows the cell above the
    // view's centre.
    static int32_t x, y, z;
    int32_t p = a.value[0];
    // A cell is 65536 units wide, so X cell 10 gives 655360 + 327024 = 982384. Z gets no such
    // offset.
    x = ((p >> 16) & 0xFF) * 65536 + 327024;
    y = ((p >> 8) & 0xFF) * 65536 + 327024;
    z = (p & 0xFF) * 65536;
    // The camera is handed addresses, not values, which is why the three coordinates are static:
    // they must outlive this call.
    Follow(&x, &y, &z);
    LeaderCameraFlag = 0;
    return 0;
}

int CmdMyCenter(const ScriptArgs& a) {
    ActorRecord* w = PartyWalkerArg(a.value[0]);
    if (!w || !w->object) return 0;
    // Passing the addresses of the object's own coordinates lets the camera keep up as the walker
    // moves.
    Follow(&w->object->x, &w->object->y, &w->object->z);
    LeaderCameraFlag = 1;
    return 0;
}

int CmdObjCenter(const ScriptArgs& a) {
    ActorRecord* w = ObjectArg(a.value[0]);
    if (!w || !w->object) return 0;
    LeaderCameraFlag = 0;
    Follow(&w->object->x, &w->object->y, &w->object->z);
    return 0;
}

int CmdOpenDoor(const ScriptArgs& a) {
    int32_t p = a.value[0];
    std::array<uint8_t, 3> cell{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
    for (int i = 0; i < DoorCount && i < kMaxDoors; ++i) {
        if (Doors[size_t(i)].cell == cell) {
            // The door's index and the script marker share one argument. Only the first door on
            // the cell is tried.
            TryOpenDoor(i | kDoorAskedByScript);
            break;
        }
    }
    return 0;
}

int CmdIsField(const ScriptArgs& a) {
    FieldMode = a.value[0] != 0;
    return 0;
}

// Turns the leader to direction n, then sends up to three followers, one after another, to the
// cells beside and behind, and turns each to n as well.
int CmdBurst(const ScriptArgs& a) {
    int n = a.value[0];
    ActorRecord* leader = Leader();
    if (!leader) return 0;
    TurnTo(leader, n);
    ActorRecord* last = leader;
    // Followers 1 to 3 spread to three sides; a fourth and fifth stay on the leader's cell.
    static constexpr int kSpread[3] = {1, 3, 2};
    static constexpr int kSide[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 1; i < PartyCount && i < kMaxPartySize && i <= 3; ++i) {
        ActorRecord* f = PartyWalkerArg(PartyIds[size_t(i)]);
        if (!f || !f->object) continue;
        int m = kSpread[i - 1];
        uint32_t leaderCell = (uint32_t(leader->cell[0]) << 16) | (uint32_t(leader->cell[1]) << 8) | leader->cell[2];
        // A hidden follower starts from the leader's cell, so it seems to step out from there; a
        // visible one walks from where it stands.
        if (f->hidden) PlaceWalker(*f, leaderCell);
        // Sides count quarter turns while n counts eighths, hence the halving. With n = 2,
        // followers 1, 2 and 3 get sides 2, 0 and 3. No spread value is 0, so side 1, the one the
        // leader faces, stays free.
        int side = (m + n / 2) & 3;
        f->hidden = 0;
        // Facing and yaw describe the same outward direction in two units: n = 2 and m = 1 give
        // facing 4 and yaw 128, which is 4 * 32.
        f->facing = uint8_t((n + 2 * m) & 7);
        f->object->yaw = uint16_t((m * 64 + n * 32) & 255);
        f->targetCell = {uint8_t(leader->cell[0] + kSide[side][0]), uint8_t(leader->cell[1] + kSide[side][1]),
                         leader->cell[2]};
        f->moveRequest = 1;
        // The walk must end before the turn is requested, because TurnTo overwrites both the
        // target cell and the request.
        WaitUntilStill(f);
        TurnTo(f, n);
        last = f;
    }
    // Waits for the final turn, the only one not yet waited for; with no followers that is the
    // leader's own.
    WaitUntilStill(last);
    return 0;
}

int CmdGather(const ScriptArgs&) {
    ActorRecord* leader = Leader();
    if (!leader) return 0;
    // Packs the cell in the layout that PlaceWalker and SetTarget read. It is taken once, before
    // the followers move.
    uint32_t leaderCell = (uint32_t(leader->cell[0]) << 16) | (uint32_t(leader->cell[1]) << 8) | leader->cell[2];
    for (int i = 1; i < PartyCount && i < kMaxPartySize; ++i) {
        ActorRecord* f = PartyWalkerArg(PartyIds[size_t(i)]);
        if (!f) continue;
        if (f->hidden) {
            PlaceWalker(*f, leaderCell);
        } else {
            // Visible followers walk in one at a time and are hidden only on arrival; hidden ones
            // are simply moved to the leader's cell.
            WalkTo(f, int32_t(leaderCell));
            WaitUntilStill(f);
        }
        f->hidden = 1;
    }
    ClearRememberedCommands();
    return 0;
}

int CmdInterval(const ScriptArgs& a) {
    // A zero second argument switches the timer off; CmdOneTime follows the same rule but arms a
    // single run.
    SetEventTimer(a.value[0], a.value[1], a.value[1] ? kTimerRepeat : kTimerOff);
    return 0;
}

int CmdOneTime(const ScriptArgs& a) {
    SetEventTimer(a.value[0], a.value[1], a.value[1] ? kTimerOnce : kTimerOff);
    return 0;
}

int CmdPause(const ScriptArgs& a) {
    // In 64 bits: a long pause must not wrap its sum and start over.
    const uint64_t total = uint64_t(uint32_t(a.value[0])) * 1000;
    uint64_t sum = 0;
    // The world keeps moving and being drawn during the pause. The argument is scaled by 1000 to
    // match the frame clock's units, and the loop also ends early once the tick budget is spent.
    while (sum < total && !TickBudgetSpent()) {
        uint32_t d = TickFrameClock();
        AdvanceWorld(d);
        RenderFieldFrame(d);
        sum += d;
    }
    return 0;
}

}  // namespace qv
