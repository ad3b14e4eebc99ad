/*
 * Shows the battle as 8-bit colour indices that become RGB only when the surface paints. A frame
 * is drawn into frameBuffer_, Present copies it to the picture of the current resolution, and
 * OnPaint stretches that over the client area. Because the picture keeps indices, a light or fade
 * change needs just new table entries and a repaint. Mouse drags add up in the window until
 * TakeMouseDelta collects them. EnterFromFieldView and ReturnToFieldView swap this window with the
 * field view.
 */
#include "battle/windows/bdisp_wnd.h"

#include <QLayout>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "field/main_frame.h"
#include "field/state.h"
#include "resources/game_resources.h"

namespace qv {
namespace {

constexpr uint8_t kClearIndex = 10;
constexpr const char* kFieldViewClass = "CDispWnd";

// Forces full alpha and drops the entry's fourth value: red 255, green 128, blue 0 gives
// 0xFFFF8000.
uint32_t Pack(const platform::PaletteEntry& e) {
    return 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
}

// Searches by object name; null without an area or a match, and both callers allow for that.
QMdiSubWindow* FieldViewOf(QMdiArea* area) {
    if (!area) return nullptr;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->objectName() == QLatin1String(kFieldViewClass)) return w;
    return nullptr;
}

}  // namespace

CBDispSurface::CBDispSurface(CBDispWnd* owner) : owner_(owner) {
    // Painting covers the whole surface, so Qt need not erase the background first, which avoids
    // flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive without a button held too, since they keep LastX and LastY current for the
    // next drag.
    setMouseTracking(true);
    resize(sizeHint());
}

QSize CBDispSurface::sizeHint() const { return {kBattleLowWidth, kBattleLowHeight}; }

void CBDispSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    owner_->OnPaint(p);
}

void CBDispSurface::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) owner_->OnLButtonDown(e->position().toPoint());
    if (e->button() == Qt::RightButton) owner_->OnRButtonDown(e->position().toPoint());
}

// The view has no double clicks: a second press is a press.
void CBDispSurface::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CBDispSurface::mouseMoveEvent(QMouseEvent* e) { owner_->OnMouseMove(e->position().toPoint()); }

void CBDispSurface::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) owner_->OnLButtonUp(e->position().toPoint());
    if (e->button() == Qt::RightButton) owner_->OnRButtonUp(e->position().toPoint());
}

CBDispWnd::CBDispWnd() : CGameChild("CBDispWnd", QString::fromUtf8("戦闘"), Frame::Fixed) {}

CBDispWnd::~CBDispWnd() = default;

bool CBDispWnd::CreateChild(QMdiArea* area) {
    frameBuffer_ = MemBlock(kBattleFrameBytes);
    // Fails before any widget is made, so there is nothing to undo.
    if (!frameBuffer_) return false;
    // Both sizes are allocated up front, so switching resolution needs no new memory.
    picture640_.assign(size_t(kBattleViewWidth) * kBattleViewHeight, 0);
    picture320_.assign(size_t(kBattleLowWidth) * kBattleLowHeight, 0);
    std::memcpy(colors_.base.data(), GlobalPalette, colors_.base.size());
    // Fills the whole table first; the loop below then overwrites the battle's own range.
    if (gMainFrame && gMainFrame->GetGamePalette()) {
        colorTable_ = gMainFrame->GetGamePalette()->Rgb();
    } else {
        colorTable_.fill(0xFF000000u);
    }
    // The base colours lie in three planes of 256 bytes, red, green and blue: colour 5 comes from
    // bytes 5, 261 and 517.
    for (int i = 0; i < platform::kGameColorCount; ++i)
        colorTable_[size_t(kBattleFirstColor + i)] =
            Pack({colors_.base[size_t(i)], colors_.base[size_t(256 + i)], colors_.base[size_t(512 + i)], 0});
    // The setting chooses the render size at start-up; until then the default one holds.
    SetLowRes(0);
    surface_ = new CBDispSurface(this);
    setWidget(surface_);
    CGameChild::CreateChild(area);
    // The client area starts at 320 x 200; the battle start places the view over the field view.
    adjustSize();
    FillAndShow();
    return true;
}

// A view into frameBuffer_, not a copy, with rows packed at RenderWidth. After SetLowRes it has to
// be fetched again, because the sizes are fixed at the call.
platform::Surface8 CBDispWnd::FrameBuffer() {
    return {RenderWidth, RenderHeight, RenderWidth, frameBuffer_.Data()};
}

bool CBDispWnd::Showable() const { return surface_ && isVisible() && !isMinimized(); }

void CBDispWnd::FillAndShow() {
    std::vector<uint8_t>& pic = CurrentPicture();
    // Clears the shown picture only; the frame buffer keeps its contents.
    std::fill(pic.begin(), pic.begin() + ptrdiff_t(RenderWidth) * RenderHeight, kClearIndex);
    if (surface_) surface_->repaint();
}

void CBDispWnd::ClearScreen() { FillAndShow(); }

QImage CBDispWnd::ShownImage() const {
    QImage img(RenderWidth, RenderHeight, QImage::Format_RGB32);
    const std::vector<uint8_t>& pic = CurrentPicture();
    for (int y = 0; y < RenderHeight; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
        // Picture rows follow each other without padding, while the image's rows are reached
        // through scanLine.
        const uint8_t* src = pic.data() + size_t(y) * size_t(RenderWidth);
        for (int x = 0; x < RenderWidth; ++x) dst[x] = colorTable_[src[x]];
    }
    return img;
}

