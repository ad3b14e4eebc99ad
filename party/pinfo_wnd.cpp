/*
 * Shows one character's values in a child window that holds two panels, a compact one and a
 * detailed one with three tabbed pages, and displays one panel at a time. SetCharacter reads the
 * roster record and pushes its numbers into both panels and the pages, so switching panels only
 * changes visibility and size and needs no new data. The menu commands, the maximise button and a
 * double click on the caption meet in OnSysCommand, which sets PanelMode and then calls ShowPanel
 * and BuildSystemMenu to match it. SaveLayout and RestoreLayout carry place, mode and tab through
 * a flat array of integers whose slot order both must share.
 */
#include "party/pinfo_wnd.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdio>

#include "engine/lists.h"
#include "field/items.h"
#include "field/main_frame.h"
#include "field/roster.h"
#include "frame/controls.h"
#include "frame/picture.h"
#include "frame/sjis_text.h"
#include "platform/sjis.h"
#include "resources/party_images.h"

namespace qv {
namespace {

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}
QString Format(const char* format, int a) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, a);
    return QString::fromLatin1(buf);
}
// The buffer holds the worst case of the formats used here: two ints of 11 characters each, a
// slash and the terminator make 24 bytes. A longer format would be cut off by snprintf, not
// overrun the buffer.
QString Format(const char* format, int a, int b) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, a, b);
    return QString::fromLatin1(buf);
}

QLabel* Label(QWidget* parent, const QString& text, QRect r, Qt::Alignment align = Qt::AlignLeft) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QLabel* EdgedLabel(QWidget* parent, QRect r, Qt::Alignment align) {
    QLabel* l = Label(parent, QString(), r, align);
    l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return l;
}

CGauge* MakeGauge(QWidget* parent, QRect r, int id) {
    auto* g = new CGauge;
    g->Create(0, r, parent, id);
    return g;
}

// SetColors takes these as pairs, the filled part first and the remainder second. The lower bound
// of -1 puts a stat of 0 one step above the bottom of the range.
const QColor kStatFill(255, 255, 0), kStatRest(0, 0, 0);
const QColor kExpFill(0, 255, 255), kExpRest(0, 0, 255);
constexpr int kStatMin = -1, kStatMax = 999;

// The mannequin's half outlines (mirrored about x = 40) and its lines drawn as they stand.
const std::vector<std::vector<QPoint>> kMirrored = {
    {{0, 8}, {2, 8}, {5, 9}, {7, 11}, {8, 14}, {9, 17}, {9, 21}, {7, 26}, {5, 28}, {2, 29}, {0, 29}},
    {{0, 32}, {4, 31}, {6, 31}, {7, 32}, {8, 36}, {12, 40}, {12, 44}, {10, 51}, {7, 54}, {5, 54},
     {3, 52}, {3, 51}, {1, 49}, {0, 49}},
    {{15, 30}, {17, 32}, {19, 36}, {22, 47}, {22, 49}, {23, 52}, {22, 53}, {20, 53}, {18, 51},
     {14, 42}, {14, 41}, {11, 34}, {11, 32}, {13, 30}, {14, 30}},
    {{0, 53}, {1, 53}, {3, 55}, {3, 57}, {7, 61}, {7, 64}, {6, 77}, {5, 78}, {4, 83}, {3, 86}, {0, 89}},
    {{5, 89}, {19, 89}, {17, 84}, {14, 81}, {9, 81}, {7, 83}, {5, 88}},
};
// The long lines end at x = 95, beyond the 80-unit width that Polylines scales to, so the widget's
// clipping cuts them at its right edge. Their heights 0, 19, 38, 58 and 77 are matched to the five
// name boxes of CPInfoEquip: 19 scales to 20 pixels in the 103-pixel figure, which starts at 7,
// giving 27 beside a box top of 28. Moving the boxes means moving these lines too.
const std::vector<std::vector<QPoint>> kAsIs = {
    {{56, 8}, {57, 7}, {58, 6}, {62, 3}, {64, 3}, {63, 8}, {60, 7}, {58, 9}, {55, 9}, {54, 8},
     {53, 9}, {51, 9}, {50, 8}, {50, 7}, {52, 5}, {54, 7}, {55, 6}, {55, 5}, {57, 3}, {58, 0},
     {59, 3}, {58, 4}, {57, 5}, {56, 5}},
    {{53, 8}, {61, 0}, {95, 0}},
    {{41, 15}, {45, 19}, {95, 19}},
    {{41, 41}, {44, 38}, {95, 38}},
    {{61, 52}, {67, 58}, {95, 58}},
    {{20, 52}, {45, 77}, {95, 77}},
};

}  // namespace

