#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <cstdint>

namespace qv {

// field view (frame/): takes the map's palette planes (R[256], G[256], B[256]); null keeps them.
void SetBasePalette(const uint8_t* planes);

// field/state.h: the frame clock's game speed, factor x 256 truncated (1.0 = normal).
void SetGameSpeed(double factor);
double GetGameSpeed();
// battle/battle.h (a later module): the battle camera mode.
void SetBattleCameraMode(int mode);
extern int32_t CameraMode;

}  // namespace qv
