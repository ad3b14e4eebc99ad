#pragma once
// How "CallShop" reaches the shop window (MainFrame hands the display out). Without one
// (tests, before the shop is built) nothing opens and nothing waits.
// Below it, the shop's rules: prices, what may be bought and sold, and the two trades. The
// window only shows them and calls them.
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

struct ItemRecord;

class ShopDisplay {
public:
    virtual ~ShopDisplay() = default;
    // Zero-terminated Shift-JIS texts, a price rate in tenths and the ids on sale.
    virtual void OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
                          const char* afterSell, int rate, std::span<const uint16_t> ids) = 0;
};

void OpenShop(const char* greeting, const char* farewell, const char* afterBuy,
              const char* afterSell, int rate, std::span<const uint16_t> ids);

inline constexpr int kShopMaxOwned = 99;
inline constexpr int64_t kShopGoldCap = 999999999;
// Items from this id on (the collect-book coins among them) are never offered for sale.
inline constexpr int kShopSellIdEnd = 4900;

// Prices in 64 bits, so no catalogue price or rate can wrap. A negative catalogue price counts
// as 0: nothing is ever bought for less than nothing.
int64_t ShopBuyPrice(int32_t price, int rate);  // price x rate / 10
int64_t ShopSellPrice(int32_t price);           // a fifth, rounded up

bool HasItemRecord(int id);
// Tools used up by an event (kind 'I', use 'E') stay with the party.
bool IsSellable(const ItemRecord& item);
// Enough gold and fewer than 99 owned, worn copies counted.
bool CanBuy(int id, int rate);
bool CanSell(int id);

struct ShopRow {
    uint16_t id = 0;
    int64_t price = 0;  // buying price on the buy list, selling price on the sell list
    int count = 0;      // sell list only
};
// The buy list: the ids in order, without those that have no item record.
std::vector<ShopRow> ShopBuyRows(std::span<const uint16_t> ids, int rate);
// The sell list: owned ids 1..4899 that have a record and may be sold.
std::vector<ShopRow> ShopSellRows();
// Row of the item in the rows, or -1.
int FindShopRow(std::span<const ShopRow> rows, int id);

// One purchase or sale, re-tested at the moment of the press; false when refused (nothing
// changes). Selling caps the gold at 999 999 999.
bool ShopBuy(int id, int rate);
bool ShopSell(int id);

}  // namespace qv
