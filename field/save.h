#pragma once
// Save slots.
#include <cstdint>

namespace qv {

extern int32_t SaveSlot;

// 1 when the slot was loaded.
int LoadGame(int slot);
// 1 when saved (a stand-in until saves exist: nothing is written).
int SaveGame(int slot);
// Marks the save of SaveSlot as a cleared game.
void MarkSaveCleared();
// Back to a fresh game: the state machines start a new game on the next tick.
void ResetNewGame();

}  // namespace qv
