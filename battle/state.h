#pragma once
// The battle as the game steps it: set-up, the opening, the turn scheduler, command input,
// building and playing an action, applying its results, and the three endings.
#include <array>
#include <cstdint>

namespace qv {

inline constexpr int32_t kBattleStateStart = 0;
inline constexpr int32_t kBattleStateEnd = 10;
inline constexpr int32_t kBattleStateOpening = 20;
inline constexpr int32_t kBattleStatePlay = 30;
inline constexpr int32_t kBattleStateVictory = 40;
inline constexpr int32_t kBattleStateDefeat = 42;
inline constexpr int32_t kBattleStateEscaped = 44;
inline constexpr int32_t kBattleStateSchedule = 50;
inline constexpr int32_t kBattleStateCommand = 60;
inline constexpr int32_t kBattleStateBuild = 70;
inline constexpr int32_t kBattleStateApply = 80;

extern int32_t BattleState;
extern int32_t DefeatShown;
extern uint32_t DefeatStartTime;
extern std::array<int32_t, 4> PartyIdList;
extern std::array<int32_t, 5> EnemyIdList;

// One battle tick: 0 while the battle runs, 1 in the tick it ended (the state is 0 again).
int RunBattleStep();
// The steps of the states.
void RunBattleOpening();
void ScheduleNextTurn();
void PollBattleCommand();
void BuildActionSequence();
void ApplySequenceResults();
void RunDefeat();
void RunEscaped();

// Party slot k's battler written back into its record, the roster and its parameter window.
void CopyMemberBack(int k);
void RefreshParameterWindow(int slot);
// Every member at least 1 HP, copied back, totals recomputed, its window refreshed.
void RestoreMembersAfterBattle();

}  // namespace qv
