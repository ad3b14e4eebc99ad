#pragma once
// The shop: a modal game window that "CallShop" opens. The player buys from the shop's list
// and sells from the inventory; OK or Escape shows the farewell, and a click or a moment later
// the script goes on.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "field/shop.h"
#include "frame/controls.h"
#include "frame/game_child.h"

namespace qv {

struct ItemRecord;

// Private messages from a page to the panel.
inline constexpr int kShopMsgBuyInfo = 0x500;
inline constexpr int kShopMsgBought = 0x501;
inline constexpr int kShopMsgSellInfo = 0x600;
inline constexpr int kShopMsgSold = 0x601;

class CShopPanel;

class CShopBuyPage : public QWidget {
public:
    explicit CShopBuyPage(CShopPanel* panel);
    void OnInitDialog();
    void SetRate(int rate) { ShopRate = rate; }
    // Null forgets the list.
    void SetItems(const uint16_t* ids, size_t count);
    void FillList();
    void Buy();
    void OnItemChanged(int row);
    void OnShow(bool show);

    QPushButton* Button = nullptr;
    CListView* List = nullptr;
    int32_t Selected = -1;
    bool Filling = false;
    std::vector<uint16_t> Items;  // the open shop's ids, a copy: the script's tables may change
    bool HasItems = false;
    int32_t ShopRate = 10;

private:
    CShopPanel* panel_;
    std::vector<ShopRow> rows_;
};

class CShopSellPage : public QWidget {
public:
    explicit CShopSellPage(CShopPanel* panel);
    void OnInitDialog();
    void FillList();
    void Sell();
    void OnItemChanged(int row);
    void OnShow(bool show);

    QPushButton* Button = nullptr;
    CListView* List = nullptr;
    int32_t Selected = -1;
    bool Filling = false;

private:
    CShopPanel* panel_;
    std::vector<ShopRow> rows_;
};

class CShopWnd;

class CShopPanel : public QWidget {
public:
    explicit CShopPanel(CShopWnd* shop);
    void OnInitDialog();
    void SetTexts(const std::array<std::string, 4>& texts) { Texts = texts; }
    void ShowGold();
    void SetMessage(const std::string& sjis);
    // A page's private message.
    void SendMessage(int message, const ItemRecord* item);
    void OnTabChange();
    void OnOK();
    void OnCancel() { OnOK(); }

    QLabel* Message = nullptr;
    QLabel* GoldText = nullptr;
    CTabView* Tabs = nullptr;
    CShopBuyPage* BuyPage = nullptr;
    CShopSellPage* SellPage = nullptr;
    QPushButton* Ok = nullptr;
    std::array<std::string, 4> Texts;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    CShopWnd* shop_;
};

class CShopWnd : public CGameChild, public ShopDisplay {
public:
    CShopWnd();
    bool CreateChild(QMdiArea* area);

    void OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
                  const char* afterSell, int rate, std::span<const uint16_t> ids) override;

    // The system command Close: the farewell, then the close on timer 11 or a click.
    void OnClose();
    void OnTimer(int id);
    void OnLButtonUp();
    void OnKillFocus();

    // Layout: placement and the seven column widths.
    void SaveLayout(int* count, int32_t* data) const;
    void RestoreLayout(int count, const int32_t* data);

    CShopPanel* Panel() const { return panel_; }
    bool IsClosing() const { return Closing != 0; }
    bool IsFarewellTimerActive() const { return farewell_.isActive(); }

    int32_t DoneFlag = 1;
    int32_t Closing = 0;
    std::array<std::string, 4> Texts;  // greeting, farewell, after buying, after selling

private:
    void Finish();
    void Activate();

    CShopPanel* panel_ = nullptr;
    QTimer keepActive_;  // timer 10
    QTimer farewell_;    // timer 11
};

}  // namespace qv
