#pragma once
// The game's time: the top-level and game state machines, the frame clock, the field frame,
// the title screen, the speaker marker and the model buffers.
#include <cstdint>

namespace qv {

struct SceneObject;

// Top states: 0 title, 10 enter the game, 20 game, 30 opening movie, 40 collect book.
extern int32_t TopState;
extern int32_t PreviousTopState;
extern int32_t ResumeTopState;
// Game states: 0 new game, 10 field, 20 script, 40 random battle, 50 scripted battle.
extern int32_t GameState;

extern uint32_t LastClockTime;
extern uint32_t FrameDelta;
extern int32_t GameSpeed;  // 256 = 100 %
extern int32_t BattleClockMode;
extern int32_t EndingClockMode;
extern int32_t EncounterCounter;

extern uint8_t GlobalPalette[768];  // planes R[256], G[256], B[256] of data\global.pal
extern SceneObject SpeakerMarker;

void RunTopState();
void RunGameState();

uint32_t TickFrameClock();
// Test seam: a budget of frame-clock ticks; once it is spent, pauses and motion waits end at
// once. Negative (the game's own runs): no budget.
void SetTickBudget(int64_t ticks);
bool TickBudgetSpent();
int64_t TickBudgetLeft();
uint32_t GetFrameDelta();
void SetGameSpeed(double factor);
double GetGameSpeed();
void SetBattleClock(int on);
void SetEndingClock(int on);
int InitFrameClock();
void FreeFrameClock();

void RunFieldFrame();
void AdvanceWorld(uint32_t units);
void RenderFieldFrame(uint32_t units);
// After a field frame without a script: counts the step and maybe starts a battle.
void RollRandomEncounter();

int InitSpeakerMarker();
void FreeSpeakerMarker();
void ShowSpeakerMarker(SceneObject* object);

int InitModelBuffers();
void FreeModelBuffers();

void TitleScreenTick();
void MovieStateTick();
void CollectBookStateTick();
// Frees the title picture and sheets; false when the title was not loaded.
bool UnloadTitleScreen();

// Field accumulators, for the tests and the loaders that restart them.
void ResetFieldAccumulators();

}  // namespace qv
