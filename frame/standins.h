#pragma once
// Stand-ins for functions other modules provide, each under its own name, until the module
// lands. Each line names the module that owns it.
#include <cstdint>

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/variables.h"

namespace qv {

struct SceneObject;

// field: state machines, frame clock, model buffers, speaker marker
int InitFrameClock();
void FreeFrameClock();
int InitModelBuffers();
void FreeModelBuffers();
int InitSpeakerMarker();
void FreeSpeakerMarker();
void ShowSpeakerMarker(SceneObject* object);
void RunTopState();
uint32_t TickFrameClock();
void RenderFieldFrame(uint32_t units);
extern int32_t TopState;
extern int32_t GameState;
extern uint8_t GlobalPalette[768];

// data: catalogues, variables, roster, settings
int LoadEnemyCatalogues();
void FreeEnemyCatalogues();
int LoadGrowthTables();
void FreeGrowthTables();
int LoadItemCatalogue();
void FreeItemCatalogue();
int LoadMagicCatalogue();
void FreeMagicCatalogue();
int InitPartyActors();
void FreePartyActors();
void LoadSettings();
void LoadGameWindowLayouts();
void SaveSettings();
void SaveGameWindowLayouts();

// sound: engine/sound.h and engine/anim_cache.h cannot share a file yet (both define
// kNoSound), so the effects' hooks are declared here as engine/sound.h has them.
int SoundInit(void* frameWindow);
void SoundTerm();
int SoundActivate(int flag);
// sound: music
int ProbeMidiDevice(void* frameWindow);
void CloseMidi();
void ResumeMidi();
void PauseMidi();
void OnMidiNotify();

// scenario files and script interpreter (a later module)
int InitScriptCommands();
void FreeScriptCommands();
int ResetScenarioTables();
void FreeScenarioTables();
extern int32_t ScriptRunning;

// save and load (a later module)
extern int32_t SaveSlot;
void ResetNewGame();
int LoadGame(int slot);
// Returns the chosen slot, or -1 when the player cancels. Mode 0 lists only used slots.
int RunSaveSlotDialog(void* owner, int mode);

}  // namespace qv
