/*
 * Checks what the set-up calls leave in the global gRenderState: the clip size and reciprocals,
 * the smooth flag, the texture row mask and the shade and blend tables. The fixture resets that
 * state around each test and points the game folder at a temporary directory. Table tests write
 * their files there first, then call RasterLoadTables and look at both the tables and the message
 * boxes it raised.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/pak.h"
#include "engine/render_state.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        gRenderState = RenderState{};
        // Saved before the switch so that TearDown can put it back; the temporary directory
        // outlives TearDown because it is a fixture member.
        previous_ = platform::GameFolder();
        platform::SetGameFolder(dir_.path());
        PakInit();
    }
    void TearDown() override {
        PakInit();
        PakFreeAll();
        platform::SetGameFolder(previous_);
        gRenderState = RenderState{};
    }
    // Creates parent folders as needed and replaces an existing file whole. The stream is a
    // temporary, closed at the end of the statement, so the bytes can be read by the next call.
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        auto p = dir_.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    test::TempDir dir_;
    std::filesystem::path previous_;
};

// Entries are 65536 / i rounded down, with 0 standing in for the undefined entry 0: 65536 / 656 is
// 99.9 and gives 99. The table is filled past the clip width, as entries 1000 and 4095 show.
TEST_F(RenderStateTest, ReciprocalsCoverTheWholeTable) {
    RasterSetClip(656, 416);
    EXPECT_EQ(gRenderState.RasterWidth, 656);
    EXPECT_EQ(gRenderState.RasterHeight, 416);
    struct Case {
        int i;
        int32_t want;
    } cases[] = {{0, 0}, {1, 65536}, {2, 32768}, {3, 21845}, {655, 100}, {656, 99}, {1000, 65}, {4095, 16}};
    for (auto c : cases) EXPECT_EQ(gRenderState.ReciprocalTable[c.i], c.want) << c.i;
}

TEST_F(RenderStateTest, SmoothStartsOnAndKeepsWhatItIsGiven) {
    EXPECT_EQ(RasterGetSmooth(), 1);
    RasterSetSmooth(0);
    EXPECT_EQ(RasterGetSmooth(), 0);
    // Kept as given, not reduced to 0 or 1.
    RasterSetSmooth(7);
    EXPECT_EQ(RasterGetSmooth(), 7);
}

TEST_F(RenderStateTest, TextureRowsAndColumnsWrap) {
    // Texel value = row, except column 1 which holds 200.
    std::vector<uint8_t> tex(256 * 256);
    // Column 1 is the marker for column wrapping: u of 257 and of -255 both land on it and read
    // 200, while other columns name their row.
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) tex[row * 256 + col] = uint8_t(row);
        tex[row * 256 + 1] = 200;
    }
    struct Case {
        int sizeClass;
        size_t blockBytes;
        // Whole texels; the fetch takes them scaled by 65536.
        int u, v;  // texels
        int want;
        // (rows - 1) * 256, which works as a mask only for a power of two. A block of 40 rows is
        // therefore cut to 32, and row 255 reads 255 & 31 = 31.
        int32_t rowMask;
    } cases[] = {
        {6, 256 * 64, 0, 64, 0, 63 * 256},    {6, 256 * 64, 0, 65, 1, 63 * 256},
        {0, 256 * 64, 0, 9, 0, 0},            {6, 256 * 64, 256, 3, 3, 63 * 256},
        {6, 256 * 64, 257, 3, 200, 63 * 256}, {6, 256 * 64, -255, 5, 200, 63 * 256},
        {8, 256 * 256, 0, 255, 255, 65280},   {22, 256 * 64, 0, 70, 6, 63 * 256},  // class 22 = 6
        // A block smaller than its class (a blank texture holds half its rows): rows wrap at
        // what the block holds instead of reading past it.
        {6, 256 * 32, 0, 33, 1, 31 * 256},    {8, 256 * 40, 0, 255, 31, 31 * 256},
    };
    for (auto c : cases) {
        RasterSetTexture(std::span<const uint8_t>(tex).first(c.blockBytes), c.sizeClass);
        EXPECT_EQ(gRenderState.TextureRowMask, c.rowMask) << c.sizeClass << " " << c.blockBytes;
        EXPECT_EQ(FetchTexel(gRenderState.TexturePixels.data(), gRenderState.TextureRowMask, c.u * 65536,
                             c.v * 65536),
                  c.want)
            << c.sizeClass << " u " << c.u << " v " << c.v;
    }
    // One byte short of a single 256-byte row, so no texture is bound.
    RasterSetTexture(std::span<const uint8_t>(tex).first(255), 0);
    EXPECT_TRUE(gRenderState.TexturePixels.empty());
}

// Bits above the level are dropped, so 16 wraps to 0 and -1, with all bits set, gives 15.
TEST_F(RenderStateTest, ShadeLevelIsBitsSixteenToNineteen) {
    struct Case {
        int32_t s;
        uint32_t level;
    } cases[] = {{0, 0}, {65535, 0}, {65536, 1}, {15 * 65536 + 65535, 15}, {16 * 65536, 0}, {-1, 15}};
    for (auto c : cases) EXPECT_EQ(ShadeLevel(c.s), c.level) << c.s;
}

// No files are written, so each load fails for both tables and raises two boxes. TablesLoaded
// stays false, which is what makes the second call try again.
TEST_F(RenderStateTest, MissingTablesAreReportedAndTriedAgain) {
    platform::ScriptedMessageBoxes boxes;
    RasterLoadTables();
    EXPECT_FALSE(gRenderState.TablesLoaded);
    // Asserted, not just expected, because the next lines index the requests.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, "shade.tbl error");
    EXPECT_EQ(boxes.Requests()[1].text, "trans.tbl error");
    EXPECT_EQ(boxes.Requests()[0].caption, "Quorvane");
    EXPECT_EQ(gRenderState.ShadeTable[0], 10);  // 0 plus the palette offset
    EXPECT_EQ(gRenderState.ShadeTable[4095], 10);
    RasterLoadTables();
    EXPECT_EQ(boxes.Count(), 4u);
    // The retry starts from zeroed bytes again; adding to the old contents would give 20.
    EXPECT_EQ(gRenderState.ShadeTable[0], 10);  // the offset is not added twice
}

TEST_F(RenderStateTest, TablesLoadOnceWithThePaletteOffset) {
    std::vector<uint8_t> shade(4096, 0), trans(65536);
    shade[1] = 250;
    shade[15 * 256 + 255] = 245;
    // A varying pattern, so shifted or offset bytes would not compare equal.
    for (size_t i = 0; i < trans.size(); ++i) trans[i] = uint8_t(i * 31 >> 8);
    Write("data/shade.tbl", shade);
    Write("data/trans.tbl", trans);
    platform::ScriptedMessageBoxes boxes;
    RasterLoadTables();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(gRenderState.TablesLoaded);
    EXPECT_EQ(gRenderState.ShadeTable[0], 10);
    EXPECT_EQ(gRenderState.ShadeTable[1], 4);  // 250 + 10 wraps
    EXPECT_EQ(gRenderState.ShadeTable[4095], 255);
    EXPECT_TRUE(std::equal(trans.begin(), trans.end(), gRenderState.BlendTable.begin()));  // nothing added

    // Loaded tables are not read again.
    Write("data/shade.tbl", std::vector<uint8_t>(4096, 7));
    RasterLoadTables();
    // Reading the new file would have given 7 + 10 = 17.
    EXPECT_EQ(gRenderState.ShadeTable[0], 10);
}

// The 100 bytes present become 1 + 10 = 11, and from index 100 on only the offset of 10 shows. The
// blend table still loads, but one bad table is enough to keep TablesLoaded false.
TEST_F(RenderStateTest, ShortTableIsReportedAndItsMissingBytesStayZero) {
    Write("data/shade.tbl", std::vector<uint8_t>(100, 1));
    Write("data/trans.tbl", std::vector<uint8_t>(65536, 2));
    platform::ScriptedMessageBoxes boxes;
    RasterLoadTables();
    EXPECT_FALSE(gRenderState.TablesLoaded);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "shade.tbl error");
    EXPECT_EQ(gRenderState.ShadeTable[99], 11);
    EXPECT_EQ(gRenderState.ShadeTable[100], 10);
    EXPECT_EQ(gRenderState.BlendTable[65535], 2);

    // Once the file is whole, the next set-up loads it.
    Write("data/shade.tbl", std::vector<uint8_t>(4096, 1));
    RasterLoadTables();
    EXPECT_TRUE(gRenderState.TablesLoaded);
    // Index 4000 lay beyond the short file and held 10 before this load.
    EXPECT_EQ(gRenderState.ShadeTable[4000], 11);
    EXPECT_EQ(boxes.Count(), 1u);
}

}  // namespace
}  // namespace qv
