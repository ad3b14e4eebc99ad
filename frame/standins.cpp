// Until their modules land, these do the least that lets the frame run.
#include "frame/standins.h"

#include "field/field_view.h"

namespace qv {

// field: party walking
bool AimFromLeader(int, int, LeaderAim*) { return false; }

// scenario and script
int ResetScenarioTables() { return 0; }
void FreeScenarioTables() {}

// save and load
int RunSaveSlotDialog(void*, int) { return -1; }

}  // namespace qv
