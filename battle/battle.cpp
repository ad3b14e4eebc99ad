// What the field calls: a battle is prepared here and then stepped once per tick.
#include "battle/battle.h"

#include "battle/records.h"
#include "battle/stage.h"
#include "battle/state.h"
#include "field/catalogues.h"
#include "platform/rand.h"

namespace qv {

GameBattles& GameBattlePort() {
    static GameBattles port;
    return port;
}

// Copies the formation and clears the last battle's rewards, so nothing carries over. No battle
// step runs here.
void GameBattles::BeginBattle(int formationId) {
    const Formation& f = FindFormation(int16_t(formationId));
    BattleFormation = f;
    BattleFormationId = formationId;
    BattleState = kBattleStateStart;
    RewardItem = 0;
    RewardExp.fill(0);
    RewardGold = 0;
    BattleSong = f.song;
    // Remainders 0 to 179 give stages 0 to 17; 137 gives 13.
    StageIndex = platform::Rand() % 180 / 10;
    NoRewardsFlag = f.noRewards;
    DefeatContinuesFlag = f.defeatContinues;
}

// Only the lowest bit counts: 3 forbids, 2 does not.
void GameBattles::SetEscapeForbidden(int forbidden) { EscapeForbidden = forbidden & 1; }

void GameBattles::ClearRememberedCommands() { RememberedCommands.fill(BattleAction{}); }

void GameBattles::SetCameraMode(int mode) { ApplyBattleCameraMode(mode); }
// Qualified because the plain name would find this method instead of the variable.
int32_t GameBattles::CameraMode() const { return ::qv::CameraMode; }

}  // namespace qv
