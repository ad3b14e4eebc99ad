// The sample game from New game to its ending, as a player plays it: the elder's errand, a sale
// and a purchase at the shop, the sword worn by a drop in the party window, the road east
// across the meadow into the cave, the spring's record, the stone catch whose door gives way a
// moment later, the cave's two boxes, and the fight with the cave's master through the command
// window. After the ending the record at the spring carries the cleared mark.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_wnd.h"
#include "battle/state.h"
#include "battle/windows/bcmd_wnd.h"
#include "battle/windows/bdisp_wnd.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/save.h"
#include "field/script.h"
#include "field/state.h"
#include "field/variables.h"
#include "frame/disp_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/select_wnd.h"
#include "party/item_wnd.h"
#include "party/shop_wnd.h"
#include "platform/byte_reader.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "resources/game_resources.h"
#include "sample_game_run.h"
#include "sample_hands.h"

namespace qv {
namespace {

const ActorRecord& Leader() { return PartyActors[size_t(PartyIds[0])]; }

// One thing the player does; the next starts when it is done.
struct Step {
    enum Kind { kWalkTo, kExamine, kEnterMap, kDo } kind;
    int a = 0, b = 0;          // the cell to walk to, the direction to look (dx, dy), or the map
    std::function<void()> do_;  // for kDo: what the player does in a window
    bool holdsGame = false;     // kDo in a window that holds the game, rather than on the free field
    bool silent = false;        // kExamine of a door: it opens without a word
    Step(Kind k, int x, int y = 0, bool quiet = false) : kind(k), a(x), b(y), silent(quiet) {}
    Step(std::function<void()> f, bool holds) : kind(kDo), do_(std::move(f)), holdsGame(holds) {}
};

class Player : public test::GameHands {
public:
    Player(CMainWnd* frame, std::vector<Step> steps) : GameHands(frame), frame_(frame), steps_(std::move(steps)) {}

    bool Play() {
        platform::ScriptedMessageBoxes boxes({platform::Answer::Ok, platform::Answer::Ok});
        test::RunPollingEachTick([&] { Poll(); });
        return done_;
    }

