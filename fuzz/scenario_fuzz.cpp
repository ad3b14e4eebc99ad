// Splits one input into the six scenario files (six little-endian uint16 lengths first; a length
// of 0xFFFF means the file is missing), loads them, and reads them the ways the game does: talker
// texts, shop lists, cell triggers and the first nodes of what they start, object walking.
// (Examining cells runs the built-in actions, whose waits render frames: too slow to fuzz here.)
#include <cstddef>
#include <cstdint>

#include "field/roster.h"

#include "field/scenario.h"
#include "field/script.h"
#include "field/triggers.h"
#include "field/state.h"
#include "field/variables.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    static bool once = [] {
        qv::platform::SetTestClock(0);
        qv::platform::SetTestClockStep(1000);
        qv::ResetScenarioTables();
        return true;
    }();
    (void)once;
    qv::ScenarioFileBytes files;
    size_t at = 12;
    for (size_t i = 0; i < 6; ++i) {
        size_t n = size_t(data[2 * i] | (data[2 * i + 1] << 8));
        if (n == 0xFFFF) continue;
        if (n > size - at) n = size - at;
        files.files[i].emplace(data + at, data + at + n);
        at += n;
    }
    qv::ResetScriptState();
    qv::ClearScriptVariables();
    // Pauses written with the largest numbers would run for hours of game time, and every node
    // may wait for motion: a budget of ticks keeps each input well under a second.
    qv::SetTickBudget(300);
    qv::LoadScenarioFiles(files);
    for (int t = 0; t < qv::TalkerCount; ++t)
        for (int k = 0; k < 4; ++k) (void)qv::TalkerMessage(qv::Talkers[size_t(t)], k);
    for (int s = 0; s < qv::ShopCount; ++s) {
        (void)qv::ShopItemList(s);
        for (int32_t off : qv::Shops[size_t(s)].textOffsets) (void)qv::ShopText(off);
    }
    for (int x = 0; x < 4; ++x) {
        qv::QueueTrigger(qv::kTriggerEntered, uint8_t(x), 1, 0, 0);
        if (qv::DispatchTriggers())
            for (int n = 0; n < 16 && qv::ScriptStep(nullptr) == qv::kScriptContinues; ++n) {
            }
        qv::StepWalkers();
    }
    qv::FreeScenarioModels();
    return 0;
}
