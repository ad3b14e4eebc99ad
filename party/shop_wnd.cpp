/*
 * Runs the shop as a child window: a buy page and a sell page under one message area, with the
 * gold shown below. CreateChild builds the panel and must come before OpenShop and the layout
 * calls, which use it. OpenShop loads the texts, rate and stock, then gives the main frame the
 * address of DoneFlag, which stays 0 until Finish sets it. On a page, rows_ runs parallel to the
 * list, so a selected row leads to the item id to trade, and the outcome reaches the message area
 * through SendMessage. OnClose shows the farewell and starts the timer that leads to Finish.
 */
#include "party/shop_wnd.h"

#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <cstdio>

#include "field/items.h"
#include "field/main_frame.h"
#include "field/variables.h"
#include "frame/dialog_units.h"
#include "party/item_wnd.h"
#include "platform/sjis.h"

namespace qv {
namespace {

constexpr int kIdMessage = 1227;
constexpr int kIdTabs = 1221;
constexpr int kIdGold = 1226;
constexpr int kIdBuyList = 1222;
constexpr int kIdBuyButton = 1223;
constexpr int kIdSellList = 1224;
constexpr int kIdSellButton = 1225;
constexpr int kTimerKeepActive = 10;
constexpr int kTimerFarewell = 11;
// While the shop is open it is made the active window again at this interval, besides the reaction
// to losing activation in OnKillFocus.
constexpr int kKeepActiveMs = 250;
constexpr int kFarewellMs = 1500;
// Ten placement values, three column widths of the buy list and four of the sell list.
// RestoreLayout ignores a record of another length, so a change to the columns must change this
// count too.
constexpr int kLayoutCount = 17;

QString FromSjis(std::string_view s) {
    const std::string u = platform::SjisToUtf8Lossy(s);
    return QString::fromUtf8(u.data(), qsizetype(u.size()));
}
QString Utf8(const char* s) { return QString::fromUtf8(s); }

// Plain digits without grouping, then the full-width sign: 1500 becomes "1500Ｇ". The sign is added
// as UTF-8 because Latin-1 cannot hold it.
QString GoldString(int64_t g) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(g));
    return QString::fromLatin1(buf) + Utf8("Ｇ");
}
QString Count(int n) { return QString::number(n) + Utf8("個"); }

// The list of a page: report style, one row at a time, no sorting by the header.
void MakePageList(CListView* list, QWidget* page, const DialogUnits& du, int id,
                  std::initializer_list<std::pair<const char*, int>> columns,
                  std::initializer_list<int> rightAligned) {
    list->Create(0, du.Rect(0, 12, 268, 80), page, id);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsClickable(false);
    list->setSortingEnabled(false);
    list->SetImageList(LoadItemImages());
    int c = 0;
    for (const auto& [text, width] : columns) list->InsertColumn(c++, Utf8(text), width);
    // The alignment goes on the header item by column index, so it follows the loop that creates
    // the columns.
    for (int r : rightAligned) list->headerItem()->setTextAlignment(r, Qt::AlignRight | Qt::AlignVCenter);
}

// Writes one row, either new or over an existing one. The first text goes in with the icon through
// the ControlItem, the others are set on the tree item afterwards, so texts needs at least one
// entry and follows the column order.
void SetRow(CListView* list, int row, bool insert, const std::vector<QString>& texts,
            uint16_t id, std::initializer_list<int> rightAligned) {
    ControlItem it;
    it.item = row;
    it.text = texts[0];
    // Icon numbers in the item records start at 1 and image indices at 0: icon 5 draws image 4.
    it.image = FindItem(int16_t(id)).icon - 1;
    it.param = id;
    // An insertion reports the row it really used, and the remaining columns must go to that one.
    if (insert)
        row = list->InsertItem(it);
    else
        list->SetItem(it);
    QTreeWidgetItem* w = list->topLevelItem(row);
    if (!w) return;
    w->setData(0, Qt::UserRole, qintptr(id));
    for (size_t c = 1; c < texts.size(); ++c) w->setText(int(c), texts[c]);
    for (int r : rightAligned) w->setTextAlignment(r, Qt::AlignRight | Qt::AlignVCenter);
}

// Gives -1 when nothing is selected, which both OnItemChanged handlers ignore.
int CurrentRow(CListView* list) {
    const auto sel = list->selectedItems();
    return sel.isEmpty() ? -1 : list->indexOfTopLevelItem(sel.first());
}

}  // namespace

// ---- buy page ----

CShopBuyPage::CShopBuyPage(CShopPanel* panel) : QWidget(panel), panel_(panel) {}

