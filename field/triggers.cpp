/*
 * Moves the map's objects and talkers, queues what happens on cells, and turns queue entries and
 * timers into scripts or built-in actions. StepWalkers runs in each world step and queues the
 * cells that objects leave and enter; DispatchTriggers runs after a field frame, timers first and
 * then the queue. Scripts are found through table rows that lead to offsets in code blocks. Boxes,
 * doors and talks don't return until they are over: they raise ScriptRunning, which holds back
 * wandering and object triggers, and keep the world moving through waits.
 */
#include "field/triggers.h"

#include <cstdlib>

#include "engine/fixed.h"
#include "engine/geometry.h"
#include "field/commands.h"
#include "field/field_view.h"
#include "field/map.h"
#include "field/message_display.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/state.h"
#include "field/variables.h"
#include "field/walk.h"
#include "platform/rand.h"

namespace qv {

// The first TriggerCount entries are valid, oldest first.
std::array<TriggerEntry, kTriggerQueueSlots> TriggerQueue{};
uint16_t TriggerCount = 0;
std::array<EventTimer, kEventTimers> EventTimers{};

namespace {

// Distance per world step in 16.16 cells: 5898 is about 0.09 of a cell.
constexpr int32_t kObjectWalkSpeed = 5898;
// Indexed by speed class: normal, half and double.
constexpr int32_t kGlideSpeeds[3] = {23592, 11796, 47184};

// Leader animations of the built-in actions.
constexpr int kAnimOpenDoor = 7;
constexpr int kAnimOpenDoorKey = 8;
constexpr int kAnimDoorRefused = 9;
constexpr int kAnimOpenBox = 10;
constexpr int kAnimOpenBoxKey = 11;
constexpr int kAnimBoxRefused = 12;
constexpr int kAnimTalk = 14;
constexpr int kTalkerTalkVariant = 14;

bool Within1(int a, int b) {
    return std::abs(a - b) <= 1;
}

ActorRecord* Leader() {
    int id = PartyMember(0);
    return id >= 0 ? &PartyActors[size_t(id)] : nullptr;
}

void SetFlag8188(int x, int y, int z) {
    // 1 when the cell is inside the draw area. Set just before a script starts, so the script can
    // read it for the place that started it.
    FlagArray[kFlagTriggerInDrawArea] =
        IsOutsideDrawArea(int32_t(uint32_t(x) << 16), int32_t(uint32_t(y) << 16),
                          int32_t(uint32_t(z) << 16)) == 0;
}

// Starts code at an offset of a block. Past the loaded code the block is zero, so such a script
// ends on its first step; only an offset outside the block itself is refused.
int StartAt(const CodeBlock& block, int64_t offset) {
    if (offset < 0 || uint64_t(offset) >= block.size()) return 0;
    // The result travels back through the Start functions: non-zero means the script is still
    // running and the caller must keep stepping it.
    return ScriptStep(block.data() + offset);
}

// Arms a wait on a walker and keeps the world running until it is over.
void WaitUntil(ActorRecord* walker, uint32_t condition) {
    // Without a leader the built-in actions skip their waits and run straight through.
    if (!walker) return;
    // The call with a walker arms the wait; the calls with null only poll it.
    if (WaitForMotion(walker, walker->object, condition))
        while (WaitForMotion(nullptr, nullptr, 0)) {
        }
}

// One number holds three kinds of wait: 0 for no open request, a small number for a loop count to
// be passed, and a value from 0x10000 up for an animation event.
constexpr uint32_t kWaitNoRequest = 0;
constexpr uint32_t WaitLoopsAbove(uint32_t n) {
    return n;
}
constexpr uint32_t WaitEventBit(uint32_t k) {
    // The + 1 keeps event 0 apart from a plain loop count: k = 0 gives 0x10000, k = 2 gives
    // 0x30000.
    return 0x10000u * (k + 1);
}

void LeaderAnimation(int variant) {
    int id = PartyMember(0);
    if (id >= 0) SetPartyActorModel(id, -1, variant);
}

// Request 2 turns in place. The target cell is set to the walker's own, so no old destination is
// left behind.
void TurnToward(ActorRecord& a, int32_t x, int32_t y) {
    if (!a.object) return;
    a.targetCell = a.cell;
    a.targetYaw = uint8_t(FixedAngle(x - a.object->x, y - a.object->y));
    a.moveRequest = 2;
}

struct Inputs {
    int move = 0;
    int turn = 0;
};

// Turns a walker's request into the move and turn inputs that the walk states read. Requests 1 and
// 3 walk to the target cell, 3 being a wanderer's, and 2 only turns. The request is cleared here
// once it is fulfilled, which is what a wait for no request looks for.
Inputs ObjectInputs(ActorRecord& a, SceneObject& o) {
    Inputs in;
    if (a.moveRequest == 1 || a.moveRequest == 2 || a.moveRequest == 3) {
        int remaining = 0;
        if (a.moveRequest != 2) {
            // Aims at the middle of the cell: cell 5 gives 5.5 in 16.16.
            int32_t tx = int32_t(uint32_t(a.targetCell[0]) << 16) + 0x8000;
            int32_t ty = int32_t(uint32_t(a.targetCell[1]) << 16) + 0x8000;
            a.targetYaw = uint8_t(FixedAngle(tx - o.x, ty - o.y));
            remaining = CellDistance(a.targetCell[0], a.targetCell[1], o.x, o.y);
        }
        // The signed byte picks the shorter way round a circle of 256: target 250 and yaw 10 give
        // 240, read as -16, so turn 1 and not 2.
        int diff = int8_t(uint8_t(a.targetYaw - (o.yaw & 255)));
        bool turnNeeded = false;
        // More than 47 off, the walker turns on the spot; from 12 to 47 it turns while walking;
        // below 12 it goes straight on.
        if (std::abs(diff) > 47) {
            in.turn = diff > 0 ? 2 : 1;
            turnNeeded = true;
        } else {
            if (std::abs(diff) >= 12) {
                in.turn = diff > 0 ? 2 : 1;
                turnNeeded = true;
            }
            if (remaining != 0) in.move = 1;
        }
        if (a.moveRequest == 2) {
            in.move = 0;
            // A turn is done once the yaw is less than 12 off, not exactly on target.
            if (!turnNeeded) a.moveRequest = 0;
        } else if (remaining == 0) {
            // On arrival the position is set to the cell's middle, so small errors don't add up
            // from walk to walk.
            o.x = WithFraction(o.x, kCellCentre);
            o.y = WithFraction(o.y, kCellCentre);
            a.moveRequest = 0;
        } else if (a.moveRequest == 3 && platform::Rand() % 1000 / 10 == 0 &&
                   (o.x >> 16) == a.cell[0] && (o.y >> 16) == a.cell[1]) {
            // A wanderer sometimes stops short, in the middle of its cell.
            o.x = WithFraction(o.x, kCellCentre);
            o.y = WithFraction(o.y, kCellCentre);
            a.moveRequest = 0;
        }
    } else if (ScriptRunning == 0) {
        // An idle walker's target follows its position, so a later request doesn't start from an
        // old one.
        a.targetCell = a.cell;
        a.targetYaw = uint8_t(o.yaw);
        // Rolls 0 to 9 of 3000 divide to 0, so a walker in mode 1 sets off on about one idle step
        // in 300.
        if (a.walkMode == 1 && platform::Rand() % 3000 / 10 == 0) {
            // Each offset is 0 to 8 less 4, so the goal lies up to four cells away on either axis.
            a.targetCell = {uint8_t(a.cell[0] + platform::Rand() % 90 / 10 - 4),
                            uint8_t(a.cell[1] + platform::Rand() % 90 / 10 - 4), a.cell[2]};
            a.moveRequest = 3;
        }
    }
    // Modes 4 and 5 walk in circles, one each way, but only while no request supplies an input.
    if (in.move == 0 && in.turn == 0) {
        if (a.walkMode == 4) in = {1, 1};
        if (a.walkMode == 5) in = {1, 2};
    }
    return in;
}

void SetVariant(ActorRecord& a, SceneObject& o, int variant) {
    ReloadActorModel(&a, &o, -1, variant);
}

// The walk states of a map object, returning its velocity.
void RunObjectState(ActorRecord& a, SceneObject& o, const Inputs& in, Velocity& v) {
    // State 0 picks the ground layer, 1 stands, 2 walks, and 5 and 6 turn on the spot in the two
    // directions. The model variant changes together with the state: 0 stand, 1 walk, 3 and 2 for
    // the turns.
    switch (a.walkState) {
        case 0: {
            int64_t d0 = std::llabs(int64_t(GetGroundHeight(o.x, o.y, 0)) - o.z);
            int64_t d1 = std::llabs(int64_t(GetGroundHeight(o.x, o.y, 1)) - o.z);
            // Takes the layer whose ground is nearer to the object's height; on a tie, layer 1.
            o.heightLayer = d1 <= d0 ? 1 : 0;
            a.walkState = 1;
            break;
        }
        case 1:
            if (in.move) {
                SetVariant(a, o, 1);
                a.walkState = 2;
            } else if (in.turn) {
                SetVariant(a, o, in.turn == 1 ? 3 : 2);
                a.walkState = in.turn == 1 ? 5 : 6;
            }
            break;
        case 2:
            if (in.move) {
                TurnBy(o, in.turn);
                // The walker turns at once but gets no velocity until the animation's loop count
                // is above 0.
                if (o.loopCount > 0) {
                    v = Along(o.yaw & 255, kObjectWalkSpeed);
                }
            } else if (in.turn) {
                SetVariant(a, o, in.turn == 1 ? 3 : 2);
                a.walkState = in.turn == 1 ? 5 : 6;
                // Counts the first loop as done, so a turn that follows walking goes on without
                // the start-up wait tested in the turn states.
                o.loopCount = 1;
            } else {
                SetVariant(a, o, 0);
                a.walkState = 1;
            }
            break;
        case 5:
        case 6: {
            int own = a.walkState == 5 ? 1 : 2;
            if (in.move) {
                SetVariant(a, o, 1);
                a.walkState = 2;
                break;
            }
            if (in.turn && in.turn != own) {
                SetVariant(a, o, in.turn == 1 ? 3 : 2);
                a.walkState = in.turn == 1 ? 5 : 6;
                // Set before the test below, so reversing the turn takes effect in this same step.
                o.loopCount = 1;
            } else if (!in.turn) {
                SetVariant(a, o, 0);
                a.walkState = 1;
            }
            if (o.loopCount > 0 && in.turn) TurnBy(o, in.turn);
            break;
        }
        default:
            // An unknown state starts over, so the layer is picked again.
            a.walkState = 0;
            break;
    }
}

// Crossing into the next cell takes that side's passability; objects never fall.
void CrossAxis(SceneObject& o, int32_t& pos, int32_t& vel, int plusDir, int minusDir,
               uint8_t& cell) {
    // Passability is tested only when the step changes the cell: 5.9 plus 0.05 stays in cell 5
    // untested, while 5.97 plus 0.05 asks for cell 6.
    if (((pos + vel) >> 16) != (pos >> 16)) {
        int n = TestStep(o.x, o.y, vel > 0 ? plusDir : minusDir, o.heightLayer);
        // 15 or bit 1 blocks the step, and the object keeps its position on this axis. Otherwise
        // bit 0 is the ground layer on the other side.
        if (n == 15 || (n & 2))
            vel = 0;
        else
            o.heightLayer = uint8_t(n & 1);
    }
    pos += vel;
    cell = uint8_t(pos >> 16);
}

void StepWalker(ActorRecord& a, SceneObject& o) {
    // Linked again in each step, because waits and turns reach the scene object through this
    // pointer.
    a.object = &o;
    if (a.moveRequest && a.glide) {
        // A speed class above 2 glides at the normal speed.
        int sc = a.speedClass <= 2 ? a.speedClass : 0;
        int32_t tx = int32_t(uint32_t(a.targetCell[0]) << 16),
                ty = int32_t(uint32_t(a.targetCell[1]) << 16);
        int32_t tz = int32_t(uint32_t(a.targetCell[2]) << 16);
        MoveToward(o.x, o.y, o.z, tx, ty, tz, kGlideSpeeds[sc]);
        int64_t dx = int64_t(tx) - o.x, dy = int64_t(ty) - o.y, dz = int64_t(tz) - o.z;
        int64_t d2 = ((dx * dx) >> 16) + ((dy * dy) >> 16) + ((dz * dz) >> 16);
        // 0x4000 is 0.25 in 16.16, the square of half a cell, so the glide ends within half a cell
        // of its target.
        if (d2 < 0x4000) {
            a.cell = a.targetCell;
            a.moveRequest = 0;
            a.glide = 0;
        }
        // A glide skips the walk states, the passability test and the cell triggers.
        return;
    }
    // Mode 6 stays where it is and only follows the ground height.
    if (a.walkMode == 6) {
        o.z = GetGroundHeight(o.x, o.y, o.heightLayer);
        a.cell[2] = uint8_t(o.z >> 16);
        return;
    }
    const std::array<uint8_t, 3> startCell = a.cell;
    Inputs in = ObjectInputs(a, o);
    Velocity v;
    RunObjectState(a, o, in, v);
    // The factors combine: 5898 becomes 4423 with FieldMode set, and 2211 with speed class 1 as
    // well.
    if (FieldMode) v = {v.x * 3 / 4, v.y * 3 / 4};
    if (a.speedClass == 1) v = {v.x / 2, v.y / 2};
    if (a.speedClass == 2) v = {v.x * 2, v.y * 2};
    // Eight sectors of 32, shifted by 16: yaw 16 to 47 is facing 0, and yaw 0 is facing 7.
    a.facing = uint8_t(((o.yaw - 16) & 255) >> 5);
    PullBack(o, v);
    CrossAxis(o, o.x, v.x, 0, 2, a.cell[0]);
    // Runs after the x axis, so its passability test starts from the x already moved to.
    CrossAxis(o, o.y, v.y, 1, 3, a.cell[1]);
    // Mode 0 keeps its height; the other modes follow the ground of their layer.
    if (a.walkMode != 0) {
        o.z = GetGroundHeight(o.x, o.y, o.heightLayer);
        a.cell[2] = uint8_t(o.z >> 16);
    }
    if (ScriptRunning == 0 && a.cell != startCell) {
        // Leaving is queued before entering and so handled first. If its script keeps running, the
        // queue is emptied and the entering entry is lost.
        QueueTrigger(kTriggerObjectLeft, startCell[0], startCell[1], startCell[2], 0);
        QueueTrigger(kTriggerObjectEntered, a.cell[0], a.cell[1], a.cell[2], 0);
    }
}

}  // namespace

void QueueTrigger(int16_t kind, uint8_t x, uint8_t y, uint8_t z, uint16_t value) {
    // Kind -1 is not an event but the order to empty the queue.
    if (kind == -1) {
        TriggerCount = 0;
        return;
    }
    for (int i = 0; i < TriggerCount; ++i) {
        const TriggerEntry& e = TriggerQueue[size_t(i)];
        // The value is not compared: a second entry of the same kind and cell is dropped even if
        // its value differs.
        if (e.kind == kind && e.x == x && e.y == y && e.z == z) return;
    }
    if (TriggerCount >= kTriggerQueueSlots - 1) return;  // a full queue drops new entries
    TriggerQueue[TriggerCount++] = TriggerEntry{kind, x, y, z, value};
}

void ClearEventTimers() {
    EventTimers.fill({});
}

int SetEventTimer(int e, int32_t seconds, uint8_t mode) {
    // Timers run over the entries of the numbered-event table; e past them has no timer.
    if (e < 0 || e >= kEventTimers || e >= EventCount) return 0;
    // Setting a timer again restarts its count from 0, and 0 seconds clears it.
    EventTimers[size_t(e)] = seconds ? EventTimer{mode, seconds, 0} : EventTimer{};
    return 1;
}

// Goes from the object's row through operandA to its script entry and that entry's offset in the
// check code. A row, entry or offset out of range gives 0, the same result as a script that has
// already ended.
int StartObjectCheckScript(int row) {
    if (row < 0 || row >= ObjectCount) return 0;
    int entry = Objects[size_t(row)].operandA;
    if (entry >= ObjectScriptCount) return 0;
    return StartAt(ObjectCheckCode, ObjectScripts[size_t(entry)].checkOffset);
}

// Same path as the check script, but with its own offset and code block.
int StartObjectInitScript(int row) {
    if (row < 0 || row >= ObjectCount) return 0;
    int entry = Objects[size_t(row)].operandA;
    if (entry >= ObjectScriptCount) return 0;
    return StartAt(ObjectInitCode, ObjectScripts[size_t(entry)].initOffset);
}

int StartTriggerScript(int row) {
    if (row < 0 || row >= LocationTriggerCount) return 0;
    int index = LocationTriggers[size_t(row)].codeIndex;
    if (index >= CodeOffsetCount) return 0;
    return StartAt(EventCode, EventCodeOffsets[size_t(index)]);
}

// Searches by event number, not by row. The first entry with the number decides, even when its
// code index is out of range.
int StartEventScript(int n) {
    for (int i = 0; i < EventCount; ++i) {
        const EventEntry& e = Events[size_t(i)];
        if (e.number != n) continue;
        if (e.codeIndex >= CodeOffsetCount) return 0;
        return StartAt(EventCode, EventCodeOffsets[e.codeIndex]);
    }
    return 0;
}

// Returns 1 when a script was started and is still running, which makes RunFieldFrame switch to
// the script state. Built-in actions return 0 because they are already over.
int DispatchTriggers() {
    // Timer n starts the event numbered n, but its cell is that of entry n of the table.
    for (int n = 0; n < EventCount && n < kEventTimers; ++n) {
        EventTimer& t = EventTimers[size_t(n)];
        if (t.mode == kTimerOff) continue;
        t.elapsed += int32_t(GetFrameDelta());
        // Elapsed time is in thousandths of the interval's unit: an interval of 3 fires at 3000.
        // The product is taken in 64 bits so a long interval can't overflow.
        if (int64_t(t.elapsed) < int64_t(t.interval) * 1000) continue;
        SetFlag8188(Events[size_t(n)].x, Events[size_t(n)].y, Events[size_t(n)].z);
        t.elapsed = 0;
        // Switched off before the event starts, so the script can set the timer anew without
        // losing it.
        if (t.mode == kTimerOnce) t.mode = kTimerOff;
        if (StartEventScript(n)) return 1;
    }
    while (TriggerCount > 0) {
        // Copied and taken out before anything runs, since the actions below empty the queue.
        TriggerEntry e = TriggerQueue[0];
        for (int i = 1; i < TriggerCount; ++i)
            TriggerQueue[size_t(i - 1)] = TriggerQueue[size_t(i)];
        --TriggerCount;
        for (int i = 0; i < LocationTriggerCount; ++i) {
            const LocationTrigger& t = LocationTriggers[size_t(i)];
            // Location triggers need the exact height, unlike objects and talkers below, which
            // accept one level of difference.
            if (t.kind != e.kind || t.x != e.x || t.y != e.y || t.z != e.z) continue;
            SetFlag8188(t.x, t.y, t.z);
            if (StartTriggerScript(i)) {
                // A script that keeps running drops the rest of the queue. One that ended in its
                // first step lets the search go on to further triggers on the same cell.
                QueueTrigger(-1, 0, 0, 0, 0);
                return 1;
            }
        }
        // Only a check goes on to what stands in the cell, in the order objects, talkers, boxes,
        // doors; the first talker, box or door found ends the search.
        if (e.kind != kTriggerCheck) continue;
        for (int i = 0; i < ObjectCount; ++i) {
            const ActorRecord& o = Objects[size_t(i)];
            if (o.cell[0] != e.x || o.cell[1] != e.y || !Within1(o.cell[2], e.z)) continue;
            SetFlag8188(o.cell[0], o.cell[1], o.cell[2]);
            if (StartObjectCheckScript(i)) {
                QueueTrigger(-1, 0, 0, 0, 0);
                return 1;
            }
        }
        for (int i = 0; i < TalkerCount; ++i) {
            const ActorRecord& t = Talkers[size_t(i)];
            if (t.cell[0] == e.x && t.cell[1] == e.y && Within1(t.cell[2], e.z)) {
                TalkToTalker(i);
                QueueTrigger(-1, 0, 0, 0, 0);
                return 0;
            }
        }
        for (int i = 0; i < BoxCount; ++i) {
            const ActorRecord& b = TreasureBoxes[size_t(i)];
            if (b.cell == std::array<uint8_t, 3>{e.x, e.y, e.z}) {
                OpenTreasureBox(i);
                QueueTrigger(-1, 0, 0, 0, 0);
                return 0;
            }
        }
        for (int i = 0; i < DoorCount; ++i) {
            const ActorRecord& d = Doors[size_t(i)];
            if (d.cell == std::array<uint8_t, 3>{e.x, e.y, e.z}) {
                TryOpenDoor(i);
                QueueTrigger(-1, 0, 0, 0, 0);
                return 0;
            }
        }
    }
    return 0;
}

int IsCellOccupied(int x, int y, int z) {
    const std::array<uint8_t, 3> cell{uint8_t(x), uint8_t(y), uint8_t(z)};
    for (int i = 0; i < BoxCount; ++i)
        if (TreasureBoxes[size_t(i)].cell == cell) return 1;
    // A door blocks until it is fully open, while a box blocks in any state.
    for (int i = 0; i < DoorCount; ++i)
        if (Doors[size_t(i)].cell == cell && Doors[size_t(i)].walkState != kOpen) return 1;
    // During a script or built-in action, people don't block cells; only boxes and doors do.
    if (ScriptRunning) return 0;
    auto near = [&](const ActorRecord& a) {
        return a.cell[0] == cell[0] && a.cell[1] == cell[1] && Within1(a.cell[2], z);
    };
    if (const ActorRecord* l = Leader(); l && near(*l) && !l->hidden) return 1;
    for (int i = 0; i < ObjectCount; ++i)
        if (near(Objects[size_t(i)]) && !Objects[size_t(i)].hidden) return 1;
    for (int i = 0; i < TalkerCount; ++i)
        if (near(Talkers[size_t(i)])) return 1;
    return 0;
}

void StepWalkers() {
    for (int i = 0; i < ObjectCount; ++i)
        StepWalker(Objects[size_t(i)], ObjectInstances[size_t(i)]);
    for (int i = 0; i < TalkerCount; ++i)
        StepWalker(Talkers[size_t(i)], TalkerInstances[size_t(i)]);
}

// Type 1 asks for flag a, type 2 for item a in the inventory, type 7 for b to be 0; other types
// are never met.
int IsActorConditionMet(uint8_t type, uint16_t a, uint16_t b) {
    switch (type) {
        case 1:
            return GetFlag(a) != 0;
        case 2:
            return GetItemCount(a) != 0;
        case 7:
            return b == 0;
        default:
            return 0;
    }
}

void OpenTreasureBox(int i) {
    // Only a closed box reacts, so an opened one can't give its item twice.
    if (i < 0 || i >= BoxCount || TreasureBoxes[size_t(i)].walkState != kClosed) return;
    ActorRecord& box = TreasureBoxes[size_t(i)];
    ActorRecord* leader = Leader();
    ScriptRunning = 1;
    // The accumulator holds less than 30 between calls, so 30 units make exactly one world step
    // with ScriptRunning already raised.
    AdvanceWorld(30);
    bool met = IsActorConditionMet(box.conditionType, box.operandA, box.operandB);
    if (met) {
        LeaderAnimation(box.conditionType == 2 ? kAnimOpenBoxKey : kAnimOpenBox);
        // The lid starts to move at event 2 of the leader's animation, not at its end.
        WaitUntil(leader, WaitEventBit(2));
        box.walkState = kOpening;
        WaitUntil(leader, WaitLoopsAbove(1));
        // For a box, moveRequest holds the item to give, not a walk request.
        GainItem(box.moveRequest);
        SetTreasureFlag(CurrentMapIndex, i, 1);
        LeaderAnimation(kAnimStand);
        // Linked before the wait, which watches the box's own scene object.
        box.object = &BoxInstances[size_t(i)];
        WaitUntil(&box, WaitLoopsAbove(1));
        box.walkState = kOpen;
    } else {
        // The box stays closed here, so the party can try again later.
        LeaderAnimation(kAnimBoxRefused);
        WaitUntil(leader, WaitLoopsAbove(1));
        LeaderAnimation(kAnimStand);
    }
    ClearHold();
    ScriptRunning = 0;
}

void TryOpenDoor(int request) {
    // The low 16 bits are the door's row; a request from kDoorAskedByScript up comes from a script
    // and skips the leader's part.
    int i = request & 0xFFFF;
    bool byScript = request >= kDoorAskedByScript;
    if (i >= DoorCount || Doors[size_t(i)].walkState != kClosed) return;
    ActorRecord& door = Doors[size_t(i)];
    door.object = &DoorInstances[size_t(i)];
    ActorRecord* leader = Leader();
    ScriptRunning = 1;
    AdvanceWorld(30);
    if (!byScript && leader && leader->object) {
        TurnToward(*leader, door.object->x, door.object->y);
        // The leader must finish turning to the door before the opening animation replaces the
        // model variant.
        WaitUntil(leader, kWaitNoRequest);
    }
    bool met = IsActorConditionMet(door.conditionType, door.operandA, door.operandB);
    if (met) {
        if (!byScript) {
            LeaderAnimation(door.conditionType == 2 ? kAnimOpenDoorKey : kAnimOpenDoor);
            WaitUntil(leader, WaitEventBit(2));
        }
        door.walkState = kOpening;
        // Doors that stand side by side at the same height open together.
        for (bool changed = true; changed;) {
            changed = false;
            // Repeats until a pass changes nothing, so opening spreads along a row: a door at x =
            // 3 opens the one at 4, which opens the one at 5. Diagonal neighbours count too, and
            // their own conditions are not tested.
            for (int k = 0; k < DoorCount; ++k) {
                ActorRecord& d = Doors[size_t(k)];
                if (d.walkState != kClosed) continue;
                for (int j = 0; j < DoorCount; ++j) {
                    const ActorRecord& o = Doors[size_t(j)];
                    if (o.walkState == kOpening && o.cell[2] == d.cell[2] &&
                        Within1(o.cell[0], d.cell[0]) && Within1(o.cell[1], d.cell[1])) {
                        d.walkState = kOpening;
                        changed = true;
                        break;
                    }
                }
            }
        }
        if (!byScript) {
            WaitUntil(leader, WaitLoopsAbove(1));
            LeaderAnimation(kAnimStand);
        }
        WaitUntil(&door, WaitLoopsAbove(1));
        // Only the requested door was waited for; the neighbours opened with it are marked open at
        // the same time.
        for (int k = 0; k < DoorCount; ++k)
            if (Doors[size_t(k)].walkState == kOpening) Doors[size_t(k)].walkState = kOpen;
    } else if (!byScript) {
        LeaderAnimation(kAnimDoorRefused);
        WaitUntil(leader, WaitLoopsAbove(1));
        LeaderAnimation(kAnimStand);
        WaitUntil(leader, WaitLoopsAbove(1));
    }
    // A door asked for by a script leaves ScriptRunning raised, because that script is still under
    // way.
    if (!byScript) {
        ClearHold();
        ScriptRunning = 0;
    }
}

void TalkToTalker(int i) {
    if (i < 0 || i >= TalkerCount) return;
    ActorRecord& talker = Talkers[size_t(i)];
    talker.object = &TalkerInstances[size_t(i)];
    ActorRecord* leader = Leader();
    // Drops any walk in progress, so the talker stands still and the waits below don't sit out its
    // journey.
    talker.moveRequest = 0;
    ScriptRunning = 1;
    AdvanceWorld(30);
    LeaderAnimation(kAnimTalk);
    WaitUntil(leader, kWaitNoRequest);
    if (leader && leader->object) {
        TurnToward(talker, leader->object->x, leader->object->y);
        // The talker faces the leader before its talking variant is loaded.
        WaitUntil(&talker, kWaitNoRequest);
    }
    ReloadActorModel(&talker, talker.object, -1, kTalkerTalkVariant);
    WaitUntil(&talker, kWaitNoRequest);
    // A talker's condition fields are read as a script operand, and its value picks which of the
    // talker's messages is shown.
    int32_t k =
        GetScriptOperand({talker.conditionType, talker.operandA, talker.operandB}, nullptr).Read();
    const char* text = TalkerMessage(talker, k);
    ShowSpeakerMarker(talker.object);
    // With no message for that value the talk still plays its turns and animations, but shows no
    // text.
    if (text) ShowMessage(text);
    LeaderAnimation(kAnimStand);
    ReloadActorModel(&talker, talker.object, -1, 0);
    ClearHold();
    ScriptRunning = 0;
}

}  // namespace qv
