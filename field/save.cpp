// Until saves exist no slot loads; a new game is a reset of the two state machines.
#include "field/save.h"

#include "field/state.h"

namespace qv {

int32_t SaveSlot = 0;

int LoadGame(int) { return 0; }
int SaveGame(int) { return 0; }
void MarkSaveCleared() {}
void ResetNewGame() { GameState = 0; }

}  // namespace qv
