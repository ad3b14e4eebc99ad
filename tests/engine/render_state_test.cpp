#include <gtest/gtest.h>

#include <vector>

#include "engine/render_state.h"
#include "platform/message_box.h"

namespace qv {
namespace {

class RenderStateTest : public ::testing::Test {
protected:
    void SetUp() override { gRenderState = RenderState{}; }
    void TearDown() override { gRenderState = RenderState{}; }
};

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
    RasterSetSmooth(7);
    EXPECT_EQ(RasterGetSmooth(), 7);
}

TEST_F(RenderStateTest, TextureRowsAndColumnsWrap) {
    // Texel value = row, except column 1 which holds 200.
    std::vector<uint8_t> tex(256 * 256);
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) tex[row * 256 + col] = uint8_t(row);
        tex[row * 256 + 1] = 200;
    }
    struct Case {
        int sizeClass;
        size_t blockBytes;
        int u, v;  // texels
        int want;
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
    RasterSetTexture(std::span<const uint8_t>(tex).first(255), 0);
    EXPECT_TRUE(gRenderState.TexturePixels.empty());
}

TEST_F(RenderStateTest, ShadeLevelIsBitsSixteenToNineteen) {
    struct Case {
        int32_t s;
        uint32_t level;
    } cases[] = {{0, 0}, {65535, 0}, {65536, 1}, {15 * 65536 + 65535, 15}, {16 * 65536, 0}, {-1, 15}};
    for (auto c : cases) EXPECT_EQ(ShadeLevel(c.s), c.level) << c.s;
}

TEST_F(RenderStateTest, MissingTablesAreReportedAndTriedAgain) {
    platform::ScriptedMessageBoxes boxes;
    RasterLoadTables();
    EXPECT_FALSE(gRenderState.TablesLoaded);
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, "shade.tbl error");
    EXPECT_EQ(boxes.Requests()[1].text, "trans.tbl error");
    EXPECT_EQ(boxes.Requests()[0].caption, "Quorvane");
    EXPECT_EQ(gRenderState.ShadeTable[0], 10);  // 0 plus the palette offset
    EXPECT_EQ(gRenderState.ShadeTable[4095], 10);
    RasterLoadTables();
    EXPECT_EQ(boxes.Count(), 4u);
    EXPECT_EQ(gRenderState.ShadeTable[0], 10);  // the offset is not added twice
}

}  // namespace
}  // namespace qv
