// The sample game as a new player meets it: the real program on the built game folder (plain
// files and packs), New game and the opening talk, then walks by mouse, looks at things with
// the secondary button, reads every message with Enter and takes the first answer of every
// question.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "../frame/frame_app.h"
#include "app/app.h"
#include "app/main_wnd.h"
#include "engine/pak.h"
#include "field/roster.h"
#include "field/script.h"
#include "field/shop.h"
#include "field/state.h"
#include "field/variables.h"
#include "frame/disp_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/picture.h"
#include "frame/select_wnd.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/sjis.h"
#include "resources/game_resources.h"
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

const ActorRecord& Leader() { return PartyActors[size_t(PartyIds[0])]; }

// One thing the player does; the next starts when it is done.
struct Step {
    enum Kind { kWalkTo, kExamine, kEnterMap } kind;
    int a = 0, b = 0;  // the cell to walk to, the direction to look (dx, dy), or the map
};

// Plays the steps through the game's own loop, as mouse and keys would.
class Player {
public:
    Player(CMainWnd* frame, std::vector<Step> steps) : frame_(frame), steps_(std::move(steps)) {}

    // Runs the game until every step is done and the world is quiet; false when stuck. The
    // frame is gone when it returns.
    bool Play() {
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] { Poll(); });
        QTimer::singleShot(0, [&] { driver.start(1); });
        platform::ScriptedMessageBoxes boxes({platform::Answer::Ok});
        Application.Run();
        return done_;
    }

    std::vector<std::string> talks;  // every message read, as shown
    std::string stuck;

private:
    void Poll() {
        if (++polls_ > 20000) {
            stuck = "step " + std::to_string(next_) + ", leader at " + std::to_string(Leader().cell[0]) +
                    "," + std::to_string(Leader().cell[1]) + " on map " + std::to_string(CurrentMapIndex) +
                    ", game state " + std::to_string(GameState);
            frame_->close();
            return;
        }
        if (!started_) {
            frame_->OnCommand(res::ID_NEW_GAME);
            started_ = true;
            stepMap_ = 0;
            return;
        }
        // The look lasts a few polls, whatever it starts: held on, it would look again.
        if ((down_ & Qt::RightButton) && polls_ >= lookEnds_) Release(Qt::RightButton);
        if (Answer() || Read()) {
            quiet_ = 0;
            return;
        }
        if (++quiet_ < 50) return;  // let the scripts run on to their end
        if (next_ == steps_.size()) {
            // Every message was read to its end: the window let the game go.
            done_ = frame_->MessageWindow->MessageDone == 1;
            frame_->close();
            return;
        }
        const Step& s = steps_[next_];
        const auto& cell = Leader().cell;
        switch (s.kind) {
            case Step::kWalkTo: {
                const int dx = s.a - cell[0], dy = s.b - cell[1];
                // A trigger on the way may take the leader to another map: the walk ends there.
                if ((dx == 0 && dy == 0) || CurrentMapIndex != stepMap_) return Next();
                // One axis at a time, so the leader keeps to the roads.
                quiet_ = 50;
                return Press(Qt::LeftButton, dx ? Toward(dx > 0 ? 1 : -1, 0) : Toward(0, dy > 0 ? 1 : -1));
            }
            case Step::kExamine:
                // A short press turns the leader; the secondary button looks.
                quiet_ = 50;
                if (++phase_ < 30) return Press(Qt::LeftButton, Toward(s.a, s.b));
                Release(Qt::LeftButton);
                if (phase_ == 40) {
                    Press(Qt::RightButton, Toward(s.a, s.b));
                    lookEnds_ = polls_ + 4;
                    Next();
                }
                return;
            case Step::kEnterMap:
                // Done once the change has run its course and the field frame walks again.
                if (CurrentMapIndex == s.a && GameState == 10 && !ScriptRunning) return Next();
                quiet_ = 50;
                return;
        }
    }
    void Next() {
        Release(Qt::LeftButton);
        stepMap_ = CurrentMapIndex;
        phase_ = 0;
        quiet_ = 0;
        ++next_;
    }
    // The screen point that walks the leader one way: the camera keeps it mid-view.
    static QPoint Toward(int dx, int dy) { return {320 + (dx - dy) * 160, 210 + (dx + dy) * 80}; }
    void Send(QEvent::Type type, Qt::MouseButton button, QPoint at) {
        QWidget* s = frame_->FieldView->Surface();
        Qt::MouseButtons held = Qt::NoButton;
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
            if (down_ & b) held |= b;
        QMouseEvent e(type, at, s->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(s, &e);
    }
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
    // Every page once it stands; true while a message is up.
    bool Read() {
        CMsgWnd* msg = frame_->MessageWindow;
        if (msg->MessageDone) return false;
        std::string t;
        for (QLabel* l : msg->Lines()) t += l->text().toStdString();
        if (talks.empty() || t.rfind(talks.back(), 0) != 0) talks.push_back(t);
        else talks.back() = t;  // the same message, a line further
        if (msg->HasFace) EXPECT_GT(msg->FacePanelWidget()->PictureWidth, 0) << t;
        msg->OnKeyUp(Qt::Key_Return);
        return true;
    }
    bool Answer() {
        CSelectWnd* choice = frame_->ChoiceWindow;
        if (choice->ChoiceDone) return false;
        choice->OnClicked(CSelectWnd::kFirstId);
        return true;
    }

    CMainWnd* frame_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int polls_ = 0, quiet_ = 0, phase_ = 0, lookEnds_ = 0, stepMap_ = 0;
    bool started_ = false, done_ = false;
    Qt::MouseButtons down_ = Qt::NoButton;
};

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

