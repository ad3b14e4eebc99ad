/*
 * Checks shop prices, the limits on buying and selling, the row lists and the loading of shop
 * files. The ShopTest cases swap in a small item catalogue and start with no gold and no party;
 * they then set the gold, item counts or worn items they need and look at the state after a
 * purchase or sale. The load test builds the bytes of a shop file and passes them through
 * LoadScenarioFiles. All of this works on global tables, so the old catalogue and party count are
 * put back and the scenario tables are reset at the end.
 */
#include "field/shop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/items.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/variables.h"

namespace qv {
namespace {

// The defaults give an item that can be sold, while a use of 'E' makes it an event tool that
// cannot. The kind 'E' has no such effect: item 6 has it and still appears in the sell list.
ItemRecord Item(int id, int32_t price, char kind = 'I', char use = 'F') {
    ItemRecord r;
    r.id = int16_t(id);
    std::strncpy(r.name.data(), "item", r.name.size() - 1);
    r.price = price;
    r.kind = kind;
    r.use = use;
    return r;
}

// A catalogue of hand-made records and an empty party, restored after each test.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = ItemCatalogue;
        // Items 4899 and 4900 lie on either side of the limit for the sell list.
        ItemCatalogue = {Item(1, 9),          Item(2, 10),     Item(3, 11),  Item(4, 25),
                         Item(5, 100, 'I', 'E'), Item(6, 40, 'E', 'R'), Item(4899, 50),
                         Item(4900, 50),      Item(7800, 10), Item(-1, 0)};
        ClearScriptVariables();
        Gold = 0;
        savedCount_ = PartyCount;
        // With no party, no worn copies are counted until a test adds a member.
        PartyCount = 0;
    }
    void TearDown() override {
        ItemCatalogue = saved_;
        ClearScriptVariables();
        Gold = 0;
        PartyCount = savedCount_;
    }
    std::vector<ItemRecord> saved_;
    int savedCount_ = 0;
};

TEST_F(ShopTest, PricesFollowTheRateAndTheFifth) {
    struct Case {
        int32_t price;
        int rate;
        int64_t buy, sell;
    };
    // The buying price is price * rate / 10 rounded down, so 25 at 15 is 37. The selling price is
    // a fifth rounded up, (price + 4) / 5, so 9 and 10 give 2 and 11 gives 3. A negative price
    // counts as 0 in both.
    const Case cases[] = {
        {25, 10, 25, 5}, {25, 15, 37, 5}, {9, 10, 9, 2},    {10, 10, 10, 2},
        {11, 10, 11, 3}, {0, 10, 0, 0},   {-50, 10, 0, 0},
        // large prices neither wrap nor go negative
        {2147483647, 255, 2147483647LL * 255 / 10, (2147483647LL + 4) / 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShopBuyPrice(c.price, c.rate), c.buy) << c.price << " at " << c.rate;
        EXPECT_EQ(ShopSellPrice(c.price), c.sell) << c.price;
    }
}

TEST_F(ShopTest, BuyingStopsAtNinetyNineOwnedCountingWornCopies) {
    Gold = 1000;
    SetItemCount(6, 97);
    // Worn copies count for party members only, so character 0 has to be in the party.
    PartyCount = 1;
    PartyIds[0] = 0;
    CharacterRecord* r = RosterRecord(0);
    ASSERT_NE(r, nullptr);
    const auto equipBefore = r->equip;
    r->equip[0] = 6;  // one worn: 98 owned
    // The purchase brings the bag to 98 and the total to 99 with the worn copy, and takes 40 gold.
    // The second try must leave both count and gold as they are.
    EXPECT_TRUE(CanBuy(6, 10));
    EXPECT_TRUE(ShopBuy(6, 10));
    EXPECT_EQ(GetItemCount(6), 98);
    EXPECT_EQ(Gold, 960);
    EXPECT_FALSE(CanBuy(6, 10));
    EXPECT_FALSE(ShopBuy(6, 10));
    EXPECT_EQ(GetItemCount(6), 98);
    EXPECT_EQ(Gold, 960);
    // TearDown does not restore the roster, so the worn items are put back here.
    r->equip = equipBefore;
}

