#pragma once
// The battle module as the field reaches it: its implementation of the field's battle port,
// installed by the program at start-up.
#include <cstdint>

#include "field/battle_port.h"

namespace qv {

class GameBattles : public BattlePort {
public:
    void BeginBattle(int formationId) override;
    void SetEscapeForbidden(int forbidden) override;
    void ClearRememberedCommands() override;
    int Step() override;  // the battle state machine (battle/state.cpp)
    void SetCameraMode(int mode) override;
    int32_t CameraMode() const override;
};

// The one battle port the program installs.
GameBattles& GameBattlePort();

}  // namespace qv
