/*
 * Exercises the text side of the debug tools: scenario names, a hex dump of the flags that can be
 * edited and applied again, and the item editor's lines. FlagDumpText writes FlagArray as
 * fixed-width lines, and ApplyFlagDump reads them back and returns how many were accepted. The
 * editor functions change Gold or the item counts and return the new line. All of this state is
 * global, so the fixture clears it and puts the catalogue back.
 */
#include "party/debug_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/items.h"
#include "field/variables.h"

namespace qv {
namespace {

class DebugToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearScriptVariables();
        Gold = 0;
        saved_ = ItemCatalogue;
    }
    void TearDown() override {
        ClearScriptVariables();
        Gold = 0;
        ItemCatalogue = saved_;
    }
    std::vector<ItemRecord> saved_;
};

TEST_F(DebugToolsTest, ScenarioNamesAreOneLowerCaseHexDigit) {
    EXPECT_EQ(ScenarioJumpName(0), "SCENARY0");
    EXPECT_EQ(ScenarioJumpName(10), "SCENARYa");
    EXPECT_EQ(ScenarioJumpName(15), "SCENARYf");
}

TEST_F(DebugToolsTest, FlagDumpHasAnOffsetAndSixteenBytesPerLine) {
    FlagArray[0x11] = 0xAB;
    FlagArray[8191] = 7;
    const std::string dump = FlagDumpText();
    // A line is 4 offset digits, 16 times a space and two digits, and CR LF: 4 + 48 + 2 = 54. The
    // 8192 flags fill 512 such lines.
    EXPECT_EQ(dump.size(), 512u * 54u);
    EXPECT_EQ(dump.substr(0, 54),
              "0000 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n");
    EXPECT_EQ(dump.substr(54, 54),
              "0010 00 ab 00 00 00 00 00 00 00 00 00 00 00 00 00 00\r\n");
    EXPECT_EQ(dump.substr(511 * 54), "1ff0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07\r\n");
}

TEST_F(DebugToolsTest, EditedDumpIsReadBackLineByLine) {
    // Byte k of a line starts at column 4 + 3 * k + 1, so edits by position rely on the fixed
    // width.
    std::string dump = FlagDumpText();
    // The third byte of line 0010: flag 18.
    dump.replace(54 + 4 + 3 * 2 + 1, 2, "5c");
    // A line moved to 1ff8 lies past the last full line and is ignored.
    dump.replace(2 * 54, 4, "1ff8");
    dump.replace(2 * 54 + 5, 2, "99");
    // One of the 512 lines is refused: 0x1ff8 is 8184, and sixteen bytes from there would run past
    // 8191. The refusal covers the whole line, so even flag 8184, which does exist, keeps its 0.
    EXPECT_EQ(ApplyFlagDump(dump), 511);
    EXPECT_EQ(FlagArray[18], 0x5c);
    EXPECT_EQ(FlagArray[8184], 0);
    EXPECT_EQ(FlagArray[0x20], 0);
    // Values are taken as their low byte.
    EXPECT_TRUE(ApplyFlagDumpLine("1ff0 1 2 3 4 5 6 7 8 9 a b c d e f 1ff"));
    EXPECT_EQ(FlagArray[8191], 0xff);
    EXPECT_EQ(FlagArray[8176], 1);
}

TEST_F(DebugToolsTest, ShortOrBrokenLinesChangeNothing) {
    const char* lines[] = {
        "",
        "0020 01 02 03",                                     // cut short: not read into what follows
        "0020 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f",  // fifteen bytes
        "zz20 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10",
        "-1 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10",
        "123456789 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10",
    };
    for (const char* l : lines) EXPECT_FALSE(ApplyFlagDumpLine(l)) << l;
    // Two short lines in a row do not make one whole line.
    EXPECT_EQ(ApplyFlagDump("0020 01 02 03 04 05 06 07 08\r\n09 0a 0b 0c 0d 0e 0f 10\r\n"), 0);
    // SetUp cleared the flags, so any value other than zero means a refused line was partly
    // written. ASSERT stops at the first one.
    for (uint8_t f : FlagArray) ASSERT_EQ(f, 0);
}

ItemRecord Named(int id, const char* name) {
    ItemRecord r;
    r.id = int16_t(id);
    // Copies at most size - 1 characters; the last byte of the name keeps whatever ItemRecord gave
    // it, and a longer name is cut.
    std::strncpy(r.name.data(), name, r.name.size() - 1);
    return r;
}

TEST_F(DebugToolsTest, ItemEditorLinesAndButtons) {
    // The record with id -1 comes last in both catalogues used here; keep it there when adding
    // items.
    ItemCatalogue = {Named(0, "GOLD"), Named(12, "Herb"), Named(-1, "")};
    Gold = 1234;
    // The id takes 4 columns and gold 10, while an item count takes 3. ItemEditorLineId reads the
    // id back from the start of such a line, so the layout is also input.
    EXPECT_EQ(GoldEditorLine(), "   0:      1234:GOLD");
    EXPECT_EQ(ItemEditorLine(12), "  12:  0:Herb");
    EXPECT_EQ(ItemEditorLineId("  12:  0:Herb"), 12);
    EXPECT_EQ(ItemEditorLineId("x"), -1);
    // "&Del" at 0 wraps to 255; "&Add" at 255 wraps to 0.
    EXPECT_EQ(ItemEditorStep(1, "  12:  0:Herb", -1), "  12:255:Herb");
    EXPECT_EQ(GetItemCount(12), 255);
    EXPECT_EQ(ItemEditorStep(1, "  12:255:Herb", +1), "  12:  0:Herb");
    // Gold moves by 100 a step, 1234 to 1334 and back, where an item count moves by 1.
    EXPECT_EQ(ItemEditorStep(0, GoldEditorLine(), +1), "   0:      1334:GOLD");
    EXPECT_EQ(ItemEditorStep(0, GoldEditorLine(), -1), "   0:      1234:GOLD");
}

TEST_F(DebugToolsTest, GoldLineStaysGoldWithoutAnItemZero) {
    // With no item 0 the gold line has an empty name but still works, 50 to 150, and the step does
    // not fall through to Rope, the first record.
    ItemCatalogue = {Named(3, "Rope"), Named(-1, "")};
    Gold = 50;
    EXPECT_EQ(GoldEditorLine(), "   0:        50:");
    EXPECT_EQ(ItemEditorStep(0, GoldEditorLine(), +1), "   0:       150:");
    EXPECT_EQ(GetItemCount(3), 0);
}

}  // namespace
}  // namespace qv
