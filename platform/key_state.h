#pragma once
// Whether a modifier key is held down right now, as the game asks while it runs (holding Shift
// while a game loads, for one). Tests set the answer by hand.
#include <optional>

namespace qv::platform {

bool IsShiftKeyDown();
bool IsControlKeyDown();

// While set, the two answers come from here; std::nullopt goes back to the keyboard.
struct TestKeyState {
    bool shift = false;
    bool control = false;
};
void SetTestKeyState(std::optional<TestKeyState> keys);

}  // namespace qv::platform