// Each of the four values is truncated on its own, so (48, 4, 88, 10) becomes (84, 7, 154, 17),
// the last one down from 17.5. Rectangles that touch in units can therefore end up a pixel apart.
QRect DialogRect(int x, int y, int w, int h) {
    // The panels' font makes a dialog unit seven quarters of a pixel each way.
    return QRect(x * 7 / 4, y * 7 / 4, w * 7 / 4, h * 7 / 4);
}

// Brings the current values into ranges the gauges can show, while the maxima, level and
// thresholds pass through unchanged. A negative maximum counts as 0 for the clamp, because
// std::clamp requires its lower bound not to exceed the upper one.
PanelValues ClampPanelValues(int hp, int maxHp, int mp, int maxMp, int level, int exp,
                             int expStart, int expNext) {
    PanelValues v{};
    v.maxHp = maxHp;
    v.maxMp = maxMp;
    v.hp = std::clamp(hp, 0, std::max(maxHp, 0));
    v.mp = std::clamp(mp, 0, std::max(maxMp, 0));
    v.level = level;
    v.expStart = expStart;
    // Experience stops one short of the next threshold: with a start of 100 and a next of 250, a
    // value of 300 is shown as 249. If next is 0, the top falls back to the start and the result
    // is 100. The subtraction is done in 64 bits so that the smallest int cannot overflow.
    v.expNext = expNext;
    // A threshold that is not above the start keeps the range from turning round.
    const int64_t top = std::max<int64_t>(expStart, int64_t(expNext) - 1);
    v.exp = int(std::clamp<int64_t>(exp, expStart, top));
    return v;
}

// --- the two panels -------------------------------------------------------------------------

namespace {
void UsePanelFont(QWidget* w) {
    // The templates' small fixed font.
    QFont f = w->font();
    // The size is set in pixels because the labels sit in fixed pixel rectangles from DialogRect;
    // a point size would grow with the screen's resolution and no longer fit them.
    f.setPixelSize(11);
    w->setFont(f);
}
}  // namespace

