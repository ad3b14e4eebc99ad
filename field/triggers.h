#pragma once
// Cell triggers queued by the walkers and dispatched once per field frame, numbered-event timers,
// the event starters, the built-in box, door and talk actions, and the map objects' walking.
#include <array>
#include <cstdint>

namespace qv {

struct TriggerEntry {
    int16_t kind = 0;
    uint8_t x = 0, y = 0, z = 0;
    uint16_t value = 0;
};

inline constexpr int kTriggerQueueSlots = 1024;
inline constexpr int16_t kTriggerEntered = 0;
inline constexpr int16_t kTriggerLeft = 1;
inline constexpr int16_t kTriggerObjectEntered = 4;
inline constexpr int16_t kTriggerObjectLeft = 5;
inline constexpr int16_t kTriggerCheck = 6;

extern std::array<TriggerEntry, kTriggerQueueSlots> TriggerQueue;
extern uint16_t TriggerCount;

// Kind -1 empties the queue.
void QueueTrigger(int16_t kind, uint8_t x, uint8_t y, uint8_t z, uint16_t value);
// 1 when a script was started.
int DispatchTriggers();
int IsCellOccupied(int x, int y, int z);
void StepWalkers();

// Timers, one per event number 0..127.
inline constexpr int kEventTimers = 128;
inline constexpr uint8_t kTimerOff = 0;
inline constexpr uint8_t kTimerRepeat = 1;
inline constexpr uint8_t kTimerOnce = 2;
struct EventTimer {
    uint8_t mode = kTimerOff;
    int32_t interval = 0;  // seconds
    int32_t elapsed = 0;   // time units
};
extern std::array<EventTimer, kEventTimers> EventTimers;
void ClearEventTimers();
// Sets the timer of event number e (seconds 0 switches it off). Ignored for e not below the
// number of numbered events. Returns 1 when set.
int SetEventTimer(int e, int32_t seconds, uint8_t mode);

// Event starters: the result of starting the script (non-zero), or 0 with nothing to start.
int StartObjectCheckScript(int row);
int StartObjectInitScript(int row);
int StartTriggerScript(int row);
int StartEventScript(int n);

// Built-in actions; each keeps the world running while it waits.
void OpenTreasureBox(int box);
inline constexpr int kDoorAskedByScript = 0x10000;
void TryOpenDoor(int door);
void TalkToTalker(int talker);

// 1 when the condition of a door or box record is met.
int IsActorConditionMet(uint8_t type, uint16_t a, uint16_t b);

}  // namespace qv
