/*
 * Runs the item window inside a real QMdiArea and checks what its list, tree, splitter and status
 * panes show. Input comes in three ways: commands through OnCommand, drags through BeginListDrag
 * or BeginTreeDrag followed by DragMove and DragDrop, and real mouse events sent to the list.
 * Results are read from the widgets and from the party tables. Tests that look at ticks or party
 * refreshes put a RecordingMainFrame in place first. It records the request without redrawing
 * anything, so the tests rebuild the tree themselves where they need current nodes.
 */
#include "party/item_wnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>

#include "engine/lists.h"
#include "field/equip.h"
#include "frame/frame_app.h"
#include "party/pinfo_wnd.h"
#include "support/name_lists.h"
#include "support/party_fixture.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// Gives each test a shown window over a known party and inventory, with helpers that turn rows and
// tree nodes into ids and screen points.
class ItemWndTest : public test::PartyFixture {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is made.
        test::EnsureGameApplication();
        PartyFixture::SetUp();
        UserNameList = test::MakeList({"Rio", "Nagi", "Touma", "Shiel", "Kai", "Yuu"});
        // Both extra items go in before the last entry, which therefore stays last. 7800 is the
        // coin that must not be listed, and 1070 has the icon number 9999, for which there is no
        // picture.
        ItemCatalogue.insert(ItemCatalogue.end() - 1, test::MakeItem(7800, 'I', 0, 'E', 0, 1));
        ItemCatalogue.insert(ItemCatalogue.end() - 1, test::MakeItem(1070, 'I', 0, 'A', 0, 9999));
        SetItemCount(1000, 3);
        SetItemCount(1201, 2);
        SetItemCount(1301, 1);
        SetItemCount(1501, 1);
        SetItemCount(7800, 5);
        SetItemCount(1070, 1);
        // 1301 is carried and also worn, while 1202 is only worn and so must be missing from the
        // list.
        C(1).equip[kSlotHead] = 1301;
        C(1).equip[kSlotRight] = 1202;
        // Static, so a mode left by an earlier window would otherwise carry over into this test.
        CItemWnd::LastTreeMode = 0;
        area_ = std::make_unique<QMdiArea>();
        area_->resize(900, 700);
        area_->show();
        wnd_ = new CItemWnd;
        wnd_->CreateChild(area_.get());
        // Replaces the question to the player. The hook reads answer_ when it is called, so a test
        // can change the answer after SetUp.
        wnd_->ConfirmHook = [this] { return answer_; };
        wnd_->setGeometry(0, 0, 600, 300);
        wnd_->show();
        // Tree and list are filled here, after names, catalogue, counts and equipment are in
        // place.
        wnd_->RebuildTree();
        wnd_->RebuildItemList();
    }
    // The area goes first, so the windows in it are gone before the names and tables they show are
    // cleared.
    void TearDown() override {
        area_.reset();
        UserNameList.Clear();
        PartyFixture::TearDown();
    }
    // Ids in the order shown. Each row keeps its id as a qintptr in the user data of column 0.
    std::vector<int> ListedIds() const {
        std::vector<int> ids;
        for (int i = 0; i < wnd_->List()->GetItemCount(); ++i)
            ids.push_back(int(wnd_->List()->topLevelItem(i)->data(0, Qt::UserRole).value<qintptr>()));
        return ids;
    }
    // Gives -1 for an item that is not listed. The row changes with filters and counts, so it is
    // looked up anew before each use.
    int RowOf(int id) const {
        const auto ids = ListedIds();
        auto it = std::find(ids.begin(), ids.end(), id);
        return it == ids.end() ? -1 : int(it - ids.begin());
    }
    // Screen position of a node. The node must be visible, since Qt gives an empty rectangle for
    // one inside a closed parent; the callers here pass only top-level nodes.
    QPoint Centre(QTreeWidgetItem* node) const {
        return wnd_->Tree()->viewport()->mapToGlobal(wnd_->Tree()->visualItemRect(node).center());
    }
    // A point 5 pixels inside the bottom right corner, so it is over the list but clear of the few
    // rows at its top.
    QPoint ListPoint() const {
        return wnd_->List()->viewport()->mapToGlobal(wnd_->List()->viewport()->rect().bottomRight() -
                                                     QPoint(5, 5));
    }
    // Up and to the left of the client area, so neither tree nor list is under it.
    QPoint Away() const { return wnd_->Client()->mapToGlobal(QPoint(-50, -50)); }
    // The trash is the last top-level node in item mode. Do not use this in magic mode, where the
    // tree is built differently.
    QTreeWidgetItem* Trash() const {
        return wnd_->Tree()->topLevelItem(wnd_->Tree()->topLevelItemCount() - 1);
    }
    // Drags a list row to a screen point and drops it there.
    void DragRow(int row, QPoint to) {
        // ASSERT_TRUE leaves only this helper when it fails, and works here because the helper
        // returns void. The calling test runs on.
        ASSERT_TRUE(wnd_->BeginListDrag(row, QPoint(5, 5)));
        wnd_->DragMove(to);
        wnd_->DragDrop(to);
    }

    // Holds the windows created in it; wnd_ is a plain pointer that is not valid after TearDown
    // resets the area.
    std::unique_ptr<QMdiArea> area_;
    CItemWnd* wnd_ = nullptr;
    bool answer_ = true;
};