// Both panels share this constructor, and the flag only picks widths, positions and control ids.
// The detailed form needs the wider text fields because SetValues writes "current/maximum" there,
// while the compact form writes the current value alone.
CPInfoPanel::CPInfoPanel(bool detailed, QSize units) : detailed_(detailed) {
    UsePanelFont(this);
    resize(DialogRect(0, 0, units.width(), units.height()).size());
    setFocusPolicy(Qt::StrongFocus);
    picture_ = new CPicture;
    picture_->Create(0, DialogRect(2, 2, 44, 60), this, detailed ? 1100 : 1094);
    const int nameWidth = detailed ? 88 : 58;
    name_ = EdgedLabel(this, DialogRect(48, 4, nameWidth, 10), Qt::AlignLeft);
    Label(this, QStringLiteral("HP"), DialogRect(48, 16, 8, 8));
    Label(this, QStringLiteral("MP"), DialogRect(48, 28, 8, 8));
    const int gaugeWidth = detailed ? 48 : 38;
    const int textX = detailed ? 108 : 94;
    const int textW = detailed ? 28 : 12;
    hpGauge_ = MakeGauge(this, DialogRect(56, 18, gaugeWidth, 6), detailed ? 1101 : 1095);
    mpGauge_ = MakeGauge(this, DialogRect(56, 30, gaugeWidth, 6), detailed ? 1102 : 1097);
    hpText_ = Label(this, QString(), DialogRect(textX, 16, textW, 8), Qt::AlignRight);
    mpText_ = Label(this, QString(), DialogRect(textX, 28, textW, 8), Qt::AlignRight);
    Label(this, QStringLiteral("LV"), DialogRect(48, 44, 8, 8));
    level_ = Label(this, QString(), DialogRect(56, 44, 12, 8), Qt::AlignRight);
    // The detailed panel has no room for this caption: its experience text starts at unit 76,
    // inside the 70 to 80 that the caption would take.
    if (!detailed) Label(this, QStringLiteral("EP"), DialogRect(70, 44, 10, 8));
    expText_ = detailed ? Label(this, QString(), DialogRect(76, 44, 60, 8), Qt::AlignRight)
                        : Label(this, QString(), DialogRect(80, 44, 26, 8), Qt::AlignRight);
    expGauge_ = MakeGauge(this, DialogRect(48, 54, detailed ? 88 : 58, 6), detailed ? 1181 : 1180);
    expGauge_->SetColors(kExpFill, kExpRest);
}

// Texts and gauges are both fed from the clamped copy, so they cannot disagree.
void CPInfoPanel::SetValues(const QString& name, const std::string& picture, int hp, int maxHp,
                            int mp, int maxMp, int level, int exp, int expStart, int expNext) {
    const PanelValues v = ClampPanelValues(hp, maxHp, mp, maxMp, level, exp, expStart, expNext);
    name_->setText(name);
    // The frame may come after the panels; the face takes the shared palette once it exists.
    if (!picture_->SharedPalette && gMainFrame) picture_->SetPalette(gMainFrame->GetGamePalette());
    picture_->LoadBitmapFile(picture);
    picture_->UpdateStretchMode();
    picture_->Redraw();
    if (detailed_) {
        hpText_->setText(Format("%d/%3d", v.hp, v.maxHp));
        mpText_->setText(Format("%d/%3d", v.mp, v.maxMp));
        expText_->setText(Format("%d/%5d", v.exp, v.expNext));
    } else {
        hpText_->setText(Format("%d", v.hp));
        mpText_->setText(Format("%d", v.mp));
        expText_->setText(Format("%d", v.exp));
    }
    level_->setText(Format("%d", v.level));
    hpGauge_->SetRange(0, v.maxHp);
    hpGauge_->SetPos(v.hp);
    mpGauge_->SetRange(0, v.maxMp);
    mpGauge_->SetPos(v.mp);
    // The upper end gets the same guard as the clamp, so the range never runs backwards. Since
    // v.exp stays below expNext whenever expNext lies above the start, the bar does not reach its
    // end within a level.
    expGauge_->SetRange(v.expStart, std::max(v.expStart, v.expNext));
    expGauge_->SetPos(v.exp);
    hpGauge_->Redraw();
    mpGauge_->Redraw();
    expGauge_->Redraw();
}

void CPInfoPanel::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape would only hide the panel and leave the window empty; they do nothing.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

CPInfoSimple::CPInfoSimple() : CPInfoPanel(false, QSize(107, 65)) {}

// --- the detailed panel's pages -------------------------------------------------------------

