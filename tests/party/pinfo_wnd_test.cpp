/*
 * Tests the window that shows one character's parameters, from the clamping of the numbers to the
 * window's behaviour inside a QMdiArea. SetCharacter reads a character's record, limits the values
 * and passes them to both a compact and a detailed panel, of which one is visible at a time. The
 * remaining tests cover the scaling of the figure's lines, the ways to switch panels, saving and
 * restoring the layout, and whether a screen point hits the window. Changes to a record show only
 * after SetCharacter is called again.
 */
#include "party/pinfo_wnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QKeyEvent>
#include <QMouseEvent>

#include "engine/lists.h"
#include "frame/controls.h"
#include "frame/frame_app.h"
#include "frame/picture.h"
#include "support/name_lists.h"
#include "support/party_fixture.h"

namespace qv {
namespace {

// Each test gets one visible window in a fresh area, showing the compact panel.
class PInfoWndTest : public test::PartyFixture {
protected:
    void SetUp() override {
        test::EnsureGameApplication();
        PartyFixture::SetUp();
        // Names exist for characters 0 to 2 only.
        UserNameList = test::MakeList({"Rio", "Nagi", "Touma"});
        area_ = std::make_unique<QMdiArea>();
        area_->resize(800, 600);
        area_->show();
        wnd_ = new CPInfoWnd;
        wnd_->CreateChild(area_.get());
        wnd_->move(10, 10);
        wnd_->show();
    }
    // The windows go with the area before the names and the party data are cleared.
    void TearDown() override {
        area_.reset();
        UserNameList.Clear();
        PartyFixture::TearDown();
    }
    std::unique_ptr<QMdiArea> area_;
    CPInfoWnd* wnd_ = nullptr;
};

// Needs no window or fixture, since the clamping is a plain function. Hp is held within 0 and its
// maximum, and experience within the level's start and one below the next threshold.
TEST(PanelValues, ClampsForDisplay) {
    struct Case {
        int hp, maxHp, exp, start, next;
        int wantHp, wantExp;
    } cases[] = {
        {50, 100, 150, 100, 200, 50, 150},  {150, 100, 50, 100, 200, 100, 100},
        {-5, 100, 200, 100, 200, 0, 199},   {10, 100, 999, 100, 200, 10, 199},
        {10, 100, 500, 300, 300, 10, 300},  // no room above the start: held at the start
        {10, 100, 500, 300, 100, 10, 300},  {10, -3, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // The lower bound wins where the bounds cross. With start and next both 300 the upper
        // bound would be 299, yet the result is 300; with a maximum of -3 the hp becomes 0. The
        // three numbers in the middle are the same for all cases.
        PanelValues v = ClampPanelValues(c.hp, c.maxHp, 0, 10, 1, c.exp, c.start, c.next);
        EXPECT_EQ(v.hp, c.wantHp) << c.hp << " " << c.maxHp;
        EXPECT_EQ(v.exp, c.wantExp) << c.exp << " " << c.start << " " << c.next;
    }
}

// Fills the record with values beyond their limits on purpose and checks that both panels show the
// limited ones.
TEST_F(PInfoWndTest, ShowsTheCharactersValues) {
    CharacterRecord& c = C(1);
    // 250 of 200 is shown as 200, mp of -4 as 0, and experience of 50 as the level's start, 100.
    c.hp = 250;
    c.maxHp = 200;
    c.mp = -4;
    c.maxMp = 30;
    c.level = 7;
    c.exp = 50;
    c.expLevelStart = 100;
    c.expNext = 400;
    c.base[kStr] = 1200;
    c.combat[kAtk] = 35;
    c.combat[kMgr] = -1;
    c.weapon[kSword] = 5;
    c.magic[kSaturn] = 1500;
    c.equip[kSlotHead] = 1301;
    wnd_->SetCharacter(1);
    EXPECT_EQ(wnd_->windowTitle(), QStringLiteral("Nagi"));
    CPInfoSimple* s = wnd_->Simple();
    EXPECT_EQ(s->NameText(), QStringLiteral("Nagi"));
    EXPECT_EQ(s->HpText(), QStringLiteral("200"));
    EXPECT_EQ(s->MpText(), QStringLiteral("0"));
    EXPECT_EQ(s->ExpText(), QStringLiteral("100"));
    EXPECT_EQ(s->LevelText(), QStringLiteral("7"));
    EXPECT_EQ(s->ExpGauge()->GaugeMin, 100);
    EXPECT_EQ(s->ExpGauge()->GaugeMax, 400);
    // The gauge runs from 100 to 400, so a position of 100 is its lower end.
    EXPECT_EQ(s->ExpGauge()->GaugePos, 100);  // empty
    EXPECT_EQ(s->HpGauge()->GaugePos, 200);
    CPInfoDetail* d = wnd_->Detail();
    EXPECT_EQ(d->HpText(), QStringLiteral("200/200"));
    // The detailed panel pads the maximum with spaces, mp to three places and experience to five,
    // so the spaces in these strings count.
    EXPECT_EQ(d->MpText(), QStringLiteral("0/ 30"));
    EXPECT_EQ(d->ExpText(), QStringLiteral("100/  400"));
    // Values above 999 are shown as 999, in the text and on the gauge alike.
    EXPECT_EQ(d->Status()->Text(kStr), QStringLiteral("999"));
    EXPECT_EQ(d->Status()->Gauge(kStr)->GaugePos, 999);
    EXPECT_EQ(d->Status()->Gauge(kStr)->GaugeMax, 999);
    EXPECT_EQ(d->Status()->Gauge(kStr)->GaugeMin, -1);
    // The page numbers its rows straight through: six base values first, then the combat values
    // from 6 on. The skill page does the same with weapons and magic.
    EXPECT_EQ(d->Status()->Text(6 + kAtk), QStringLiteral("35"));
    // Negative combat values are shown as they are and not raised to 0.
    EXPECT_EQ(d->Status()->Text(6 + kMgr), QStringLiteral("-1"));
    EXPECT_EQ(d->Skill()->Text(kSword), QStringLiteral("  5"));
    EXPECT_EQ(d->Skill()->Text(6 + kSaturn), QStringLiteral("999"));
    EXPECT_EQ(d->Equip()->Name(kSlotHead), QStringLiteral("item"));
    // An empty slot shows no name.
    EXPECT_EQ(d->Equip()->Name(kSlotBody), QString());
    // At or above the next threshold it shows one less.
    c.exp = 900;
    // The panels hold what they were last given, so the changed record has to be set again. 900 is
    // over the threshold of 400 and shows as 399.
    wnd_->SetCharacter(1);
    EXPECT_EQ(s->ExpText(), QStringLiteral("399"));
}

// The points are laid out for a figure of 80 by 96 and scaled to the size asked for.
TEST_F(PInfoWndTest, MannequinPointsScaleToTheFigure) {
    const auto at80 = CFigure::Polylines(QSize(80, 96));
    ASSERT_EQ(at80.size(), 16u);  // five mirrored halves twice, six lines as they are
    EXPECT_EQ(at80[0].front(), QPoint(40, 8));  // the head, right half
    EXPECT_EQ(at80[0][1], QPoint(42, 8));
    // Mirroring is about the middle line at x = 40, so 42 becomes 38. A half and its mirror stand
    // next to each other in the list.
    EXPECT_EQ(at80[1][1], QPoint(38, 8));  // and its mirror
    EXPECT_EQ(at80[15], (std::vector<QPoint>{{20, 52}, {45, 77}, {95, 77}}));  // the Right line
    const auto half = CFigure::Polylines(QSize(40, 48));
    // Scaling uses whole numbers and cuts off the rest: 45 * 40 / 80 is 22, 95 * 40 / 80 is 47 and
    // 77 * 48 / 96 is 38.
    EXPECT_EQ(half[15], (std::vector<QPoint>{{10, 26}, {22, 38}, {47, 38}}));
    EXPECT_EQ(half[2][1], QPoint(22, 15));  // torso (4, 31) mirrored right: 44 * 40 / 80, 31 * 48 / 96
}

// Goes through the ways of switching in one run, so each step starts from the panel the previous
// one left. The command for the panel already showing is greyed.
TEST_F(PInfoWndTest, PanelsSwitchByCommandCaptionAndMaximise) {
    const QSize compact = wnd_->size();
    const QPoint at = wnd_->pos();
    EXPECT_TRUE(wnd_->Simple()->isVisible());
    EXPECT_TRUE(wnd_->PanelAction(CPInfoWnd::kScDetailed)->isEnabled());
    EXPECT_FALSE(wnd_->PanelAction(CPInfoWnd::kScCompact)->isEnabled());
    // A double click on the caption shows the detailed panel, the window grows in place.
    const QPointF onCaption(wnd_->width() / 2, 5);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, onCaption, wnd_->mapToGlobal(onCaption),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd_, &dbl);
    EXPECT_EQ(wnd_->PanelMode, 1);
    EXPECT_TRUE(wnd_->Detail()->isVisible());
    EXPECT_FALSE(wnd_->Simple()->isVisible());
    EXPECT_GT(wnd_->height(), compact.height());
    EXPECT_EQ(wnd_->pos(), at);
    EXPECT_FALSE(wnd_->PanelAction(CPInfoWnd::kScDetailed)->isEnabled());
    // The maximise button toggles back.
    wnd_->showMaximized();
    EXPECT_EQ(wnd_->PanelMode, 0);
    EXPECT_FALSE(wnd_->isMaximized());
    EXPECT_EQ(wnd_->size(), compact);
    // Minimised: both commands grey; restored: back.
    wnd_->showMinimized();
    EXPECT_FALSE(wnd_->PanelAction(CPInfoWnd::kScDetailed)->isEnabled());
    EXPECT_FALSE(wnd_->PanelAction(CPInfoWnd::kScCompact)->isEnabled());
    // Sent directly although its action is greyed. The panel must not switch while minimised.
    wnd_->OnSysCommand(CPInfoWnd::kScDetailed);
    EXPECT_EQ(wnd_->PanelMode, 0);
    wnd_->showNormal();
    EXPECT_TRUE(wnd_->PanelAction(CPInfoWnd::kScDetailed)->isEnabled());
    // Enter and Escape leave the compact panel where it is.
    wnd_->Simple()->setFocus();
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(wnd_->Simple(), &press);
    }
    EXPECT_TRUE(wnd_->Simple()->isVisible());
    // Tabs show their own page alone.
    wnd_->OnSysCommand(CPInfoWnd::kScDetailed);
    // Page 2 is the equipment; page 0 is the status and page 1 the skills.
    wnd_->Detail()->SelectTab(2);
    EXPECT_TRUE(wnd_->Detail()->Equip()->isVisible());
    EXPECT_FALSE(wnd_->Detail()->Status()->isVisible());
}

TEST_F(PInfoWndTest, LayoutComesBackHiddenOrMinimised) {
    wnd_->OnSysCommand(CPInfoWnd::kScDetailed);
    wnd_->Detail()->SelectTab(1);
    // Twelve numbers make up a layout, and SaveLayout fills them all.
    std::array<int32_t, 12> data{};
    int count = 0;
    wnd_->SaveLayout(&count, data.data());
    ASSERT_EQ(count, 12);
    // The last two hold the panel and the selected tab.
    EXPECT_EQ(data[10], 1);
    EXPECT_EQ(data[11], 1);
    auto* other = new CPInfoWnd;
    other->CreateChild(area_.get());
    other->show();
    // The window is shown beforehand so that the check below proves that restoring hides it.
    other->RestoreLayout(count, data.data());
    EXPECT_FALSE(other->isVisible());  // the party shows it
    EXPECT_EQ(other->PanelMode, 1);
    EXPECT_EQ(other->Detail()->SelectedTab(), 1);
    EXPECT_EQ(other->pos(), QPoint(data[6], data[7]));
    // Qt reports a child as visible only when its parents are shown, so the tab page can be
    // checked only after this.
    other->show();
    EXPECT_TRUE(other->Detail()->Skill()->isVisible());
    data[1] = 2;  // saved minimised
    other->RestoreLayout(count, data.data());
    // The minimised state is kept while the window is hidden and takes effect when it is shown.
    other->show();
    EXPECT_TRUE(other->isMinimized());
    other->show();
    // One number short, so the layout is not taken, but the window is hidden all the same.
    other->RestoreLayout(11, data.data());
    EXPECT_FALSE(other->isVisible());
    // With no saved place it comes up by the right edge, below the windows made before it.
    auto* third = new CPInfoWnd;
    third->CreateChild(area_.get());
    third->RestoreLayout(0, data.data());
    third->show();
    EXPECT_EQ(third->x(), area_->viewport()->width() - third->width());
    // Two windows were made before this one, so it sits two window heights down.
    EXPECT_EQ(third->y(), 2 * third->height());
}

// The test takes screen coordinates and must say yes only where the client area can really be
// seen.
TEST_F(PInfoWndTest, HitsOnlyItsVisibleClientArea) {
    QWidget* client = wnd_->widget();
    const QPoint inside = client->mapToGlobal(client->rect().center());
    EXPECT_TRUE(wnd_->HitsScreenPoint(inside.x(), inside.y()));
    // Three pixels from the top is still the caption, which does not count as a hit.
    const QPoint caption = wnd_->mapToGlobal(QPoint(wnd_->width() / 2, 3));
    EXPECT_FALSE(wnd_->HitsScreenPoint(caption.x(), caption.y()));
    // Another window on top covers it.
    auto* cover = new CPInfoWnd;
    cover->CreateChild(area_.get());
    cover->show();
    cover->move(wnd_->pos());
    // Placed on the same spot and brought to the front, so it lies over the point.
    cover->raise();
    EXPECT_FALSE(wnd_->HitsScreenPoint(inside.x(), inside.y()));
    // Only visible windows cover anything: once this one is hidden the same point hits again.
    cover->hide();
    EXPECT_TRUE(wnd_->HitsScreenPoint(inside.x(), inside.y()));
    wnd_->hide();
    EXPECT_FALSE(wnd_->HitsScreenPoint(inside.x(), inside.y()));
}

}  // namespace
}  // namespace qv
