#pragma once
// Cell triggers queued by the walkers and dispatched once per field frame; object walkers.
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
int DispatchTriggers();
int IsCellOccupied(int x, int y, int z);
void StepWalkers();
int StartEventScript(int n);

}  // namespace qv