CPInfoStatus::CPInfoStatus() {
    UsePanelFont(this);
    resize(DialogRect(0, 0, 129, 52).size());
    static const char* kNames[12] = {"STR", "VIT", "DEX", "REF", "WIL", "INT",
                                     "ATK", "DEF", "ART", "SPD", "MGC", "MGR"};
    static const int kGaugeIds[12] = {1129, 1130, 1139, 1131, 1132, 1133,
                                      1134, 1135, 1140, 1136, 1137, 1138};
    // Entries 0 to 5 fill the left column and 6 to 11 the right one, in the same six rows. Entry
    // 8, for example, lands at x = 68, y = 4 + 8 * 2 = 20. SetStats relies on this order.
    for (int k = 0; k < 12; ++k) {
        const int x = k < 6 ? 0 : 68, y = 4 + 8 * (k % 6);
        Label(this, QString::fromLatin1(kNames[k]), DialogRect(x, y - 1, 16, 8));
        gauges_[size_t(k)] = MakeGauge(this, DialogRect(x + 16, y, 32, 6), kGaugeIds[k]);
        gauges_[size_t(k)]->SetColors(kStatFill, kStatRest);
        gauges_[size_t(k)]->SetRange(kStatMin, kStatMax);
        values_[size_t(k)] = Label(this, QString(), DialogRect(x + 48, y - 1, 12, 8), Qt::AlignRight);
    }
}

void CPInfoStatus::SetStats(const std::array<int, 12>& v) {
    // The arguments pair each base value with its combat value.
    for (int i = 0; i < 6; ++i) {
        for (int side = 0; side < 2; ++side) {
            // Turns the interleaved input into column order: with i = 2 and side = 1, v[5] goes to
            // entry 8, the row labelled ART, next to DEX in entry 2. SetCharacter builds its array
            // in the same interleaved way, so the two must change together.
            const int k = side * 6 + i;
            const int shown = ShownStat(v[size_t(2 * i + side)]);
            values_[size_t(k)]->setText(Format("%d", shown));
            gauges_[size_t(k)]->SetPos(shown);
            gauges_[size_t(k)]->Redraw();
        }
    }
}

CPInfoSkill::CPInfoSkill() {
    UsePanelFont(this);
    resize(DialogRect(0, 0, 129, 64).size());
    static const int kGaugeIds[11] = {1119, 1120, 1121, 1122, 1123, 1129,
                                      1124, 1125, 1126, 1127, 1128};
    // The first six entries are the weapon column and the last five the magic column, which starts
    // four units lower. SetCharacter fills its array with the same split at index 6.
    for (int k = 0; k < 11; ++k) {
        const bool weapon = k < 6;
        const int x = weapon ? 0 : 68;
        const int y = weapon ? 8 + 8 * k : 12 + 8 * (k - 6);
        auto* icon = new QLabel(this);
        // The sixth weapon icon stands at 43 instead of the 41 that its row (y = 48) would give,
        // two units lower than the others relative to their gauges.
        icon->setGeometry(DialogRect(x, weapon && k == 5 ? 50 - 7 : y - 7, 12, 14));
        icon->setPixmap(QPixmap::fromImage(res::DrawSkillIcon(res::kFirstSkillIcon + k)));
        gauges_[size_t(k)] = MakeGauge(this, DialogRect(x + 12, y, 32, 6), kGaugeIds[k]);
        gauges_[size_t(k)]->SetColors(kStatFill, kStatRest);
        gauges_[size_t(k)]->SetRange(kStatMin, kStatMax);
        values_[size_t(k)] = Label(this, QString(), DialogRect(x + 44, y - 1, 16, 8), Qt::AlignRight);
    }
}

void CPInfoSkill::SetSkills(const std::array<int, 11>& v) {
    for (int k = 0; k < 11; ++k) {
        const int shown = ShownStat(v[size_t(k)]);
        values_[size_t(k)]->setText(Format("%3d", shown));
        gauges_[size_t(k)]->SetPos(shown);
        gauges_[size_t(k)]->Redraw();
    }
}

