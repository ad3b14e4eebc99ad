/*
 * Keeps the field's 8-bit colour and depth buffers and shows a view-sized part of the colour
 * buffer. BuildFrame turns palette indices into 32-bit pixels in frame_, and the surface's paint
 * event hands over to OnPaint, which draws that image. CreateChild must come first, since it
 * allocates the buffers, publishes them in gFieldBuffers and makes the surface. Present then skips
 * the work when pixels, scroll and palette are unchanged. Mouse events only record state, which
 * UpdateWalkInput later turns into walk input and a cursor. The palette setters all end in
 * RecomputePalette.
 */
#include "frame/disp_wnd.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <future>
#include <vector>

#include "field/main_frame.h"
#include "field/map.h"
#include "field/script.h"
#include "field/state.h"
#include "frame/sjis_text.h"
#include "platform/clock.h"
#include "platform/sjis.h"
#include "resources/game_resources.h"

namespace qv {
namespace {

// One byte per pixel; the colour and the depth buffer are both this large.
constexpr int kBufferBytes = kFieldBufferWidth * kFieldBufferHeight;
// The first of the game colours, which CreateChild puts into the table from index 10 on.
constexpr uint8_t kClearIndex = 10;
constexpr uint32_t kZoomMs = 400;

// The pixel layout of QImage's RGB32: red 0x12, green 0x34, blue 0x56 give 0xFF123456.
uint32_t Pack(const platform::PaletteEntry& e) {
    return 0xFF000000u | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
}

// 64: cursor 187 + (k mod 32)
std::vector<QCursor> gWalkCursors;
// The pictures, drawn on a thread of their own while the frame is made; nobody walks before it.
std::future<std::vector<QImage>> gWalkCursorImages;

}  // namespace

// Only QImages are made on the other thread, because Qt lets those be drawn outside the GUI
// thread; the cursors themselves wait for FinishWalkCursors. Calling this again while a load is
// running blocks until that load ends.
void LoadWalkCursors() {
    gWalkCursors.clear();
    gWalkCursorImages = std::async(std::launch::async, [] {
        std::vector<QImage> images;
        images.reserve(res::kWalkCursorCount);
        for (int k = 0; k < res::kWalkCursorCount; ++k) images.push_back(res::WalkCursorImage(k));
        return images;
    });
}

// get() waits for the drawing thread and leaves the future invalid, so the work happens once per
// load and later calls return at once.
void FinishWalkCursors() {
    if (!gWalkCursorImages.valid()) return;
    const std::vector<QImage> images = gWalkCursorImages.get();
    gWalkCursors.clear();
    gWalkCursors.reserve(64);
    // The second half repeats the first: the same cursors, made once.
    for (int k = 0; k < 64; ++k)
        gWalkCursors.push_back(k < res::kWalkCursorCount ? res::WalkCursorFromImage(images[size_t(k)])
                                                         : gWalkCursors[size_t(k % res::kWalkCursorCount)]);
}

// Finishes a pending load first, so the first call may wait. An entry outside the table, or a
// table never loaded, gives the arrow. The reference into the table holds only until the next
// load.
const QCursor& WalkCursor(int entry) {
    static const QCursor arrow(Qt::ArrowCursor);
    FinishWalkCursors();
    if (entry < 0 || size_t(entry) >= gWalkCursors.size()) return arrow;
    return gWalkCursors[size_t(entry)];
}

CDispSurface::CDispSurface(CDispWnd* owner) : owner_(owner) {
    setFixedSize(kFieldViewWidth, kFieldViewHeight);
    // The picture covers the whole surface, so Qt need not erase the background before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is down, and the window could not tell
    // whether the pointer is in the view.
    setMouseTracking(true);
}

void CDispSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    owner_->OnPaint(p);
}

void CDispSurface::mousePressEvent(QMouseEvent* e) {
    bool secondary = e->buttons() & Qt::RightButton;
    if (e->button() == Qt::LeftButton) owner_->OnLButtonDown(e->position().toPoint(), secondary);
    if (e->button() == Qt::RightButton) owner_->OnRButtonDown(e->position().toPoint());
}

// The field view counts its own double presses; a second press is a press like any other.
void CDispSurface::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CDispSurface::mouseMoveEvent(QMouseEvent* e) {
    owner_->OnMouseMove(e->position().toPoint(), e->buttons() & Qt::RightButton);
}

void CDispSurface::mouseReleaseEvent(QMouseEvent* e) {
    bool secondary = e->buttons() & Qt::RightButton;
    if (e->button() == Qt::LeftButton) owner_->OnLButtonUp(e->position().toPoint(), secondary);
    if (e->button() == Qt::RightButton) owner_->OnRButtonUp(e->position().toPoint());
}

