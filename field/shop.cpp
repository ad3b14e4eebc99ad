/*
 * Works out shop prices, builds the buy and sell lists, and carries out the trades on the party's
 * gold and item counts. The lists and the trades use the same price functions, so a row shows the
 * amount the trade will move. Each trade runs its own test before it touches a count or the gold.
 */
#include "field/shop.h"

#include <algorithm>

#include "field/items.h"
#include "field/variables.h"

namespace qv {

int64_t ShopBuyPrice(int32_t price, int rate) {
    // Multiplied before dividing, so tenths survive: 15 at rate 12 gives 180 / 10 = 18.
    return int64_t(std::max<int32_t>(price, 0)) * std::clamp(rate, 0, 255) / 10;
}

// Adding 4 rounds up: 11 gives 15 / 5 = 3, while 0 stays 0.
int64_t ShopSellPrice(int32_t price) { return (int64_t(std::max<int32_t>(price, 0)) + 4) / 5; }

bool HasItemRecord(int id) {
    // Tested before the look-up, which narrows the id to 16 bits.
    if (id < 0 || id >= kVariableTableSize) return false;
    return FindItem(int16_t(id)).id == id;
}

bool IsSellable(const ItemRecord& item) { return !(item.kind == 'I' && item.use == 'E'); }

bool CanBuy(int id, int rate) {
    if (!HasItemRecord(id)) return false;
    return int64_t(Gold) >= ShopBuyPrice(FindItem(int16_t(id)).price, rate) &&
           CountItemOwned(uint16_t(id)) < kShopMaxOwned;
}

bool CanSell(int id) {
    return id >= 1 && id < kShopSellIdEnd && HasItemRecord(id) && GetItemCount(id) > 0 &&
           IsSellable(FindItem(int16_t(id)));
}

std::vector<ShopRow> ShopBuyRows(std::span<const uint16_t> ids, int rate) {
    std::vector<ShopRow> rows;
    for (uint16_t id : ids) {
        // 0xFFFF ends the list even when the span goes on.
        if (id == 0xFFFF) break;
        if (!HasItemRecord(id)) continue;
        rows.push_back({id, ShopBuyPrice(FindItem(int16_t(id)).price, rate), 0});
    }
    return rows;
}

std::vector<ShopRow> ShopSellRows() {
    std::vector<ShopRow> rows;
    for (int id = 1; id < kShopSellIdEnd; ++id)
        if (CanSell(id))
            rows.push_back({uint16_t(id), ShopSellPrice(FindItem(int16_t(id)).price),
                            GetItemCount(id)});
    return rows;
}

int FindShopRow(std::span<const ShopRow> rows, int id) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == id) return int(i);
    return -1;
}

bool ShopBuy(int id, int rate) {
    if (!CanBuy(id, rate)) return false;
    const int64_t price = ShopBuyPrice(FindItem(int16_t(id)).price, rate);
    SetItemCount(id, uint8_t(GetItemCount(id) + 1));
    Gold = int32_t(int64_t(Gold) - price);
    return true;
}

bool ShopSell(int id) {
    if (!CanSell(id)) return false;
    SetItemCount(id, uint8_t(GetItemCount(id) - 1));
    // Summed in 64 bits, then capped, so the narrowing cannot wrap.
    Gold = int32_t(std::min(int64_t(Gold) + ShopSellPrice(FindItem(int16_t(id)).price),
                            kShopGoldCap));
    return true;
}

}  // namespace qv