// Scales the outlines from their 80 by 96 grid to the widget's size. Each half outline yields two
// lines, one for either side of x = 40: in a 160 by 192 client the point (5, 9) becomes (90, 18)
// and (70, 18). Integer division truncates, so the two halves can differ by a pixel at other
// sizes.
std::vector<std::vector<QPoint>> CFigure::Polylines(QSize client) {
    const int w = client.width(), h = client.height();
    auto scale = [&](int x, int y) { return QPoint(x * w / 80, y * h / 96); };
    std::vector<std::vector<QPoint>> out;
    for (const auto& half : kMirrored) {
        for (int side : {1, -1}) {
            std::vector<QPoint> line;
            for (QPoint p : half) line.push_back(scale(40 + side * p.x(), p.y()));
            out.push_back(std::move(line));
        }
    }
    for (const auto& l : kAsIs) {
        std::vector<QPoint> line;
        for (QPoint p : l) line.push_back(scale(p.x(), p.y()));
        out.push_back(std::move(line));
    }
    return out;
}

void CFigure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const auto lines = Polylines(size());
    // Embossed: the highlight one pixel down and right, the shadow in place.
    p.setPen(QPen(palette().light().color(), 1));
    for (const auto& l : lines) {
        std::vector<QPoint> shifted;
        for (QPoint q : l) shifted.push_back(q + QPoint(1, 1));
        p.drawPolyline(shifted.data(), int(shifted.size()));
    }
    // The shadow is drawn last so that it stays whole where the shifted highlight crosses it.
    p.setPen(QPen(palette().dark().color(), 1));
    for (const auto& l : lines) p.drawPolyline(l.data(), int(l.size()));
}

CPInfoEquip::CPInfoEquip() {
    UsePanelFont(this);
    resize(DialogRect(0, 0, 129, 65).size());
    figure_ = new CFigure;
    figure_->setParent(this);
    figure_->setGeometry(DialogRect(7, 4, 45, 59));
    static const int kY[5] = {4, 16, 28, 40, 52};
    for (int s = 0; s < 5; ++s) names_[size_t(s)] = EdgedLabel(this, DialogRect(64, kY[s], 64, 10), Qt::AlignHCenter);
}

void CPInfoEquip::SetNames(const std::array<QString, 5>& names) {
    for (int s = 0; s < 5; ++s) names_[size_t(s)]->setText(names[size_t(s)]);
}

CPInfoDetail::CPInfoDetail() : CPInfoPanel(true, QSize(137, 153)) {
    tabs_ = new CTabView;
    tabs_->Create(0, DialogRect(2, 66, 132, 84), this, 1117);
    tabs_->setFont(font());
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    tabs_->InsertItem(0, Utf8("ｽﾃｰﾀｽ"));
    tabs_->InsertItem(1, Utf8("熟練度"));
    tabs_->InsertItem(2, Utf8("装備品"));
    tabs_->SetCurSel(0);
    equip_ = new CPInfoEquip;
    skill_ = new CPInfoSkill;
    status_ = new CPInfoStatus;
    // The pages are children of the panel, not of the tab bar, so shrinking the bar afterwards
    // does not clip them. PlacePage runs while the bar still has its full rectangle; keep it ahead
    // of the resize.
    for (QWidget* page : {static_cast<QWidget*>(equip_), static_cast<QWidget*>(skill_),
                          static_cast<QWidget*>(status_)}) {
        page->setParent(this);
        page->move(tabs_->pos());
        tabs_->PlacePage(page);
    }
    // The tab bar is only as high as its tabs; the pages sit in the area below them.
    tabs_->resize(tabs_->width(), tabs_->sizeHint().height());
    // The signal is connected only after the first tab was selected, so OnSelChange has not run
    // yet. Hiding these two by hand leaves the status page as the one that appears with the panel.
    equip_->hide();
    skill_->hide();
    QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int) { OnSelChange(); });
}

void CPInfoDetail::OnSelChange() {
    const int tab = tabs_->GetCurSel();
    status_->setVisible(tab == 0);
    skill_->setVisible(tab == 1);
    equip_->setVisible(tab == 2);
}

// QTabBar reports currentChanged only when the index really changes, so the pages are also updated
// directly. When the signal does fire, OnSelChange runs twice with the same result.
void CPInfoDetail::SelectTab(int tab) {
    tabs_->SetCurSel(tab);
    OnSelChange();
}

