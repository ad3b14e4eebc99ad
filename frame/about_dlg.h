#pragma once
// The two title-picture boxes: the About box, run modally from the help menu, and the splash
// box, a topmost box that closes itself after five seconds.
#include <QDialog>
#include <memory>

class QWidget;

namespace qv {

class CPicture;

// The title picture stretched over a 480 x 360 client area centred on the screen.
class CTitleBox : public QDialog {
public:
    explicit CTitleBox(QWidget* parent);
    // Places the box so its client area is 480 x 360 in the middle of the screen.
    void CentreOnScreen();

protected:
    void paintEvent(QPaintEvent*) override;
};

class CAboutDlg : public CTitleBox {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    int DoModal();
    void OnInitDialog();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class CSplashWindow;

// The splash box. Created modelessly by Create, gone after five seconds or DestroyWindow.
class CSplashDlg {
public:
    CSplashDlg();
    ~CSplashDlg();
    bool Create();
    // Closes the box; nothing while it is not open.
    void DestroyWindow();
    bool IsOpen() const { return window_ != nullptr; }
    QWidget* Window() const;

private:
    friend class CSplashWindow;
    std::unique_ptr<CSplashWindow> window_;
};

// The one splash box of the program's run; start-up only ever closes it.
extern CSplashDlg SplashBox;

}  // namespace qv