    std::string stuck;
    int commands = 0, battles = 0;
    bool sawBattleView = false;
    std::function<void()> atEnd;

private:
    void Poll() {
        if (++polls_ > 40000) {
            stuck = "step " + std::to_string(next_) + ", leader at " + std::to_string(Leader().cell[0]) + "," +
                    std::to_string(Leader().cell[1]) + " on map " + std::to_string(CurrentMapIndex) +
                    ", game state " + std::to_string(GameState) + ", battle state " + std::to_string(BattleState);
            for (const auto& t : talks) stuck += "\n" + t;
            frame_->close();
            return;
        }
        if (!started_) {
            NoRandomEncounters = 1;  // the route is direct: only the master's fight
            frame_->OnCommand(res::ID_NEW_GAME);
            started_ = true;
            return;
        }
        if (GameState == 50 || GameState == 40) {
            if (!inBattle_) ++battles;
            inBattle_ = true;
            Release(Qt::LeftButton);
            sawBattleView |= frame_->BattleView && frame_->BattleView->isVisible();
            if (frame_->CommandWindow && frame_->CommandWindow->IsCommandPending()) {
                // Each member's offered command, an attack on the first enemy, confirmed step by step.
                frame_->CommandWindow->Dialog()->OnOK();
                ++commands;
                return;
            }
            Read();
            return;
        }
        inBattle_ = false;
        if (Held(Qt::RightButton) && polls_ >= lookEnds_) Release(Qt::RightButton);
        if (Answer() || Read()) {
            quiet_ = 0;
            return;
        }
        if (++quiet_ < 50) return;
        // A look that found nothing to say missed (the leader not quite turned): look again.
        if (looked_ && talks.size() == talksBeforeLook_ && ++lookAgain_ < 5) {
            looked_ = false;
            next_ = lookStep_;
            return;
        }
        if (looked_) lookAgain_ = 0;
        looked_ = false;
        if (next_ == steps_.size()) {
            done_ = frame_->MessageWindow->MessageDone == 1 && GameState == 10;
            if (done_ && atEnd) atEnd();
            frame_->close();
            return;
        }
        const Step& s = steps_[next_];
        const auto& cell = Leader().cell;
        switch (s.kind) {
            case Step::kWalkTo: {
                if (GameState != 10 || ScriptRunning) return;
                const int dx = s.a - cell[0], dy = s.b - cell[1];
                if ((dx == 0 && dy == 0) || CurrentMapIndex != stepMap_) return Next();
                quiet_ = 50;
                // One axis at a time, so the leader keeps to the roads; a leader pushed off the
                // leg's line steps back onto it first.
                const bool across = legStart_[1] == s.b ? dy == 0 : dx != 0;
                return Press(Qt::LeftButton, across ? Toward(dx > 0 ? 1 : -1, 0) : Toward(0, dy > 0 ? 1 : -1));
            }
            case Step::kExamine:
                quiet_ = 50;
                // Pressed until the leader faces the way (a press held past that walks on).
                if (phase_ < 1000) {
                    const int want = s.a > 0 ? 0 : s.a < 0 ? 128 : s.b > 0 ? 64 : 192;
                    const SceneObject* o = Leader().object;
                    const int off = o ? std::abs(int8_t(uint8_t(want - (o->yaw & 255)))) : 0;
                    if (off > 12 && ++phase_ < 300) return Press(Qt::LeftButton, Toward(s.a, s.b));
                    phase_ = 1000;
                }
                Release(Qt::LeftButton);
                if (++phase_ == 1010) {
                    Press(Qt::RightButton, Toward(s.a, s.b));
                    lookEnds_ = polls_ + 4;
                    if (!s.silent) {
                        looked_ = true;
                        // again from the walk there, in case the turn moved the leader
                        lookStep_ = next_ > 0 && steps_[next_ - 1].kind == Step::kWalkTo ? next_ - 1 : next_;
                        talksBeforeLook_ = talks.size();
                    }
                    Next();
                }
                return;
            case Step::kEnterMap:
                if (CurrentMapIndex == s.a && GameState == 10 && !ScriptRunning) return Next();
                quiet_ = 50;
                return;
            case Step::kDo:
                if (!s.holdsGame && (GameState != 10 || ScriptRunning || frame_->IsWaitPending())) return;
                s.do_();
                return Next();
        }
    }
    void Next() {
        Release(Qt::LeftButton);
        legStart_ = Leader().cell;
        stepMap_ = CurrentMapIndex;
        phase_ = 0;
        quiet_ = 0;
        ++next_;
    }
    // The screen point over the ground three cells from the leader one way: the view's tile
    // nearest it, wherever the camera stands (small maps hold it off the leader near an edge).
    QPoint Toward(int dx, int dy) const {
        const SceneObject* o = Leader().object;
        QWidget* s = frame_->FieldView->Surface();
        if (!o) return {320 + (dx - dy) * 160, 210 + (dx + dy) * 80};
        const int64_t tx = int64_t(o->x) + dx * 3 * 65536, ty = int64_t(o->y) + dy * 3 * 65536;
        QPoint best;
        int64_t bestDistance = INT64_MAX;
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 40; ++col) {
                const FixedVector w = ScreenToWorld(col, row, o->z);
                const int64_t ex = (w.x - tx) >> 8, ey = (w.y - ty) >> 8, d = ex * ex + ey * ey;
                if (d < bestDistance) bestDistance = d, best = {(col * 2 + 1) * s->width() / 80, (row * 2 + 1) * s->height() / 50};
            }
        return best;
    }
    CMainWnd* frame_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int polls_ = 0, quiet_ = 0, phase_ = 0, lookEnds_ = 0, stepMap_ = 0;
    bool started_ = false, done_ = false, inBattle_ = false;
    std::array<uint8_t, 3> legStart_{};
    bool looked_ = false;
    size_t lookStep_ = 0, talksBeforeLook_ = 0;
    int lookAgain_ = 0;
};

bool Has(const std::vector<std::string>& talks, const char* part) {
    for (const auto& t : talks)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

QTreeWidgetItem* RowOf(CListView* list, int id) {
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->topLevelItem(i)->data(0, Qt::UserRole).value<qintptr>() == id) return list->topLevelItem(i);
    return nullptr;
}

// At the shop: the cap and the potion sold, a herb bought with what they brought, then leave.
void SellAndBuy(CMainWnd* frame) {
    CShopWnd* shop = frame->ShopWindow;
    ASSERT_TRUE(shop->isVisible());
    CShopPanel* panel = shop->Panel();
    panel->Tabs->SetCurSel(1);
    for (int id : {1301, 1001}) {
        QTreeWidgetItem* row = RowOf(panel->SellPage->List, id);
        ASSERT_NE(row, nullptr) << id;
        row->setSelected(true);
        panel->SellPage->Button->click();
    }
    EXPECT_EQ(Gold, 14);
    panel->Tabs->SetCurSel(0);
    QTreeWidgetItem* herb = RowOf(panel->BuyPage->List, 1000);
    ASSERT_NE(herb, nullptr);
    herb->setSelected(true);
    panel->BuyPage->Button->click();
    EXPECT_EQ(Gold, 4);
    panel->Ok->click();
}

// In the party window: the elder's sword dropped onto Rio.
void WearTheSword(CMainWnd* frame) {
    CItemWnd* party = frame->PartyWindow;
    if (!party->isVisible()) party->show();
    party->setGeometry(0, 0, 600, 320);
    party->raise();
    QTreeWidgetItem* sword = RowOf(party->List(), 1201);
    ASSERT_NE(sword, nullptr);
    ASSERT_TRUE(party->BeginListDrag(party->List()->indexOfTopLevelItem(sword), QPoint(4, 4)));
    QTreeWidgetItem* rio = party->MemberNode(0);
    party->Tree()->scrollToItem(rio);
    const QPoint at = party->Tree()->viewport()->mapToGlobal(party->Tree()->visualItemRect(rio).center());
    party->DragMove(at);
    party->DragDrop(at);
    EXPECT_EQ(CharacterRoster[0].equip[kSlotRight], 1201);
}

std::vector<Step> TheWholeRoute(CMainWnd* frame) {
    using S = Step;
    return {
        // The village: through the door to the elder, who asks and gives.
        {S::kWalkTo, 33, 26}, {S::kWalkTo, 33, 25}, {S::kExamine, 0, -1, true},
        {S::kWalkTo, 33, 23}, {S::kWalkTo, 35, 23}, {S::kExamine, 0, -1},
        // Out again and east to the shop keeper.
        {S::kWalkTo, 33, 23}, {S::kWalkTo, 33, 27}, {S::kWalkTo, 44, 27}, {S::kWalkTo, 44, 26}, {S::kExamine, 0, -1},
        S([frame] { SellAndBuy(frame); }, true),
        S([frame] { WearTheSword(frame); }, false),
        // The road east into the meadow.
        {S::kWalkTo, 45, 26}, {S::kWalkTo, 45, 31}, {S::kWalkTo, 47, 31}, {S::kEnterMap, 1},
        // Down the west side, east below the hill and the traveller, to the road to the cave.
        {S::kWalkTo, 20, 29}, {S::kWalkTo, 47, 29}, {S::kWalkTo, 47, 32}, {S::kWalkTo, 49, 32}, {S::kEnterMap, 2},
        // The cave: the spring's record, the stone catch, the two boxes.
        // A look works when the leader already faces the thing: each walk's last leg heads
        // straight at it.
        {S::kWalkTo, 26, 29}, {S::kWalkTo, 22, 29}, {S::kExamine, -1, 0},
        {S::kWalkTo, 22, 27}, {S::kWalkTo, 21, 27}, {S::kExamine, -1, 0},
        {S::kWalkTo, 21, 28}, {S::kWalkTo, 31, 28}, {S::kExamine, 1, 0},
        {S::kWalkTo, 31, 30}, {S::kExamine, 1, 0},
        // Through the door that gave way, into the master's chamber.
        {S::kWalkTo, 26, 30}, {S::kWalkTo, 26, 23},
    };
}

std::vector<uint8_t> SaveFileBytes(int slot) {
    auto path = platform::ResolveGamePath(SaveFileName(slot));
    if (!path) return {};
    std::ifstream in(*path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class SampleEnding : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_TRUE(run_.Start(GetParam())); }
    void TearDown() override { NoRandomEncounters = 0; }
    test::SampleGameRun run_;
};

TEST_P(SampleEnding, FromNewGameThroughTheCaveToTheEnding) {
    ASSERT_TRUE(Application.InitInstance());
    CMainWnd* frame = Application.Frame();
    Player player(frame, TheWholeRoute(frame));
    int levels = 0;
    player.atEnd = [&] {
        for (int k = 0; k < PartyCount; ++k) levels += CharacterRoster[size_t(PartyIds[size_t(k)])].level;
    };
    ASSERT_TRUE(player.Play()) << player.stuck;

    // In the master's chamber, the fight won through the command window.
    EXPECT_EQ(CurrentMapIndex, 2);
    EXPECT_EQ(Leader().cell, (std::array<uint8_t, 3>{26, 23, 0}));
    EXPECT_EQ(player.battles, 1);
    EXPECT_TRUE(player.sawBattleView);
    EXPECT_GT(player.commands, 0);
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 1);
    EXPECT_EQ(GetFlag(41), 1);
    EXPECT_GT(levels, PartyCount);  // someone rose a level
    // What the party carries: the sword worn, the bought herb beside the elder's, the sold
    // cap and potion gone, the cave box's water and its old coin.
    EXPECT_EQ(CharacterRoster[0].equip[kSlotRight], 1201);
    EXPECT_EQ(InventoryCounts[1000], 2);
    EXPECT_EQ(InventoryCounts[1301], 0);
    EXPECT_EQ(InventoryCounts[7802], 1);
    EXPECT_GE(InventoryCounts[1003], 1);
    EXPECT_GT(Gold, 4);
    // The talk along the way, in order of the story.
    EXPECT_TRUE(Has(player.talks, "長老「よく来てくれた"));
    EXPECT_TRUE(Has(player.talks, "旅の記録をした。"));
    EXPECT_TRUE(Has(player.talks, "ゴトン"));
    EXPECT_TRUE(Has(player.talks, "奥の扉が、ゆっくりと開いていく"));
    EXPECT_TRUE(Has(player.talks, "洞窟の主"));
    EXPECT_TRUE(Has(player.talks, "おしまい"));
    EXPECT_TRUE(Has(player.talks, "クリアのしるし"));

    // The spring's record now says the game was cleared.
    auto file = SaveFileBytes(SaveSlot);
    ASSERT_EQ(file.size(), kSaveHeaderSize + GetSaveBodySize()) << [&] {
        std::string all;
        for (const auto& t : player.talks) all += t + "\n";
        return all;
    }();
    SaveHeader h = ParseSaveHeader(std::span<const uint8_t>(file).first<kSaveHeaderSize>());
    EXPECT_EQ(h.mapIndex, 2);
    std::span<uint8_t> body(file.data() + kSaveHeaderSize, GetSaveBodySize());
    UnscrambleSaveBody(body, h.second);
    constexpr size_t kFlagsAt = 16;  // where the flag table starts inside the body
    EXPECT_EQ(body[kFlagsAt + kFlagGameCleared], 1);
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, SampleEnding, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Packed" : "Plain"; });

}  // namespace
}  // namespace qv