int CPInfoDetail::SelectedTab() const {
    return tabs_->GetCurSel();
}

// --- the window -----------------------------------------------------------------------------

CPInfoWnd::CPInfoWnd() : CGameChild("CPInfoWnd", QString::fromUtf8("パラメータ"), Frame::Minimisable) {
    client_ = new QWidget;
    setWidget(client_);
    detail_ = new CPInfoDetail;
    detail_->setParent(client_);
    detail_->hide();
    simple_ = new CPInfoSimple;
    simple_->setParent(client_);
    QMenu* menu = systemMenu();
    // The stock entries are found by their translated text, using the same context that
    // QMdiSubWindow translates them in. They are hidden rather than removed, as the menu belongs
    // to the base class.
    for (QAction* a : menu->actions()) {
        const QString t = a->text();
        if (t == QMdiSubWindow::tr("&Close") || t == QMdiSubWindow::tr("Ma&ximize") ||
            t == QMdiSubWindow::tr("&Size"))
            a->setVisible(false);
    }
    menu->addSeparator();
    detailedAction_ = menu->addAction(Utf8("詳細表示(&D)"));
    detailedAction_->setStatusTip(Utf8("詳細ｳｨﾝﾄﾞｳに切り替える"));
    compactAction_ = menu->addAction(Utf8("簡略表示(&S)"));
    compactAction_->setStatusTip(Utf8("簡略ｳｨﾝﾄﾞｳに切り替える"));
    QObject::connect(detailedAction_, &QAction::triggered, this, [this] { OnSysCommand(kScDetailed); });
    QObject::connect(compactAction_, &QAction::triggered, this, [this] { OnSysCommand(kScCompact); });
    BuildSystemMenu(PanelMode == 0, PanelMode == 1);
    ShowPanel(0);
}

QAction* CPInfoWnd::PanelAction(int command) const {
    return command == kScDetailed ? detailedAction_ : command == kScCompact ? compactAction_ : nullptr;
}

// Callers pass the state for each command: normally only the command leading to the other panel is
// enabled, and while the window is minimised neither is.
void CPInfoWnd::BuildSystemMenu(bool detailedEnabled, bool compactEnabled) {
    detailedAction_->setEnabled(detailedEnabled);
    compactAction_->setEnabled(compactEnabled);
}

// Zero selects the compact panel, anything else the detailed one. PanelMode and the menu are left
// alone, so callers set them to match.
void CPInfoWnd::ShowPanel(int mode) {
    QWidget* shown = mode ? static_cast<QWidget*>(detail_) : simple_;
    QWidget* other = mode ? static_cast<QWidget*>(simple_) : detail_;
    other->hide();
    shown->move(0, 0);
    // The fixed client size follows the new panel before the window itself is resized, so the old
    // panel's limits do not stand in the way. With a frame of 4 and a title of 20, the compact
    // panel of 187 by 113 gives a window of 195 by 137.
    client_->setFixedSize(shown->size());
    // The window keeps its place and takes the panel's size.
    const QPoint at = pos();
    const int frameWidth = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    resize(shown->width() + 2 * frameWidth, shown->height() + title + frameWidth);
    move(at);
    shown->show();
}

void CPInfoWnd::OnSysCommand(int command) {
    switch (command) {
        // Maximise means "the other panel": it calls this method again with the command for the
        // mode not in use, so the minimised check below applies to it as well.
        case kScMaximize: OnSysCommand(PanelMode == 1 ? kScCompact : kScDetailed); return;
        case kScDetailed:
        case kScCompact:
            if (isMinimized()) return;
            PanelMode = command == kScDetailed ? 1 : 0;
            ShowPanel(PanelMode);
            BuildSystemMenu(PanelMode == 0, PanelMode == 1);
            return;
        case kScMinimize: showMinimized(); return;
        case kScRestore: showNormal(); return;
        default: return;  // closing is swallowed
    }
}

