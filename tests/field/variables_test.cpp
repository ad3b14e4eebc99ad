/*
 * Checks the numbered script variables, the count of owned items and the save body that carries
 * them. The save tests fill the globals and write them into a byte buffer, then read it back or
 * damage a copy and see that it is refused. Scrambling is tested apart, on a plain byte pattern.
 * The variables are global, so SetUp gives each test cleared tables and a party of characters 1
 * and 4.
 */
#include "field/variables.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/lists.h"
#include "field/roster.h"
#include "platform/byte_reader.h"

namespace qv {
namespace {

class VariablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearScriptVariables();
        Gold = 0;
        for (auto& r : CharacterRoster) r = CharacterRecord{};
        PartyCount = 2;
        PartyIds = {1, 4, 0, 2, 3, 5};
        std::vector<uint8_t> users = {'h', '\n'};
        UserModelList.Assign(ParseListFile(users));
        for (int id = 0; id < kCharacterCount; ++id) {
            PartyActors[size_t(id)] = ActorRecord{};
            PartyMotion[size_t(id)] = SceneObject{};
        }
    }
    void TearDown() override { UserModelList.Clear(); }
};

TEST_F(VariablesTest, CheckedAccessByNumber) {
    EXPECT_TRUE(SetFlag(8191, 7));
    EXPECT_EQ(GetFlag(8191), 7);
    for (int n : {-1, 8192, 65535, 0x7FFFFFFF}) {
        EXPECT_FALSE(SetFlag(n, 1)) << n;
        EXPECT_EQ(GetFlag(n), 0) << n;
        EXPECT_FALSE(SetItemCount(n, 1)) << n;
    }
    // Treasure flags lie in rows of 32, so 255 * 32 + 31 = 8191 is the last one.
    EXPECT_TRUE(SetTreasureFlag(255, 31, 1));
    EXPECT_EQ(TreasureFlags[8191], 1);
    EXPECT_FALSE(SetTreasureFlag(256, 0, 1));
    // 3 * 32 + 32 would still be inside the table, as the first flag of row 4, so the column needs
    // a check of its own. Column -1 would likewise reach into row 2.
    EXPECT_FALSE(SetTreasureFlag(3, 32, 1));
    EXPECT_FALSE(SetTreasureFlag(3, -1, 1));
    EXPECT_EQ(GetTreasureFlag(3, 32), 0);
}

TEST_F(VariablesTest, CountItemOwnedCountsPartyEquipmentOnly) {
    InventoryCounts[1201] = 2;
    CharacterRoster[1].equip[kSlotRight] = 1201;
    CharacterRoster[4].equip[kSlotLeft] = 1201;
    CharacterRoster[0].equip[kSlotRight] = 1201;  // not in the party
    // Two in the bag and one each on characters 1 and 4 make 4.
    EXPECT_EQ(CountItemOwned(1201), 4);
    EXPECT_EQ(CountItemOwned(60000), 0);  // past the table
}

TEST_F(VariablesTest, ScramblingIsItsOwnInverseForOneSeedOnly) {
    std::vector<uint8_t> body(kSaveBodySize);
    for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 7);
    const auto original = body;
    // Each pass ends with the original bytes, so the next seed starts from the same body.
    for (int32_t seed : {0, 1, -1, 0x7FFFFFFF, int32_t(0x80000000)}) {
        ScrambleSaveBody(body, seed);
        EXPECT_NE(body, original) << seed;
        UnscrambleSaveBody(body, seed);
        EXPECT_EQ(body, original) << seed;
    }
    ScrambleSaveBody(body, 12345);
    UnscrambleSaveBody(body, 12346);
    EXPECT_NE(body, original);
}

TEST_F(VariablesTest, SaveBodyRoundTripAndClearedMark) {
    FieldMode = 1;
    CurrentMapIndex = 3;
    Gold = -5;
    FlagArray[8183] = 2;
    InventoryCounts[1000] = 9;
    TreasureFlags[3 * 32 + 1] = 1;
    LastChoice = 1;
    SaveReservedWord = 0xBEEF;
    CharacterRoster[4].hp = 42;
    std::array<uint8_t, kSaveBodySize> body{};
    // The return value is the size of the party block, not of the whole body.
    EXPECT_EQ(WriteSaveBody(body), kPartyBlockSize);
    EXPECT_EQ(platform::GetU32(&body[0]), kSaveBodySize);
    EXPECT_EQ(platform::GetU32(&body[12]), uint32_t(-5));
    // The tables follow each other: flags from 16, item counts from 16 + 8192 = 8208, treasure
    // flags from 8208 + 8192 = 16400. Row 3, column 1 is 3 * 32 + 1 = 97.
    EXPECT_EQ(body[16 + 8183], 2);
    EXPECT_EQ(body[8208 + 1000], 9);
    EXPECT_EQ(body[16400 + 97], 1);
    EXPECT_EQ(platform::GetU16(&body[24596]), 0xBEEF);
    EXPECT_EQ(platform::GetU32(&body[24598]), kPartyBlockSize);

    auto marked = body;
    MarkSaveBodyCleared(marked);
    std::vector<size_t> differing;
    for (size_t i = 0; i < body.size(); ++i)
        if (marked[i] != body[i]) differing.push_back(i);
    // 8185 is a byte position in the body; less the 16 bytes before the flags, it is flag 8169.
    EXPECT_EQ(differing, std::vector<size_t>{8185});

    // Wipes the gold and the roster, so the values checked for them below must come from the body.
    SetUp();
    ASSERT_EQ(ReadSaveBody(body), 1);
    EXPECT_EQ(FieldMode, 1);
    EXPECT_EQ(CurrentMapIndex, 3);
    EXPECT_EQ(Gold, -5);
    EXPECT_EQ(FlagArray[8183], 2);
    EXPECT_EQ(InventoryCounts[1000], 9);
    EXPECT_EQ(GetTreasureFlag(3, 1), 1);
    EXPECT_EQ(LastChoice, 1);
    EXPECT_EQ(CharacterRoster[4].hp, 42);
}

TEST_F(VariablesTest, RefusedSaveBodyLeavesTheGameAlone) {
    PartyCount = 1;
    std::array<uint8_t, kSaveBodySize> body{};
    WriteSaveBody(body);
    // The body was written with gold 0 and flag 5 clear. The new values reveal a load that stored
    // something before it was refused.
    Gold = 77;
    FlagArray[5] = 1;
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"length word", 0, kSaveBodySize - 1},
        {"party block length", kSaveBodyFixedSize, kPartyBlockSize + 1},
        {"party count", kSaveBodyFixedSize + 1636, 9},
    };
    for (const auto& c : cases) {
        auto bad = body;
        // One field is damaged in a fresh copy, so each check is met alone.
        platform::PutU32(&bad[c.offset], c.value);
        EXPECT_EQ(ReadSaveBody(bad), 0) << c.what;
        EXPECT_EQ(Gold, 77) << c.what;
        EXPECT_EQ(FlagArray[5], 1) << c.what;
    }
    // The length word in front still gives the full size, so the size of the span has to be
    // checked too.
    EXPECT_EQ(ReadSaveBody(std::span<const uint8_t>(body).first(100)), 0);
}

}  // namespace
}  // namespace qv
