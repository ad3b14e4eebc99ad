// What the field calls: a battle is prepared here and then stepped once per tick.
#include "battle/battle.h"

#include "battle/records.h"
#include "battle/standins.h"
#include "battle/state.h"
#include "field/catalogues.h"
#include "platform/rand.h"

namespace qv {

GameBattles& GameBattlePort() {
    static GameBattles port;
    return port;
}

void GameBattles::BeginBattle(int formationId) {
    const Formation& f = FindFormation(int16_t(formationId));
    BattleFormation = f;
    BattleFormationId = formationId;
    BattleState = kBattleStateStart;
    RewardItem = 0;
    RewardExp.fill(0);
    RewardGold = 0;
    BattleSong = f.song;
    StageIndex = platform::Rand() % 180 / 10;
    NoRewardsFlag = f.noRewards;
    DefeatContinuesFlag = f.defeatContinues;
}

void GameBattles::SetEscapeForbidden(int forbidden) { EscapeForbidden = forbidden & 1; }

void GameBattles::ClearRememberedCommands() { RememberedCommands.fill(BattleAction{}); }

namespace {
constexpr int32_t Units(int32_t v) { return int32_t(uint32_t(v) << 16); }
}  // namespace

void GameBattles::SetCameraMode(int mode) {
    // The three fixed views: from behind the party, from overhead, and from the side.
    static constexpr int32_t kYaw[3] = {128, 128, 224};
    static constexpr int32_t kPitch[3] = {0, 64, 18};
    static constexpr int32_t kDistance[3] = {80, 80, 96};
    if (mode >= 1 && mode <= 3) {
        const size_t i = size_t(mode - 1);
        BattleCameraTarget = BattleCamera{Units(128), Units(128), Units(12), kYaw[i], kPitch[i], Units(kDistance[i]), Units(320)};
        qv::CameraMode = mode;
    } else if (mode == 4 || mode == 5) {
        qv::CameraMode = mode;
    } else {
        BattleCameraTarget = BattleCameraDefault;
        BattleCameraTarget.focal = Units(320);
        qv::CameraMode = 0;
    }
}

int32_t GameBattles::CameraMode() const { return qv::CameraMode; }

}  // namespace qv
