#pragma once
// The collect book: a 640 x 400 album of the coins found, ten pages turned by clicks on its
// right and left halves with a dissolve. The book state of the game opens it and waits for the
// player to close it.
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "field/book_display.h"
#include "frame/game_child.h"

namespace qv {

class CBookWnd;

// The client area: shows the page and passes clicks on.
class CBookView : public QWidget {
public:
    explicit CBookView(CBookWnd* book);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    CBookWnd* book_;
};

class CBookWnd : public CGameChild, public BookDisplay {
public:
    CBookWnd();
    ~CBookWnd() override;
    bool CreateChild(QMdiArea* area);

    // BookDisplay: what the book state asks.
    void Open() override;
    bool CloseRequested() override { return CloseRequestedFlag != 0; }
    void Close() override;

    // 0, or -1 when the buffers cannot be had (the book then stays blank).
    int CreateSurface();
    void ShowPage();
    // Harmless when there is no surface.
    void FreeSurface();
    void OnLButtonDown(int x);
    bool HasSurface() const { return !pixels_.empty(); }
    // The displayed page (640 x 400 indices), empty without a surface.
    const std::vector<uint8_t>& Pixels() const { return pixels_; }
    // The page as it is presented.
    QImage PageImage() const;

    int32_t CloseRequestedFlag = 0;
    int32_t BookPage = 0;
    // Each of the sixteen dissolve steps stays on screen this long, so the turn is seen.
    int DissolveStepMs = 20;
    // How many dissolve frames were presented (tests).
    int PresentedSteps = 0;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void Present();
    std::array<uint8_t, 768> BookPalette{};
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> work_;
    CBookView* view_ = nullptr;
};

}  // namespace qv
