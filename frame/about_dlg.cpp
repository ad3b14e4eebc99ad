#include "frame/about_dlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "frame/picture.h"
#include "resources/game_resources.h"

namespace qv {
namespace {
constexpr int kClientWidth = 480;
constexpr int kClientHeight = 360;
constexpr int kSplashMs = 5000;
}  // namespace

CTitleBox::CTitleBox(QWidget* parent) : QDialog(parent) {
    setFixedSize(kClientWidth, kClientHeight);
}

void CTitleBox::CentreOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect s = screen->geometry();
    // The whole window is centred, caption and border too; they are only known once the box
    // has a window of its own.
    if (!isVisible()) winId();
    const QSize window = frameGeometry().size().expandedTo(size());
    move(s.width() / 2 - window.width() / 2, s.height() / 2 - window.height() / 2);
}

void CTitleBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(rect(), res::GameBitmap(res::kBitmapTitle));
}

CAboutDlg::CAboutDlg(QWidget* parent) : CTitleBox(parent) {
    setObjectName("CAboutDlg");
    setWindowTitle(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
}

void CAboutDlg::OnInitDialog() {
    CentreOnScreen();
    show();
}

int CAboutDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CAboutDlg::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) accept();
}

void CAboutDlg::keyPressEvent(QKeyEvent* e) {
    // Enter is the box's OK; Escape stays the dialog's own cancel.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    CTitleBox::keyPressEvent(e);
}

class CSplashWindow : public CTitleBox {
public:
    explicit CSplashWindow(CSplashDlg* owner) : CTitleBox(nullptr), owner_(owner) {
        setObjectName("CSplashDlg");
        setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        // Two picture panels belong to the box; it shows the title picture itself.
        pictures_[0] = std::make_unique<CPicture>();
        pictures_[1] = std::make_unique<CPicture>();
    }
    void OnInitDialog() {
        setWindowTitle(QString::fromUtf8("テスマー"));
        CentreOnScreen();
        show();
        timerId_ = startTimer(kSplashMs);
    }

protected:
    void timerEvent(QTimerEvent* e) override {
        if (e->timerId() != timerId_) return;
        killTimer(timerId_);
        timerId_ = 0;
        owner_->DestroyWindow();  // deletes this; nothing may follow
    }

private:
    CSplashDlg* owner_;
    std::unique_ptr<CPicture> pictures_[2];
    int timerId_ = 0;
};

CSplashDlg SplashBox;

CSplashDlg::CSplashDlg() = default;
CSplashDlg::~CSplashDlg() { window_.release(); }  // Qt is gone by then; the process ends

bool CSplashDlg::Create() {
    if (window_) return true;
    window_ = std::make_unique<CSplashWindow>(this);
    window_->OnInitDialog();
    return true;
}

void CSplashDlg::DestroyWindow() {
    if (!window_) return;
    CSplashWindow* w = window_.release();
    w->hide();
    w->deleteLater();
}

QWidget* CSplashDlg::Window() const { return window_.get(); }

}  // namespace qv
