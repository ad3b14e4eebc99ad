/*
 * Drives the battle view and the command window as live Qt widgets in a QMdiArea and checks what
 * they show and store. Input arrives as mouse and key events, button clicks or direct calls, and
 * results are read back as colours, pixels, geometry, item texts and the finished command. Two
 * fixtures build the area and its child window anew for a test and drop the area afterwards; the
 * tests hold the child by plain pointer and do not delete it. The palette, the catalogues and the
 * name list are globals, so a fixture must fill them before its window is used and empty them
 * again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPushButton>
#include <cstring>
#include <memory>

#include "battle/windows/bcmd_wnd.h"
#include "battle/windows/bdisp_wnd.h"
#include "engine/lists.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/state.h"
#include "field/variables.h"
#include "frame/controls.h"
#include "frame/picture.h"
#include "frame/frame_app.h"
#include "support/name_lists.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// Delivers the event through sendEvent, so the widget's handler has run by the time this returns
// and the next line can check the result. As Qt expects, held is the button state after the event:
// a press includes the pressed button, a release leaves it out.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Gives a test one shown view in a 1000 x 700 area. The view pointer is good until TearDown resets
// the area.
class BattleViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureGameApplication();
        // The cast wraps at 256, so byte 37 becomes 259 - 256 = 3. Because 7 is odd, 256
        // neighbouring bytes all differ, which keeps a mixed-up palette entry from passing for the
        // right one.
        for (int i = 0; i < 768; ++i) GlobalPalette[i] = uint8_t(i * 7);
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 700);
        view = new CBDispWnd;
        ASSERT_TRUE(view->CreateChild(area.get()));
        area->show();
        view->show();
    }
    // The window goes before the palette is zeroed, and the zeroing keeps these test colours from
    // reaching later tests through the global.
    void TearDown() override {
        area.reset();
        std::memset(GlobalPalette, 0, sizeof GlobalPalette);
    }

    // Declared ahead of the area, so it is built before it and destroyed after it.
    test::RecordingMainFrame frame;
    std::unique_ptr<QMdiArea> area;
    CBDispWnd* view = nullptr;
};

// A full fade to black, weight 255, must touch entries 10 to 153 and no others. Checking all 256
// indices catches a range that is off by one at either end, as 9 and 154 must keep their old
// colours.
TEST_F(BattleViewTest, FadeToBlackLeavesTheOtherColoursAlone) {
    // Held by value: the fade changes the view's colours, and a reference could show the new table
    // on both sides of the comparison.
    const std::array<uint32_t, 256> before = view->ColorTable();
    view->SetFadeColour(0, 0, 0, 255);
    const std::array<uint32_t, 256>& after = view->ColorTable();
    for (int i = 0; i < 256; ++i) {
        if (i >= 10 && i <= 153)
            EXPECT_EQ(after[size_t(i)], 0xFF000000u) << i;
        else
            EXPECT_EQ(after[size_t(i)], before[size_t(i)]) << i;
    }
    // The shared palette took the same entries.
    EXPECT_EQ(frame.palette.Entry(10).red, 0);
    EXPECT_EQ(frame.palette.Entry(153).blue, 0);
    // Light then returns the stage: each component alone is kept.
    view->SetFadeColour(-1, -1, -1, 0);
    // Gives one component and passes -1 for the other two. The fade weight of 0 from the call
    // before must survive this, and entry 10 must be back at the colour it had before the fade.
    view->SetLightColour(255, -1, -1);
    EXPECT_EQ(view->ColorState().weight, 0);
    EXPECT_EQ(view->ColorTable()[10], before[10]);
}

// Follows a picture from the 8-bit buffer to the screen at both resolutions. FrameBuffer describes
// the buffer in use at the time of the call, so it is fetched again after SetLowRes; the 640 x 400
// description must not be used for the 320 x 200 buffer.
TEST_F(BattleViewTest, FrameBufferAtBothSizesIsShownStretched) {
    EXPECT_EQ(view->Surface()->size(), QSize(320, 200)) << "the client area starts at 320 x 200";
    view->SetLowRes(0);
    platform::Surface8 s = view->FrameBuffer();
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 400);
    EXPECT_EQ(s.pitch, 640);
    EXPECT_FALSE(view->IsLowRes());
    view->SetLowRes(1);
    s = view->FrameBuffer();
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 200);
    EXPECT_TRUE(view->IsLowRes());
    // Fills whole rows by pitch, not by width. Index 20 goes everywhere and index 30 into the last
    // pixel alone, so the corner checks below would expose a picture that is shifted or one row or
    // column short.
    std::memset(s.pixels, 20, size_t(s.pitch) * size_t(s.height));
    s.Row(199)[319] = 30;
    view->Present(1);
    QImage shown = view->ShownImage();
    ASSERT_EQ(shown.size(), QSize(320, 200));
    EXPECT_EQ(shown.pixel(0, 0), view->ColorTable()[20]);
    EXPECT_EQ(shown.pixel(319, 199), view->ColorTable()[30]);
    // The client paints the picture over its whole area.
    view->setGeometry(0, 0, 700, 480);
    QImage grab = view->Surface()->grab().toImage();
    // The bottom right pixel of the stretched picture must come from buffer pixel (319, 199). The
    // position is taken from the grabbed image, since the client can be smaller than the 700 x 480
    // window. Setting the alpha bits makes the comparison independent of whether the grab carries
    // alpha.
    EXPECT_EQ(grab.pixel(grab.width() - 1, grab.height() - 1) | 0xFF000000u, view->ColorTable()[30]);
    // Clearing fills with index 10, not 0, so the corner that held index 30 now shows colour 10.
    view->ClearScreen();
    EXPECT_EQ(view->ShownImage().pixel(319, 199), view->ColorTable()[10]);
}

// Moves are summed until TakeMouseDelta collects them. From (100, 100) to (130, 90) in two steps,
// yaw is -(20 + 10) = -30 and pitch is 5 + 5 = 10.
TEST_F(BattleViewTest, DragsBecomeCameraDeltas) {
    QWidget* s = view->Surface();
    Mouse(s, QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
    Mouse(s, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    Mouse(s, QEvent::MouseMove, {120, 95}, Qt::NoButton, Qt::LeftButton);
    Mouse(s, QEvent::MouseMove, {130, 90}, Qt::NoButton, Qt::LeftButton);
    auto drag = view->TakeMouseDelta();
    EXPECT_EQ(drag.yaw, -30) << "dragging right turns the other way";
    EXPECT_EQ(drag.pitch, 10) << "dragging up raises the pitch";
    EXPECT_EQ(drag.distance, 0);
    // Taking the delta also empties it; otherwise a drag would be applied again on the next read.
    drag = view->TakeMouseDelta();
    EXPECT_EQ(drag.yaw, 0);
    EXPECT_EQ(drag.pitch, 0);
    // The right button drags the distance; letting the left go keeps the capture.
    Mouse(s, QEvent::MouseButtonPress, {130, 90}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    Mouse(s, QEvent::MouseMove, {130, 110}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    Mouse(s, QEvent::MouseButtonRelease, {130, 110}, Qt::LeftButton, Qt::RightButton);
    EXPECT_TRUE(view->HasCapture());
    Mouse(s, QEvent::MouseMove, {130, 120}, Qt::NoButton, Qt::RightButton);
    // Distance counts both moves with the right button held: 90 to 110 to 120 gives -(20 + 10) =
    // -30. Pitch gets -20 from the first move alone, because the left button was up by the second.
    drag = view->TakeMouseDelta();
    EXPECT_EQ(drag.distance, -30);
    EXPECT_EQ(drag.pitch, -20) << "only the move before the left release is a left drag";
    Mouse(s, QEvent::MouseButtonRelease, {130, 120}, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(view->HasCapture());
}

// While the view waits, the cursor is something other than the arrow. A full right click must
// leave the wait running, and the left click must end it and bring the arrow back.
TEST_F(BattleViewTest, ClickWaitEndsOnALeftRelease) {
    view->SetClickWait(true);
    EXPECT_TRUE(view->IsClickWaiting());
    EXPECT_NE(view->Surface()->cursor().shape(), Qt::ArrowCursor);
    QWidget* s = view->Surface();
    Mouse(s, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    Mouse(s, QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(view->IsClickWaiting());
    Mouse(s, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    Mouse(s, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(view->IsClickWaiting());
    EXPECT_EQ(view->Surface()->cursor().shape(), Qt::ArrowCursor);
}

// Checks the handover between the field view and the battle view. Entering takes over the field
// window's whole geometry and hides it; returning hides the battle view and hands its current
// position back, so a window moved during battle stays where the player put it.
TEST_F(BattleViewTest, CloseDoesNothingAndTheViewTakesTheFieldViewsPlace) {
    EXPECT_FALSE(view->close());
    EXPECT_TRUE(view->isVisible());
    // EnterFromFieldView receives no pointer to this window, so the view has to find it by itself.
    auto* field = new CGameChild("CDispWnd", "メイン");
    field->CreateChild(area.get());
    field->setGeometry(30, 40, 660, 440);
    field->show();
    view->hide();
    view->EnterFromFieldView();
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(view->geometry(), QRect(30, 40, 660, 440));
    view->move(50, 60);
    view->ReturnToFieldView();
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->pos(), QPoint(50, 60));
}

// Builds a catalogue row with a fixed cost of 3 MP. At most size - 1 bytes of the name are copied,
// so a longer name is cut and the last byte stays as MagicRecord sets it up.
MagicRecord Spell(int32_t id, int g, int level, int target, const char* name) {
    MagicRecord m;
    m.id = id;
    m.group = int16_t(g);
    m.level = int16_t(level);
    m.use = 'A';
    m.target = int16_t(target);
    m.mpCost = 3;
    std::strncpy(m.name.data(), name, m.name.size() - 1);
    return m;
}

// Gives a test the command window with a small world behind it: two spells, one monster, two names
// and one acting member. The tests work through the dialog's own widgets and read the choice back
// from the window.
class CommandWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureGameApplication();
        // The row with id and group -1 ends the catalogue and must stay last; the spell list is
        // expected to show 2 rows, not 3. Heal has target mode 1 and Ice 0, which decides whether
        // a target page follows the spell.
        MagicCatalogue = {Spell(101, 1, 1, 1, "Heal"), Spell(201, 2, 1, 0, "Ice"), Spell(-1, -1, 0, 0, "")};
        MonsterCatalogue = {MonsterRecord{}, MonsterRecord{}};
        MonsterCatalogue[0].id = 7;
        std::strcpy(MonsterCatalogue[0].name.data(), "Slime");
        // Closes the monster catalogue in the same way, after the single real row with id 7.
        MonsterCatalogue[1].id = 0xFFFF;
        UserNameList = test::MakeList({"Touma", "Shiel"});
        member.id = 1;
        member.hp = 30;
        member.maxHp = 100;
        member.mp = member.maxMp = 20;
        member.flags = 0x3;
        // The second argument runs through 68, 70, 72, 74 and 76, steps of two that match the size
        // of 2.
        for (int g = 1; g <= 5; ++g) WriteCharacterField(member, 66 + 2 * g, 2, 100);
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 700);
        wnd = new CBCmdWnd;
        ASSERT_TRUE(wnd->CreateChild(area.get()));
        area->show();
        dlg = wnd->Dialog();
    }
    void TearDown() override {
        area.reset();
        MagicCatalogue.clear();
        MonsterCatalogue.clear();
        UserNameList.Clear();
    }
    // Opens a command in the order the window needs: the battlers first, then the command to start
    // from, then the display. Enemy 7 is the Slime in the catalogue. The fixed 1 is the side,
    // which GetCommand later returns in its third place. It can be called again in the same test
    // once a command has ended.
    void Begin(int32_t type, int32_t parameter, int32_t target) {
        const int32_t party[] = {0, 1};
        const int32_t enemies[] = {7};
        wnd->SetupCommand(party, enemies, member);
        wnd->StartCommand(type, parameter, 1, target);
        wnd->ShowCommand();
    }

    test::RecordingMainFrame frame;
    std::unique_ptr<QMdiArea> area;
    CBCmdWnd* wnd = nullptr;
    CBCmdDlg* dlg = nullptr;
    CharacterRecord member;
};

// Walks forward, back and forward again through the command and target pages, then finishes. The
// command starts on the enemy side with kWholeSide as target, yet the target page must open with a
// single enemy selected.
TEST_F(CommandWindowTest, AnAttackThroughTheButtons) {
    Begin(kActionAttack, 0, kWholeSide);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_TRUE(wnd->IsCommandPending());
    EXPECT_TRUE(wnd->KeepActiveRunning());
    EXPECT_EQ(wnd->windowTitle(), QString::fromUtf8("コマンド"));
    EXPECT_EQ(dlg->NameLabel()->text(), "Shiel");
    EXPECT_EQ(dlg->HpText()->text(), "30");
    EXPECT_EQ(dlg->HpGauge()->GaugeMax, 100);
    EXPECT_EQ(dlg->HpGauge()->GaugePos, 30);
    EXPECT_TRUE(dlg->CommandList()->isVisible());
    EXPECT_FALSE(dlg->TargetTree()->isVisible());
    EXPECT_EQ(dlg->CommandList()->topLevelItemCount(), 5);
    EXPECT_EQ(dlg->CommandList()->currentItem()->text(0), QString::fromUtf8("攻撃"));
    EXPECT_EQ(dlg->NextButton()->text(), QString::fromUtf8("次へ>"));
    EXPECT_FALSE(dlg->BackButton()->isEnabled());

    dlg->NextButton()->click();
    EXPECT_TRUE(dlg->TargetTree()->isVisible());
    EXPECT_FALSE(dlg->CommandList()->isVisible());
    QTreeWidgetItem* enemies = dlg->TargetTree()->topLevelItem(1);
    ASSERT_NE(enemies, nullptr);
    EXPECT_TRUE(enemies->isExpanded());
    EXPECT_EQ(dlg->TargetTree()->currentItem(), enemies->child(0));
    EXPECT_EQ(enemies->child(0)->text(0), "Slime");
    // In one-target mode clicking the group keeps the enemy selected.
    dlg->TargetTree()->setCurrentItem(enemies);
    EXPECT_EQ(dlg->TargetTree()->currentItem(), enemies->child(0));
    // Back returns to the commands, and forward again to the target.
    dlg->BackButton()->click();
    EXPECT_TRUE(dlg->CommandList()->isVisible());
    dlg->NextButton()->click();
    EXPECT_TRUE(dlg->TargetTree()->isVisible());
    // Striking a member of the party is a choice too.
    dlg->TargetTree()->setCurrentItem(dlg->TargetTree()->topLevelItem(0)->child(1));
    dlg->NextButton()->click();
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_FALSE(wnd->IsCommandPending());
    EXPECT_FALSE(wnd->KeepActiveRunning());
    // The choice stays readable after the window has hidden itself. Side 0 is the party group at
    // the top of the tree and target 1 is its second child, so both replace the values the command
    // began with.
    const auto [type, parameter, side, target] = wnd->GetCommand();
    EXPECT_EQ(type, kActionAttack);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(target, 1);
}

// The parameter packs the spell as group in the upper 16 bits and level in the lower, so (2 << 16)
// | 1 = 131073 is group 2, level 1, the Ice row. Return acts as the next button and Escape as the
// back button.
TEST_F(CommandWindowTest, ASpellWithoutTargetFinishesFromTheListByKeyboard) {
    Begin(kActionMagic, (2 << 16) | 1, 0);
    EXPECT_EQ(dlg->NextButton()->text(), QString::fromUtf8("次へ>"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg, &enter);
    ASSERT_TRUE(dlg->SpellList()->isVisible());
    EXPECT_EQ(dlg->SpellList()->headerItem()->text(1), QString::fromUtf8("消費MP"));
    EXPECT_EQ(dlg->SpellList()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg->SpellList()->currentItem()->text(0), "Ice");
    EXPECT_EQ(dlg->SpellList()->currentItem()->text(1), "3");
    EXPECT_EQ(dlg->NextButton()->text(), QString::fromUtf8("実行"));
    // Picking the healing spell asks for a target; Escape goes back a step.
    dlg->SpellList()->setCurrentItem(dlg->SpellList()->topLevelItem(0));
    EXPECT_EQ(dlg->NextButton()->text(), QString::fromUtf8("次へ>"));
    // Ice is chosen again before stepping back, so that the later Return on the spell page
    // finishes the command instead of asking for a target.
    dlg->SpellList()->setCurrentItem(dlg->SpellList()->topLevelItem(1));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg, &escape);
    EXPECT_TRUE(dlg->CommandList()->isVisible());
    // The first Return goes from the commands to the spells, the second finishes. The same event
    // object can be sent again because sendEvent does not take ownership of it.
    QCoreApplication::sendEvent(dlg, &enter);
    QCoreApplication::sendEvent(dlg, &enter);
    EXPECT_FALSE(wnd->IsCommandPending());
    const auto [type, parameter, side, target] = wnd->GetCommand();
    EXPECT_EQ(type, kActionMagic);
    EXPECT_EQ(parameter, (2 << 16) | 1);
}

// Whether a command is pending and whether the window is visible are separate states.
// KeepActiveRunning needs both: hiding stops it while the command stays pending, and showing the
// window starts it again.
TEST_F(CommandWindowTest, OnlyTheFinishEndsACommand) {
    Begin(kActionDefend, 0, 0);
    // Hidden by anything else, the command is still pending.
    wnd->hide();
    EXPECT_TRUE(wnd->IsCommandPending());
    EXPECT_FALSE(wnd->KeepActiveRunning());
    // The message ends a command only when both its number and its sender match; with either one
    // wrong, WindowProc reports it as not handled and the command goes on.
    EXPECT_FALSE(wnd->WindowProc(kCommandDoneMessage, &frame)) << "not our dialog";
    EXPECT_FALSE(wnd->WindowProc(kCommandDoneMessage + 1, dlg));
    EXPECT_TRUE(wnd->IsCommandPending());
    wnd->show();
    EXPECT_TRUE(wnd->KeepActiveRunning());
    EXPECT_EQ(dlg->NextButton()->text(), QString::fromUtf8("実行"));
    dlg->NextButton()->click();
    EXPECT_FALSE(wnd->IsCommandPending());
    EXPECT_FALSE(wnd->isVisible());
    // The battle's own cancel ends one too.
    Begin(kActionAttack, 0, 0);
    wnd->CancelCommand();
    EXPECT_FALSE(wnd->IsCommandPending());
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_FALSE(wnd->close());
}

TEST_F(CommandWindowTest, KeepsItselfActiveAndShowsOpenAndClosedGroups) {
    auto* other = new CGameChild("COther", "other");
    other->CreateChild(area.get());
    other->show();
    Begin(kActionAttack, 0, 0);
    area->setActiveSubWindow(other);
    // Calls the timer handler directly, so the test needs no waiting. The handler must take the
    // activation back from the other window while a command is pending.
    wnd->OnTimer(78);
    EXPECT_EQ(area->activeSubWindow(), wnd);
    dlg->NextButton()->click();
    QTreeWidgetItem* party = dlg->TargetTree()->topLevelItem(0);
    // The party group starts closed, as the command aims at the other side. Its icon is compared
    // as an image, so it must differ while the group is open and match pixel for pixel once it is
    // closed again.
    const QImage closed = party->icon(0).pixmap(18, 16).toImage();
    party->setExpanded(true);
    EXPECT_NE(party->icon(0).pixmap(18, 16).toImage(), closed);
    party->setExpanded(false);
    EXPECT_EQ(party->icon(0).pixmap(18, 16).toImage(), closed);
}

// Saves a layout, restores another one and saves again. Slots 6 to 8 hold left, top and right, so
// slot 8 minus slot 6 is the width; slot 10 holds the view mode, and slots 11 to 13 three further
// sizes that must survive the round trip.
TEST_F(CommandWindowTest, LayoutOfFourteenIntegers) {
    Begin(kActionMagic, 0, 0);
    dlg->NextButton()->click();
    dlg->OnViewCommand(ID_VIEW_LIST);
    EXPECT_TRUE(dlg->SpellList()->isHeaderHidden());
    wnd->move(40, 50);
    int count = 0;
    int32_t data[256] = {};
    // Saving has a side effect: the spell list is switched to details and stays there. The mode in
    // slot 10 must therefore be the one from before the switch, here kViewList.
    wnd->SaveLayout(&count, data);
    ASSERT_EQ(count, kCommandLayoutCount);
    EXPECT_EQ(data[6], 40);
    EXPECT_EQ(data[7], 50);
    EXPECT_EQ(data[8] - data[6], wnd->width());
    EXPECT_EQ(data[10], kViewList);
    EXPECT_EQ(data[11], 160);
    EXPECT_EQ(data[12], 40);
    EXPECT_EQ(data[13], 320);
    EXPECT_EQ(dlg->ViewMode(), kViewDetails) << "saving leaves the list in details";
    EXPECT_FALSE(dlg->SpellList()->isHeaderHidden());

    const int32_t stored[14] = {0, 1, -1, -1, -1, -1, 70, 80, 400, 300, kViewSmallIcons, 100, 50, 200};
    wnd->RestoreLayout(14, stored);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(wnd->pos(), QPoint(70, 80));
    EXPECT_EQ(dlg->ViewMode(), kViewSmallIcons);
    wnd->SaveLayout(&count, data);
    EXPECT_EQ(data[10], kViewSmallIcons);
    EXPECT_EQ(data[11], 100);
    EXPECT_EQ(data[12], 50);
    EXPECT_EQ(data[13], 200);
    // Any other count only hides the window.
    wnd->show();
    // One integer short: the stored position and sizes are not applied, but the window is hidden
    // all the same.
    wnd->RestoreLayout(13, stored);
    EXPECT_FALSE(wnd->isVisible());
    EXPECT_EQ(wnd->pos(), QPoint(70, 80));
}

}  // namespace
}  // namespace qv
