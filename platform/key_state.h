#pragma once
// Whether a key is held down right now, as the game asks while it runs (holding Shift while a
// game loads, Page Up or Down on the debug walker). Tests set the answer by hand.
#include <optional>

namespace qv::platform {

bool IsShiftKeyDown();
bool IsControlKeyDown();
// Page Up and Page Down are followed from the key events the program receives, from the first
// time any key is asked about; switching away from the program lets them go.
bool IsPageUpKeyDown();
bool IsPageDownKeyDown();

// While set, the answers come from here; std::nullopt goes back to the keyboard.
struct TestKeyState {
    bool shift = false;
    bool control = false;
    bool pageUp = false;
    bool pageDown = false;
};
void SetTestKeyState(std::optional<TestKeyState> keys);

}  // namespace qv::platform
