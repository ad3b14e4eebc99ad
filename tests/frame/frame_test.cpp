/*
 * Builds the main frame through Application.InitInstance and checks its child windows, input
 * counter, fades and mouse handling; the gauge, the tiled background, the picture loader and the
 * list, tree and tab controls are then tested without a frame. Message boxes are answered by a
 * ScriptedMessageBoxes object for as long as it is in scope, and mouse timing comes from a test
 * clock. TopState, the clock and the field buffers are global, so a test that changes the first
 * two sets them back before it ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <array>
#include <vector>

#include "app/app.h"
#include "app/main_wnd.h"
#include "field/state.h"
#include "frame/back_wnd.h"
#include "frame/controls.h"
#include "frame/disp_wnd.h"
#include "frame/picture.h"
#include "frame_app.h"
#include "party/item_wnd.h"
#include "party/pinfo_wnd.h"
#include "platform/byte_reader.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "resources/game_resources.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using platform::PaletteEntry;

// A frame as start-up builds it, without the modules or the settings file.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureGameApplication();
        // The folders, the hook switch and the device probes must be in place before InitInstance.
        // Otherwise start-up would use the user's own settings folder and the real modules and
        // devices.
        platform::SetSingleInstanceFolderForTests(dir_.path());
        qputenv("XDG_CONFIG_HOME", dir_.path().string().c_str());
        CGameApp::SetModuleHooksEnabledForTests(false);
        CGameApp::SetDeviceProbesForTests([] { return 1; }, [] { return 1; });
        ASSERT_TRUE(Application.InitInstance());
        frame = Application.Frame();
    }
    void TearDown() override {
        // The frame goes before the instance ends, and the hooks come back only after that, so
        // shutting down runs without the modules just as start-up did.
        Application.DestroyFrame();
        Application.ExitInstance();
        CGameApp::SetModuleHooksEnabledForTests(true);
        CGameApp::SetDeviceProbesForTests({}, {});
        platform::SetSingleInstanceFolderForTests({});
        qunsetenv("XDG_CONFIG_HOME");
    }
    test::TempDir dir_;
    CMainWnd* frame = nullptr;
};

TEST_F(FrameTest, CreatesThirteenHiddenChildrenAndShowsTheFieldView) {
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"CDispWnd", "メイン"},     {"CMovieWnd", "ムービー"}, {"CBookWnd", "コレクトブック"},
        {"CBDispWnd", "戦闘"},      {"CMsgWnd", "メッセージ"}, {"CSelectWnd", "選択"},
        {"CShopWnd", "ショップ"},   {"CPInfoWnd", "パラメータ"}, {"CPInfoWnd", "パラメータ"},
        {"CPInfoWnd", "パラメータ"}, {"CPInfoWnd", "パラメータ"}, {"CBCmdWnd", "コマンド"},
        {"CItemWnd", "パーティー"}};
    ASSERT_EQ(frame->Children().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_STREQ(frame->Children()[i]->ClassName(), expected[i].first);
        EXPECT_EQ(frame->Children()[i]->windowTitle(), QString::fromUtf8(expected[i].second));
        EXPECT_EQ(frame->Children()[i]->isVisible(), i == 0) << expected[i].first;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame->ParamWindows[size_t(i)]->Character(), i);
    EXPECT_EQ(frame->windowTitle(), QString::fromUtf8("クォルベーン"));
    EXPECT_EQ(frame->menuBar()->actions().size(), 4);  // the debug popup is held back
    EXPECT_EQ(frame->BackWindow()->GetBitmapId(), res::kBitmapBackDefault);
    EXPECT_EQ(gFieldBuffers.color.width, kFieldBufferWidth);
    EXPECT_EQ(gFieldBuffers.depth.height, kFieldBufferHeight);
}

TEST_F(FrameTest, WaitFlagHoldsUntilDone) {
    int32_t flag = 0;
    EXPECT_FALSE(frame->IsWaitPending());
    // The frame keeps the address and reads the flag afresh on each question, so changing the
    // local variable is enough: 0 is pending, 1 is done.
    frame->SetWaitFlag(&flag);
    EXPECT_TRUE(frame->IsWaitPending());
    flag = 1;
    EXPECT_FALSE(frame->IsWaitPending());
    flag = 0;
    // A null pointer ends the wait even though the flag is 0 again, and it takes away the address
    // of a local that is about to go.
    frame->SetWaitFlag(nullptr);
    EXPECT_FALSE(frame->IsWaitPending());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), frame->FieldView);
}

TEST_F(FrameTest, InputCounterNestsAndRefusesTheGameMenu) {
    CItemWnd* party = frame->PartyWindow;
    // Each call with false takes one from InputCounter and each with true adds one: 0, -1, -2,
    // then back to -1. The controls come on again only at 0.
    frame->EnablePartyWindow(false);
    frame->EnablePartyWindow(false);
    EXPECT_FALSE(party->ControlsEnabled());
    frame->EnablePartyWindow(true);
    EXPECT_FALSE(party->ControlsEnabled());
    EXPECT_EQ(frame->InputCounter, -1);

    TopState = 0;
    platform::ScriptedMessageBoxes boxes;
    // The debug editors too: they would change what the holding window works on.
    for (int id : {res::ID_NEW_GAME, res::ID_LOAD_GAME, res::ID_MOVIE, res::ID_DEBUG_SCENARIO,
                   res::ID_DEBUG_GLOBAL, res::ID_DEBUG_ITEM})
        frame->OnCommand(id);
    EXPECT_EQ(boxes.Count(), 6u);
    EXPECT_EQ(TopState, 0);

    frame->EnablePartyWindow(true);
    EXPECT_TRUE(party->ControlsEnabled());
    frame->EnablePartyWindow(false);
    frame->EnablePartyWindow(false);
    // Sets the count straight to 0, whereas EnablePartyWindow(true) would only have raised it from
    // -2 to -1.
    frame->SetPartyWindowEnabled(true);
    EXPECT_EQ(frame->InputCounter, 0);
    EXPECT_TRUE(party->ControlsEnabled());
    frame->OnCommand(res::ID_MOVIE);
    EXPECT_EQ(TopState, 30);
    EXPECT_EQ(boxes.Count(), 6u);
    TopState = 0;
}

TEST_F(FrameTest, HideChildrenRestoresWhatWasVisible) {
    frame->ParamWindows[1]->show();
    frame->HideChildren();
    for (CGameChild* c : frame->Children()) EXPECT_FALSE(c->isVisible());
    frame->HideChildren();  // a second call must not forget what was shown
    frame->RestoreChildren();
    EXPECT_TRUE(frame->FieldView->isVisible());
    EXPECT_TRUE(frame->ParamWindows[1]->isVisible());
    EXPECT_FALSE(frame->ParamWindows[0]->isVisible());
    // Child 4 is the message window in the creation order. It was not shown here, so restoring
    // must not bring it up.
    EXPECT_FALSE(frame->MessageWindow != nullptr && frame->Children()[4]->isVisible());
}

TEST_F(FrameTest, TheCloseQuestionCanBeRefused) {
    platform::ScriptedMessageBoxes boxes({platform::Answer::Cancel});
    frame->close();
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(boxes.Requests()[0].buttons, platform::Buttons::OkCancel);
}

TEST_F(FrameTest, ArrangeLeftSkipsIconicWindows) {
    for (CPInfoWnd* w : frame->ParamWindows) {
        w->show();
        w->resize(200, 120);
    }
    // A minimised window takes no room in the column, so window 2 moves up to directly under
    // window 0.
    frame->ParamWindows[1]->showMinimized();
    frame->OnCommand(res::ID_ARRANGE_LEFT);
    // Each window keeps the size of its panel.
    const int h0 = frame->ParamWindows[0]->height(), h2 = frame->ParamWindows[2]->height();
    EXPECT_EQ(frame->ParamWindows[0]->pos(), QPoint(0, 0));
    EXPECT_EQ(frame->ParamWindows[2]->pos(), QPoint(0, h0));
    EXPECT_EQ(frame->ParamWindows[3]->pos(), QPoint(0, h0 + h2));
}

TEST_F(FrameTest, FadesReachTheFieldColoursButNotTheFaces) {
    CDispWnd* view = frame->FieldView;
    std::array<uint8_t, 768> planes{};
    planes.fill(200);
    view->SetBasePalette(planes.data());
    const uint32_t face = 0xFF123456u;
    std::array<PaletteEntry, 1> faceEntry{{{0x12, 0x34, 0x56, 1}}};
    frame->ApplyPaletteEntries(230, faceEntry);
    view->SetPaletteBlend(0, 0, 0, 255);
    // Slots 10 to 217 take the fade. Face colours start at 218, so entry 230 must keep its value
    // through the full black blend.
    for (int i = 10; i <= 217; ++i) ASSERT_EQ(view->ColorTable()[size_t(i)], 0xFF000000u) << i;
    EXPECT_EQ(frame->GetGamePalette()->Rgb()[230], face);
    EXPECT_EQ(frame->GetGamePalette()->Rgb()[217], 0xFF000000u);
    // Negative components keep their values; 300 is taken as 255.
    view->SetPaletteBlend(300, -1, -1, -1);
    EXPECT_EQ(view->ColorState().blend, (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(view->ColorState().amount, 255);
    view->SetColorScale(-5, 0, -1);
    EXPECT_EQ(view->ColorState().scale, (std::array<int32_t, 3>{255, 0, 255}));
    // Present shows the buffer through the colour table.
    view->SetPaletteBlend(0, 0, 0, 0);
    view->SetColorScale(255, 255, 255);
    // Buffer value 50 is a colour index. Its base of 200 shows as 199 even with no blend and a
    // scale of 255.
    gFieldBuffers.color.Row(0)[0] = 50;
    view->Present();
    EXPECT_EQ(view->Frame().pixel(0, 0), qRgb(199, 199, 199));
}

// b is the button that changed and held is the set down after the event, so a press includes its
// own button and a release leaves it out, as Qt reports them.
void Send(QWidget* w, QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons held, QPoint pos) {
    QMouseEvent e(t, QPointF(pos), w->mapToGlobal(QPointF(pos)), b, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(FrameTest, MousePressesOnTheFieldView) {
    CDispWnd* view = frame->FieldView;
    QWidget* s = view->Surface();
    // Double clicks are timed by the test clock, so the run depends on the AdvanceTestClock calls
    // and not on how fast the test runs.
    platform::SetTestClock(10000);
    Send(s, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {100, 50});
    EXPECT_EQ(view->ButtonHeld, 1);
    EXPECT_EQ(view->RunRequested, 0);
    Send(s, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {120, 60});
    EXPECT_EQ(view->PointerX, 120);
    Send(s, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {120, 60});
    EXPECT_EQ(view->ButtonHeld, 0);
    platform::AdvanceTestClock(uint32_t(QApplication::doubleClickInterval() / 2));
    // The second press of a double click arrives as a double click; it is a press here.
    Send(s, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, {130, 70});
    EXPECT_EQ(view->RunRequested, 1);
    Send(s, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, {130, 70});
    view->UpdateWalkInput(true);
    EXPECT_EQ(view->Walk().WalkCheck, 1);
    Send(s, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {130, 70});
    EXPECT_EQ(view->Walk().WalkCheck, 0);
    Send(s, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {130, 70});
    platform::AdvanceTestClock(uint32_t(QApplication::doubleClickInterval()) + 1);
    Send(s, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {130, 70});
    EXPECT_EQ(view->RunRequested, 0);
    // A hidden view can't count on receiving the release, so hiding has to drop the held button
    // itself.
    view->hide();
    EXPECT_EQ(view->ButtonHeld, 0);
    platform::SetTestClock(std::nullopt);
}

TEST(Gauge, FilledPart) {
    test::EnsureGameApplication();
    struct Case {
        int pos, lo, hi, horizontal;
        QRect filled;
    };
    // At 30 in a range of 0 to 100, a width of 200 is filled to 60. An empty range, 5 to 5, gives
    // an empty rectangle instead of a division by zero.
    const Case cases[] = {
        {30, 0, 100, 1, QRect(0, 0, 60, 20)},
        {0, 0, 100, 1, QRect(0, 0, 0, 20)},
        {100, 0, 100, 1, QRect(0, 0, 200, 20)},
        {25, 0, 50, 0, QRect(0, 0, 200, 10)},  // vertical gauges fill from the top
        {5, 5, 5, 1, QRect()},
    };
    for (const Case& c : cases) {
        CGauge g;
        g.SetRange(c.lo, c.hi);
        g.SetPos(c.pos);
        g.GaugeHorizontal = c.horizontal;
        EXPECT_EQ(g.FilledRect(200, 20), c.filled) << c.pos;
    }
}

TEST(BackWindow, OneTileStaysCentred) {
    struct Case {
        int client, tile, origin;
    };
    // An odd number of tiles covers the client, so the middle one is centred: 250 over 100 takes
    // three, (250 - 300) / 2 = -25, and 200 takes three as well, giving -50. A tile of size 0
    // gives 0.
    for (Case c : {Case{250, 100, -25}, Case{200, 100, -50}, Case{300, 100, 0}, Case{100, 200, -50}, Case{250, 0, 0},
                   Case{0, 100, -50}})
        EXPECT_EQ(CBackWnd::TileOrigin(c.client, c.tile), c.origin) << c.client << " " << c.tile;
}

// A BMP as the format lays it out: file header, information header, 256 colours, pixels.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, uint16_t bits = 8, uint32_t compression = 0,
                             size_t pixelBytes = SIZE_MAX) {
    // Rows are padded to a multiple of 4 bytes. SIZE_MAX for pixelBytes asks for the full size,
    // while a smaller count builds a short body, as the run-length case does.
    const size_t stride = (size_t(std::max(w, 0)) + 3) & ~size_t(3);
    if (pixelBytes == SIZE_MAX) pixelBytes = stride * size_t(std::abs(h));
    std::vector<uint8_t> b(14 + 40 + 1024 + pixelBytes);
    b[0] = 'B';
    b[1] = 'M';
    platform::PutU32(&b[2], uint32_t(b.size()));
    platform::PutU32(&b[10], 14 + 40 + 1024);
    platform::PutU32(&b[14], 40);
    platform::PutU32(&b[18], uint32_t(w));
    platform::PutU32(&b[22], uint32_t(h));
    platform::PutU16(&b[26], 1);
    platform::PutU16(&b[28], bits);
    platform::PutU32(&b[30], compression);
    for (int i = 0; i < 256; ++i) {
        b[54 + 4 * i] = uint8_t(i);      // blue
        b[54 + 4 * i + 1] = 0;           // green
        b[54 + 4 * i + 2] = uint8_t(255 - i);  // red
    }
    // Pixel bytes start at 14 + 40 + 1024 = 1078 and count 0 to 39 over and over, so an 8 by 5
    // picture holds each value once.
    for (size_t i = 0; i < pixelBytes; ++i) b[1078 + i] = uint8_t(i % 40);
    return b;
}

TEST(Picture, ColoursLandInTheFaceSlots) {
    test::EnsureGameApplication();
    platform::GamePalette palette;
    CPicture pic;
    pic.SetPalette(&palette);
    ASSERT_TRUE(pic.LoadBitmapBytes(MakeBmp(8, 5)));
    EXPECT_EQ(pic.PictureWidth, 8);
    // File colour i (red 255 - i, blue i) is now palette entry 218 + i.
    EXPECT_EQ(palette.Rgb()[218 + 3], qRgb(252, 0, 3));
    EXPECT_EQ(palette.Rgb()[217], platform::GamePalette().Rgb()[217]);
    // Pixel values 0..39: above 27 every colour is slot 245. The last stored row is the top.
    const auto& px = pic.Pixels();
    // Colour 32 would land in slot 250, so it is held to 218 + 27 = 245.
    EXPECT_EQ(px[0], 245);         // stored row 4 begins with colour 32
    EXPECT_EQ(px[4 * 8 + 1], 219);  // stored row 0 begins with colours 0, 1
    for (uint8_t p : px) {
        EXPECT_GE(p, 218);
        EXPECT_LE(p, 245);
    }
    // Panels refuse 4-bit and run-length pictures.
    EXPECT_FALSE(pic.LoadBitmapBytes(MakeBmp(8, 5, 4)));
    EXPECT_FALSE(pic.LoadBitmapBytes(MakeBmp(8, 5, 8, 1, 4)));
    // A refused file also drops the picture loaded before it.
    EXPECT_EQ(pic.PictureWidth, 0);
    pic.resize(76, 92);
    ASSERT_TRUE(pic.LoadBitmapBytes(MakeBmp(64, 80)));
    EXPECT_EQ(pic.UpdateStretchMode(), 1);
    ASSERT_TRUE(pic.LoadBitmapBytes(MakeBmp(100, 100)));
    EXPECT_EQ(pic.UpdateStretchMode(), 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(Controls, PlaceholdersListsTreesAndTabs) {
    test::EnsureGameApplication();
    QWidget dialog;
    dialog.setFont(QFont("VL Gothic", 11));
    auto* holder = new QWidget(&dialog);
    holder->setGeometry(10, 20, 150, 100);
    SetControlId(holder, 1200);
    auto* keep = new QWidget(&dialog);
    keep->setGeometry(5, 5, 50, 40);
    SetControlId(keep, 1201);
    // A new id of 0 takes the placeholder's place and id; another id leaves it standing.
    CListView list;
    // list becomes a child of dialog though it lives on the stack. It is declared later and so
    // destroyed first, which takes it out of the dialog before Qt deletes the remaining children.
    ASSERT_TRUE(list.CreateFromItem(0, 1200, &dialog, 0));
    EXPECT_EQ(FindControl(&dialog, 1200), &list);
    EXPECT_EQ(list.geometry(), QRect(10, 20, 150, 100));
    EXPECT_EQ(list.font(), dialog.font());
    CTreeView tree;
    ASSERT_TRUE(tree.CreateFromItem(0, 1201, &dialog, 1300));
    EXPECT_EQ(FindControl(&dialog, 1201), keep);
    EXPECT_EQ(tree.geometry(), QRect(5, 5, 50, 40));

    list.InsertColumn(0, "a", 40);
    list.InsertColumn(1, "b", 30);
    EXPECT_EQ(list.InsertItem({0, 0, "x"}), 0);
    // Index 5 is past the end of a one-item list, so the item is appended and its real index, 1,
    // returned.
    EXPECT_EQ(list.InsertItem({5, 0, "y"}), 1);
    ControlItem it{1, 0};
    ASSERT_TRUE(list.GetItem(&it));
    EXPECT_EQ(it.text, "y");
    EXPECT_EQ(list.GetColumnWidth(1), 30);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(list.GetItemCount(), 1);

    auto* root = tree.InsertItem(nullptr, nullptr, {0, 0, "party"});
    // The second argument is the sibling to insert after: null for a, then a itself, so b follows
    // a.
    auto* a = tree.InsertItem(root, nullptr, {0, 0, "a"});
    tree.InsertItem(root, a, {0, 0, "b"});
    EXPECT_EQ(tree.GetChildItem(root), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a)->text(0), "b");
    EXPECT_EQ(tree.GetParentItem(a), root);
    tree.SelectDropTarget(a);
    // Deleting the items must also forget the drop target, which would otherwise point at the
    // deleted a.
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(tree.DropTarget(), nullptr);

    // Across, the page is centred: (300 - 200) / 2 = 50. Down, it sits 8 below the plain centre of
    // 50, an offset that comes from the 12 and the 4.
    EXPECT_EQ(CTabView::PagePosition({300, 200}, QRect(0, 0, 200, 100), 12, 4), QPoint(50, 58));
}

}  // namespace
}  // namespace qv
