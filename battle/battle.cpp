// Until battles exist a battle is over as soon as it begins, and won.
#include "battle/battle.h"

#include "field/variables.h"

namespace qv {

void BeginBattle(int) {}
void SetEscapeForbidden(int) {}
void ClearRememberedCommands() {}
int BattleStep() {
    SetFlag(kFlagBattleOutcome, 1);
    return 1;
}

}  // namespace qv