void CShopBuyPage::OnInitDialog() {
    // The font comes from the panel, which is the parent, so page and panel scale their dialog
    // units alike.
    const DialogUnits du(font());
    resize(du.Size(269, 109));
    List = new CListView;
    MakePageList(List, this, du, kIdBuyList, {{"ｱｲﾃﾑ", 160}, {"価格", 80}, {"説明", 320}}, {1});
    Button = new QPushButton(Utf8("購入"), this);
    Button->setGeometry(du.Rect(228, 96, 40, 12));
    Button->setObjectName(QString::number(kIdBuyButton));
    QObject::connect(Button, &QPushButton::clicked, this, [this] { Buy(); });
    QObject::connect(List, &QTreeWidget::itemSelectionChanged, this,
                     [this] { OnItemChanged(CurrentRow(List)); });
}

void CShopBuyPage::SetItems(const uint16_t* ids, size_t count) {
    // A null pointer means no stock: Items is emptied and FillList returns at once, leaving the
    // rows in the list as they are.
    HasItems = ids != nullptr;
    Items.assign(ids, ids ? ids + count : ids);
    FillList();
}

void CShopBuyPage::FillList() {
    if (!HasItems || !List) return;
    // Clearing and filling can fire selection signals while rows_ and the list disagree.
    // OnItemChanged returns early as long as this is set.
    Filling = true;
    List->DeleteAllItems();
    // Prices are worked out here from ShopRate, so the rate must be set before SetItems or OnShow
    // fills the list.
    rows_ = ShopBuyRows(Items, ShopRate);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ItemRecord& r = FindItem(int16_t(rows_[i].id));
        SetRow(List, int(i), true, {FromSjis(r.Name()), GoldString(rows_[i].price), FromSjis(r.Description())},
               rows_[i].id, {1});
    }
    Selected = -1;
    Filling = false;
    List->viewport()->update();
}

void CShopBuyPage::OnItemChanged(int row) {
    // A cleared selection arrives as -1 and leaves Selected at the last row picked.
    if (Filling || row < 0 || size_t(row) >= rows_.size()) return;
    Selected = row;
    const int id = rows_[size_t(row)].id;
    panel_->SendMessage(kShopMsgBuyInfo, &FindItem(int16_t(id)));
    Button->setEnabled(CanBuy(id, ShopRate));
}

void CShopBuyPage::Buy() {
    if (Selected < 0 || size_t(Selected) >= rows_.size()) return;
    const int id = rows_[size_t(Selected)].id;
    // A refused purchase changes neither the message nor the gold display; the button just goes
    // grey until another row is picked.
    if (!ShopBuy(id, ShopRate)) {
        Button->setEnabled(false);
        return;
    }
    if (gMainFrame) {
        gMainFrame->RefreshItemList();
        gMainFrame->RefreshGold();
    }
    // The row stays selected, so the same item can be bought again with another press. Just the
    // owned count is tested here; a refusal for another reason shows at the next press, when
    // ShopBuy fails.
    Button->setEnabled(CountItemOwned(uint16_t(id)) < kShopMaxOwned);
    panel_->SendMessage(kShopMsgBought, nullptr);
}

void CShopBuyPage::OnShow(bool show) {
    setVisible(show);
    if (show) {
        Button->setEnabled(false);
        FillList();
    } else {
        List->DeleteAllItems();
        rows_.clear();
        Selected = -1;
    }
}

// ---- sell page ----

CShopSellPage::CShopSellPage(CShopPanel* panel) : QWidget(panel), panel_(panel) {}

void CShopSellPage::OnInitDialog() {
    const DialogUnits du(font());
    resize(du.Size(269, 109));
    List = new CListView;
    MakePageList(List, this, du, kIdSellList,
                 {{"ｱｲﾃﾑ", 160}, {"価格", 80}, {"所持", 40}, {"説明", 320}}, {1, 2});
    Button = new QPushButton(Utf8("売却"), this);
    Button->setGeometry(du.Rect(228, 96, 40, 12));
    Button->setObjectName(QString::number(kIdSellButton));
    QObject::connect(Button, &QPushButton::clicked, this, [this] { Sell(); });
    QObject::connect(List, &QTreeWidget::itemSelectionChanged, this,
                     [this] { OnItemChanged(CurrentRow(List)); });
}

