/*
 * Reads milliseconds from the steady clock, or from a shared test value while one is set.
 */
#include "platform/clock.h"

#include <chrono>

namespace qv::platform {
namespace {
std::optional<uint32_t> gTestClock;
uint32_t gTestClockStep = 0;
}  // namespace

uint32_t TimeGetTime() {
    if (gTestClock) {
        // The step applies after the reading: from 100 with step 5, calls give 100, then 105.
        uint32_t now = *gTestClock;
        *gTestClock += gTestClockStep;
        return now;
    }
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void SetTestClock(std::optional<uint32_t> ms) {
    gTestClock = ms;
}

void SetTestClockStep(uint32_t ms) {
    gTestClockStep = ms;
}

void AdvanceTestClock(uint32_t ms) {
    // Without a test clock, time freezes at the present reading first.
    if (!gTestClock) gTestClock = TimeGetTime();
    *gTestClock += ms;
}

}  // namespace qv::platform
