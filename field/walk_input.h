#pragma once
// The leader's walking requests from the mouse, and the walk cursor that goes with them.
// Plain state in, plain state out: the field view feeds it what its mouse handlers stored.
#include <cstdint>

#include "field/field_view.h"

namespace qv {

struct WalkCursorState {
    int32_t CursorDirection = 0;  // 0 .. 7
    int32_t CursorPhase = 0;      // 0 .. 7
    int32_t CursorPhaseCount = 0;
};

struct WalkPointer {
    bool buttonHeld = false;     // ButtonHeld
    bool runRequested = false;   // RunRequested
    bool secondaryDown = false;  // the secondary button is down now
    bool pointerInView = false;  // the pointer lies over the field view
    bool scriptRunning = false;
    std::optional<LeaderAim> aim;  // with a leader to aim from and a client area to aim in
};

enum class WalkCursorKind { Arrow, Wait, Walk };

struct WalkResult {
    WalkInput input;
    WalkCursorKind cursor = WalkCursorKind::Arrow;
    int walkCursorEntry = 0;  // CursorPhase * 8 + CursorDirection, for WalkCursorKind::Walk
};

// The cursor direction for the leader's facing, kept while the facing stays in its sectors.
int32_t FollowCursorDirection(int32_t current, uint8_t facing);

// One world tick's walking input; firstWorldTick advances the cursor animation.
WalkResult ComputeWalkInput(WalkCursorState& cursor, const WalkPointer& p, bool firstWorldTick);

}  // namespace qv
