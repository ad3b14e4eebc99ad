#pragma once
// Stand-ins for functions other modules provide, each under its own name, until the module
// lands. Each line names the module that owns it.
#include <cstdint>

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
// field: map buffers and scroll
int InitMapBuffers();
void FreeMapBuffers();
void GetScrollPixelOffset(int* px, int* py);

// data: catalogues, variables, roster, settings
int LoadEnemyCatalogues();
void FreeEnemyCatalogues();
int LoadGrowthTables();
void FreeGrowthTables();
int LoadListFiles();
void FreeListFiles();
int LoadItemCatalogue();
void FreeItemCatalogue();
int LoadMagicCatalogue();
void FreeMagicCatalogue();
int ClearScriptVariables();
void FreeScriptVariables();
int InitPartyActors();
void FreePartyActors();
void RecomputeCharacterTotals(int id);
extern int32_t PartyIds[6];
extern int32_t PartyCount;
extern uint8_t InventoryCounts[8192];
void LoadSettings();
void LoadGameWindowLayouts();
void SaveSettings();
void SaveGameWindowLayouts();

// models: character resource caches
void TmdCacheInit();
void TmdCacheFree();
void VdfCacheInit();
void VdfCacheFree();
void NdfCacheInit();
void NdfCacheFree();
void TimCacheInit();
void TimCacheFree();
void MimCacheInit();
void MimCacheFree();

// sound: effects and music
int ProbeMidiDevice(void* frameWindow);
int SoundInit(void* frameWindow);
void SoundTerm();
void CloseMidi();
int SoundActivate(int flag);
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
