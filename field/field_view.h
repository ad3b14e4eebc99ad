#pragma once
// The field view as the game logic sees it: its two buffers, 656 x 416 bytes each, of which
// 640 x 400 are shown at the scroll offset, and the operations that show them, colour them and
// read the walking input. The field view window owns the buffers and lends them here when it is
// created; tests lend buffers of their own.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/rect.h"
#include "platform/surface8.h"

namespace qv {

inline constexpr int kFieldBufferWidth = 656;
inline constexpr int kFieldBufferHeight = 416;
inline constexpr int kFieldViewWidth = 640;
inline constexpr int kFieldViewHeight = 400;

struct FieldBuffers {
    platform::Surface8 color;  // ColorBuffer
    platform::Surface8 depth;  // DepthBuffer
};

inline FieldBuffers gFieldBuffers;

// The leader's walking requests, recomputed once per world tick from the mouse.
struct WalkInput {
    int32_t WalkMove = 0;   // 0 none, 1 walk, 2 run, 3 step back
    int32_t WalkTurn = 0;   // 0 none, 1 or 2 (2: the pointer lies at a positive angle)
    int32_t WalkCheck = 0;  // 1 while the secondary button asks to examine the cells in front
};

class FieldDisplay {
public:
    virtual ~FieldDisplay() = default;

    // Fills the colour buffer with index 10 and shows it at once.
    virtual void ClearScreen() = 0;
    // Three 256-byte planes (entry i is palette index 10 + i); null keeps the current planes.
    virtual void SetBasePalette(const uint8_t* planes768) = 0;
    // Negative components keep their value; values above 255 become 255 (blend only).
    virtual void SetColorScale(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetPaletteBlend(int32_t red, int32_t green, int32_t blue, int32_t amount) = 0;
    // Shows the 640 x 400 view at the scroll offset (or at the origin in picture mode).
    virtual void Present() = 0;
    // The 400 ms zoom before a battle.
    virtual void ZoomPulse() = 0;
    virtual void UpdateWalkInput(bool firstWorldTick) = 0;
    virtual void ClearHold() = 0;
    virtual void SetPictureMode(bool on) = 0;
    virtual bool PictureMode() const = 0;
    virtual const WalkInput& Walk() const = 0;
    // Shows the field view and makes it the active window.
    virtual void Show() = 0;
    // A Shift-JIS caption (a map name, a tower floor).
    virtual void SetCaption(const std::string& sjis) = 0;
    // The plain arrow in place of the walking cursors (after the ending).
    virtual void SetArrowCursor() = 0;
};

// The map's palette planes (R[256], G[256], B[256]) to the field view; null keeps them.
// Nothing happens while there is no field view.
void SetBasePalette(const uint8_t* planes);
// Ends the secondary button's check request (scripts and the built-in actions call it).
void ClearHold();
// The field view's operations for the state machines; nothing while there is no field view.
void FieldViewSetPictureMode(bool on);
void FieldViewClearScreen();
void FieldViewPresent();
void FieldViewSetPaletteBlend(int32_t red, int32_t green, int32_t blue, int32_t amount);
void FieldViewUpdateWalkInput(bool firstWorldTick);
void FieldViewShow();  // shows the field view and makes it the active window
int32_t FieldViewWalkMove();
int32_t FieldViewWalkTurn();
int32_t FieldViewWalkCheck();

// Where the pointer's screen tile (40 x 25 over the view) lies for the leader: in the leader's
// own cell, or at a signed angle from the leader's facing (256 units per turn). False when
// there is no leader to aim from. The party walker's module provides it.
struct LeaderAim {
    bool inOwnCell = true;
    int angleDelta = 0;  // -128 .. 127
    uint8_t facing = 0;
};
std::optional<LeaderAim> AimFromLeader(Point tile);

}  // namespace qv
