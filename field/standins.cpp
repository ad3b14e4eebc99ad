/*
 * Movie and collect-book calls that do nothing and report themselves finished at once, and the
 * setter of the battle camera mode.
 */
#include "field/standins.h"

namespace qv {


bool PlayMovieFile(std::string_view) { return true; }
bool IsMovieFinished() { return true; }
void StopMovie() {}
void OpenCollectBook() {}
bool CollectBookCloseRequested() { return true; }
void CloseCollectBook() {}


}  // namespace qv

namespace qv {

// battle/battle.cpp
int32_t CameraMode = 0;
void SetBattleCameraMode(int mode) {
    CameraMode = (mode >= 1 && mode <= 5) ? mode : 0;
}

}  // namespace qv