TEST_F(ItemWndTest, ListsCarriedItemsByCategory) {
    // Coins never show, nor what is only worn; a bad icon number shows no picture.
    EXPECT_EQ(ListedIds(), (std::vector<int>{1000, 1070, 1201, 1301, 1501}));
    const int bad = RowOf(1070);
    EXPECT_TRUE(wnd_->List()->topLevelItem(bad)->icon(0).isNull());
    EXPECT_FALSE(wnd_->List()->topLevelItem(RowOf(1000))->icon(0).isNull());
    EXPECT_EQ(wnd_->List()->topLevelItem(0)->text(1), QString::fromUtf8("3個"));
    // A filter command toggles its category. This one takes out 1301 and 1501, and the next takes
    // out 1000 and 1070, leaving the sword.
    wnd_->OnCommand(CItemWnd::ID_FILTER_ARMOUR);
    EXPECT_EQ(ListedIds(), (std::vector<int>{1000, 1070, 1201}));
    wnd_->OnCommand(CItemWnd::ID_FILTER_TOOLS);
    EXPECT_EQ(ListedIds(), (std::vector<int>{1201}));
    // The last category shown cannot be hidden.
    EXPECT_FALSE(wnd_->IsCommandEnabled(CItemWnd::ID_FILTER_WEAPONS));
    EXPECT_FALSE(wnd_->Action(CItemWnd::ID_FILTER_WEAPONS)->isEnabled());
    // Sent directly, past the greyed action: the window has to check the rule itself as well, or
    // the list would end up empty.
    wnd_->OnCommand(CItemWnd::ID_FILTER_WEAPONS);
    EXPECT_EQ(ListedIds(), (std::vector<int>{1201}));
    // A hidden category stays enabled though unchecked, since it must be possible to bring it
    // back.
    EXPECT_TRUE(wnd_->Action(CItemWnd::ID_FILTER_ARMOUR)->isEnabled());
    EXPECT_FALSE(wnd_->Action(CItemWnd::ID_FILTER_ARMOUR)->isChecked());
    // Magic mode: no filter at all.
    wnd_->OnCommand(CItemWnd::ID_MODE_MAGIC);
    for (int id : {CItemWnd::ID_FILTER_WEAPONS, CItemWnd::ID_FILTER_ARMOUR, CItemWnd::ID_FILTER_TOOLS})
        EXPECT_FALSE(wnd_->IsCommandEnabled(id));
}

