#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <cstdint>

namespace qv {

struct SceneObject;

// field state machine and frame clock
uint32_t TickFrameClock();
void AdvanceWorld(uint32_t units);
void RenderFieldFrame(uint32_t units);
void ShowSpeakerMarker(SceneObject* instance);
// field view: ends the hold of the walk input
void ClearHold();

}  // namespace qv