// Turns window state changes into panel changes. Both setWindowState and setWindowFlags can raise
// further events from inside this handler, and restoring_ makes those nested calls return after
// the base class has seen them.
void CPInfoWnd::changeEvent(QEvent* e) {
    CGameChild::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || restoring_) return;
    const Qt::WindowStates state = windowState();
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    if (state & Qt::WindowMaximized) {
        // The maximise button switches the panel instead (Qt may report the change twice).
        restoring_ = true;
        setWindowState(state & ~Qt::WindowMaximized);
        restoring_ = false;
        // Toggles only on the step into the maximised state; a repeated report, whose old state
        // already has the flag, would otherwise switch the panel straight back.
        if (!(old & Qt::WindowMaximized)) OnSysCommand(kScMaximize);
        return;
    }
    const bool minimized = state & Qt::WindowMinimized;
    // Changes that leave the minimised flag as it was need neither new buttons nor a new menu.
    if (minimized == bool(old & Qt::WindowMinimized)) return;
    restoring_ = true;
    // A minimised window has no maximise button and neither panel command.
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowMinimizeButtonHint;
    if (!minimized) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    if (minimized) {
        BuildSystemMenu(false, false);
    } else {
        BuildSystemMenu(PanelMode == 0, PanelMode == 1);
        ShowPanel(PanelMode);
    }
    restoring_ = false;
}

void CPInfoWnd::showEvent(QShowEvent* e) {
    CGameChild::showEvent(e);
    // Placing waits for the first show because it needs the MDI area and its viewport width.
    // Clearing the flag makes it happen once, so a window the player has moved is not pulled back
    // when shown again.
    if (!placeByDefault_ || !mdiArea()) return;
    // Without a saved place the four line up down the right of the frame, in their order.
    placeByDefault_ = false;
    // Counts the windows of this class created before this one. In a viewport 1000 wide, the third
    // window of 195 by 137 goes to x = 805, y = 274; a viewport narrower than the window gives x =
    // 0.
    int index = 0;
    for (QMdiSubWindow* w : mdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        if (w == this) break;
        if (dynamic_cast<CPInfoWnd*>(w)) ++index;
    }
    move(std::max(0, mdiArea()->viewport()->width() - width()), index * height());
}

void CPInfoWnd::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click on the caption toggles the panels, as the maximise button does.
    if (e->button() == Qt::LeftButton && !isMinimized() &&
        e->position().toPoint().y() < contentsRect().top()) {
        OnSysCommand(kScMaximize);
        e->accept();
        return;
    }
    CGameChild::mouseDoubleClickEvent(e);
}

// An id without a roster record leaves the window as it was, including character_. Otherwise both
// panels are filled, the hidden one too, because ShowPanel does not fetch any values.
void CPInfoWnd::SetCharacter(int id) {
    const CharacterRecord* c = RosterRecord(id);
    if (!c) return;
    character_ = id;
    const QString name = SjisText(UserNameList.Name(id));
    // Without a name list the window keeps its own caption.
    setWindowTitle(name.isEmpty() ? QString::fromUtf8("パラメータ") : name);
    const std::string picture = FaceFileName(id, 0).value_or(std::string());
    for (CPInfoPanel* panel : {static_cast<CPInfoPanel*>(simple_), static_cast<CPInfoPanel*>(detail_)})
        panel->SetValues(name, picture, c->hp, c->maxHp, c->mp, c->maxMp, c->level, c->exp,
                         c->expLevelStart, c->expNext);
    // Base values go to the even places and combat values to the odd ones, the pairing SetStats
    // unpicks.
    std::array<int, 12> stats{};
    for (int i = 0; i < 6; ++i) {
        stats[size_t(2 * i)] = c->base[size_t(i)];
        stats[size_t(2 * i + 1)] = c->combat[size_t(i)];
    }
    detail_->Status()->SetStats(stats);
    std::array<int, 11> skills{};
    for (int i = 0; i < kWeaponSkillCount; ++i) skills[size_t(i)] = c->weapon[size_t(i)];
    for (int i = 0; i < kMagicSkillCount; ++i) skills[size_t(6 + i)] = c->magic[size_t(i)];
    detail_->Skill()->SetSkills(skills);
    // The names start out empty, so a slot holding item 0 clears whatever name was shown there
    // before.
    std::array<QString, 5> names;
    for (int s = 0; s < kEquipSlotCount; ++s)
        if (c->equip[size_t(s)] != 0) names[size_t(s)] = SjisText(FindItem(int16_t(c->equip[size_t(s)])).Name());
    detail_->Equip()->SetNames(names);
}