void CDispSurface::hideEvent(QHideEvent* e) {
    owner_->OnHidden();
    QWidget::hideEvent(e);
}

void CDispSurface::leaveEvent(QEvent* e) {
    owner_->OnPointerLeft();
    QWidget::leaveEvent(e);
}

CDispWnd::CDispWnd() : CGameChild("CDispWnd", QString::fromUtf8("メイン"), Frame::Fixed) {}

CDispWnd::~CDispWnd() {
    // Withdraws the shared pointers before the memory goes, but only if they still point to this
    // window's buffer and not to another's.
    if (gFieldBuffers.color.pixels == color_.data()) gFieldBuffers = {};
}

bool CDispWnd::CreateChild(QMdiArea* area) {
    color_.assign(kBufferBytes, 0);
    depth_ = MemBlock(kBufferBytes);
    if (!depth_) return false;
    // The base palette is stored in planes: 256 reds, then 256 greens, then 256 blues. Colour i is
    // thus found at i, 256 + i and 512 + i.
    std::memcpy(colors_.base.data(), GlobalPalette, colors_.base.size());
    colorTable_.fill(0xFF000000u);
    for (int i = 0; i < platform::kGameColorCount; ++i) {
        colorTable_[size_t(10 + i)] = Pack({colors_.base[size_t(i)], colors_.base[size_t(256 + i)],
                                            colors_.base[size_t(512 + i)], 0});
    }
    frame_ = QImage(kFieldViewWidth, kFieldViewHeight, QImage::Format_RGB32);
    surface_ = new CDispSurface(this);
    setWidget(surface_);
    // The window takes its size from the fixed-size surface and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    CGameChild::CreateChild(area);
    // These are raw pointers into color_ and depth_, so neither may be reallocated while they are
    // published.
    gFieldBuffers = {ColorBuffer(), DepthBuffer()};
    std::fill(color_.begin(), color_.end(), kClearIndex);
    ScrollX = ScrollY = 0;
    BuildFrame(0, 0);
    return true;
}

// A view of the live buffer, not a copy; what is written through it appears at the next Present.
platform::Surface8 CDispWnd::ColorBuffer() const {
    return {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth,
            const_cast<uint8_t*>(color_.data())};
}

platform::Surface8 CDispWnd::DepthBuffer() const {
    return {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, depth_.Data()};
}

bool CDispWnd::Showable() const { return surface_ && isVisible() && !isMinimized(); }

void CDispWnd::BuildFrame(int originX, int originY) {
    if (color_.empty()) return;
    // Keeps the view inside the buffer, so the row copies below cannot run past its edges.
    originX = std::clamp(originX, 0, kFieldBufferWidth - kFieldViewWidth);
    originY = std::clamp(originY, 0, kFieldBufferHeight - kFieldViewHeight);
    builtFrom_.resize(size_t(kFieldViewWidth) * kFieldViewHeight);
    const std::array<uint32_t, 256> table = colorTable_;  // a local copy the stores cannot touch
    for (int y = 0; y < kFieldViewHeight; ++y) {
        const uint8_t* src = color_.data() + size_t(originY + y) * kFieldBufferWidth + originX;
        // The indices are kept beside the finished pixels, so that FrameUpToDate can later compare
        // them with the buffer.
        std::memcpy(builtFrom_.data() + size_t(y) * kFieldViewWidth, src, kFieldViewWidth);
        auto* dst = reinterpret_cast<uint32_t*>(frame_.scanLine(y));
        for (int x = 0; x < kFieldViewWidth; ++x) dst[x] = table[src[x]];
    }
    builtTable_ = colorTable_;
    builtX_ = originX;
    builtY_ = originY;
}

bool CDispWnd::FrameUpToDate(int originX, int originY) const {
    if (color_.empty() || builtFrom_.empty()) return false;
    // Must clamp just as BuildFrame does; otherwise an origin beyond the edge would never equal
    // the stored one and each Present would rebuild.
    originX = std::clamp(originX, 0, kFieldBufferWidth - kFieldViewWidth);
    originY = std::clamp(originY, 0, kFieldBufferHeight - kFieldViewHeight);
    // The palette counts too: the same indices under another table are another picture. These
    // cheap tests come before the row compare, which stops at the first difference.
    if (originX != builtX_ || originY != builtY_ || builtTable_ != colorTable_) return false;
    for (int y = 0; y < kFieldViewHeight; ++y) {
        const uint8_t* src = color_.data() + size_t(originY + y) * kFieldBufferWidth + originX;
        if (std::memcmp(builtFrom_.data() + size_t(y) * kFieldViewWidth, src, kFieldViewWidth) != 0)
            return false;
    }
    return true;
}