// Overwrites the rows already there instead of clearing the list, then adds or removes at the end.
// Going from 5 rows to 4 rewrites rows 0 to 3 and deletes row 4; going from 3 to 5 rewrites 0 to 2
// and inserts 3 and 4. Selected is left to the caller, since the same index may now hold another
// item.
void CShopSellPage::FillList() {
    Filling = true;
    rows_ = ShopSellRows();
    for (size_t i = 0; i < rows_.size(); ++i) {
        const ItemRecord& r = FindItem(int16_t(rows_[i].id));
        const bool exists = int(i) < List->GetItemCount();
        SetRow(List, int(i), !exists,
               {FromSjis(r.Name()), GoldString(rows_[i].price), Count(rows_[i].count), FromSjis(r.Description())},
               rows_[i].id, {1, 2});
    }
    while (List->GetItemCount() > int(rows_.size())) List->DeleteItem(List->GetItemCount() - 1);
    Filling = false;
    List->viewport()->update();
}

void CShopSellPage::OnItemChanged(int row) {
    if (Filling || row < 0 || size_t(row) >= rows_.size()) return;
    Selected = row;
    const ItemRecord& r = FindItem(int16_t(rows_[size_t(row)].id));
    panel_->SendMessage(kShopMsgSellInfo, &r);
    Button->setEnabled(IsSellable(r));
}

void CShopSellPage::Sell() {
    if (Selected < 0 || size_t(Selected) >= rows_.size()) return;
    const int id = rows_[size_t(Selected)].id;
    if (!ShopSell(id)) {
        Button->setEnabled(false);
        return;
    }
    if (gMainFrame) {
        gMainFrame->RefreshItemList();
        gMainFrame->RefreshGold();
    }
    // The sale may have lowered a count or removed a row, so rows_ is rebuilt before the item is
    // looked up again by its id.
    FillList();
    // The highlight stays on the item just sold, or goes when none is left, so the next press
    // never sells a neighbour the player did not pick.
    Selected = FindShopRow(rows_, id);
    // Selecting from code fires the same signal as a click. Without the guard OnItemChanged would
    // run and put the item's description in the message area before the after-sale text.
    Filling = true;
    List->clearSelection();
    if (Selected >= 0) {
        List->topLevelItem(Selected)->setSelected(true);
        List->setCurrentItem(List->topLevelItem(Selected));
    }
    Filling = false;
    Button->setEnabled(Selected >= 0);
    panel_->SendMessage(kShopMsgSold, nullptr);
}

void CShopSellPage::OnShow(bool show) {
    setVisible(show);
    if (show) {
        Button->setEnabled(false);
        Selected = -1;
        FillList();
        // Rows are reused by FillList, so a highlight could outlast it; it is cleared to agree
        // with Selected being -1.
        Filling = true;
        List->clearSelection();
        Filling = false;
    } else {
        List->DeleteAllItems();
        rows_.clear();
        Selected = -1;
    }
}

// ---- panel ----

CShopPanel::CShopPanel(CShopWnd* shop) : shop_(shop) { setFont(DialogFont()); }

void CShopPanel::OnInitDialog() {
    // Needs the dialog font from the constructor in place, since the layout below is scaled from
    // font().
    const DialogUnits du(font());
    resize(du.Size(301, 197));
    Message = new QLabel(this);
    Message->setObjectName(QString::number(kIdMessage));
    Message->setGeometry(du.Rect(4, 4, 296, 28));
    Message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Message->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The tab control's area: the row of tabs on top, the pages in the framed body below.
    const QRect area = du.Rect(4, 36, 292, 144);
    Tabs = new CTabView;
    Tabs->setFont(font());
    Tabs->Create(0, area, this, kIdTabs);
    Tabs->setExpanding(false);
    Tabs->setDrawBase(false);
    Tabs->InsertItem(0, Utf8("購入"));
    Tabs->InsertItem(1, Utf8("売却"));
    Tabs->SetCurSel(0);
    // The tab control shrinks to its row of tabs and the frame takes the rest, overlapping it by
    // one pixel. With an area 234 high and a row of 22, the frame starts at 21 and is 213 high, so
    // it still ends at 234.
    const int row = Tabs->sizeHint().height();
    Tabs->setGeometry(area.x(), area.y(), area.width(), row);
    auto* body = new QFrame(this);
    body->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    body->setGeometry(area.x(), area.y() + row - 1, area.width(), area.height() - row + 1);
    body->lower();
    GoldText = new QLabel(this);
    GoldText->setObjectName(QString::number(kIdGold));
    GoldText->setGeometry(du.Rect(8, 183, 82, 10));
    GoldText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    GoldText->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Ok = new QPushButton(QStringLiteral("OK"), this);
    Ok->setObjectName(QStringLiteral("1"));
    Ok->setGeometry(du.Rect(256, 182, 40, 12));
    Ok->setDefault(true);
    QObject::connect(Ok, &QPushButton::clicked, this, [this] { OnOK(); });

    SellPage = new CShopSellPage(this);
    SellPage->OnInitDialog();
    BuyPage = new CShopBuyPage(this);
    BuyPage->OnInitDialog();
    // The pages took their size in OnInitDialog, which is why they are centred in the frame after
    // those calls.
    for (QWidget* page : {static_cast<QWidget*>(SellPage), static_cast<QWidget*>(BuyPage)})
        page->move(body->x() + (body->width() - page->width()) / 2,
                   body->y() + (body->height() - page->height()) / 2);
    Tabs->raise();
    SellPage->hide();
    BuyPage->show();
    // Connected last: inserting the first tab already changes the current index, and OnTabChange
    // uses both pages, which do not exist at that point.
    QObject::connect(Tabs, &QTabBar::currentChanged, this, [this](int) { OnTabChange(); });
    ShowGold();
}

