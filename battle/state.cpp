#include "battle/state.h"

#include "battle/battle.h"
#include "field/variables.h"

namespace qv {

int32_t BattleState = kBattleStateStart;
int32_t DefeatShown = 0;
uint32_t DefeatStartTime = 0;
std::array<int32_t, 4> PartyIdList{};
std::array<int32_t, 5> EnemyIdList{};

// Until the turn loop is in, a battle is won as soon as it begins.
int GameBattles::Step() {
    SetFlag(kFlagBattleOutcome, 1);
    BattleState = kBattleStateStart;
    return 1;
}

}  // namespace qv
