#pragma once
// Save slots.
#include <cstdint>

namespace qv {

extern int32_t SaveSlot;

// 1 when the slot was loaded.
int LoadGame(int slot);
// Back to a fresh game: the state machines start a new game on the next tick.
void ResetNewGame();

}  // namespace qv
