#pragma once
// Stand-ins for the battle presentation and the action builders, which are built apart; each
// owner deletes its lines here and in standins.cpp when its own code lands.
#include <cstdint>
#include <span>

#include "platform/surface8.h"

namespace qv {

// engine/battle_renderer.h
struct BattleCamera {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t yaw = 0;
    int32_t pitch = 0;
    int32_t distance = 0;
    int32_t focal = 0;
    friend bool operator==(const BattleCamera&, const BattleCamera&) = default;
};
void InitBattleRenderer(const platform::Surface8& view);
void LoadBattleStage(std::span<const uint8_t> floor, std::span<const uint8_t> side, std::span<const uint8_t> sky,
                     std::span<const uint8_t> foreground640, std::span<const uint8_t> foreground320);
void ClearBattleDrawList();

// battle/stage.h
extern BattleCamera BattleCameraCurrent;
extern BattleCamera BattleCameraTarget;
extern BattleCamera BattleCameraDefault;
extern int32_t CameraMode;
// Until the frame update is built every battler is at once where it is going, and nothing is drawn.
void UpdateBattleFrame(uint32_t frameDelta);

// battle/build_attack.h, build_spell.h, build_item.h, build_special.h
void BuildPartyAttackSequence();
void BuildEnemyAttackSequence();
void BuildSpellSequence();
void BuildItemSequence();
void BuildSpecialSequence();

}  // namespace qv
