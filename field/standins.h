#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <array>
#include <cstdint>
#include <string_view>

#include "field/field_view.h"
#include "field/main_frame.h"

namespace qv {

// movie window (not built yet): true once the movie started or the player gave up the disc.
bool PlayMovieFile(std::string_view path);
bool IsMovieFinished();
void StopMovie();
// collect book window (not built yet)
void OpenCollectBook();
bool CollectBookCloseRequested();
void CloseCollectBook();

// battle/battle.h (a later module): the battle camera mode.
void SetBattleCameraMode(int mode);
extern int32_t CameraMode;

}  // namespace qv
