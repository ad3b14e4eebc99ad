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
// field: party walking
bool AimFromLeader(int, int, LeaderAim*) { return false; }

// data
int LoadEnemyCatalogues() { return 0; }
void FreeEnemyCatalogues() {}
int LoadGrowthTables() { return 0; }
void FreeGrowthTables() {}
int LoadItemCatalogue() { return 0; }
void FreeItemCatalogue() {}
int LoadMagicCatalogue() { return 0; }
void FreeMagicCatalogue() {}
int InitPartyActors() { return 0; }
void RecomputeCharacterTotals(int) {}  // declared in field/roster.h
void FreePartyActors() {}

// sound
int ProbeMidiDevice(void*) { return 1; }
void CloseMidi() {}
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
