// Until saves exist no slot loads; a new game starts with character 0 alone.
#include "field/save.h"

#include "battle/battle.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/state.h"

namespace qv {

int32_t SaveSlot = 0;

int LoadGame(int) { return 0; }
int SaveGame(int) { return 0; }
void MarkSaveCleared() {}
void ResetNewGame() {
    ReleasePartyModels();
    FreeScenarioModels();
    PartyCount = 1;
    PartyIds[0] = 0;
    ClearRememberedCommands();
    GameState = 0;
}

}  // namespace qv