void CShopPanel::ShowGold() { GoldText->setText(GoldString(int64_t(Gold))); }

void CShopPanel::SetMessage(const std::string& sjis) { Message->setText(FromSjis(sjis)); }

// A direct call, finished before it returns, so the item pointer is needed no longer than that.
// Item messages show the name, an empty line and the description; a null item leaves the text
// alone.
void CShopPanel::SendMessage(int message, const ItemRecord* item) {
    switch (message) {
        case kShopMsgBuyInfo:
        case kShopMsgSellInfo:
            if (item)
                SetMessage(std::string(item->Name()) + "\n\n" + std::string(item->Description()));
            break;
        case kShopMsgBought:
            // Texts holds greeting, farewell, after buying and after selling, in that order. The
            // leading newline moves the line down, as the label is aligned to the top.
            SetMessage("\n" + Texts[2]);
            ShowGold();
            break;
        case kShopMsgSold:
            SetMessage("\n" + Texts[3]);
            ShowGold();
            break;
        default: break;
    }
}

void CShopPanel::OnTabChange() {
    const bool buy = Tabs->GetCurSel() == 0;
    // The page that goes hides first, so only one list is ever filled.
    if (buy) {
        SellPage->OnShow(false);
        BuyPage->OnShow(true);
    } else {
        BuyPage->OnShow(false);
        SellPage->OnShow(true);
    }
}

void CShopPanel::OnOK() { shop_->OnClose(); }

void CShopPanel::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CShopPanel::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) shop_->OnLButtonUp();
}

// ---- window ----

CShopWnd::CShopWnd() : CGameChild("CShopWnd", QString::fromUtf8("ショップ"), Frame::Fixed) {
    keepActive_.setInterval(kKeepActiveMs);
    farewell_.setInterval(kFarewellMs);
    farewell_.setSingleShot(true);
    QObject::connect(&keepActive_, &QTimer::timeout, this, [this] { OnTimer(kTimerKeepActive); });
    QObject::connect(&farewell_, &QTimer::timeout, this, [this] { OnTimer(kTimerFarewell); });
}

bool CShopWnd::CreateChild(QMdiArea* area) {
    const bool ok = CGameChild::CreateChild(area);
    panel_ = new CShopPanel(this);
    panel_->OnInitDialog();
    panel_->setFixedSize(panel_->size());
    setWidget(panel_);
    panel_->show();
    adjustSize();  // the client area is the panel
    // The signal also comes with a null window when no subwindow is active, and that counts as
    // losing the focus too.
    QObject::connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (w != this) OnKillFocus();
    });
    return ok;
}

void CShopWnd::Activate() {
    if (QMdiArea* area = mdiArea(); area && isVisible()) area->setActiveSubWindow(this);
}

