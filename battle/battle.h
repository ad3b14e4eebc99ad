#pragma once
// Battle set-up and the battle's per-tick step.

namespace qv {

void BeginBattle(int formationId);
void SetEscapeForbidden(int forbidden);
void ClearRememberedCommands();
// One battle tick; non-zero once the battle is over (outcome in flag 8189).
int BattleStep();

}  // namespace qv