void CDispWnd::ClearScreen() {
    if (color_.empty()) return;
    std::fill(color_.begin(), color_.end(), kClearIndex);
    BuildFrame(ScrollX, ScrollY);
    if (surface_) surface_->repaint();
}

// A window that can't be seen keeps its old scroll and frame. The scroll found here is stored
// because ClearScreen and ZoomPulse build from it.
void CDispWnd::Present() {
    if (!Showable()) return;
    if (PictureMode_) {
        ScrollX = ScrollY = 0;
    } else {
        const Point scroll = GetScrollPixelOffset();
        ScrollX = scroll.x;
        ScrollY = scroll.y;
    }
    // The same picture again: the window already shows it.
    if (FrameUpToDate(ScrollX, ScrollY)) return;
    BuildFrame(ScrollX, ScrollY);
    surface_->repaint();
}

void CDispWnd::OnPaint(QPainter& p) {
    if (!isVisible() || isMinimized()) return;
    // The source rectangle is valid only during ZoomPulse; it is then stretched over the whole
    // surface.
    if (zoomSource_.isValid()) {
        p.drawImage(surface_->rect(), frame_, zoomSource_);
        return;
    }
    p.drawImage(0, 0, frame_);
}

// Zooms in for 200 ms and out again for 200. It blocks its caller: repaint draws at once and no
// events are handled in between.
void CDispWnd::ZoomPulse() {
    if (!Showable()) return;
    BuildFrame(ScrollX, ScrollY);
    const uint32_t t0 = platform::TimeGetTime();
    // The animation is left out if the clock would wrap within its 400 ms.
    if (t0 + kZoomMs >= t0) {
        for (;;) {
            uint32_t e = platform::TimeGetTime() - t0;
            if (e >= kZoomMs) break;
            // Folds the second half back onto the first, so 300 ms looks like 100.
            if (e > kZoomMs / 2) e = kZoomMs - e;
            int k = std::max(0, int(e / 4));
            // At 200 ms k is 50, giving the source 80, 50, 480 x 300; at 100 ms k is 25, giving
            // 40, 25, 560 x 350. A smaller source means a larger picture.
            zoomSource_ = QRect(64 * k / 40, k, 640 - 64 * k / 20, 400 - 2 * k);
            surface_->repaint();
        }
    }
    // An empty rectangle sends OnPaint back to drawing one to one.
    zoomSource_ = QRect();
    surface_->repaint();
}

// Takes the game colours from each of the three planes and leaves the rest of each plane as it
// was. Null keeps the base and only recomputes.
void CDispWnd::SetBasePalette(const uint8_t* planes768) {
    if (planes768) {
        for (int p = 0; p < 3; ++p)
            std::memcpy(colors_.base.data() + 256 * p, planes768 + 256 * p,
                        platform::kGameColorCount);
    }
    RecomputePalette();
}

