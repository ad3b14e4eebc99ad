/*
 * Turns the mouse buttons and the leader's aim into one tick's walking request and picks the
 * matching cursor. ComputeWalkInput sorts the aim angle into forward, turning on the spot or
 * backward, then lets the check button override the result. Cursor direction and phase live in the
 * caller's WalkCursorState, so the same object has to come back on the next tick.
 */
#include "field/walk_input.h"

#include <cstdlib>

namespace qv {

// Three of the sixteen sectors keep the current direction though its own share is two, so a facing
// near a border does not make the cursor flicker. Facing 40 is sector 9: direction 5 stays 5, but
// 3 becomes 4.
int32_t FollowCursorDirection(int32_t current, uint8_t facing) {
    int s = ((int(facing) + 112) / 16) % 16;
    int lo = current == 0 ? 15 : 2 * current - 1;
    int mid = 2 * current, hi = 2 * current + 1;
    if (s == lo || s == mid || s == hi) return current;
    return ((s - 1) / 2) % 8;  // sector 0 gives (−1)/2 = 0 with truncation
}

WalkResult ComputeWalkInput(WalkCursorState& c, const WalkPointer& p, bool firstWorldTick) {
    WalkResult r;
    r.cursor = p.scriptRunning ? WalkCursorKind::Wait : WalkCursorKind::Arrow;
    if (p.buttonHeld) {
        if (p.aim && !p.aim->inOwnCell) {
            int d = p.aim->angleDelta;
            int ad = std::abs(d);
            c.CursorDirection = FollowCursorDirection(c.CursorDirection, p.aim->facing);
            if (ad <= 47) {
                r.input.WalkMove = p.runRequested ? 2 : 1;
                r.input.WalkTurn = ad <= 7 ? 0 : (d > 0 ? 2 : 1);
                if (firstWorldTick) {
                    c.CursorPhaseCount += p.runRequested ? 2 : 1;
                    if (c.CursorPhaseCount >= 2) {
                        c.CursorPhaseCount = 0;
                        c.CursorPhase = (c.CursorPhase + 1) % 8;
                    }
                }
            } else if (ad <= 104) {
                r.input.WalkMove = 0;
                r.input.WalkTurn = d > 0 ? 2 : 1;
            } else {
                // The turn is reversed against the forward case, so that the leader's back comes
                // round to the aim.
                r.input.WalkMove = 3;
                r.input.WalkTurn = d < 0 ? 2 : 1;
                if (firstWorldTick) {
                    c.CursorPhaseCount += 1;
                    if (c.CursorPhaseCount >= 2) {
                        c.CursorPhaseCount = 0;
                        // Adding 7 modulo 8 goes back one phase without a negative value: 0
                        // becomes 7.
                        c.CursorPhase = (c.CursorPhase + 7) % 8;
                    }
                }
            }
        }
        if (!p.scriptRunning) {
            r.cursor = WalkCursorKind::Walk;
            r.walkCursorEntry = c.CursorPhase * 8 + c.CursorDirection;
        }
    }
    r.input.WalkCheck = 0;
    if (p.secondaryDown) r.input.WalkCheck = (p.buttonHeld || p.pointerInView) ? 1 : 0;
    if (p.scriptRunning) r.input.WalkCheck = 0;
    if (r.input.WalkCheck) r.input.WalkMove = r.input.WalkTurn = 0;
    return r;
}

}  // namespace qv