TEST_F(ShopTest, BuyingNeedsTheWholePrice) {
    Gold = 36;
    EXPECT_FALSE(CanBuy(4, 15));  // 37 at one and a half
    EXPECT_FALSE(ShopBuy(4, 15));
    Gold = 37;
    EXPECT_TRUE(ShopBuy(4, 15));
    EXPECT_EQ(Gold, 0);
    EXPECT_FALSE(CanBuy(999, 10));  // no record
}

TEST_F(ShopTest, SellingCapsTheGoldAndRefusesEventTools) {
    Gold = 999999990;
    // Index 1 is item 2. (100 + 4) / 5 = 20 would bring the gold to 1000000010, so it stops at
    // 999999999, and the item is still taken.
    ItemCatalogue[1].price = 100;  // sells for 20
    SetItemCount(2, 1);
    EXPECT_TRUE(ShopSell(2));
    EXPECT_EQ(Gold, 999999999);
    EXPECT_EQ(GetItemCount(2), 0);
    EXPECT_FALSE(ShopSell(2));  // none left
    SetItemCount(5, 3);
    EXPECT_FALSE(CanSell(5));
    EXPECT_FALSE(ShopSell(5));
    EXPECT_EQ(GetItemCount(5), 3);
}

TEST_F(ShopTest, SellListHoldsOwnedSellableItemsBelow4900) {
    // Item 5 drops out for its use, 4900 and 7800 for their numbers, and item 3 below for its
    // count of 0.
    for (int id : {1, 5, 6, 4899, 4900, 7800}) SetItemCount(id, 2);
    SetItemCount(3, 0);
    const auto rows = ShopSellRows();
    std::vector<int> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 6, 4899}));
    // (40 + 4) / 5 = 8.
    EXPECT_EQ(rows[1].price, 8);
    EXPECT_EQ(rows[1].count, 2);
    // The result is the index of the row, not the item id, and -1 when the item is not listed.
    EXPECT_EQ(FindShopRow(rows, 4899), 2);
    EXPECT_EQ(FindShopRow(rows, 5), -1);
}

TEST_F(ShopTest, BuyListSkipsIdsWithoutRecordsAndStopsAtTheEndMark) {
    // 777 leaves no gap in the rows. Item 2 has a record but stands behind the end mark.
    const uint16_t ids[] = {4, 777, 1, 0xFFFF, 2};
    const auto rows = ShopBuyRows(ids, 15);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 4);
    EXPECT_EQ(rows[0].price, 37);
    EXPECT_EQ(rows[1].id, 1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// .SP bytes: one shop record with its first index, then the item entries.
std::vector<uint8_t> ShopFile(uint16_t first, std::initializer_list<uint16_t> ids) {
    std::vector<uint8_t> b;
    auto i32 = [&](int32_t v) {
        // Low byte first; the cast to unsigned keeps the shift from dragging a sign bit along.
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    i32(1);
    for (int k = 0; k < 4; ++k) i32(0);
    u16(first);
    b.push_back(10);
    b.push_back(0);
    // The entry count follows the shop record. Each entry is 8 bytes with the id at bytes 4 and 5.
    i32(int32_t(ids.size()));
    for (uint16_t id : ids) {
        i32(0);
        u16(id);
        u16(0);
    }
    b.push_back(0);  // the text pool: one empty text
    return b;
}

TEST(ShopListLoadTest, ListsWithoutEndMarkOrWithFirstIndexBeyondAreRefused) {
    struct Case {
        uint16_t first;
        std::initializer_list<uint16_t> ids;
        bool loads;
    };
    const Case cases[] = {
        {0, {101, 102, 0xFFFF}, true},
        {2, {101, 102, 0xFFFF}, true},   // first index on the end mark: no items
        {0, {101, 102}, false},          // no end mark
        {3, {101, 102, 0xFFFF}, false},  // first index past the list
        {60000, {0xFFFF}, false},
    };
    for (const Case& c : cases) {
        ScenarioFileBytes files;
        files.files[5] = ShopFile(c.first, c.ids);
        const int result = LoadScenarioFiles(files);
        // A refused file has to leave no shops at all, not even one loaded by the row before it.
        EXPECT_EQ(ShopCount, c.loads ? 1 : 0) << c.first;
        // The test fills in just the shop file, so the overall result is not checked for rows that
        // load.
        if (!c.loads) {
            EXPECT_EQ(result, kScenarioNoShops) << c.first;
        }
    }
    ResetScenarioTables();
}

}  // namespace
}  // namespace qv
