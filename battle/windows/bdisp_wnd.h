#pragma once
// The battle view: the MDI child that shows the battle. It owns the frame buffer the battle
// renderer draws into (640 x 400 or 320 x 200), two shown pictures of those sizes, and its own
// colours for game colours 0..143, recomputed for the element tint and for fades and flashes.
// Mouse drags turn into camera deltas, and the defeat screen waits here for a click.
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "battle/battle_display.h"
#include "engine/battle_palette.h"
#include "engine/memory.h"
#include "frame/game_child.h"

namespace qv {

class CBDispWnd;

// The client area; its events go to the battle view's handlers.
class CBDispSurface : public QWidget {
public:
    explicit CBDispSurface(CBDispWnd* owner);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CBDispWnd* owner_;
};

class CBDispWnd : public CGameChild, public BattleViewDisplay {
public:
    CBDispWnd();
    ~CBDispWnd() override;

    bool CreateChild(QMdiArea* area);

    // BattleViewDisplay
    platform::Surface8 FrameBuffer() override;
    void ClearScreen() override;
    void SetLightColour(int32_t red, int32_t green, int32_t blue) override;
    void SetFadeColour(int32_t red, int32_t green, int32_t blue, int32_t weight) override;
    void Present(int flag) override;
    bool IsLowRes() const override { return LowRes != 0; }
    void SetLowRes(int lowRes) override;
    void SetClickWait(bool on) override;
    bool IsClickWaiting() const override { return ClickWait != 0; }
    MouseDelta TakeMouseDelta() override;
    void EnterFromFieldView() override;
    void ReturnToFieldView() override;

    // The mouse, in client coordinates.
    void OnLButtonDown(QPoint pos);
    void OnLButtonUp(QPoint pos);
    void OnMouseMove(QPoint pos);
    void OnRButtonDown(QPoint pos);
    void OnRButtonUp(QPoint pos);
    void OnPaint(QPainter& p);

    // For the frame and the tests.
    CBDispSurface* Surface() const { return surface_; }
    const std::array<uint32_t, 256>& ColorTable() const { return colorTable_; }
    const BattleColorState& ColorState() const { return colors_; }
    // The shown picture at the render size, through the current colours.
    QImage ShownImage() const;
    bool HasCapture() const { return captured_; }

    int32_t LowRes = 0;
    int32_t RenderWidth = kBattleLowWidth;
    int32_t RenderHeight = kBattleLowHeight;
    int32_t ClickWait = 0;
    int32_t LeftDrag = 0, RightDrag = 0;
    int32_t DragX = 0, DragY = 0, RightDragY = 0;
    int32_t LastX = 0, LastY = 0;

private:
    bool Showable() const;
    void Capture();
    void ReleaseCapture();
    std::vector<uint8_t>& CurrentPicture() { return LowRes ? picture320_ : picture640_; }
    const std::vector<uint8_t>& CurrentPicture() const { return LowRes ? picture320_ : picture640_; }
    void RecomputeColors();
    void FillAndShow();

    CBDispSurface* surface_ = nullptr;
    MemBlock frameBuffer_;
    std::vector<uint8_t> picture640_;
    std::vector<uint8_t> picture320_;
    std::array<uint32_t, 256> colorTable_{};
    BattleColorState colors_;
    bool captured_ = false;
};

}  // namespace qv