void CBDispWnd::OnPaint(QPainter& p) {
    if (!isVisible() || isMinimized()) return;
    // Stretched over the whole client area: the low resolution shows coarser pixels.
    p.drawImage(surface_->rect(), ShownImage());
}

void CBDispWnd::Present(int) {
    if (!frameBuffer_) return;
    std::vector<uint8_t>& pic = CurrentPicture();
    // Copied even when the window cannot be seen, so the next paint event shows the latest frame.
    std::memcpy(pic.data(), frameBuffer_.Data(), size_t(RenderWidth) * size_t(RenderHeight));
    if (Showable()) surface_->repaint();
}

// Any nonzero value counts as low. Only the flag and sizes change; nothing is rescaled or
// repainted.
void CBDispWnd::SetLowRes(int lowRes) {
    LowRes = lowRes != 0 ? 1 : 0;
    RenderWidth = LowRes ? kBattleLowWidth : kBattleViewWidth;
    RenderHeight = LowRes ? kBattleLowHeight : kBattleViewHeight;
}

void CBDispWnd::SetLightColour(int32_t red, int32_t green, int32_t blue) {
    SetBattleLight(colors_, red, green, blue);
    // Goes through SetFadeColour because that call recomputes the table and repaints.
    SetFadeColour(-1, -1, -1, -1);
}

void CBDispWnd::SetFadeColour(int32_t red, int32_t green, int32_t blue, int32_t weight) {
    SetBattleFade(colors_, red, green, blue, weight);
    RecomputeColors();
}

void CBDispWnd::RecomputeColors() {
    std::array<platform::PaletteEntry, kBattleColorCount> entries;
    ComputeBattleColors(colors_, entries);
    for (int i = 0; i < kBattleColorCount; ++i)
        colorTable_[size_t(kBattleFirstColor + i)] = Pack(entries[size_t(i)]);
    // The main frame's answer decides whether this window repaints itself; without a main frame it
    // does so whenever it can be seen.
    const bool mustPresent =
        gMainFrame ? gMainFrame->ApplyPaletteEntries(kBattleFirstColor, entries) : true;
    // The shown picture takes the new colours; the frame buffer may hold a frame not yet due.
    if (mustPresent && Showable()) surface_->repaint();
}

void CBDispWnd::SetClickWait(bool on) {
    ClickWait = on ? 1 : 0;
    if (surface_) surface_->setCursor(on ? res::GameCursor(res::kCursorClickWait) : QCursor(Qt::ArrowCursor));
}

// Reading resets the sums, so each movement is handed out once. A left drag of 12 right and 5 down
// returns -12 and -5.
BattleViewDisplay::MouseDelta CBDispWnd::TakeMouseDelta() {
    const MouseDelta d{-DragX, -DragY, -RightDragY};
    DragX = DragY = RightDragY = 0;
    return d;
}

// The surface holds the pointer by itself while a button is down (the toolkit's implicit
// grab); the flag records which drags keep it.
void CBDispWnd::Capture() { captured_ = true; }

void CBDispWnd::ReleaseCapture() { captured_ = false; }

void CBDispWnd::OnLButtonDown(QPoint) {
    DragX = DragY = 0;
    LeftDrag = 1;
    if (!captured_) Capture();
}

// Adds the step from the previous position: from x 100 to 104 and then 101 gives 4 - 3 = 1. With
// both buttons down, vertical movement counts for both drags.
void CBDispWnd::OnMouseMove(QPoint pos) {
    if (LeftDrag) {
        DragX += pos.x() - LastX;
        DragY += pos.y() - LastY;
    }
    if (RightDrag) RightDragY += pos.y() - LastY;
    LastX = pos.x();
    LastY = pos.y();
}

void CBDispWnd::OnLButtonUp(QPoint) {
    LeftDrag = 0;
    // Letting go of the left button is what ends a click wait.
    if (ClickWait) SetClickWait(false);
    // The capture lasts until the second of two held buttons is released.
    if (!RightDrag) ReleaseCapture();
}

void CBDispWnd::OnRButtonDown(QPoint) {
    RightDrag = 1;
    RightDragY = 0;
    if (!captured_) Capture();
}

void CBDispWnd::OnRButtonUp(QPoint) {
    RightDrag = 0;
    if (!LeftDrag) ReleaseCapture();
}

// Clears the picture before showing, so no old frame flashes up, and hides the field view only
// once this window covers its place.
void CBDispWnd::EnterFromFieldView() {
    QMdiArea* area = mdiArea();
    QMdiSubWindow* field = FieldViewOf(area);
    if (field) setGeometry(field->geometry());
    FillAndShow();
    show();
    surface_->repaint();
    if (field) field->hide();
    if (area) area->setActiveSubWindow(this);
}

void CBDispWnd::ReturnToFieldView() {
    QMdiArea* area = mdiArea();
    QMdiSubWindow* field = FieldViewOf(area);
    if (field) {
        // Hands back the position but not the size, so the field view follows if this window was
        // moved.
        field->move(geometry().topLeft());
        field->show();
        field->repaint();
    }
    ReleaseCapture();
    // A button may still be down when the window goes; its drag ends here rather than waiting for
    // a release.
    LeftDrag = RightDrag = 0;
    hide();
    if (field && area) area->setActiveSubWindow(field);
}

}  // namespace qv
