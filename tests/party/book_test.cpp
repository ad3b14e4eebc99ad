/*
 * Covers the coin book from pixels to window. ComposePage lays the coins the player owns over a
 * page background read from the FACE folder, DissolveStep moves one page into the next in sixteen
 * steps, and CBookWnd does both as the player clicks. Item counts, script flags and the game
 * folder are global, so the fixtures clear or restore them around each test. The page shown is
 * kept in the kFlagCollectPosition flag.
 */
#include <gtest/gtest.h>

#include <QMdiArea>
#include <fstream>
#include <memory>

#include "engine/pak.h"
#include "field/variables.h"
#include "frame/frame_app.h"
#include "field/book_page.h"
#include "party/book_wnd.h"
#include "platform/paths.h"
#include "support/recording_main_frame.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// A 640 x 400 8-bit BMP by hand: file header, info header, four colours, then the rows
// bottom-up. `pixel(x, y)` gives the value at (x, y) from the top.
template <typename F>
std::vector<uint8_t> Bmp(F pixel) {
    // 14 + 40 + 4 colours of 4 bytes gives 70, which fits in the single byte written at b[10]. The
    // palette stays zero, as these tests compare indexes only.
    const uint32_t offset = 14 + 40 + 16;
    std::vector<uint8_t> b(offset + kBookPixels, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[10] = uint8_t(offset);
    b[14] = 40;
    // Sizes are little-endian: 640 is stored as 128, 2 and 400 as 144, 1. A 640-byte row is a
    // multiple of four, so the rows need no padding.
    b[18] = uint8_t(kBookWidth & 0xFF), b[19] = uint8_t(kBookWidth >> 8);
    b[22] = uint8_t(kBookHeight & 0xFF), b[23] = uint8_t(kBookHeight >> 8);
    b[26] = 1, b[28] = 8;  // one plane, 8 bits
    b[46] = 4;             // four colours
    // Stored row 0 is the bottom of the picture, so it takes its values from y = 399.
    for (int row = 0; row < kBookHeight; ++row)
        for (int x = 0; x < kBookWidth; ++x)
            b[offset + size_t(row) * kBookWidth + size_t(x)] = pixel(x, kBookHeight - 1 - row);
    return b;
}

class BookTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::GameFolder();
        std::filesystem::create_directories(dir_.path() / "FACE");
        // The folder is set before PakInit and restored after PakFreeAll, so the pak code starts
        // and ends with the temporary folder in place.
        platform::SetGameFolder(dir_.path());
        PakInit();
        ClearScriptVariables();
    }
    void TearDown() override {
        PakFreeAll();
        platform::SetGameFolder(previous_);
        ClearScriptVariables();
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir_.path() / "FACE" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Background: value 1 + (y mod 2); coins: value 7 in every cell except a transparent
    // ring one pixel in from each cell's edge.
    void WritePage(int p) {
        char name[32];
        std::snprintf(name, sizeof name, "BOOK_%02d.BMP", p);
        Write(name, Bmp([](int, int y) { return uint8_t(1 + y % 2); }));
        std::snprintf(name, sizeof name, "COIN_%02d.BMP", p);
        Write(name, Bmp([](int x, int y) {
            // Only x or y alone is compared, so each cell's clear column and clear row run across
            // the whole sheet and through other cells. Choose new probe points with that in mind.
            for (int k = 0; k < kCoinsPerPage; ++k) {
                const CoinCell c = BookCoinCell(k);
                if (x == c.x + 1 || y == c.y + 1) return uint8_t(0);
            }
            return uint8_t(7);
        }));
    }
    static uint8_t At(const std::vector<uint8_t>& px, int x, int y) {
        return px[size_t(y) * kBookWidth + size_t(x)];
    }

    test::TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(BookTest, OwnedCoinsAreLaidOverTheBackgroundWithZeroAsClear) {
    WritePage(0);
    SetItemCount(7800, 1);
    SetItemCount(7819, 2);
    // The filler 0xEE is a value no composed pixel has here, so an unwritten buffer is easy to
    // recognise.
    std::vector<uint8_t> px(kBookPixels, 0xEE);
    ASSERT_TRUE(ComposePage(px, 0));
    // Composed values are the file's plus 10: a coin's 7 becomes 17, and the background's 1 or 2
    // becomes 11 or 12. (15, 15) and (89, 89) are opposite corners of a 75-pixel cell.
    EXPECT_EQ(At(px, 15, 15), 17);      // coin 0, top-left cell, + 10
    EXPECT_EQ(At(px, 89, 89), 17);
    EXPECT_EQ(At(px, 16, 20), 11 + 20 % 2);  // the clear ring shows the background
    EXPECT_EQ(At(px, 90, 15), 11 + 15 % 2);  // coin 1 not owned
    EXPECT_EQ(At(px, 15 + 150, 315), 11 + 315 % 2);  // coin 18 not owned
    EXPECT_EQ(At(px, 370, 50), 17);     // coin 19, the large cell
    // The large cell covers 370 to 569 across and 50 to 249 down, so (570, 250) is the first point
    // outside its far corner.
    EXPECT_EQ(At(px, 569, 249), 17);
    EXPECT_EQ(At(px, 570, 250), 11 + 250 % 2);
    EXPECT_EQ(At(px, 0, 0), 11);        // rows come out top-down
    EXPECT_EQ(At(px, 0, 399), 12);
}

TEST_F(BookTest, MissingPicturesAndPagesOutOfRange) {
    std::vector<uint8_t> px(kBookPixels, 0xEE);
    EXPECT_FALSE(ComposePage(px, 3));  // no background: unchanged
    EXPECT_EQ(px[0], 0xEE);
    Write("BOOK_03.BMP", Bmp([](int, int) { return uint8_t(4); }));
    SetItemCount(7860, 1);
    // False does not always mean an untouched buffer: the background has been drawn here, 4 + 10 =
    // 14. Only without a usable background do the pixels stay as they were.
    EXPECT_FALSE(ComposePage(px, 3));  // no coins: background alone
    EXPECT_EQ(At(px, 20, 20), 14);
    Write("BOOK_04.BMP", std::vector<uint8_t>(200, 0));  // cut short
    // Filled again because the call for page 3 wrote to it; otherwise the check below would prove
    // nothing.
    px.assign(kBookPixels, 0xEE);
    EXPECT_FALSE(ComposePage(px, 4));
    EXPECT_EQ(px[0], 0xEE);
    EXPECT_FALSE(ComposePage(px, -1));
    EXPECT_FALSE(ComposePage(px, 10));
}

TEST_F(BookTest, DissolveBuildsTheNewPageInSixteenStripes) {
    std::vector<uint8_t> shown(kBookPixels, 0), next(kBookPixels, 1);
    // A step copies the pixels where x mod 16 equals (step + y) mod 16, so the stripe shifts by
    // one column on each row.
    DissolveStep(shown, next, 15);
    EXPECT_EQ(At(shown, 15, 0), 1);
    EXPECT_EQ(At(shown, 0, 1), 1);   // (15 + 1) mod 16 = 0
    EXPECT_EQ(At(shown, 14, 0), 0);
    // Starts at 1 because step 15, the first in this direction, was done by hand above. All
    // sixteen different steps are needed before the pages are equal.
    for (int i = 1; i < kDissolveSteps; ++i) DissolveStep(shown, next, DissolveStepAt(true, i));
    EXPECT_EQ(shown, next);
    EXPECT_EQ(DissolveStepAt(true, 0), 15);
    EXPECT_EQ(DissolveStepAt(false, 0), 0);
}

class BookWindowTest : public BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        // Qt needs its application object before any widget is built, so this comes before the
        // QMdiArea.
        test::EnsureGameApplication();
        area = std::make_unique<QMdiArea>();
        area->resize(900, 700);
        book = new CBookWnd;
        book->CreateChild(area.get());
        // No wait between dissolve steps, so a page turn does not slow the test.
        book->DissolveStepMs = 0;
        area->show();
        for (int p = 0; p < kBookPages; ++p) WritePage(p);
    }
    void TearDown() override {
        // The area goes first, while the game folder and paks still exist. The test does not
        // delete book itself, and the pointer must not be used after this.
        area.reset();
        BookTest::TearDown();
    }
    test::RecordingMainFrame frame;
    std::unique_ptr<QMdiArea> area;
    CBookWnd* book = nullptr;
};

