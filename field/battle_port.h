#pragma once
// How the field reaches battles: the battle module implements this port and the program
// installs it at start-up; tests install a double. field/ never includes battle/.
#include <cstdint>

namespace qv {

class BattlePort {
public:
    virtual ~BattlePort() = default;
    virtual void BeginBattle(int formationId) = 0;
    virtual void SetEscapeForbidden(int forbidden) = 0;
    virtual void ClearRememberedCommands() = 0;
    // One battle tick; non-zero once the battle is over (outcome in flag 8189).
    virtual int Step() = 0;
    // The battle camera mode, 1 .. 5, or 0 for none; other values become 0.
    virtual void SetCameraMode(int mode) = 0;
    virtual int32_t CameraMode() const = 0;
};

void SetBattlePort(BattlePort* port);
BattlePort* GetBattlePort();

// The port's operations; without a port there is no battle to fight: one ends as it begins,
// with no outcome set, and the camera mode stays 0.
void BeginBattle(int formationId);
void SetEscapeForbidden(int forbidden);
void ClearRememberedCommands();
int BattleStep();
void SetBattleCameraMode(int mode);
int32_t BattleCameraMode();

}  // namespace qv