// A negative value keeps that channel's present scale, so one channel can be changed alone.
void CDispWnd::SetColorScale(int32_t red, int32_t green, int32_t blue) {
    const int32_t v[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        if (v[i] >= 0) colors_.scale[size_t(i)] = v[i];
    RecomputePalette();
}

// Negative arguments keep the present value here too; larger ones are capped to fit a byte, so 300
// becomes 255.
void CDispWnd::SetPaletteBlend(int32_t red, int32_t green, int32_t blue, int32_t amount) {
    const int32_t v[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        if (v[i] >= 0) colors_.blend[size_t(i)] = uint8_t(std::min(v[i], 255));
    if (amount >= 0) colors_.amount = uint8_t(std::min(amount, 255));
    RecomputePalette();
}

void CDispWnd::RecomputePalette() {
    std::array<platform::PaletteEntry, kFieldColorCount> entries;
    ComputeFieldColors(colors_, entries);
    for (int i = 0; i < kFieldColorCount; ++i)
        colorTable_[size_t(kFieldFirstColor + i)] = Pack(entries[size_t(i)]);
    // The main frame's answer decides whether to draw now; with no main frame it is always done.
    // If not, nothing is lost: the changed table makes the next Present rebuild.
    bool mustPresent = gMainFrame ? gMainFrame->ApplyPaletteEntries(kFieldFirstColor, entries) : true;
    if (mustPresent) Present();
}

// WalkCheck survives left-button events as long as the right button is held, and is otherwise
// cleared by them.
void CDispWnd::ClearCheckUnlessSecondary(bool secondaryDown) {
    secondaryDown_ = secondaryDown;
    if (!secondaryDown) walk_.WalkCheck = 0;
}

void CDispWnd::OnLButtonDown(QPoint pos, bool secondaryDown) {
    pointerInView_ = true;
    // A further press while the button counts as held changes neither position nor time.
    if (!ButtonHeld) {
        ButtonHeld = 1;
        uint32_t now = platform::TimeGetTime();
        // Measured from press to press: with an interval of 400 ms, presses at 1000 and 1300 ask
        // for running. The unsigned difference stays right when the clock wraps. As the time is
        // stored after each such press, a third quick one runs too.
        RunRequested = (now - LastPressTime) < uint32_t(QApplication::doubleClickInterval()) ? 1 : 0;
        LastPressTime = now;
        PointerX = pos.x();
        PointerY = pos.y();
    }
    ClearCheckUnlessSecondary(secondaryDown);
}

void CDispWnd::OnMouseMove(QPoint pos, bool secondaryDown) {
    // Tested against the rectangle because Qt goes on sending moves from outside the surface while
    // a button is held.
    pointerInView_ = surface_ && surface_->rect().contains(pos);
    secondaryDown_ = secondaryDown;
    if (ButtonHeld) {
        PointerX = pos.x();
        PointerY = pos.y();
    }
}

void CDispWnd::OnLButtonUp(QPoint, bool secondaryDown) {
    ButtonHeld = 0;
    ClearCheckUnlessSecondary(secondaryDown);
}

void CDispWnd::OnRButtonDown(QPoint pos) {
    secondaryDown_ = true;
    pointerInView_ = surface_ && surface_->rect().contains(pos);
}

void CDispWnd::OnRButtonUp(QPoint) {
    secondaryDown_ = false;
    walk_.WalkCheck = 0;
}

// A surface hidden during a press may not see the release, and the button would otherwise stay
// held.
void CDispWnd::OnHidden() { ButtonHeld = 0; }

void CDispWnd::ClearHold() { walk_.WalkCheck = 0; }

void CDispWnd::Show() {
    show();
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void CDispWnd::SetCaption(const std::string& sjis) {
    setWindowTitle(SjisText(sjis));
}

void CDispWnd::SetArrowCursor() {
    if (surface_) surface_->setCursor(Qt::ArrowCursor);
}

void CDispWnd::UpdateWalkInput(bool firstWorldTick) {
    WalkPointer p;
    p.buttonHeld = ButtonHeld != 0;
    p.runRequested = RunRequested != 0;
    p.secondaryDown = secondaryDown_;
    p.pointerInView = pointerInView_;
    p.scriptRunning = ScriptRunning != 0;
    const int w = surface_ ? surface_->width() : 0, h = surface_ ? surface_->height() : 0;
    // Scales the pointer to a grid of 40 x 25 cells: on a 640 x 400 surface, 320, 200 becomes 20,
    // 12. The size test keeps the division from zero.
    if (p.buttonHeld && w > 0 && h > 0)
        p.aim = AimFromLeader({PointerX * 40 / w, PointerY * 25 / h});
    WalkResult r = ComputeWalkInput(cursorState, p, firstWorldTick);
    walk_ = r.input;
    if (!surface_) return;
    switch (r.cursor) {
        case WalkCursorKind::Arrow: surface_->setCursor(Qt::ArrowCursor); break;
        case WalkCursorKind::Wait: surface_->setCursor(Qt::WaitCursor); break;
        case WalkCursorKind::Walk: surface_->setCursor(WalkCursor(r.walkCursorEntry)); break;
    }
}

// Needs room for ten values in data. Entry 1 is the state (0 hidden, 1 shown, 2 minimized), and 6
// to 9 are the edges. QRect's right and bottom are the last pixel inside, hence the + 1: left 10
// and width 100 are stored as 10 and 110.
void CDispWnd::SaveLayout(int* count, int32_t* data) const {
    const QRect g = geometry();
    const int32_t v[10] = {0, isMinimized() ? 2 : (isHidden() ? 0 : 1), -1, -1, -1, -1,
                           g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    std::copy(std::begin(v), std::end(v), data);
    *count = 10;
}

// Reads only the state and the top left corner. With any count but 10 the data is not touched and
// the window is simply shown where it is.
void CDispWnd::RestoreLayout(int count, const int32_t* data) {
    if (count == 10) {
        move(data[6], data[7]);  // the size is the view's own
        if (data[1] == 0) {
            hide();
            return;
        }
        if (data[1] == 2) {
            showMinimized();
            return;
        }
    }
    show();
}

}  // namespace qv
