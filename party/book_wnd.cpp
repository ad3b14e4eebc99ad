/*
 * Shows the collect book in an MDI child window and turns its pages. Pages are 8-bit palette
 * indices: pixels_ holds what is on screen, work_ the page being turned to, and PageImage converts
 * to RGB for each paint. Open allocates both buffers and Close frees them; without them painting
 * gives black and clicks do nothing. The position is kept twice, as BookPage and as a coin number
 * in kFlagCollectPosition, and the two must move together because ShowPage sets the page again
 * from BookPageFromFlag.
 */
#include "party/book_wnd.h"

#include <QCloseEvent>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "field/main_frame.h"
#include "field/state.h"
#include "field/variables.h"
#include "field/book_page.h"
#include "platform/game_palette.h"

namespace qv {
namespace {

QMdiSubWindow* Sibling(QMdiArea* area, const char* className) {
    if (!area) return nullptr;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->objectName() == QLatin1String(className)) return w;
    return nullptr;
}

}  // namespace

CBookView::CBookView(CBookWnd* book) : book_(book) {
    setFixedSize(kBookWidth, kBookHeight);
    // Qt does not clear the background with this attribute, so paintEvent has to cover the whole
    // widget in both of its branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBookView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!book_->HasSurface()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    p.drawImage(0, 0, book_->PageImage());
}

void CBookView::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) book_->OnLButtonDown(int(e->position().x()));
}

CBookWnd::CBookWnd() : CGameChild("CBookWnd", QString::fromUtf8("コレクトブック"), Frame::Fixed) {
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

CBookWnd::~CBookWnd() { FreeSurface(); }

bool CBookWnd::CreateChild(QMdiArea* area) {
    const bool ok = CGameChild::CreateChild(area);
    view_ = new CBookView(this);
    setWidget(view_);
    // Move and Close are all the book's system menu offers.
    auto* menu = new QMenu(this);
    // close() ends up in closeEvent, so the menu entry only raises the request as well.
    menu->addAction(QString::fromUtf8("閉じる(&C)"), this, [this] { close(); });
    setSystemMenu(menu);
    adjustSize();
    return ok;
}

void CBookWnd::closeEvent(QCloseEvent* e) {
    // Only marks the request; the book state closes the book on its next tick.
    CloseRequestedFlag = 1;
    // Ignoring the event keeps the window visible and its buffers alive until Close runs.
    e->ignore();
}

int CBookWnd::CreateSurface() {
    // The palette is copied when the surface is made. It is stored as three planes of 256 bytes:
    // red, then green, then blue.
    std::copy(std::begin(GlobalPalette), std::end(GlobalPalette), BookPalette.begin());
    try {
        pixels_.assign(kBookPixels, 0);
        work_.assign(kBookPixels, 0);
    } catch (const std::bad_alloc&) {
        // The first buffer may already be filled when the second fails. Freeing both makes
        // HasSurface false.
        FreeSurface();
        return -1;
    }
    return 0;
}

void CBookWnd::FreeSurface() {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<uint8_t>().swap(pixels_);
    std::vector<uint8_t>().swap(work_);
}

void CBookWnd::ShowPage() {
    if (!HasSurface()) return;
    const int page = BookPageFromFlag();
    BookPage = page;
    // Puts the flag on the first coin of the page, so that a click adding or subtracting
    // kCoinsPerPage moves it by one whole page.
    SetFlag(kFlagCollectPosition, uint8_t(page * kCoinsPerPage));
    ComposePage(pixels_, page);
    std::array<platform::PaletteEntry, kBookColours> e{};
    for (int i = 0; i < kBookColours; ++i)
        e[size_t(i)] = {BookPalette[size_t(i)], BookPalette[size_t(256 + i)],
                        BookPalette[size_t(512 + i)], platform::kPcReserved};
    if (gMainFrame) gMainFrame->ApplyPaletteEntries(platform::kFirstGameColor, e);
    Present();
}

QImage CBookWnd::PageImage() const {
    QImage img(kBookWidth, kBookHeight, QImage::Format_RGB32);
    if (!HasSurface()) {
        img.fill(Qt::black);
        return img;
    }
    std::array<uint32_t, 256> rgb{};
    if (gMainFrame && gMainFrame->GetGamePalette()) {
        rgb = gMainFrame->GetGamePalette()->Rgb();
    } else {
        // Book colour 0 belongs to pixel value 10, so entry i goes to slot 10 + i.
        for (int i = 0; i < kBookColours; ++i)
            rgb[size_t(10 + i)] = 0xFF000000u | uint32_t(BookPalette[size_t(i)]) << 16 |
                                  uint32_t(BookPalette[size_t(256 + i)]) << 8 | BookPalette[size_t(512 + i)];
    }
    for (int y = 0; y < kBookHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const uint8_t* src = pixels_.data() + size_t(y) * kBookWidth;
        for (int x = 0; x < kBookWidth; ++x) row[x] = rgb[src[x]];
    }
    return img;
}

void CBookWnd::Present() {
    // repaint() draws at once. update() would wait for the event loop, which does not run during
    // the dissolve, and the single steps would not be seen.
    if (view_ && view_->isVisible()) view_->repaint();
}

void CBookWnd::OnLButtonDown(int x) {
    if (!HasSurface()) return;
    bool forward;
    // With a width of 640, x = 319 turns back and x = 320 turns forward. At the first and last
    // page the click returns before the flag is touched.
    if (x >= kBookWidth / 2) {
        if (BookPage >= kBookPages - 1) return;
        ++BookPage;
        SetFlag(kFlagCollectPosition, uint8_t(GetFlag(kFlagCollectPosition) + kCoinsPerPage));
        forward = true;
    } else {
        if (BookPage <= 0) return;
        --BookPage;
        SetFlag(kFlagCollectPosition, uint8_t(GetFlag(kFlagCollectPosition) - kCoinsPerPage));
        forward = false;
    }
    ComposePage(work_, BookPage);
    for (int i = 0; i < kDissolveSteps; ++i) {
        DissolveStep(pixels_, work_, DissolveStepAt(forward, i));
        Present();
        ++PresentedSteps;
        // This blocks the interface thread: sixteen steps of 20 ms hold it for at least 320 ms.
        // Zero skips the wait.
        if (DissolveStepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(DissolveStepMs));
    }
    ShowPage();
}

void CBookWnd::Open() {
    // Cleared first, or a request left from the last time would close the book again.
    CloseRequestedFlag = 0;
    CreateSurface();
    ShowPage();
    // The book opens at the position of CDispWnd, and Close moves that window to where the book
    // was left.
    if (QMdiSubWindow* field = Sibling(mdiArea(), "CDispWnd")) move(field->pos());
    show();
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    Present();
}

void CBookWnd::Close() {
    FreeSurface();
    hide();
    if (QMdiSubWindow* field = Sibling(mdiArea(), "CDispWnd")) field->move(pos());
}

}  // namespace qv