// A rebuild has to carry the open state over by member and not by position, because the party
// order can change in between.
TEST_F(ItemWndTest, TreeRebuildKeepsWhatWasOpen) {
    CTreeView* tree = wnd_->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 5);  // four members and the trash
    EXPECT_EQ(Trash()->text(0), QString::fromUtf8("ごみ箱"));
    EXPECT_EQ(wnd_->MemberNode(1)->childCount(), 2);
    // A member's children are the worn items, head first, each holding its slot number as user
    // data.
    EXPECT_EQ(wnd_->MemberNode(1)->child(0)->data(0, Qt::UserRole).value<qintptr>(), kSlotHead);
    wnd_->MemberNode(1)->setExpanded(true);
    // The order changes and a fifth member joins: each keeps its state, the newcomer is closed.
    PartyIds = {2, 1, 0, 3, 4, 5};
    // Only the first PartyCount ids are in the party, so member 4 joins and member 5 stays out.
    PartyCount = 5;
    // Gives the newcomer a child node, so there is something below it that could be open or
    // closed.
    C(4).equip[kSlotBody] = 1301;
    wnd_->RebuildTree();
    EXPECT_EQ(tree->topLevelItem(1)->data(0, Qt::UserRole).value<qintptr>(), 1);
    EXPECT_TRUE(wnd_->MemberNode(1)->isExpanded());
    EXPECT_FALSE(wnd_->MemberNode(0)->isExpanded());
    EXPECT_FALSE(wnd_->MemberNode(4)->isExpanded());
    EXPECT_EQ(wnd_->SelectedMember, nullptr);
}

TEST_F(ItemWndTest, SplitterStaysInsideTheWindow) {
    // Both panes keep at least this much room. The position is held between limit and width -
    // limit - 1; with a frame width of 4 and a client 600 wide that would be 32 to 567.
    const int limit = 8 * CItemWnd::kFrameWidth;
    const int width = wnd_->Client()->width();
    struct Case {
        int set, want;
    } cases[] = {{120, 120}, {0, limit}, {-5, limit}, {width, width - limit - 1}, {5000, width - limit - 1}};
    // The clamped value is written back to SplitterPos, and everything follows from it: the tree
    // is that wide, the bar starts there and the list begins one bar width further on.
    for (const Case& c : cases) {
        wnd_->SplitterPos = c.set;
        wnd_->RecalcLayout();
        EXPECT_EQ(wnd_->SplitterPos, c.want) << c.set;
        EXPECT_EQ(wnd_->Tree()->width(), c.want);
        EXPECT_EQ(wnd_->List()->x(), c.want + CItemWnd::kFrameWidth);
        EXPECT_EQ(wnd_->SplitterRect.left(), c.want);
    }
    // Dragging the bar moves it and lays out again on release.
    test::RecordingMainFrame frame;
    wnd_->SplitterPos = 120;
    wnd_->RecalcLayout();
    const QPoint bar = wnd_->SplitterRect.center();
    wnd_->OnLButtonDown(bar);
    wnd_->OnMouseMove(bar + QPoint(60, 0));
    // While the button is down only the bar moves; the panes are laid out on release.
    EXPECT_EQ(wnd_->Tree()->width(), 120);
    wnd_->OnLButtonUp(bar + QPoint(60, 0));
    // The position becomes the x of the pointer at release. The bar was gripped at its centre, so
    // the result is measured from there and not from its left edge at 120.
    EXPECT_EQ(wnd_->SplitterPos, bar.x() + 60);
    EXPECT_EQ(wnd_->Tree()->width(), bar.x() + 60);
    // Game ticks are held from press to release. A press without its matching release call would
    // leave the game standing still.
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"SuspendTickForDrag(1)", "SuspendTickForDrag(0)"}));
}

TEST_F(ItemWndTest, MagicModeListsTheSelectedMembersSpells) {
    wnd_->OnCommand(CItemWnd::ID_MODE_MAGIC);
    // Spells belong to a member, so with nobody selected the list is empty.
    EXPECT_EQ(wnd_->List()->GetItemCount(), 0);
    EXPECT_EQ(wnd_->SelectedMember, nullptr);
    EXPECT_EQ(wnd_->List()->headerItem()->text(1), QString::fromUtf8("消費MP"));
    C(2).mp = 10;  // enough for the heal (4) and the battle spell (2), not for 108 (20)
    // Selecting the node is enough: it fills the spell list and both panes without a separate
    // rebuild.
    wnd_->Tree()->SelectItem(wnd_->MemberNode(2));
    ASSERT_EQ(wnd_->List()->GetItemCount(), 2);
    // A spell row holds group and level packed as in the drag: 1 << 16 | 1 is 65537, and level 2
    // is 65538.
    EXPECT_EQ(wnd_->List()->topLevelItem(0)->data(0, Qt::UserRole).value<qintptr>(), 1 << 16 | 1);
    EXPECT_EQ(wnd_->List()->topLevelItem(1)->data(0, Qt::UserRole).value<qintptr>(), 1 << 16 | 2);
    EXPECT_EQ(wnd_->PaneText(CItemWnd::kPane1218), QStringLiteral("MP 10"));
    EXPECT_EQ(wnd_->PaneText(0), QStringLiteral("Touma"));
    // Without the group's bit nothing can be cast.
    C(0).flags = 0;
    wnd_->Tree()->SelectItem(wnd_->MemberNode(0));
    EXPECT_EQ(wnd_->List()->GetItemCount(), 0);
    // Back in item mode the tree has its equipment and the trash again.
    wnd_->OnCommand(CItemWnd::ID_MODE_ITEMS);
    EXPECT_EQ(wnd_->Tree()->topLevelItemCount(), 5);
    EXPECT_EQ(ListedIds().size(), 5u);
}

