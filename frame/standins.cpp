// Until their modules land, these do the least that lets the frame run.
#include "frame/standins.h"

#include "field/field_view.h"

namespace qv {

// field
int InitFrameClock() { return 0; }
void FreeFrameClock() {}
int InitModelBuffers() { return 0; }
void FreeModelBuffers() {}
int InitSpeakerMarker() { return 0; }
void FreeSpeakerMarker() {}
void ShowSpeakerMarker(SceneObject*) {}
void RunTopState() {}
uint32_t TickFrameClock() { return 0; }
void RenderFieldFrame(uint32_t) {}
int32_t TopState = 0;
int32_t GameState = 0;
uint8_t GlobalPalette[768] = {};
int InitMapBuffers() { return 0; }
void FreeMapBuffers() {}
void GetScrollPixelOffset(int* px, int* py) {
    if (px) *px = 0;
    if (py) *py = 0;
}
// field: party walking
bool AimFromLeader(int, int, LeaderAim*) { return false; }

// data
int LoadEnemyCatalogues() { return 0; }
void FreeEnemyCatalogues() {}
int LoadGrowthTables() { return 0; }
void FreeGrowthTables() {}
int LoadListFiles() { return 0; }
void FreeListFiles() {}
int LoadItemCatalogue() { return 0; }
void FreeItemCatalogue() {}
int LoadMagicCatalogue() { return 0; }
void FreeMagicCatalogue() {}
int ClearScriptVariables() { return 0; }
void FreeScriptVariables() {}
int InitPartyActors() { return 0; }
void FreePartyActors() {}
void RecomputeCharacterTotals(int) {}
int32_t PartyIds[6] = {};
int32_t PartyCount = 1;
uint8_t InventoryCounts[8192] = {};

// models
void TmdCacheInit() {}
void TmdCacheFree() {}
void VdfCacheInit() {}
void VdfCacheFree() {}
void NdfCacheInit() {}
void NdfCacheFree() {}
void TimCacheInit() {}
void TimCacheFree() {}
void MimCacheInit() {}
void MimCacheFree() {}

// sound
int ProbeMidiDevice(void*) { return 1; }
int SoundInit(void*) { return 1; }
void SoundTerm() {}
void CloseMidi() {}
int SoundActivate(int) { return 1; }
void ResumeMidi() {}
void PauseMidi() {}
void OnMidiNotify() {}

// scenario and script
int InitScriptCommands() { return 0; }
void FreeScriptCommands() {}
int ResetScenarioTables() { return 0; }
void FreeScenarioTables() {}
int32_t ScriptRunning = 0;

// save and load
int32_t SaveSlot = 0;
void ResetNewGame() {}
int LoadGame(int) { return 0; }
int RunSaveSlotDialog(void*, int) { return -1; }

}  // namespace qv
