/*
 * Drives the message window and the choice window with synthetic key and mouse events inside an
 * MDI area, against a main frame that records what they do to it. ShowMessage and ShowChoice reach
 * the windows through the connection stored in frame.messages. Showing a text points the frame's
 * wait flag at the window's own done field and lowers partyInput to -1; reading the last page
 * clears the flag and brings the count back to 0. Tests that show several texts have to finish one
 * before they can check the next from a clean start.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <memory>

#include "engine/lists.h"
#include "field/message_display.h"
#include "field/variables.h"
#include "frame/msg_wnd.h"
#include "frame/picture.h"
#include "frame/select_wnd.h"
#include "frame_app.h"
#include "resources/game_resources.h"
#include "support/recording_main_frame.h"

namespace qv {
namespace {

// sendEvent delivers before it returns, so the caller can check the result on the next line
// without running an event loop.
void KeyUp(QWidget* w, int key, bool autoRepeat = false) {
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(w, &e);
}

void KeyDown(QWidget* w, int key, bool autoRepeat = false) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(w, &e);
}

// The event goes straight to the given widget. The left button is named as the one released, and
// the set of buttons still held is empty.
void ClickUp(QWidget* w, QPointF at = QPointF(10, 10)) {
    QMouseEvent e(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The two windows inside an MDI area, as the frame creates them.
class MessageWindowTest : public ::testing::Test {
protected:
    // Both windows must exist before ConnectMessageWindows, which takes the pair.
    void SetUp() override {
        test::EnsureGameApplication();
        area = std::make_unique<QMdiArea>();
        area->resize(1000, 700);
        msg = new CMsgWnd;
        msg->CreateChild(area.get());
        choice = new CSelectWnd;
        choice->CreateChild(area.get());
        frame.messages = ConnectMessageWindows(msg, choice);
        area->show();
    }
    void TearDown() override { area.reset(); }

    QString Line(int i) const { return msg->Lines()[size_t(i)]->text(); }

    test::RecordingMainFrame frame;
    std::unique_ptr<QMdiArea> area;
    CMsgWnd* msg = nullptr;
    CSelectWnd* choice = nullptr;
};

TEST_F(MessageWindowTest, HoldsTheScriptUntilTheLastPageIsRead) {
    ShowMessage("one\\ntwo\\vthree");
    EXPECT_TRUE(msg->isVisible());
    // The frame holds the address of the window's field rather than a copy, so the window ends the
    // wait by itself when MessageDone becomes 1.
    EXPECT_EQ(frame.waitFlag, &msg->MessageDone);
    EXPECT_TRUE(frame.IsWaitPending());
    EXPECT_EQ(frame.partyInput, -1);
    EXPECT_EQ(Line(0), "one");
    EXPECT_EQ(Line(1), "two");

    KeyUp(msg->Client(), Qt::Key_Return);
    EXPECT_EQ(Line(0), "three");
    // The new page must also blank the second line, which still held "two".
    EXPECT_EQ(Line(1), "");
    EXPECT_TRUE(frame.IsWaitPending());

    KeyDown(msg->Client(), Qt::Key_Space);  // a press does nothing; the release advances
    EXPECT_TRUE(frame.IsWaitPending());
    KeyUp(msg->Client(), Qt::Key_Space);
    EXPECT_FALSE(msg->isVisible());
    EXPECT_EQ(msg->MessageDone, 1);
    EXPECT_EQ(frame.waitFlag, nullptr);
    EXPECT_FALSE(frame.IsWaitPending());
    EXPECT_EQ(frame.partyInput, 0);
}

TEST_F(MessageWindowTest, ClickAdvancesAndEmptyTextFinishesAtOnce) {
    ShowMessage("a\\vb");
    ClickUp(msg->Client());
    EXPECT_EQ(Line(0), "b");
    ClickUp(msg->Client());
    EXPECT_FALSE(frame.IsWaitPending());

    // With no page to show there is nothing to press, so the wait and the hold on the party must
    // be gone before ShowMessage returns; otherwise the script would stand still.
    ShowMessage("");
    EXPECT_FALSE(msg->isVisible());
    EXPECT_EQ(msg->MessageDone, 1);
    EXPECT_EQ(frame.waitFlag, nullptr);
    EXPECT_EQ(frame.partyInput, 0);
}

TEST_F(MessageWindowTest, SizeFollowsTheTextAndTheFace) {
    // The client width is the left edge of the text, plus 8 pixels per byte of the longest line,
    // plus 8. The third text has three two-byte characters and 33 single bytes, so 4 + 39 * 8 + 8
    // = 324. "hi" would need only 28, and there the minimum window width of 240 applies.
    struct Case {
        const char* text;
        int textLeft;
        int clientWidth;
        bool face;
    } cases[] = {
        {"\\f0102hello", 88, 0, true},  // 0: narrower than 240, widened with the window
        {"hi", 4, 0, false},
        {"\x82\xa0\x82\xa2\x82\xa4 and a rather longer line of text\\nshort", 4,
         4 + 39 * 8 + 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ShowMessage(c.text);
        EXPECT_EQ(msg->TextLeft, c.textLeft);
        EXPECT_EQ(msg->Lines()[0]->x(), c.textLeft);
        if (c.clientWidth) {
            EXPECT_EQ(msg->Client()->width(), c.clientWidth);
            EXPECT_GE(msg->width(), 240);
        } else {
            EXPECT_EQ(msg->width(), 240);
            // The client fills the window between two side borders of equal width, so the
            // difference is twice the left one.
            EXPECT_EQ(msg->width() - msg->Client()->width(), msg->widget()->frameGeometry().x() * 2);
        }
        // The height is the same for one line or two, with or without a face.
        EXPECT_EQ(msg->Client()->height(), 104);
        EXPECT_EQ(msg->FacePanelWidget()->isVisible(), c.face);
        while (frame.IsWaitPending()) KeyUp(msg->Client(), Qt::Key_Return);
    }
}

// The three templates would misuse two integer arguments in different ways: %s takes them for
// pointers, %n writes through one, and %*d consumes an additional value for the width. The text
// must still appear and the message must still finish.
TEST_F(MessageWindowTest, FaceTemplateGoesThroughTheCheckedFormatter) {
    // A template with conversions the face code cannot fill loads no picture.
    for (const char* tmpl : {"FACE\\%s%s.BMP", "FACE\\%n%02d.BMP", "FACE\\%*d.BMP"}) {
        SCOPED_TRACE(tmpl);
        std::vector<ListEntry> entries(1);
        // Copying at most size - 1 bytes leaves the last element of the array for the terminator.
        std::strncpy(entries[0].name.data(), tmpl, entries[0].name.size() - 1);
        FaceList.Assign(entries);
        ShowMessage("\\f0102hi");
        EXPECT_EQ(msg->FacePanelWidget()->PictureWidth, 0);
        EXPECT_EQ(Line(0), "hi");
        KeyUp(msg->Client(), Qt::Key_Return);
        EXPECT_FALSE(frame.IsWaitPending());
    }
    // FaceList outlives the fixture, and later tests also show texts with face codes.
    FaceList.Clear();
}

TEST_F(MessageWindowTest, ManualAdvanceLeavesTheTimerPending) {
    // "\s03", Enter after one second, and the timer still reads on two seconds later.
    ShowMessage("\\s03a\\vb\\vc");
    // The code stood on the first page, and showing that page has already started the timer.
    EXPECT_TRUE(msg->IsAutoAdvancePending());
    KeyUp(msg->Client(), Qt::Key_Return);
    EXPECT_EQ(Line(0), "b");
    EXPECT_TRUE(msg->IsAutoAdvancePending());
    // Calling the handler directly spares the test the three seconds. It turns the page from "b"
    // to "c" and uses up the timer, so the last page has to be closed by hand.
    msg->OnTimer(11);  // the automatic advance when it fires
    EXPECT_EQ(Line(0), "c");
    EXPECT_FALSE(msg->IsAutoAdvancePending());
    KeyUp(msg->Client(), Qt::Key_Return);
    EXPECT_FALSE(frame.IsWaitPending());
}

TEST_F(MessageWindowTest, ReleasingTheButtonAnywhereInsideAdvances) {
    ShowMessage("\\f0102a\\vb\\vc\\vd");
    // The click near the edge proves something only if the window is wider than its text needs,
    // hence the hard stop here.
    ASSERT_EQ(msg->width(), 240);  // widened past its text
    ClickUp(msg->FacePanelWidget());
    EXPECT_EQ(Line(0), "b");
    // Near the right edge of the widened window, far from any text.
    QPoint inside(msg->width() - 12, msg->height() / 2);
    // childAt finds the widget that a real release at this point would land on, and mapFrom turns
    // the window position into that widget's coordinates.
    QWidget* under = msg->childAt(inside);
    ASSERT_NE(under, nullptr);
    ClickUp(under, under->mapFrom(msg, inside));
    EXPECT_EQ(Line(0), "c");
    while (frame.IsWaitPending()) KeyUp(msg->Client(), Qt::Key_Return);
}

TEST_F(MessageWindowTest, ShowsItsOwnCursor) {
    const QCursor own = res::GameCursor(res::kCursorClickWait);
    // If the resource gave a plain shape, the comparisons below would have no pixmap or hot spot
    // of its own to check.
    ASSERT_EQ(own.shape(), Qt::BitmapCursor);
    EXPECT_EQ(msg->Client()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(msg->Client()->cursor().hotSpot(), own.hotSpot());
    // Compared as images because QPixmap has no equality of its own.
    EXPECT_EQ(msg->Client()->cursor().pixmap().toImage(), own.pixmap().toImage());
    EXPECT_EQ(msg->Lines()[0]->cursor().shape(), Qt::BitmapCursor);  // the lines show it too
}

// The second text arrives while the first still has a page to go. The hold stays at -1 instead of
// sinking to -2, the page "more" is dropped, and one Enter releases everything.
TEST_F(MessageWindowTest, SecondMessageKeepsOneHoldOnTheParty) {
    ShowMessage("first\\vmore");
    ShowMessage("second");
    EXPECT_EQ(frame.partyInput, -1);
    EXPECT_EQ(Line(0), "second");
    KeyUp(msg->Client(), Qt::Key_Return);
    EXPECT_FALSE(frame.IsWaitPending());
    EXPECT_EQ(frame.partyInput, 0);
}

TEST_F(MessageWindowTest, ChoiceSizesItsButtonsByTheLongerAnswer) {
    // Buttons are 8 pixels per character of the longer answer but at least 240: 40 characters give
    // 320, while 10 would give 80 and get 240. The client adds a margin of 4 on both sides.
    struct Case {
        std::string a, b;
        int clientWidth, buttonWidth;
    } cases[] = {
        {"abcd", "abcdefghij", 248, 240},
        {std::string(40, 'x'), "no", 328, 320},
    };
    for (const auto& c : cases) {
        ShowChoice(c.a.c_str(), c.b.c_str());
        EXPECT_EQ(choice->Client()->width(), c.clientWidth);
        EXPECT_EQ(choice->Button(CSelectWnd::kFirstId)->width(), c.buttonWidth);
        EXPECT_EQ(choice->Button(CSelectWnd::kSecondId)->geometry(), QRect(4, 57, c.buttonWidth, 27));
        // Answers the question so that the next case opens a new one.
        KeyUp(choice->Client(), Qt::Key_Return);
    }
}

TEST_F(MessageWindowTest, ChoiceAnswersByKeysAndButtons) {
    ShowMessage("question?");
    // Read while the message is still open, because the choice has to appear at the same place.
    QPoint messagePlace = msg->pos();
    KeyUp(msg->Client(), Qt::Key_Return);

    ShowChoice("yes", "no");
    EXPECT_EQ(choice->pos(), messagePlace);
    EXPECT_EQ(frame.waitFlag, &choice->ChoiceDone);
    EXPECT_TRUE(frame.IsWaitPending());
    KeyDown(choice->Client(), Qt::Key_Down);
    KeyDown(choice->Client(), Qt::Key_Down, true);  // holding Down answers nothing
    EXPECT_TRUE(frame.IsWaitPending());
    // As in the message window, the release acts and the press does not. It only moves the
    // selection; the answer waits for Enter.
    KeyUp(choice->Client(), Qt::Key_Down);
    EXPECT_TRUE(choice->IsSunken(CSelectWnd::kSecondId));
    EXPECT_FALSE(choice->IsSunken(CSelectWnd::kFirstId));
    KeyUp(choice->Client(), Qt::Key_Return);
    EXPECT_FALSE(frame.IsWaitPending());
    EXPECT_FALSE(choice->isVisible());
    // The second answer is stored as 0 and the first as 1, the reverse of their order on screen.
    EXPECT_EQ(LastChoice, 0);

    // The next question opens on the last answer; Enter takes the one shown sunken.
    ShowChoice("left", "right");
    EXPECT_TRUE(choice->IsSunken(CSelectWnd::kSecondId));
    KeyUp(choice->Client(), Qt::Key_Up);
    KeyUp(choice->Client(), Qt::Key_Return);
    EXPECT_EQ(LastChoice, 1);

    ShowChoice("left", "right");
    EXPECT_TRUE(choice->IsSunken(CSelectWnd::kFirstId));
    // A click selects and answers in one step, with no Enter after it, even though the other
    // button was the one shown sunken.
    choice->Button(CSelectWnd::kSecondId)->click();
    EXPECT_EQ(LastChoice, 0);
    EXPECT_EQ(frame.waitFlag, nullptr);
}

}  // namespace
}  // namespace qv