void CShopWnd::OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
                        const char* afterSell, int rate, std::span<const uint16_t> ids) {
    // A visible item window is brought forward first, so that it lies above the other windows once
    // the shop itself is activated at the end.
    if (QMdiArea* area = mdiArea())
        for (QMdiSubWindow* w : area->subWindowList())
            if (w->objectName() == QLatin1String("CItemWnd") && w->isVisible()) area->setActiveSubWindow(w);
    if (gMainFrame) gMainFrame->EnablePartyWindow(false);
    Texts = {greeting, farewell, afterBuy, afterSell};
    // The rate is held within 0 to 255, so 300 becomes 255 and -5 becomes 0. It precedes SetItems,
    // which prices the list at once.
    panel_->BuyPage->SetRate(std::clamp(rate, 0, 255));
    panel_->BuyPage->SetItems(ids.data(), ids.size());
    {
        // The last visit may have ended on the sell tab. With signals blocked OnTabChange does not
        // run and fill the buy list a second time; the lines below set both pages by hand, which
        // also works when the tab does not change.
        const QSignalBlocker block(panel_->Tabs);
        panel_->Tabs->SetCurSel(0);
    }
    panel_->SellPage->OnShow(false);
    panel_->BuyPage->setVisible(true);
    panel_->BuyPage->Button->setEnabled(false);
    panel_->SellPage->Button->setEnabled(false);
    show();
    adjustSize();
    panel_->SetTexts(Texts);
    panel_->SetMessage("\n" + Texts[0]);
    panel_->ShowGold();
    // Both flags must be cleared before the frame gets the address, or it would find the value
    // left by the previous visit.
    DoneFlag = 0;
    Closing = 0;
    if (gMainFrame) gMainFrame->SetWaitFlag(&DoneFlag);
    Activate();
    keepActive_.start();
}

void CShopWnd::OnClose() {
    // A second request during the farewell, or one after the shop has finished, does nothing, so
    // the farewell timer is not restarted.
    if (Closing || DoneFlag) return;
    panel_->SetMessage("\n" + Texts[1]);
    Closing = 1;
    // Stops buying and selling during the farewell. Finish enables the panel again; OpenShop does
    // not.
    panel_->setEnabled(false);
    farewell_.start();
}

void CShopWnd::OnTimer(int id) {
    if (id == kTimerKeepActive) {
        // DoneFlag stays 0 during the farewell, so the window is kept in front until Finish.
        if (!DoneFlag) Activate();
    } else if (id == kTimerFarewell) {
        if (Closing) Finish();
    }
}

void CShopWnd::OnLButtonUp() {
    if (Closing) Finish();
}

void CShopWnd::OnKillFocus() {
    // Activation waits for the event loop instead of happening inside the area's own signal. The
    // shop may finish in between, hence the second look at DoneFlag.
    if (!DoneFlag && isVisible()) QTimer::singleShot(0, this, [this] {
        if (!DoneFlag) Activate();
    });
}

void CShopWnd::Finish() {
    Closing = 0;
    panel_->Message->clear();
    panel_->BuyPage->SetItems(nullptr, 0);
    panel_->setEnabled(true);
    // Set before hide(), because hiding lets the area activate another window, and OnKillFocus
    // would otherwise ask for the shop to be activated again.
    DoneFlag = 1;
    hide();
    if (gMainFrame) gMainFrame->SetWaitFlag(nullptr);
    keepActive_.stop();
    farewell_.stop();
    if (gMainFrame) gMainFrame->EnablePartyWindow(true);
}

// Fills 17 values, so data needs room for that many: 0 to 9 the placement, 10 to 12 the buy
// columns, 13 to 16 the sell columns. QRect's right and bottom are inclusive while the stored ones
// are exclusive: left 100 and width 400 give right() 499, stored as 500.
void CShopWnd::SaveLayout(int* count, int32_t* data) const {
    // The placement's show command is the window's normal state, visible or not.
    const QRect g = geometry();
    const int32_t v[10] = {0,  isMinimized() ? 2 : 1, -1, -1, -1, -1,
                           g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    std::copy(std::begin(v), std::end(v), data);
    for (int c = 0; c < 3; ++c) data[10 + c] = panel_->BuyPage->List->GetColumnWidth(c);
    for (int c = 0; c < 4; ++c) data[13 + c] = panel_->SellPage->List->GetColumnWidth(c);
    *count = kLayoutCount;
}

void CShopWnd::RestoreLayout(int count, const int32_t* data) {
    if (count == kLayoutCount) {
        // The stored rectangle, as the placement gave it; the size follows the panel again as
        // soon as anything is shown in it.
        const QRect r(QPoint(data[6], data[7]), QPoint(data[8] - 1, data[9] - 1));
        // Equal stored edges, such as left and right both 100, give a width of 0; then just the
        // position is used and the size kept.
        if (r.width() > 0 && r.height() > 0)
            setGeometry(r);
        else
            move(data[6], data[7]);
        for (int c = 0; c < 3; ++c) panel_->BuyPage->List->SetColumnWidth(c, data[10 + c]);
        for (int c = 0; c < 4; ++c) panel_->SellPage->List->SetColumnWidth(c, data[13 + c]);
        update();
    }
    // Hidden whatever the record says, even when its length did not match; OpenShop shows the
    // window.
    hide();
}

}  // namespace qv
