#pragma once
// The battle view and the battle command window as the battle logic sees them. The windows in
// battle/windows implement these; the frame hands them out (MainFrame).
#include <cstdint>
#include <span>

#include "battle/command_model.h"
#include "field/roster.h"
#include "platform/surface8.h"

namespace qv {

inline constexpr int kBattleViewWidth = 640;
inline constexpr int kBattleViewHeight = 400;
inline constexpr int kBattleLowWidth = 320;
inline constexpr int kBattleLowHeight = 200;
inline constexpr int kBattleFrameBytes = kBattleViewWidth * kBattleViewHeight;

class BattleViewDisplay {
public:
    virtual ~BattleViewDisplay() = default;

    // The frame the battle renderer draws into, at the render size (640 x 400, or 320 x 200
    // in the low resolution); pitch = width. The view owns the bytes.
    virtual platform::Surface8 FrameBuffer() = 0;
    // Fills the shown picture with colour 10 and shows it at once.
    virtual void ClearScreen() = 0;
    // Light multipliers (255 neutral); negative values keep theirs. Recomputes the colours.
    virtual void SetLightColour(int32_t red, int32_t green, int32_t blue) = 0;
    // Fade colour and weight (0 none, 255 the fade colour alone); values above 255 become
    // 255, negative ones keep theirs. Recomputes game colours 0..143 (entries 10..153).
    virtual void SetFadeColour(int32_t red, int32_t green, int32_t blue, int32_t weight) = 0;
    // Copies the frame buffer into the shown picture and shows it stretched over the view.
    virtual void Present(int flag) = 0;
    virtual bool IsLowRes() const = 0;
    virtual void SetLowRes(int lowRes) = 0;
    // The defeat screen waits for a left click (the cursor shows it).
    virtual void SetClickWait(bool on) = 0;
    virtual bool IsClickWaiting() const = 0;
    // The mouse drags since the last call, negated: left drag across and up and down, right
    // drag up and down.
    struct MouseDelta {
        int32_t yaw = 0, pitch = 0, distance = 0;
    };
    virtual MouseDelta TakeMouseDelta() = 0;
    // Battle start: placed over the field view, cleared, shown and made the active window;
    // the field view is hidden.
    virtual void EnterFromFieldView() = 0;
    // Battle end: the field view takes the battle view's place, is shown and made active;
    // the battle view is hidden.
    virtual void ReturnToFieldView() = 0;
};

class BattleCommandDisplay {
public:
    virtual ~BattleCommandDisplay() = default;

    // The battle's party and enemy character ids and the acting member's record.
    virtual void SetupCommand(std::span<const int32_t> partyIds, std::span<const int32_t> enemyIds,
                              const CharacterRecord& member) = 0;
    // The defaults offered (the member's remembered command): type, parameter, side (0 party,
    // 1 enemies) and target index (0xFFFF the whole side).
    virtual void StartCommand(int32_t type, int32_t parameter, int32_t side, int32_t target) = 0;
    // The command as it stands; side and target are 0xFFFF until the target step is reached.
    virtual CommandResult GetCommand() const = 0;
    // Shows the window; the command is pending until the player has finished it.
    virtual void ShowCommand() = 0;
    virtual bool IsCommandPending() const = 0;
    // The battle drops a command without a choice (the battle start): not pending, hidden.
    virtual void CancelCommand() = 0;
};

}  // namespace qv
