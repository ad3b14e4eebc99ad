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
#include "party/item_wnd.h"
#include "party/pinfo_wnd.h"
#include "party/shop_wnd.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/sjis.h"
#include "resources/game_resources.h"
#include "sample_game_run.h"
#include "sample_hands.h"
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
class Player : public test::GameHands {
public:
    Player(CMainWnd* frame, std::vector<Step> steps) : GameHands(frame), frame_(frame), steps_(std::move(steps)) {
        checkFaces = true;
    }

    // Runs the game until every step is done and the world is quiet; false when stuck. The
    // frame is gone when it returns.
    bool Play() {
        platform::ScriptedMessageBoxes boxes({platform::Answer::Ok});
        test::RunPollingEachTick([&] { Poll(); });
        return done_;
    }

    std::string stuck;
    std::function<void()> atEnd;  // runs in the game, after the last step, before it closes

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
        if (Held(Qt::RightButton) && polls_ >= lookEnds_) Release(Qt::RightButton);
        if (Answer() || Read()) {
            quiet_ = 0;
            return;
        }
        if (++quiet_ < 50) return;  // let the scripts run on to their end
        if (next_ == steps_.size()) {
            // Every message was read to its end: the window let the game go.
            done_ = frame_->MessageWindow->MessageDone == 1;
            if (done_ && atEnd) atEnd();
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
    CMainWnd* frame_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int polls_ = 0, quiet_ = 0, phase_ = 0, lookEnds_ = 0, stepMap_ = 0;
    bool started_ = false, done_ = false;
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

// Through the door to the elder, who gives, and back to Shiel, who joins.
std::vector<Step> ElderAndShiel() {
    return {{Step::kWalkTo, 33, 26}, {Step::kWalkTo, 33, 25}, {Step::kExamine, 0, -1},  // door
            {Step::kWalkTo, 33, 23}, {Step::kWalkTo, 35, 23}, {Step::kExamine, 0, -1},  // elder
            {Step::kWalkTo, 33, 23}, {Step::kWalkTo, 33, 26}, {Step::kWalkTo, 32, 26},
            {Step::kWalkTo, 32, 28}, {Step::kExamine, 0, 1}};  // Shiel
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
    std::vector<Step> steps = ElderAndShiel();
    steps.insert(steps.end(), {{Step::kWalkTo, 32, 26},
                               {Step::kWalkTo, 44, 26},
                               {Step::kExamine, 0, -1}});  // the shop keeper
    Player player(Application.Frame(), steps);
    const bool played = player.Play();
    if (CMainWnd* f = Application.Frame()) f->Shop = nullptr;
    ASSERT_TRUE(played) << player.stuck;

    // The elder's gifts: a potion, a sword, a cap and a herb.
    for (int id : {1001, 1201, 1301, 1000}) EXPECT_EQ(InventoryCounts[size_t(id)], 1) << id;
    EXPECT_EQ(PartyCount, 4);
    EXPECT_EQ(PartyIds[3], 3);
    EXPECT_EQ(shop.ids, (std::vector<uint16_t>{1000, 1001, 1003, 1201, 1301}));
    std::vector<std::string> who;
    for (const auto& t : player.talks) who.push_back(t.substr(0, t.find("「")));
    EXPECT_EQ(who, (std::vector<std::string>{"リオ", "ナギ", "長老", "長老", "", "", "", "", "シエル", "シエル", "シエルが仲間になった。", "道具屋"}));
}

// With the elder's gifts and Shiel along, everything the party window does, by drag and drop,
// shows in the parameter windows.
void DragAndDropInTheVillage(CMainWnd* frame) {
    CItemWnd* party = frame->PartyWindow;
    ASSERT_TRUE(party->isVisible());
    party->setGeometry(0, 0, 600, 320);
    party->raise();
    auto centre = [&](QTreeWidgetItem* node) {
        party->Tree()->scrollToItem(node);
        return party->Tree()->viewport()->mapToGlobal(party->Tree()->visualItemRect(node).center());
    };
    auto row = [&](int id) {
        for (int i = 0; i < party->List()->GetItemCount(); ++i)
            if (party->List()->topLevelItem(i)->data(0, Qt::UserRole).value<qintptr>() == id) return i;
        return -1;
    };
    auto drop = [&](QPoint at) {
        party->DragMove(at);
        party->DragDrop(at);
    };
    auto simple = [&](int window) { return frame->ParamWindows[size_t(window)]->Simple(); };
    auto detail = [&](int window) { return frame->ParamWindows[size_t(window)]->Detail(); };
    auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };

    // The sword onto Rio: worn, and her attack rises in her window.
    const int atk = CharacterRoster[0].combat[kAtk];
    ASSERT_TRUE(party->BeginListDrag(row(1201), QPoint(4, 4)));
    drop(centre(party->MemberNode(0)));
    EXPECT_EQ(CharacterRoster[0].equip[kSlotRight], 1201);
    EXPECT_EQ(detail(0)->Equip()->Name(kSlotRight), text("ショートソード"));
    EXPECT_EQ(detail(0)->Status()->Text(6 + kAtk).toInt(), atk + 6);
    // Rio passes it on to Nagi.
    party->MemberNode(0)->setExpanded(true);
    ASSERT_TRUE(party->BeginTreeDrag(party->MemberNode(0)->child(0), QPoint(4, 4)));
    drop(centre(party->MemberNode(1)));
    EXPECT_EQ(CharacterRoster[0].equip[kSlotRight], 0);
    EXPECT_EQ(CharacterRoster[1].equip[kSlotRight], 1201);
    EXPECT_EQ(detail(0)->Equip()->Name(kSlotRight), QString());
    EXPECT_EQ(detail(1)->Equip()->Name(kSlotRight), text("ショートソード"));
    // The herb on a wounded Touma.
    CharacterRoster[2].hp = 1;
    frame->RefreshParty();
    ASSERT_TRUE(party->BeginListDrag(row(1000), QPoint(4, 4)));
    drop(centre(party->MemberNode(2)));
    EXPECT_EQ(simple(2)->HpText().toInt(), std::min<int>(51, CharacterRoster[2].maxHp));
    EXPECT_EQ(InventoryCounts[1000], 0);
    // The cap goes into the trash after the question.
    {
        platform::ScriptedMessageBoxes boxes({platform::Answer::Ok});
        ASSERT_TRUE(party->BeginListDrag(row(1301), QPoint(4, 4)));
        QTreeWidgetItem* trash = party->Tree()->topLevelItem(party->Tree()->topLevelItemCount() - 1);
        drop(centre(trash));
        EXPECT_EQ(boxes.Count(), 1u);
    }
    EXPECT_EQ(InventoryCounts[1301], 0);
    EXPECT_EQ(row(1301), -1);
    // Shiel heals Rio with her fire magic; Shiel pays.
    CharacterRoster[0].hp = 1;
    frame->RefreshParty();
    party->OnCommand(CItemWnd::ID_MODE_MAGIC);
    party->Tree()->SelectItem(party->MemberNode(3));
    ASSERT_GE(party->List()->GetItemCount(), 1);
    const int mp = CharacterRoster[3].mp;
    ASSERT_TRUE(party->BeginListDrag(0, QPoint(4, 4)));
    drop(centre(party->MemberNode(0)));
    EXPECT_GE(simple(0)->HpText().toInt(), 30);
    EXPECT_EQ(simple(3)->MpText().toInt(), mp - 4);
    // Shiel to the front: she leads, and the first window shows her.
    party->OnCommand(CItemWnd::ID_MODE_ITEMS);
    ASSERT_TRUE(party->BeginTreeDrag(party->MemberNode(3), QPoint(4, 4)));
    drop(centre(party->MemberNode(0)));
    EXPECT_EQ(PartyIds[0], 3);
    EXPECT_EQ(frame->ParamWindows[0]->Character(), 3);
    EXPECT_EQ(frame->ParamWindows[0]->windowTitle(), text("シエル"));
}

TEST_P(SampleGamePlay, ThePartyWindowEquipsUsesCastsDiscardsAndReorders) {
    ASSERT_TRUE(Application.InitInstance());
    CMainWnd* frame = Application.Frame();
    Player player(frame, ElderAndShiel());
    bool checked = false;
    player.atEnd = [&] { DragAndDropInTheVillage(frame); checked = true; };
    ASSERT_TRUE(player.Play()) << player.stuck;
    EXPECT_TRUE(checked);
}

// The real shop at the shop keeper's: buy a herb, sell the elder's sword, take leave.
TEST_P(SampleGamePlay, TheShopKeeperSellsAndBuys) {
    ASSERT_TRUE(Application.InitInstance());
    CMainWnd* frame = Application.Frame();
    std::vector<Step> steps = ElderAndShiel();
    steps.insert(steps.end(), {{Step::kWalkTo, 32, 26}, {Step::kWalkTo, 44, 26}, {Step::kExamine, 0, -1}});
    Player player(frame, steps);
    bool checked = false;
    player.atEnd = [&] {
        CShopWnd* shop = frame->ShopWindow;
        ASSERT_TRUE(shop->isVisible());
        ASSERT_TRUE(frame->IsWaitPending());
        const int32_t held = frame->InputCounter;  // the running script's hold and the shop's
        EXPECT_LE(held, -1);
        CShopPanel* panel = shop->Panel();
        auto rowOf = [](CListView* list, int id) {
            for (int i = 0; i < list->GetItemCount(); ++i)
                if (list->topLevelItem(i)->data(0, Qt::UserRole).value<qintptr>() == id) return list->topLevelItem(i);
            return static_cast<QTreeWidgetItem*>(nullptr);
        };
        Gold = 100;
        QTreeWidgetItem* herb = rowOf(panel->BuyPage->List, 1000);
        ASSERT_NE(herb, nullptr);
        herb->setSelected(true);
        panel->BuyPage->Button->click();
        EXPECT_EQ(InventoryCounts[1000], 2);
        EXPECT_EQ(Gold, 90);
        panel->Tabs->SetCurSel(1);
        QTreeWidgetItem* sword = rowOf(panel->SellPage->List, 1201);
        ASSERT_NE(sword, nullptr);
        sword->setSelected(true);
        panel->SellPage->Button->click();
        EXPECT_EQ(InventoryCounts[1201], 0);
        EXPECT_EQ(Gold, 106);
        panel->Ok->click();
        EXPECT_TRUE(shop->IsClosing());
        shop->OnTimer(11);
        EXPECT_FALSE(shop->isVisible());
        EXPECT_FALSE(frame->IsWaitPending());
        EXPECT_EQ(frame->InputCounter, held + 1);
        checked = true;
    };
    ASSERT_TRUE(player.Play()) << player.stuck;
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, SampleGamePlay, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
}  // namespace qv
