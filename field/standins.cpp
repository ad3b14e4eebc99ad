#include "field/standins.h"

namespace qv {

void SetBasePalette(const uint8_t*) {}
void FieldViewSetPictureMode(bool) {}
void FieldViewClearScreen() {}
void FieldViewPresent() {}
void FieldViewSetPaletteBlend(int32_t, int32_t, int32_t, int32_t) {}
void FieldViewUpdateWalkInput(bool) {}
void FieldViewShow() {}
StandInWalk gStandInWalk;
int32_t FieldViewWalkMove() { return gStandInWalk.move; }
int32_t FieldViewWalkTurn() { return gStandInWalk.turn; }
int32_t FieldViewWalkCheck() { return gStandInWalk.check; }
void LoadGameWindowLayouts() {}
void HideParameterWindows() {}
void ShowPartyWindow(bool) {}

int LoadScenario(std::string_view) { return 0; }
void RunObjectInitScripts() {}
void AnimateMapObjects(uint32_t) {}

bool PlayMovieFile(std::string_view) { return true; }
bool IsMovieFinished() { return true; }
void StopMovie() {}
void OpenCollectBook() {}
bool CollectBookCloseRequested() { return true; }
void CloseCollectBook() {}


}  // namespace qv

namespace qv {
int32_t DebugMode = 0;
int32_t NoRandomEncounters = 0;
}  // namespace qv

namespace qv {

// battle/battle.cpp
int32_t CameraMode = 0;
void SetBattleCameraMode(int mode) {
    CameraMode = (mode >= 1 && mode <= 5) ? mode : 0;
}

}  // namespace qv
