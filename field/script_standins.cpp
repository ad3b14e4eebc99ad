#include "field/script_standins.h"

namespace qv {

uint32_t TickFrameClock() {
    return 30;
}
void AdvanceWorld(uint32_t) {}
void RenderFieldFrame(uint32_t) {}
void ShowSpeakerMarker(SceneObject*) {}
void ClearHold() {}

}  // namespace qv