// Saves a changed window, alters a few stored numbers and loads them into a second one, so each
// value must come from the array and cannot be a default that happens to fit.
TEST_F(ItemWndTest, LayoutRoundTripAndDefaults) {
    wnd_->SplitterPos = 150;
    wnd_->OnCommand(CItemWnd::ID_VIEW_LIST);
    wnd_->OnCommand(CItemWnd::ID_FILTER_TOOLS);
    wnd_->OnCommand(CItemWnd::ID_PARTY_STATUSBAR);
    wnd_->RecalcLayout();
    std::array<int32_t, 256> data{};
    int count = 0;
    wnd_->SaveLayout(&count, data.data());
    // SaveLayout reports how many numbers it wrote, and RestoreLayout takes the data only with
    // that count.
    ASSERT_EQ(count, 17);
    EXPECT_EQ(data[6], 150);
    EXPECT_EQ(data[8], 0);
    EXPECT_EQ(data[10], 3);
    EXPECT_EQ(data[13], CItemWnd::kHideTools);
    EXPECT_EQ(data[14], 160);
    data[9] = 1;        // magic mode
    // A mask of 7 would hide all three categories, which the filter commands never permit either,
    // so the new window starts with none hidden.
    data[13] = 7;       // everything hidden: the stored filter is not taken
    data[0] = 30;
    auto* other = new CItemWnd;
    other->CreateChild(area_.get());
    other->RestoreLayout(count, data.data());
    // The first four numbers are x, y, width and height.
    EXPECT_EQ(other->geometry(), QRect(30, data[1], data[2], data[3]));
    EXPECT_EQ(other->ListMode, 1);
    EXPECT_EQ(other->ViewStyle, 3);
    EXPECT_EQ(other->HiddenCategories, 0);
    EXPECT_EQ(other->SplitterPos, 150);
    // isVisibleTo asks about the bar's own state relative to the client, so the answer does not
    // depend on whether the window itself is on screen.
    EXPECT_FALSE(other->StatusBar()->isVisibleTo(other->Client()));
    EXPECT_TRUE(other->isVisible());
    // Any other count: shown with the defaults.
    auto* fresh = new CItemWnd;
    fresh->CreateChild(area_.get());
    // The array still holds good values. Only the count differs, and that alone makes the window
    // ignore all of them.
    fresh->RestoreLayout(9, data.data());
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(fresh->SplitterPos, 120);
    EXPECT_EQ(fresh->ViewStyle, 1);
    EXPECT_EQ(fresh->ListMode, 0);
    EXPECT_TRUE(fresh->ToolBar()->isVisibleTo(fresh->Client()));
    EXPECT_TRUE(fresh->StatusBar()->isVisibleTo(fresh->Client()));
}

