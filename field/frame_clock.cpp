#include <algorithm>
#include <cstdint>

#include "field/state.h"
#include "platform/clock.h"
#include "platform/rand.h"

namespace qv {

uint32_t LastClockTime = 0;
uint32_t FrameDelta = 0;
int32_t GameSpeed = 256;
int32_t BattleClockMode = 0;
int32_t EndingClockMode = 0;

namespace {
constexpr uint32_t kFieldCap = 150;
constexpr uint32_t kBattleCap = 600;
// The fraction of a unit the last product left over, so slow speeds and short frames lose no time.
uint32_t UnitRemainder = 0;
int64_t gTickBudget = -1;
}  // namespace

void SetTickBudget(int64_t ticks) { gTickBudget = ticks; }
bool TickBudgetSpent() { return gTickBudget == 0; }
int64_t TickBudgetLeft() { return gTickBudget; }

uint32_t TickFrameClock() {
    if (gTickBudget > 0) --gTickBudget;
    uint32_t now = platform::TimeGetTime();
    uint32_t elapsed = now - LastClockTime;
    LastClockTime = now;
    const uint32_t scaled = elapsed * uint32_t(GameSpeed) + UnitRemainder;
    UnitRemainder = scaled & 0xFF;
    uint32_t d = scaled >> 8;
    const uint32_t cap = BattleClockMode ? kBattleCap : EndingClockMode ? UINT32_MAX : kFieldCap;
    if (d >= cap) d = cap, UnitRemainder = 0;
    FrameDelta = d;
    return d;
}

uint32_t GetFrameDelta() { return FrameDelta; }

void SetGameSpeed(double factor) {
    // Settings give Speed / 100; anything outside a sane range is pinned so the product stays defined.
    if (!(factor >= 0.0)) factor = 0.0;
    factor = std::min(factor, 100.0);
    GameSpeed = int32_t(factor * 256.0);
}

double GetGameSpeed() { return GameSpeed / 256.0; }
void SetBattleClock(int on) { BattleClockMode = on; }
void SetEndingClock(int on) { EndingClockMode = on; }

int InitFrameClock() {
    // The first delta (the timer's whole reading, so the cap) seeds the generator.
    UnitRemainder = 0;
    platform::SRand(TickFrameClock());
    TickFrameClock();
    EndingClockMode = 0;
    return 0;
}

void FreeFrameClock() {}

}  // namespace qv
