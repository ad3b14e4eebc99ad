#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

// field view (frame/): the operations the game calls on it.
void SetBasePalette(const uint8_t* planes);
void FieldViewSetPictureMode(bool on);
void FieldViewClearScreen();
void FieldViewPresent();
void FieldViewSetPaletteBlend(int32_t red, int32_t green, int32_t blue, int32_t amount);
void FieldViewUpdateWalkInput(bool firstWorldTick);
void FieldViewShow();  // shows and activates the field view, captioned "メイン"
int32_t FieldViewWalkMove();
int32_t FieldViewWalkTurn();
int32_t FieldViewWalkCheck();
struct StandInWalk {
    int32_t move = 0, turn = 0, check = 0;
};
extern StandInWalk gStandInWalk;  // what the three above report
// main frame (frame/): the layouts of the game windows and the parameter windows.
void LoadGameWindowLayouts();
void HideParameterWindows();
void ShowPartyWindow(bool show);

// field/scenario: the scenario files of a map and its event objects.
int LoadScenario(std::string_view mapName);
void RunObjectInitScripts();
void AnimateMapObjects(uint32_t units);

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

namespace qv {
// main frame (frame/): the debug menu's switches.
extern int32_t DebugMode;
extern int32_t NoRandomEncounters;
}  // namespace qv