// Four drops in a row on the same window: equip, discard, take off and reorder. Counts carry over
// from one to the next.
TEST_F(ItemWndTest, DragsEquipDiscardAndReorder) {
    test::RecordingMainFrame frame;
    // A sword onto the first member: worn, one fewer listed.
    ASSERT_TRUE(wnd_->BeginListDrag(RowOf(1201), QPoint(5, 5)));
    wnd_->DragMove(Centre(wnd_->MemberNode(0)));
    // Cursor, pane text and target are set by DragMove, before anything is dropped, and the tables
    // change only in DragDrop.
    EXPECT_TRUE(wnd_->CursorAllowed());
    EXPECT_EQ(wnd_->PaneText(0), QString::fromUtf8("装備"));
    EXPECT_EQ(wnd_->DropTarget, wnd_->MemberNode(0));
    wnd_->DragDrop(Centre(wnd_->MemberNode(0)));
    EXPECT_EQ(C(0).equip[kSlotRight], 1201);
    EXPECT_EQ(GetItemCount(1201), 1);
    EXPECT_EQ(frame.Count("RefreshParty"), 1);
    EXPECT_EQ(frame.Count("SuspendTickForDrag(1)"), 1);
    // One suspend and one resume for the whole drag, however many moves it had.
    EXPECT_EQ(frame.Count("SuspendTickForDrag(0)"), 1);
    EXPECT_FALSE(wnd_->IsDragging());
    // The frame rebuilds the tree on RefreshParty; here the test does.
    wnd_->RebuildTree();
    // Over the list the item's description and count show.
    ASSERT_TRUE(wnd_->BeginListDrag(RowOf(1000), QPoint(5, 5)));
    wnd_->DragMove(ListPoint());
    EXPECT_EQ(wnd_->PaneText(0), QStringLiteral("desc"));
    EXPECT_EQ(wnd_->PaneText(CItemWnd::kPane1218), QString::fromUtf8("3個"));
    wnd_->DragMove(Away());
    // Leaving the window only forbids the cursor; the drag goes on and can still reach the trash.
    EXPECT_FALSE(wnd_->CursorAllowed());
    // Into the trash: one unit after the question.
    wnd_->DragMove(Centre(Trash()));
    EXPECT_EQ(wnd_->PaneText(0), QString::fromUtf8("破棄"));
    wnd_->DragDrop(Centre(Trash()));
    EXPECT_EQ(GetItemCount(1000), 2);
    // The worn cap from member 1 to the list: taken off.
    wnd_->MemberNode(1)->setExpanded(true);
    QTreeWidgetItem* cap = wnd_->MemberNode(1)->child(0);
    ASSERT_TRUE(wnd_->BeginTreeDrag(cap, QPoint(5, 5)));
    EXPECT_EQ(wnd_->DragKind, kDragEquipped);
    wnd_->DragMove(ListPoint());
    EXPECT_EQ(wnd_->PaneText(0), QString::fromUtf8("装備解除"));
    wnd_->DragDrop(ListPoint());
    EXPECT_EQ(C(1).equip[kSlotHead], 0);
    // One was carried already and the one taken off is added, making 2.
    EXPECT_EQ(GetItemCount(1301), 2);
    wnd_->RebuildTree();
    // The leader dragged onto the third member: second, leader, third, fourth.
    ASSERT_TRUE(wnd_->BeginTreeDrag(wnd_->MemberNode(0), QPoint(5, 5)));
    wnd_->DragMove(Centre(wnd_->MemberNode(2)));
    EXPECT_EQ(wnd_->PaneText(0), QString::fromUtf8("隊列変更"));
    wnd_->DragDrop(Centre(wnd_->MemberNode(2)));
    EXPECT_EQ((std::array<int32_t, 4>{PartyIds[0], PartyIds[1], PartyIds[2], PartyIds[3]}),
              (std::array<int32_t, 4>{1, 0, 2, 3}));
    // The window marks the tree as out of date instead of rebuilding it during the drop.
    EXPECT_EQ(wnd_->TreeStale, 1);
}

TEST_F(ItemWndTest, DroppingOnAParameterWindowActsOnItsMember) {
    test::RecordingMainFrame frame;
    const QPoint windowTwo(2000, 2000);
    // Stands in for the parameter windows: it claims only index 2 and only this one point, which
    // lies outside the item window. The drop must then count as one on member 2.
    wnd_->SetParamHitTest([&](int i, QPoint p) { return i == 2 && p == windowTwo; });
    C(2).hp = 10;
    DragRow(RowOf(1000), windowTwo);
    // The herb heals 50, from 10 to 60, and one of three is used up.
    EXPECT_EQ(C(2).hp, 60);
    EXPECT_EQ(GetItemCount(1000), 2);
    EXPECT_EQ(wnd_->TreeStale, 1);
}