// Tells whether a screen point falls on the part of this window's client area that the player can
// actually see. The caption and frame do not count, nor do parts scrolled or moved outside the MDI
// viewport.
bool CPInfoWnd::HitsScreenPoint(int x, int y) const {
    if (!isVisible() || isMinimized()) return false;
    const QPoint screen(x, y);
    if (!client_->rect().contains(client_->mapFromGlobal(screen))) return false;
    QMdiArea* area = mdiArea();
    if (!area) return true;
    if (!area->viewport()->rect().contains(area->viewport()->mapFromGlobal(screen))) return false;
    // Windows above this one cover what lies under them.
    const auto stack = area->subWindowList(QMdiArea::StackingOrder);
    auto self = std::find(stack.begin(), stack.end(), this);
    for (auto it = self == stack.end() ? stack.end() : self + 1; it != stack.end(); ++it) {
        QMdiSubWindow* w = *it;
        if (w->isVisible() && w->geometry().contains(w->parentWidget()->mapFromGlobal(screen)))
            return false;
    }
    return true;
}

// The caller's array must have room for kLayoutCount values. Minimised is tested before hidden, so
// a window that is both is saved as 2 and keeps that state through RestoreLayout.
void CPInfoWnd::SaveLayout(int* count, int32_t* data) const {
    const QRect g = geometry();
    const int32_t show = isMinimized() ? 2 : (isHidden() ? 0 : 1);
    // QRect::right() is the last pixel inside, so 1 is added to store the edge just past it: left
    // 805 and width 195 give 999, saved as 1000. RestoreLayout reads only slots 1, 6, 7, 10 and
    // 11; the size comes from the panel.
    const int32_t v[kLayoutCount] = {0,        show,     -1,           -1,
                                     -1,       -1,       g.left(),     g.top(),
                                     g.right() + 1, g.bottom() + 1, PanelMode, detail_->SelectedTab()};
    std::copy(std::begin(v), std::end(v), data);
    *count = kLayoutCount;
}

// With any other count the data is not read at all, and the next show places the window by
// default.
void CPInfoWnd::RestoreLayout(int count, const int32_t* data) {
    if (count != kLayoutCount) {
        placeByDefault_ = true;
        hide();
        return;
    }
    // This must be cleared before showMinimized below, whose show event would otherwise move the
    // window away from the saved place.
    placeByDefault_ = false;
    // Shown normally means hidden until the party fills it; minimised stays minimised.
    int32_t show = data[1];
    if (show == 1 || show == 4 || show == 5 || show == 8 || show == 9) show = 0;
    move(data[6], data[7]);
    // Values from the saved data are brought into range here: any mode other than 1 means compact,
    // and a tab number such as 7 becomes 2.
    PanelMode = data[10] == 1 ? 1 : 0;
    ShowPanel(PanelMode);
    BuildSystemMenu(PanelMode == 0, PanelMode == 1);
    detail_->SelectTab(std::clamp(data[11], 0, 2));
    if (show == 2 || show == 6 || show == 7) showMinimized();
    // Hiding comes last for every show value, so a minimised window keeps its minimised state but
    // is not visible yet.
    hide();
}

}  // namespace qv