TEST_P(SampleGamePlay, NewGameTalksWalksEastAndEntersTheField) {
    ASSERT_TRUE(Application.InitInstance());
    // Along the road east, down past the shop to the exit's row, onto the exit.
    Player player(Application.Frame(), {{Step::kWalkTo, 45, 26},
                                        {Step::kWalkTo, 45, 31},
                                        {Step::kWalkTo, 47, 31},
                                        {Step::kEnterMap, 1}});
    ASSERT_TRUE(player.Play()) << player.stuck;

    EXPECT_EQ(GameState, 10);
    EXPECT_EQ(CurrentMapIndex, 1);
    EXPECT_EQ(PartyCount, 3);
    EXPECT_EQ(Leader().cell, (std::array<uint8_t, 3>{20, 25, 0}));
    ASSERT_EQ(player.talks.size(), 3u);
    EXPECT_TRUE(Has(player.talks[0], "リオ「")) << player.talks[0];
    EXPECT_TRUE(Has(player.talks[1], "ナギ「")) << player.talks[1];
    EXPECT_TRUE(Has(player.talks[2], "トウマ「")) << player.talks[2];
}

// The village's errands: a door, the elder's question and gift, Shiel joining, the shop.
TEST_P(SampleGamePlay, TheElderGivesShielJoinsAndTheShopOpens) {
    ASSERT_TRUE(Application.InitInstance());
    struct Shop : ShopDisplay {
        std::vector<uint16_t> ids;
        void OpenShop(const char*, const char*, const char*, const char*, int, std::span<const uint16_t> on) override {
            ids.assign(on.begin(), on.end());
        }
    } shop;
    Application.Frame()->Shop = &shop;
    Player player(Application.Frame(), {{Step::kWalkTo, 33, 26},
                                        {Step::kWalkTo, 33, 25},
                                        {Step::kExamine, 0, -1},  // the door
                                        {Step::kWalkTo, 33, 23},
                                        {Step::kWalkTo, 35, 23},
                                        {Step::kExamine, 0, -1},  // the elder
                                        {Step::kWalkTo, 33, 23},
                                        {Step::kWalkTo, 33, 26},
                                        {Step::kWalkTo, 32, 26},
                                        {Step::kWalkTo, 32, 28},
                                        {Step::kExamine, 0, 1},  // Shiel
                                        {Step::kWalkTo, 32, 26},
                                        {Step::kWalkTo, 44, 26},
                                        {Step::kExamine, 0, -1}});  // the shop keeper
    const bool played = player.Play();
    if (CMainWnd* f = Application.Frame()) f->Shop = nullptr;
    ASSERT_TRUE(played) << player.stuck;

    EXPECT_EQ(InventoryCounts[1001], 1);  // the elder's gift
    EXPECT_EQ(PartyCount, 4);
    EXPECT_EQ(PartyIds[3], 3);
    EXPECT_EQ(shop.ids, (std::vector<uint16_t>{1000, 1001, 1003, 1201, 1301}));
    std::vector<std::string> who;
    for (const auto& t : player.talks) who.push_back(t.substr(0, t.find("「")));
    EXPECT_EQ(who, (std::vector<std::string>{"リオ", "ナギ", "長老", "長老", "", "シエル", "シエル", "シエルが仲間になった。", "道具屋"}));
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, SampleGamePlay, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
}  // namespace qv
