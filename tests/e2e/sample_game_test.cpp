// The sample game as a new player meets it: the real program on the built game folder (plain
// files and packs), New game, the opening talk, then a walk by mouse along the road east until
// the field is entered and its first talk is read.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/pak.h"
#include "field/roster.h"
#include "field/variables.h"
#include "frame/app.h"
#include "frame/disp_wnd.h"
#include "frame/main_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/picture.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "resources/game_resources.h"
#include "../frame/frame_app.h"
#include "sample_game_run.h"
#include "tools/gamedata/game_build.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class SampleGamePlay : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_TRUE(run_.Start(GetParam())); }
    test::SampleGameRun run_;
};

// The visible text of the message window's lines.
std::string ShownText(CMsgWnd* w) {
    std::string s;
    for (QLabel* l : w->Lines()) s += l->text().toStdString();
    return s;
}

const ActorRecord& Leader() { return PartyActors[size_t(PartyIds[0])]; }

TEST_P(SampleGamePlay, NewGameTalksWalksEastAndEntersTheField) {
    ASSERT_TRUE(Application.InitInstance());
    CMainWnd* frame = Application.Frame();
    ASSERT_NE(frame, nullptr);
    CDispWnd* view = frame->FieldView;
    CMsgWnd* msg = frame->MessageWindow;

    std::vector<std::string> talks, opening;  // the messages read, in order
    int stage = 0, idle = 0;
    bool mouseDown = false;
    auto press = [&](QPoint at) {
        QWidget* s = view->Surface();
        QMouseEvent move(QEvent::MouseMove, at, s->mapToGlobal(at), Qt::NoButton,
                         mouseDown ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &move);
        if (!mouseDown) {
            QMouseEvent down(QEvent::MouseButtonPress, at, s->mapToGlobal(at), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(s, &down);
            mouseDown = true;
        }
    };
    auto release = [&] {
        if (!mouseDown) return;
        QWidget* s = view->Surface();
        QPoint at(320, 200);
        QMouseEvent up(QEvent::MouseButtonRelease, at, s->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &up);
        mouseDown = false;
    };
    // Reads every message shown: one Enter per page once it stands.
    auto readMessages = [&] {
        if (msg->MessageDone) return false;
        std::string t = ShownText(msg);
        if (talks.empty() || talks.back() != t) talks.push_back(t);
        EXPECT_EQ(msg->HasFace, 1) << t;
        EXPECT_GT(msg->FacePanelWidget()->PictureWidth, 0) << t;
        msg->OnKeyUp(Qt::Key_Return);
        return true;
    };
    // The leader is aimed at from the middle of the view, where the camera keeps it.
    const QPoint kPlusX(320 + 160, 210 + 80), kPlusY(320 - 160, 210 + 80);

    platform::ScriptedMessageBoxes boxes({platform::Answer::Ok});
    QTimer driver;
    int polls = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++polls > 20000) {
            ADD_FAILURE() << "stuck at stage " << stage << " leader at " << int(Leader().cell[0])
                          << "," << int(Leader().cell[1]) << " after " << talks.size() << " messages";
            frame->close();
            return;
        }
        switch (stage) {
            case 0:
                frame->OnCommand(res::ID_NEW_GAME);
                stage = 1;
                break;
            case 1:  // the opening talk on arrival in the village
                if (readMessages()) idle = 0;
                else if (!talks.empty() && ++idle > 50 && CurrentMapIndex == 0) stage = 2;
                break;
            case 2:  // along the road east
                if (Leader().cell[0] >= 45) {
                    release();
                    stage = 3;
                } else {
                    press(kPlusX);
                }
                break;
            case 3:  // down past the shop to the exit's row
                if (Leader().cell[1] >= 31) {
                    release();
                    stage = 4;
                } else {
                    press(kPlusY);
                }
                break;
            case 4:  // onto the exit
                if (CurrentMapIndex == 1) {
                    release();
                    opening = talks;
                    talks.clear();
                    idle = 0;
                    stage = 5;
                } else {
                    press(kPlusX);
                }
                break;
            case 5:  // the field's first talk
                if (readMessages()) idle = 0;
                else if (!talks.empty() && ++idle > 50) {
                    stage = 6;
                    frame->close();
                }
                break;
        }
    });
    QTimer::singleShot(0, [&] { driver.start(1); });
    Application.Run();

    ASSERT_EQ(stage, 6);
    EXPECT_EQ(CurrentMapIndex, 1);
    EXPECT_EQ(PartyCount, 3);
    EXPECT_EQ(Leader().cell, (std::array<uint8_t, 3>{20, 25, 0}));
    ASSERT_EQ(opening.size(), 2u);
    EXPECT_NE(opening[0].find("リオ"), std::string::npos) << opening[0];
    EXPECT_NE(opening[1].find("ナギ"), std::string::npos) << opening[1];
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_NE(talks[0].find("トウマ"), std::string::npos) << talks[0];
    EXPECT_EQ(msg->MessageDone, 1);
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, SampleGamePlay, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
}  // namespace qv
