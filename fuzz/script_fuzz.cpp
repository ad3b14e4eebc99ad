// Runs arbitrary byte code from the event block for a bounded number of steps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "field/roster.h"
#include "field/scenario.h"
#include "field/script.h"
#include "field/state.h"
#include "field/variables.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        qv::platform::SetTestClock(0);
        qv::platform::SetTestClockStep(1000);
        qv::ResetScenarioTables();
        return true;
    }();
    (void)once;
    qv::ResetScriptState();
    qv::ClearScriptVariables();
    // Pauses written with the largest numbers would run for hours of game time, and every node
    // may wait for motion: a budget of ticks keeps each input well under a second.
    qv::SetTickBudget(300);
    qv::PartyIds = {0, 1, 2, 0, 0, 0};
    qv::PartyCount = 3;
    qv::EventCode.fill(0);
    std::memcpy(qv::EventCode.data(), data, std::min(size, qv::EventCode.size()));
    if (qv::ScriptStep(qv::EventCode.data()) == 0) return 0;
    for (int n = 0; n < 200 && qv::ScriptStep(nullptr) == qv::kScriptContinues; ++n) {
    }
    return 0;
}
