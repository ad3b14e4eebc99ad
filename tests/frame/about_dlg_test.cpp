/*
 * Checks that the about box sits in the middle of the primary screen, measured with its window
 * frame, and that Return, Enter and Escape close it with the right result.
 */
#include "frame/about_dlg.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "frame_app.h"

namespace qv {
namespace {

void Press(QWidget* w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST(AboutBox, CentredOnTheScreenByItsWholeWindow) {
    test::EnsureGameApplication();
    CAboutDlg box;
    box.OnInitDialog();
    EXPECT_EQ(box.size(), QSize(480, 360));
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    const QRect w = box.frameGeometry();
    // Screen and window are halved separately, each rounding down, so with odd sizes this can
    // differ by a pixel from halving the difference.
    EXPECT_EQ(w.left(), s.width() / 2 - w.width() / 2);
    EXPECT_EQ(w.top(), s.height() / 2 - w.height() / 2);
}

TEST(AboutBox, EnterAndEscapeCloseIt) {
    test::EnsureGameApplication();
    struct Case {
        int key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted},
                 {Qt::Key_Enter, QDialog::Accepted},
                 {Qt::Key_Escape, QDialog::Rejected}};
    for (auto c : cases) {
        CAboutDlg box;
        box.OnInitDialog();
        // Rejected is 0, the same as a result not yet set, so -1 proves that the key itself wrote
        // the result.
        box.setResult(-1);
        Press(&box, c.key);
        EXPECT_FALSE(box.isVisible()) << c.key;
        EXPECT_EQ(box.result(), c.result) << c.key;
    }
}

}  // namespace
}  // namespace qv
