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

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "field/roster.h"

namespace qv {

std::array<SceneObject, 6> PartyMotion{};
std::array<SceneObject, 6> PartyShadows{};

int InitPartyActors() {
    for (int i = 0; i < kCharacterCount; ++i) {
        PartyActors[size_t(i)] = ActorRecord{};
        PartyMotion[size_t(i)] = SceneObject{};
        PartyActors[size_t(i)].object = &PartyMotion[size_t(i)];
        PartyMotion[size_t(i)].transitionVertices = MemAlloc(3072);
        PartyMotion[size_t(i)].transitionNormals = MemAlloc(3072);
        PartyShadows[size_t(i)] = SceneObject{};
        std::string_view shadow = DataList.Name(0);
        PartyShadows[size_t(i)].descriptor = shadow.empty() ? nullptr : MimLoad(shadow);
    }
    return 0;
}

void FreePartyActors() {
    for (int i = 0; i < kCharacterCount; ++i) {
        MemFree(PartyMotion[size_t(i)].transitionVertices);
        MemFree(PartyMotion[size_t(i)].transitionNormals);
        PartyMotion[size_t(i)].transitionVertices = PartyMotion[size_t(i)].transitionNormals = 0;
        if (PartyShadows[size_t(i)].descriptor) MimRelease(PartyShadows[size_t(i)].descriptor);
        PartyShadows[size_t(i)].descriptor = nullptr;
    }
}

void ResetCharacterRoster() {}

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
