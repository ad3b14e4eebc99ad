/*
 * Drives the shop window over a three-item test catalogue and a recording main frame, through
 * opening, buying, selling, the farewell and the saved layout. Catalogue, gold, party count and
 * script variables live outside the window, so the fixture sets them before a test and resets them
 * after it. The trading tests open the shop the way a script does, select list rows, call the
 * page's Buy or Sell, and read the outcome from widget text, item counts and the calls the frame
 * recorded. Once opened, the shop holds the script's wait until the farewell has ended.
 */
#include "party/shop_wnd.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMouseEvent>
#include <cstring>
#include <memory>

#include "field/items.h"
#include "field/roster.h"
#include "field/variables.h"
#include "frame/frame_app.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// The defaults 'I' and 'F' give an item that can be bought and sold; the fixture's Key takes use
// 'E', which keeps it off the sell list. strncpy fills the space after a short name with zeros.
ItemRecord Item(int id, const char* name, int32_t price, char kind = 'I', char use = 'F') {
    ItemRecord r;
    r.id = int16_t(id);
    std::strncpy(r.name.data(), name, r.name.size() - 1);
    std::strncpy(r.description.data(), "desc", r.description.size() - 1);
    r.price = price;
    r.kind = kind;
    r.use = use;
    return r;
}

// Clearing first leaves one row selected, so the page reacts to a single choice. topLevelItem
// gives null for a row that does not exist, so the row must be in the list.
void SelectRow(CListView* list, int row) {
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

class ShopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureGameApplication();
        saved_ = ItemCatalogue;
        ItemCatalogue = {Item(1, "Herb", 10), Item(2, "Rope", 25), Item(3, "Key", 50, 'I', 'E'),
                         Item(-1, "", 0)};
        ClearScriptVariables();
        Gold = 100;
        savedCount_ = PartyCount;
        PartyCount = 0;
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 700);
        shop = new CShopWnd;
        shop->CreateChild(area.get());
        area->show();
    }
    void TearDown() override {
        // The area goes first, so the widgets it holds are torn down while the test catalogue is
        // still in place.
        area.reset();
        ItemCatalogue = saved_;
        ClearScriptVariables();
        Gold = 0;
        PartyCount = savedCount_;
    }
    void Open() {
        // The 15 counts in tenths of the price: Herb 10 * 15 / 10 = 15, Rope 25 * 15 / 10 = 37
        // with the half dropped. The array is static, so it stays valid after Open returns.
        static const uint16_t ids[] = {1, 99, 2};
        shop->OpenShop("hello", "bye", "thanks", "sold", 15, ids);
    }
    CShopPanel* Panel() const { return shop->Panel(); }
    QString Message() const { return Panel()->Message->text(); }

    // Declared before the area, so the frame is there before the widgets are made and outlives
    // them.
    test::RecordingMainFrame frame;
    std::unique_ptr<QMdiArea> area;
    CShopWnd* shop = nullptr;
    std::vector<ItemRecord> saved_;
    int savedCount_ = 0;
};

