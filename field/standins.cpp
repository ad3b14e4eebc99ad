#include "field/standins.h"

namespace qv {

void SetBasePalette(const uint8_t*) {}

// field/state.cpp
namespace {
int32_t gGameSpeed = 256;
}
void SetGameSpeed(double factor) {
    gGameSpeed = int32_t(factor * 256);
}
double GetGameSpeed() {
    return gGameSpeed / 256.0;
}

// battle/battle.cpp
int32_t CameraMode = 0;
void SetBattleCameraMode(int mode) {
    CameraMode = (mode >= 1 && mode <= 5) ? mode : 0;
}

}  // namespace qv