TEST_F(BookWindowTest, OpensOnTheFlagsPageAndTurnsByHalves) {
    // Twenty flag values make a page: 57 / 20 gives page 2, and opening writes back that page's
    // start, 40.
    SetFlag(kFlagCollectPosition, 57);
    book->Open();
    EXPECT_TRUE(book->isVisible());
    EXPECT_EQ(book->BookPage, 2);
    EXPECT_EQ(GetFlag(kFlagCollectPosition), 40);
    EXPECT_EQ(frame.Count("ApplyPaletteEntries"), 1);
    // The halves meet at 320: this click turns forward, while 319 turns back. The three clicks at
    // 319, 0 and 0 then go from page 3 to 0.
    book->OnLButtonDown(320);
    EXPECT_EQ(book->BookPage, 3);
    EXPECT_EQ(GetFlag(kFlagCollectPosition), 60);
    EXPECT_EQ(book->PresentedSteps, 16);
    book->OnLButtonDown(319);
    book->OnLButtonDown(0);
    book->OnLButtonDown(0);
    EXPECT_EQ(book->BookPage, 0);
    book->OnLButtonDown(0);  // not before the first page
    EXPECT_EQ(book->BookPage, 0);
    EXPECT_EQ(GetFlag(kFlagCollectPosition), 0);
    // 250 / 20 would be page 12, so it is held to 9, and a further click on the right half stays
    // there.
    SetFlag(kFlagCollectPosition, 250);  // past the last page: the last page
    book->ShowPage();
    EXPECT_EQ(book->BookPage, 9);
    book->OnLButtonDown(600);
    EXPECT_EQ(book->BookPage, 9);
}

TEST_F(BookWindowTest, CloseOnlyMarksAndFreeingTwiceIsHarmless) {
    book->FreeSurface();  // never made
    book->Open();
    ASSERT_TRUE(book->HasSurface());
    // close() and Close() are different calls. The lower-case one, Qt's own, only records the
    // request and leaves the window visible; Close() hides it and frees the surface.
    book->close();
    EXPECT_TRUE(book->CloseRequested());
    EXPECT_TRUE(book->isVisible());
    book->Close();
    EXPECT_FALSE(book->isVisible());
    EXPECT_FALSE(book->HasSurface());
    book->Close();
    book->OnLButtonDown(600);  // no surface: nothing turns
    EXPECT_EQ(book->BookPage, 0);
    // Opening again clears the earlier request, so a reused window does not start out marked for
    // closing.
    book->Open();
    EXPECT_FALSE(book->CloseRequested());
}

}  // namespace
}  // namespace qv
