#pragma once
// The player's hands on the running sample game: the mouse over the field view, Enter on each
// message page, the first answer of every question. The messages read are kept as shown.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/main_wnd.h"
#include "frame/disp_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/picture.h"
#include "frame/select_wnd.h"

namespace qv::test {

// Runs the game's loop until it quits, with `poll` run once before the first tick and then after
// every fourth tick, about as often as a quick player's hands move. How long a button stays down
// is then counted in the game's frames, whose time the test clock gives, never in the machine's
// time, so a busy machine plays the same game.
inline void RunPollingEachTick(const std::function<void()>& poll) {
    constexpr int kTicksPerPoll = 4;
    QObject scope;  // a poll still queued when the loop ends goes with it
    bool queued = false;
    int ticks = 0;
    auto queue = [&] {
        if (queued) return;
        queued = true;
        QTimer::singleShot(0, &scope, [&] {
            queued = false;
            poll();
        });
    };
    CGameApp::SetStepObserver([&](std::string_view step) {
        if (step == "Tick" && ++ticks % kTicksPerPoll == 0) queue();
    });
    queue();
    Application.Run();
    CGameApp::SetStepObserver({});
}

class GameHands {
public:
    explicit GameHands(CMainWnd* frame) : frame_(frame) {}

    std::vector<std::string> talks;  // every message read, as shown
    bool checkFaces = false;         // a message with a face must show its picture

    void Press(Qt::MouseButton b, QPoint at) {
        if (b == Qt::LeftButton) Send(QEvent::MouseMove, Qt::NoButton, at);
        if (down_ & b) return;
        down_ |= b;
        Send(QEvent::MouseButtonPress, b, at);
    }
    void Release(Qt::MouseButton b) {
        if (!(down_ & b)) return;
        down_ &= ~b;
        Send(QEvent::MouseButtonRelease, b, {320, 200});
    }
    bool Held(Qt::MouseButton b) const { return (down_ & b) != 0; }
    // Every page once it stands; true while a message is up.
    bool Read() {
        CMsgWnd* msg = frame_->MessageWindow;
        if (msg->MessageDone) return false;
        std::string t;
        for (QLabel* l : msg->Lines()) t += l->text().toStdString();
        if (talks.empty() || t.rfind(talks.back(), 0) != 0) talks.push_back(t);
        else talks.back() = t;  // the same message, a line further
        if (checkFaces && msg->HasFace) {
            EXPECT_GT(msg->FacePanelWidget()->PictureWidth, 0) << t;
        }
        msg->OnKeyUp(Qt::Key_Return);
        return true;
    }
    bool Answer() {
        CSelectWnd* choice = frame_->ChoiceWindow;
        if (choice->ChoiceDone) return false;
        choice->OnClicked(CSelectWnd::kFirstId);
        return true;
    }

private:
    void Send(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QWidget* s = frame_->FieldView->Surface();
        Qt::MouseButtons held = Qt::NoButton;
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
            if (down_ & b) held |= b;
        QMouseEvent e(type, at, s->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &e);
    }

    CMainWnd* frame_;
    Qt::MouseButtons down_ = Qt::NoButton;
};

}  // namespace qv::test