TEST_F(ShopWindowTest, OpensOnTheBuyListAndHoldsTheScript) {
    Open();
    EXPECT_TRUE(shop->isVisible());
    EXPECT_EQ(shop->DoneFlag, 0);
    EXPECT_TRUE(frame.IsWaitPending());
    // Opening takes input from the party window; the hand-back in the farewell test brings this
    // value to 0 again.
    EXPECT_EQ(frame.partyInput, -1);
    EXPECT_EQ(Message(), QString("\nhello"));
    EXPECT_EQ(Panel()->GoldText->text(), QString::fromUtf8("100Ｇ"));
    CListView* list = Panel()->BuyPage->List;
    ASSERT_EQ(list->GetItemCount(), 2);  // id 99 has no record
    EXPECT_EQ(list->topLevelItem(0)->text(1), QString::fromUtf8("15Ｇ"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QString::fromUtf8("37Ｇ"));
    // No row is chosen yet, so there is nothing to buy.
    EXPECT_FALSE(Panel()->BuyPage->Button->isEnabled());
}

TEST_F(ShopWindowTest, BuyingTakesGoldUntilTheButtonTurnsOff) {
    Open();
    CShopBuyPage* page = Panel()->BuyPage;
    // Set after opening so that one rope can be paid for and a second cannot: 40 - 37 = 3.
    Gold = 40;
    SelectRow(page->List, 1);  // 37 gold
    EXPECT_EQ(Message(), QString("Rope\n\ndesc"));
    EXPECT_TRUE(page->Button->isEnabled());
    page->Buy();
    EXPECT_EQ(Gold, 3);
    EXPECT_EQ(GetItemCount(2), 1);
    EXPECT_EQ(Message(), QString("\nthanks"));
    EXPECT_EQ(Panel()->GoldText->text(), QString::fromUtf8("3Ｇ"));
    EXPECT_EQ(frame.Count("RefreshGold"), 1);
    page->Buy();  // not enough gold now: refused, the button goes off
    EXPECT_EQ(Gold, 3);
    EXPECT_FALSE(page->Button->isEnabled());
}

TEST_F(ShopWindowTest, SellingKeepsTheHighlightOnTheItemSold) {
    SetItemCount(1, 1);
    SetItemCount(2, 2);
    SetItemCount(3, 1);  // an event tool: never listed
    Open();
    // Switching the tab swaps the visible page, so the buy page must be hidden from here on.
    Panel()->Tabs->SetCurSel(1);
    CShopSellPage* page = Panel()->SellPage;
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(Panel()->BuyPage->isVisible());
    ASSERT_EQ(page->List->GetItemCount(), 2);
    EXPECT_EQ(page->List->topLevelItem(1)->text(2), QString::fromUtf8("2個"));
    SelectRow(page->List, 0);  // the last herb
    page->Sell();
    // A herb priced 10 brings in 2 gold: 100 + 2 = 102.
    EXPECT_EQ(Gold, 102);
    EXPECT_EQ(GetItemCount(1), 0);
    // The rope moved up into row 0; the highlight did not follow it, so nothing more is sold.
    ASSERT_EQ(page->List->GetItemCount(), 1);
    EXPECT_EQ(page->Selected, -1);
    EXPECT_FALSE(page->Button->isEnabled());
    // With nothing chosen, Sell must leave both ropes in the bag.
    page->Sell();
    EXPECT_EQ(GetItemCount(2), 2);
    SelectRow(page->List, 0);
    page->Sell();
    EXPECT_EQ(GetItemCount(2), 1);
    EXPECT_EQ(page->Selected, 0);  // a rope is left: still chosen
    EXPECT_TRUE(page->Button->isEnabled());
    EXPECT_EQ(Message(), QString("\nsold"));
}

TEST_F(ShopWindowTest, FarewellThenTimerOrClickHandsBack) {
    for (bool byClick : {false, true}) {
        // Emptied for each pass, so the last recorded call checked below belongs to this closing
        // and not to the one before.
        frame.calls.clear();
        Open();
        Panel()->OnOK();
        EXPECT_TRUE(shop->IsClosing());
        EXPECT_EQ(Message(), QString("\nbye"));
        EXPECT_FALSE(Panel()->isEnabled());
        EXPECT_TRUE(shop->IsFarewellTimerActive());
        EXPECT_TRUE(frame.IsWaitPending());
        Panel()->OnOK();  // a second OK changes nothing
        EXPECT_TRUE(shop->IsClosing());
        if (byClick) {
            QPointF at(5, 5);
            QMouseEvent e(QEvent::MouseButtonRelease, at, shop->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Panel(), &e);  // a disabled panel hands it to the window
            // Called on top of the event just sent. The checks below run after both, so a release
            // that arrives once the shop is closed must leave it as it was.
            shop->OnLButtonUp();
        } else {
            // Fired by hand, so the test does not wait for real time to pass.
            shop->OnTimer(11);
        }
        EXPECT_FALSE(shop->IsClosing()) << byClick;
        EXPECT_EQ(shop->DoneFlag, 1);
        EXPECT_FALSE(shop->isVisible());
        EXPECT_FALSE(frame.IsWaitPending());
        EXPECT_EQ(frame.waitFlag, nullptr);
        EXPECT_EQ(frame.partyInput, 0);
        EXPECT_TRUE(Panel()->isEnabled());
        EXPECT_TRUE(Message().isEmpty());
        EXPECT_FALSE(shop->IsFarewellTimerActive());
        // The hand-back comes last: the flag is down before the party window takes input again.
        ASSERT_GE(frame.calls.size(), 2u);
        EXPECT_EQ(frame.calls.back(), "EnablePartyWindow(1)");
    }
}

TEST_F(ShopWindowTest, LayoutHoldsPlacementAndSevenColumns) {
    int32_t data[32] = {};
    int count = 0;
    shop->SaveLayout(&count, data);
    // Ten placement values come first, then seven column widths from index 10 on.
    ASSERT_EQ(count, 17);
    EXPECT_EQ(data[10], 160);
    EXPECT_EQ(data[12], 320);
    EXPECT_EQ(data[15], 40);
    // Indexes 6 and 7 are the window's left and top; 11 is the width of the buy list's column 1.
    data[6] = 33;
    data[7] = 44;
    data[11] = 90;
    shop->show();
    shop->RestoreLayout(17, data);
    // Restoring hides the window even though it was shown just before.
    EXPECT_FALSE(shop->isVisible());
    EXPECT_EQ(shop->pos(), QPoint(33, 44));
    EXPECT_EQ(Panel()->BuyPage->List->GetColumnWidth(1), 90);
    shop->show();
    // A count of 10 covers the placement without any widths, and the window must still end up
    // hidden.
    shop->RestoreLayout(10, data);
    EXPECT_FALSE(shop->isVisible());
}

}  // namespace
}  // namespace qv
