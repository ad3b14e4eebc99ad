#pragma once
// A wrapping 32-bit millisecond clock. Tests replace it with a clock they set by hand.
#include <cstdint>
#include <optional>

namespace qv::platform {

uint32_t TimeGetTime();

// While set, TimeGetTime returns this value; std::nullopt goes back to the real clock.
void SetTestClock(std::optional<uint32_t> ms);
void AdvanceTestClock(uint32_t ms);
// While the test clock is set, every reading also moves it on by `ms`, so that loops waiting on
// the clock end (fuzzing drives scripts whose fades and pauses would otherwise never finish).
void SetTestClockStep(uint32_t ms);

}  // namespace qv::platform
