// The queue itself; dispatch, occupancy, object walking and event starts come with the
// scenario scripts.
#include "field/triggers.h"

namespace qv {

std::array<TriggerEntry, kTriggerQueueSlots> TriggerQueue{};
uint16_t TriggerCount = 0;

void QueueTrigger(int16_t kind, uint8_t x, uint8_t y, uint8_t z, uint16_t value) {
    if (kind == -1) {
        TriggerCount = 0;
        return;
    }
    if (TriggerCount >= kTriggerQueueSlots - 1) return;
    TriggerQueue[TriggerCount++] = TriggerEntry{kind, x, y, z, value};
}

int DispatchTriggers() {
    TriggerCount = 0;
    return 0;
}

int IsCellOccupied(int, int, int) { return 0; }
void StepWalkers() {}
int StartEventScript(int) { return 0; }

}  // namespace qv
