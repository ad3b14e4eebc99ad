#pragma once
// The field view: the MDI child that shows the map, the characters and the full-screen
// pictures. It owns the 656 x 416 colour and depth buffers the renderers draw into, shows
// 640 x 400 of them at the scroll offset, computes the field colours, and turns the mouse into
// the leader's walking requests and the animated walk cursor.
#include <QCursor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/field_palette.h"
#include "engine/memory.h"
#include "field/field_view.h"
#include "field/walk_input.h"
#include "frame/game_child.h"

namespace qv {

class CDispWnd;

// The walk cursors the field view shows, loaded once at start-up; the arrow for an entry
// outside them. Loading begins their drawing; finishing (at the latest the first WalkCursor)
// waits for it and makes the cursors.
void LoadWalkCursors();
void FinishWalkCursors();
const QCursor& WalkCursor(int entry);

// The 640 x 400 client area; its events go to the field view's handlers.
class CDispSurface : public QWidget {
public:
    explicit CDispSurface(CDispWnd* owner);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    CDispWnd* owner_;
};

class CDispWnd : public CGameChild, public FieldDisplay {
public:
    CDispWnd();
    ~CDispWnd() override;

    bool CreateChild(QMdiArea* area);

    // FieldDisplay
    void ClearScreen() override;
    void SetBasePalette(const uint8_t* planes768) override;
    void SetColorScale(int32_t red, int32_t green, int32_t blue) override;
    void SetPaletteBlend(int32_t red, int32_t green, int32_t blue, int32_t amount) override;
    void Present() override;
    void ZoomPulse() override;
    void UpdateWalkInput(bool firstWorldTick) override;
    void ClearHold() override;
    void SetPictureMode(bool on) override { PictureMode_ = on ? 1 : 0; }
    bool PictureMode() const override { return PictureMode_ != 0; }
    const WalkInput& Walk() const override { return walk_; }
    void Show() override;
    void SetCaption(const std::string& sjis) override;
    void SetArrowCursor() override;

    void SaveLayout(int* count, int32_t* data) const;
    void RestoreLayout(int count, const int32_t* data);

    // The mouse, as the surface reports it (client coordinates of the 640 x 400 area).
    void OnLButtonDown(QPoint pos, bool secondaryDown);
    void OnMouseMove(QPoint pos, bool secondaryDown);
    void OnLButtonUp(QPoint pos, bool secondaryDown);
    void OnRButtonDown(QPoint pos);
    void OnRButtonUp(QPoint pos);
    void OnHidden();
    void OnPointerLeft() { pointerInView_ = false; }
    void OnPaint(QPainter& p);

    // The DIB's colour table: 10..217 follow the palette computation.
    const std::array<uint32_t, 256>& ColorTable() const { return colorTable_; }
    const FieldColorState& ColorState() const { return colors_; }
    CDispSurface* Surface() const { return surface_; }
    const QImage& Frame() const { return frame_; }

    platform::Surface8 ColorBuffer() const;
    platform::Surface8 DepthBuffer() const;

    int32_t PointerX = 0, PointerY = 0;
    int32_t ButtonHeld = 0;
    int32_t RunRequested = 0;
    uint32_t LastPressTime = 0;
    int32_t ScrollX = 0, ScrollY = 0;
    int32_t PictureMode_ = 0;
    WalkCursorState cursorState;

private:
    void RecomputePalette();
    // Turns the 640 x 400 window at the origin into the shown frame.
    void BuildFrame(int originX, int originY);
    // True when the window at the origin and the colours are what the shown frame was built from.
    bool FrameUpToDate(int originX, int originY) const;
    bool Showable() const;
    void ClearCheckUnlessSecondary(bool secondaryDown);

    CDispSurface* surface_ = nullptr;
    std::vector<uint8_t> color_;
    MemBlock depth_;
    std::array<uint32_t, 256> colorTable_{};
    FieldColorState colors_;
    WalkInput walk_;
    QImage frame_;
    // What frame_ was built from, so a present of an unchanged picture costs a comparison only.
    std::vector<uint8_t> builtFrom_;
    std::array<uint32_t, 256> builtTable_{};
    int builtX_ = -1, builtY_ = -1;
    QRect zoomSource_;  // set while the zoom pulse stretches a part of the buffer
    bool secondaryDown_ = false;
    bool pointerInView_ = false;
};

}  // namespace qv
