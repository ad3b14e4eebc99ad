/*
 * Passes battle calls on to one installed port, held by a plain pointer that is not owned here, so
 * the port must outlive its use.
 */
#include "field/battle_port.h"

namespace qv {
namespace {
BattlePort* gPort = nullptr;
}

void SetBattlePort(BattlePort* port) { gPort = port; }
BattlePort* GetBattlePort() { return gPort; }

void BeginBattle(int formationId) {
    if (gPort) gPort->BeginBattle(formationId);
}
void SetEscapeForbidden(int forbidden) {
    if (gPort) gPort->SetEscapeForbidden(forbidden);
}
void ClearRememberedCommands() {
    if (gPort) gPort->ClearRememberedCommands();
}
// Returning 1 keeps a step-until-done loop from waiting forever.
int BattleStep() { return gPort ? gPort->Step() : 1; }
void SetBattleCameraMode(int mode) {
    if (gPort) gPort->SetCameraMode(mode);
}
int32_t BattleCameraMode() { return gPort ? gPort->CameraMode() : 0; }

}  // namespace qv