TEST_F(ItemWndTest, CastingFromTheSpellList) {
    test::RecordingMainFrame frame;
    wnd_->OnCommand(CItemWnd::ID_MODE_MAGIC);
    C(0).magic[kMars] = 100;  // up to level 2, and a heal bonus of 0 to 4
    C(0).mp = 10;
    C(3).hp = 10;
    wnd_->Tree()->SelectItem(wnd_->MemberNode(0));
    ASSERT_GE(wnd_->List()->GetItemCount(), 1);
    // The battle-only spell is refused and the caster stays selected.
    DragRow(1, Centre(wnd_->MemberNode(3)));
    EXPECT_EQ(C(3).hp, 10);
    EXPECT_EQ(wnd_->SelectedMember, wnd_->MemberNode(0));
    DragRow(0, Centre(wnd_->MemberNode(3)));
    // 10 hp plus 50 from the heal gives 60, and the random bonus can raise it to 64.
    EXPECT_GE(C(3).hp, 60);
    EXPECT_LE(C(3).hp, 64);
    // 10 less the 4 for the heal. Had the refused spell been charged its 2 as well, this would be
    // 4.
    EXPECT_EQ(C(0).mp, 6);
}

TEST_F(ItemWndTest, InputHeldRefusesDragsAndALostMouseCancels) {
    test::RecordingMainFrame frame;
    // Holding input must stop a drag at its start, so BeginListDrag returns false and no ticks are
    // suspended.
    wnd_->EnableControls(false);
    EXPECT_FALSE(wnd_->ControlsEnabled());
    EXPECT_FALSE(wnd_->BeginListDrag(0, QPoint(5, 5)));
    wnd_->EnableControls(true);
    EXPECT_TRUE(wnd_->ControlsEnabled());
    ASSERT_TRUE(wnd_->BeginListDrag(RowOf(1201), QPoint(5, 5)));
    wnd_->DragMove(Centre(wnd_->MemberNode(0)));
    wnd_->CancelDrag();
    EXPECT_FALSE(wnd_->IsDragging());
    // Cancelling has to resume the ticks just as a drop does.
    EXPECT_EQ(frame.calls.back(), "SuspendTickForDrag(0)");
    // Nothing was dropped, and a release afterwards drops nothing either.
    wnd_->DragDrop(Centre(wnd_->MemberNode(0)));
    EXPECT_EQ(C(0).equip[kSlotRight], 0);
    EXPECT_EQ(GetItemCount(1201), 2);
}

// The same drag as the mouse makes it: press on a row, move past the drag distance, release
// over a member.
TEST_F(ItemWndTest, MouseEventsOnTheListDragAndDrop) {
    test::RecordingMainFrame frame;
    // Qt delivers mouse events of a scrolling view to its viewport, so they are sent there and not
    // to the list itself.
    QWidget* vp = wnd_->List()->viewport();
    const QPoint press = wnd_->List()->visualItemRect(wnd_->List()->topLevelItem(RowOf(1201))).center();
    // A move names no button of its own and carries the pressed one in the held set. Press and
    // release name the left button, and at release nothing is held any more.
    auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(local), QPointF(vp->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, press, Qt::LeftButton);
    // Two pixels more than the drag distance, so the press turns into a drag and is not taken as a
    // click.
    send(QEvent::MouseMove, press + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
    ASSERT_TRUE(wnd_->IsDragging());
    EXPECT_EQ(wnd_->DragKind, kDragEquipment);
    // The member lies in the tree, outside this viewport. The list still gets the events, as it
    // would while the mouse is grabbed during a real drag.
    const QPoint member = vp->mapFromGlobal(Centre(wnd_->MemberNode(2)));
    send(QEvent::MouseMove, member, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, member, Qt::NoButton);
    EXPECT_FALSE(wnd_->IsDragging());
    EXPECT_EQ(C(2).equip[kSlotRight], 1201);
    // Closing is no way to get rid of the window.
    wnd_->close();
    EXPECT_TRUE(wnd_->isVisible());
}

}  // namespace
}  // namespace qv
