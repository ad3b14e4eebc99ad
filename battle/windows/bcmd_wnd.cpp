/*
 * Builds the battle command page from fixed rectangles and passes the player's selections on to
 * the model. OnInitDialog creates the views, Setup fills the member's column and Start shows the
 * first page; after that each Step asks the model for a page and ShowPage rebuilds the view that
 * fits it. When Step gets no page back, the dialog sends kCommandDoneMessage to its window, which
 * clears CommandPending and hides. Rebuilding a view can raise the same selection signals as the
 * player does, so a filling flag for each view mutes them. While the window is visible, a timer
 * keeps it the active one.
 */
#include "battle/windows/bcmd_wnd.h"

#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "field/main_frame.h"
#include "frame/controls.h"
#include "frame/picture.h"
#include "frame/placeholder.h"
#include "resources/game_resources.h"

namespace qv {

namespace {

// Not an id that QTimer knows: the timeout handler passes this number and OnTimer compares against
// it.
constexpr int kTimerKeepActive = 78;
constexpr int kKeepActiveMs = 250;
constexpr int kTreeIndent = 18;
constexpr const char* kNextCaption = "次へ>";
constexpr const char* kBackCaption = "<戻る";

// Dialog units of the template to pixels, for its 10-point font.
int DluX(int v) { return v * 3 / 2; }
int DluY(int v) { return v * 13 / 8; }
// Each of the four values is cut to whole pixels by itself, so edges can differ by a pixel. A box
// at y 90 with height 6 gives 146 + 9 = 155 for its lower edge, while 96 units convert to 156.
QRect Dlu(int x, int y, int w, int h) { return {DluX(x), DluY(y), DluX(w), DluY(h)}; }

// The length is passed along, so the text may contain zero bytes and needs no terminator.
QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The template's placeholders: plain hidden widgets carrying the control's rectangle and id.
QWidget* Placeholder(QWidget* dialog, int id, QRect r) {
    auto* w = new QWidget(dialog);
    w->setGeometry(r);
    SetControlId(w, id);
    // Kept hidden because only the rectangle and id matter: OnInitDialog names this id when it
    // creates the real control.
    w->hide();
    return w;
}

QPushButton* Button(QWidget* dialog, int id, const char* text, QRect r) {
    auto* b = new QPushButton(QString::fromUtf8(text), dialog);
    b->setGeometry(r);
    SetControlId(b, id);
    return b;
}

// An id of 0 means the label gets no control id, as with the fixed "HP" and "MP" captions.
QLabel* Label(QWidget* dialog, int id, const char* text, QRect r, Qt::Alignment a) {
    auto* l = new QLabel(QString::fromUtf8(text), dialog);
    l->setGeometry(r);
    l->setAlignment(a | Qt::AlignVCenter);
    if (id) SetControlId(l, id);
    return l;
}

// Gives -1 for a null item, which arrives when a list loses its current row, and the selection
// handlers ignore negative rows.
int RowOf(const QTreeWidget* list, QTreeWidgetItem* item) {
    return item ? list->indexOfTopLevelItem(item) : -1;
}

}  // namespace

CBlankPanel::CBlankPanel() {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Lets mouse events pass to whatever lies under the panel, as if it were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CBlankPanel::paintEvent(QPaintEvent* e) { QFrame::paintEvent(e); }  // the edge only

// Draws a dark line and a light one a pixel lower and further right, which reads as a groove. With
// the dialog's height of 3, h / 2 is 1, so the lines fall on rows 1 and 2.
void CEtchedLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int h = height(), w = width();
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(h / 2, h / 2, w - h, h / 2);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(h / 2 + 1, h / 2 + 1, w - h + 1, h / 2 + 1);
}

// Places only the fixed parts and the placeholders. The views, gauges and face stay null until
// OnInitDialog, which has to run before Setup or Start.
CBCmdDlg::CBCmdDlg(CBCmdWnd* window) : window_(window) {
    setObjectName(QStringLiteral("CBCmdDlg"));
    // QDialog makes itself a top-level window by default; as a plain widget it can sit inside the
    // MDI child.
    setWindowFlags(Qt::Widget);
    QFont font(QStringLiteral("VL Gothic"), 10);
    setFont(font);
    // 224 x 134 units come to 336 x 217 pixels.
    setFixedSize(DluX(224), DluY(134));
    // The template, in its order.
    auto* panel = new CBlankPanel;
    panel->setParent(this);
    panel->setGeometry(Dlu(2, 4, 60, 108));
    SetControlId(panel, kIdBlankPanel);
    Placeholder(this, kIdFace, Dlu(10, 10, 44, 60));
    Placeholder(this, kIdHpGauge, Dlu(12, 90, 34, 6));
    Placeholder(this, kIdMpGauge, Dlu(12, 102, 34, 6));
    // The "999" texts here and below, like "NAME", only stand until Setup writes the member's
    // values.
    hpText_ = Label(this, kIdHpText, "999", Dlu(46, 90, 12, 8), Qt::AlignRight);
    mpText_ = Label(this, kIdMpText, "999", Dlu(46, 102, 12, 8), Qt::AlignRight);
    Label(this, 0, "HP", Dlu(4, 90, 8, 8), Qt::AlignLeft);
    Label(this, 0, "MP", Dlu(4, 102, 8, 8), Qt::AlignLeft);
    name_ = Label(this, kIdName, "NAME", Dlu(4, 76, 54, 10), Qt::AlignLeft);
    name_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);  // static edge
    next_ = Button(this, 1, kNextCaption, Dlu(176, 118, 44, 12));
    next_->setDefault(true);
    back_ = Button(this, 2, kBackCaption, Dlu(128, 118, 48, 12));
    // Without auto-default, Enter still presses the default Next button when Back has the focus.
    back_->setAutoDefault(false);
    Placeholder(this, kIdListFrame, Dlu(66, 4, 156, 108));
    Placeholder(this, kIdCommandFrame, Dlu(98, 4, 92, 108));
    auto* line = new CEtchedLine;
    line->setParent(this);
    // One unit of height converts to a single pixel; the two added pixels make room for both lines
    // of the groove.
    line->setGeometry(Dlu(4, 114, 216, 1).adjusted(0, 0, 0, 2));
    SetControlId(line, kIdEtchedLine);
    connect(next_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(back_, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CBCmdDlg::~CBCmdDlg() = default;

// Creates the controls over the placeholders, so it relies on the ids set in the constructor. The
// signals are connected last, once the views and the menu they use exist.
void CBCmdDlg::OnInitDialog() {
    face_ = new CPicture;
    face_->CreateFromItem(0, kIdFace, this, 0);
    // Without a main frame the face is left without a game palette.
    if (gMainFrame) face_->SetPalette(gMainFrame->GetGamePalette());
    hpGauge_ = new CGauge;
    hpGauge_->CreateFromItem(0, kIdHpGauge, this, 0);
    mpGauge_ = new CGauge;
    mpGauge_->CreateFromItem(0, kIdMpGauge, this, 0);

    commandList_ = new CListView;
    commandList_->CreateFromItem(0, kIdCommandFrame, this, kIdCommandList);
    commandList_->setHeaderHidden(true);
    commandList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Kept as a member because the tree uses the same pictures and groupPicture picks from them
    // later.
    commandImages_ = res::ImageList(res::kBitmapCommandImages, res::kCommandImageWidth);
    commandList_->SetImageList(commandImages_);
    // The frame is 138 pixels wide, which leaves 130 for the column.
    commandList_->InsertColumn(0, {}, DluX(92) - 8);

    spellList_ = new CListView;
    spellList_->CreateFromItem(0, kIdListFrame, this, kIdSpellList);
    spellList_->setSelectionMode(QAbstractItemView::SingleSelection);
    spellList_->header()->setSectionsClickable(false);
    spellList_->SetImageList(res::ImageList(res::kBitmapItemIcons, res::kItemIconWidth));
    spellList_->setContextMenuPolicy(Qt::CustomContextMenu);
    viewMode_ = kViewDetails;
    spellList_->InsertColumn(0, QString::fromUtf8("ｱｲﾃﾑ"), 160);
    spellList_->InsertColumn(1, QString::fromUtf8("所持"), 40);
    spellList_->InsertColumn(2, QString::fromUtf8("説明"), 320);
    spellList_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);

    targetTree_ = new CTreeView;
    // Takes the same rectangle as the command list; the two never collide because ShowPage makes
    // at most one of them visible.
    targetTree_->CreateFromItem(0, kIdCommandFrame, this, kIdTargetTree);
    targetTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    targetTree_->setRootIsDecorated(true);
    targetTree_->SetImageList(commandImages_);
    targetTree_->SetIndent(kTreeIndent);

    viewMenu_ = new QMenu(this);
    const std::pair<int, const char*> views[] = {{ID_VIEW_SMALL_ICONS, "小さいｱｲｺﾝ(&M)"},
                                                  {ID_VIEW_LIST, "一覧(&L)"},
                                                  {ID_VIEW_DETAILS, "詳細(&D)"}};
    const char* tips[] = {"ｱｲﾃﾑを小さいｱｲｺﾝで表示します。", "ｱｲﾃﾑを一覧表示します。",
                          "各ｱｲﾃﾑの情報を表示します。"};
    for (size_t i = 0; i < 3; ++i) {
        QAction* a = viewMenu_->addAction(QString::fromUtf8(views[i].second));
        a->setCheckable(true);
        // UpdateViewChecks reads the id back from here to find out which mode the entry stands
        // for.
        a->setData(views[i].first);
        a->setStatusTip(QString::fromUtf8(tips[i]));
        // Copied for the capture, since the views array is gone by the time the action fires.
        const int id = views[i].first;
        connect(a, &QAction::triggered, this, [this, id] { OnViewCommand(id); });
    }
    UpdateViewChecks();

    // Following the current item rather than clicks means that keyboard moves reach the model too.
    connect(commandList_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* cur, QTreeWidgetItem*) { OnCommandSelected(RowOf(commandList_, cur)); });
    // The first press has normally made the row current already, so the model knows the pick
    // before the step is taken.
    connect(commandList_, &QTreeWidget::itemDoubleClicked, this, [this] { Step(+1); });
    connect(spellList_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* cur, QTreeWidgetItem*) { OnListSelected(RowOf(spellList_, cur)); });
    connect(spellList_, &QTreeWidget::itemDoubleClicked, this, [this] { Step(+1); });
    connect(spellList_, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { OnListRightClick(spellList_->viewport()->mapToGlobal(at)); });
    connect(targetTree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* cur, QTreeWidgetItem*) { OnTreeSelected(cur); });
    connect(targetTree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnTreeDoubleClicked(item); });
    // Open and closed groups show their own picture.
    auto groupPicture = [this](QTreeWidgetItem* item) {
        // Applies to groups only, that is, items without a parent. If the image list is too short
        // for the picture, the item keeps the one it has.
        const size_t picture = size_t(item && item->isExpanded() ? kImageExpanded : kImageCollapsed);
        if (item && !item->parent() && picture < commandImages_.size())
            item->setIcon(0, commandImages_[picture]);
    };
    connect(targetTree_, &QTreeWidget::itemExpanded, this, groupPicture);
    connect(targetTree_, &QTreeWidget::itemCollapsed, this, groupPicture);

    // All three views stay hidden until ShowPage chooses one.
    commandList_->hide();
    spellList_->hide();
    targetTree_->hide();
}

// Loads the model and the member's column for one turn but shows no page; that is left to Start. A
// member without a face path gets empty picture data, so the previous member's face is not kept.
void CBCmdDlg::Setup(std::span<const int32_t> partyIds, std::span<const int32_t> enemyIds,
                     const CharacterRecord& member) {
    const MemberHeader h = model_.Setup({partyIds.begin(), partyIds.end()},
                                        {enemyIds.begin(), enemyIds.end()}, member);
    name_->setText(Utf8(h.name));
    if (h.facePath)
        face_->LoadBitmapFile(*h.facePath);
    else
        face_->LoadBitmapBytes({});  // no picture
    face_->Redraw();
    hpText_->setText(QString::number(h.hp));
    hpGauge_->SetRange(0, h.maxHp);
    hpGauge_->SetPos(h.hp);
    hpGauge_->Redraw();
    mpText_->setText(QString::number(h.mp));
    mpGauge_->SetRange(0, h.maxMp);
    mpGauge_->SetPos(h.mp);
    mpGauge_->Redraw();
}

// Shows the page the model opens with, which replaces whatever page the last turn left in the
// views.
void CBCmdDlg::Start(int32_t type, int32_t parameter, int32_t side, int32_t target) {
    ShowPage(model_.Start(type, parameter, side, target));
}

// Moves by +1 for next or -1 for back. Once the model has finished, further presses do nothing, so
// a late double click cannot report the same command twice.
void CBCmdDlg::Step(int a) {
    if (model_.Finished()) return;
    if (auto page = model_.Step(a)) {
        ShowPage(*page);
        return;
    }
    // No page came back, so the dialog reports that it is done. It passes itself as the sender
    // because WindowProc compares that pointer with its own dialog.
    if (window_) window_->WindowProc(kCommandDoneMessage, this);
}

void CBCmdDlg::OnOK() { Step(+1); }
// Also reached through reject(), so Escape goes a step back instead of closing the dialog.
void CBCmdDlg::OnCancel() { Step(-1); }

void CBCmdDlg::SetNext(const ButtonState& b) {
    next_->setText(Utf8(b.caption));
    next_->setEnabled(b.enabled);
}

// Spells and items share one list, so four steps map to three views. The buttons are set after the
// fill, straight from the page, because the selection handlers that would otherwise update Next
// are muted during it.
void CBCmdDlg::ShowPage(const CommandPage& page) {
    commandList_->setVisible(page.step == CommandStep::Commands);
    targetTree_->setVisible(page.step == CommandStep::Target);
    spellList_->setVisible(page.step == CommandStep::Spells || page.step == CommandStep::Items);
    switch (page.step) {
        case CommandStep::Commands: ShowCommands(page); break;
        case CommandStep::Target: ShowTargets(page); break;
        case CommandStep::Spells:
        case CommandStep::Items: ShowList(page); break;
    }
    SetNext(page.next);
    back_->setEnabled(page.backEnabled);
}

void CBCmdDlg::ShowCommands(const CommandPage& page) {
    // Clearing the list and setting its current row both change the current item; without the flag
    // the model would take those changes for the player's picks.
    commandFilling_ = true;
    commandList_->DeleteAllItems();
    // Inserting at the current count appends, which keeps the page's order. The row carries
    // r.data, which OnCommandSelected hands back to the model.
    for (const CommandRow& r : page.rows)
        commandList_->InsertItem({int(commandList_->GetItemCount()), 0, Utf8(r.name), r.image, r.data, 0});
    // A negative row means the page has no preselection.
    if (page.selectedRow >= 0) {
        commandList_->setCurrentItem(commandList_->topLevelItem(page.selectedRow));
        commandList_->EnsureVisible(page.selectedRow, false);
    }
    commandFilling_ = false;
}

// Rows must stay in the page's order, because OnListSelected gives the model the bare row number.
void CBCmdDlg::ShowList(const CommandPage& page) {
    listFilling_ = true;
    spellList_->DeleteAllItems();
    // Comes after the rows are cleared and before new ones go in, since it removes every column
    // and creates them again.
    BuildListColumns(page.spellColumns);
    for (const CommandRow& r : page.rows) {
        // The returned row index is what the count and description cells are attached to.
        const int at = spellList_->InsertItem({spellList_->GetItemCount(), 0, Utf8(r.name), r.image, r.data, 0});
        spellList_->SetItem({at, 1, Utf8(r.count), -1, 0, 0});
        spellList_->SetItem({at, 2, Utf8(r.description), -1, 0, 0});
        spellList_->topLevelItem(at)->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (page.selectedRow >= 0) {
        spellList_->setCurrentItem(spellList_->topLevelItem(page.selectedRow));
        spellList_->EnsureVisible(page.selectedRow, false);
    }
    listFilling_ = false;
}

void CBCmdDlg::ShowTargets(const CommandPage& page) {
    treeFilling_ = true;
    targetTree_->DeleteAllItems();
    // The old items have just been deleted, so the pointer to one of them must not survive.
    acceptedItem_ = nullptr;
    QTreeWidgetItem* select = nullptr;
    for (const TargetNode& root : page.roots) {
        QTreeWidgetItem* r = targetTree_->InsertItem(nullptr, nullptr, {0, 0, Utf8(root.name), root.image, root.data, 0});
        // Groups and their members are both compared with selectedData; if several match, the last
        // one visited is selected.
        if (root.data == page.selectedData) select = r;
        for (const TargetNode& c : root.children) {
            QTreeWidgetItem* ci = targetTree_->InsertItem(r, nullptr, {0, 0, Utf8(c.name), c.image, c.data, 0});
            if (c.data == page.selectedData) select = ci;
        }
        targetTree_->Expand(r, root.expanded);
    }
    if (select) {
        targetTree_->SelectItem(select);
        targetTree_->EnsureVisible(select);
    }
    // The preselected item becomes the one OnTreeSelected returns to after a refused pick. It is
    // null if nothing matched.
    acceptedItem_ = select;
    treeFilling_ = false;
}

// Identifies the command by the value stored with the row, not by its position. The model answers
// with the new caption and state for Next.
void CBCmdDlg::OnCommandSelected(int row) {
    if (commandFilling_ || row < 0) return;
    ControlItem it{row, 0, {}, -1, 0, 0};
    if (!commandList_->GetItem(&it)) return;
    SetNext(model_.SelectCommand(int32_t(it.param)));
}

void CBCmdDlg::OnListSelected(int row) {
    if (listFilling_ || row < 0) return;
    SetNext(model_.SelectListRow(row));
}

// The model may turn a pick down, and then the selection jumps back to the last accepted item. If
// A was accepted and B is refused, B is current for a moment and A is selected again. With nothing
// accepted yet, the refused item stays selected.
void CBCmdDlg::OnTreeSelected(QTreeWidgetItem* item) {
    if (treeFilling_ || !item) return;
    ControlItem it;
    targetTree_->GetItem(item, &it);
    if (model_.SelectTreeItem(int32_t(it.param), item->childCount() > 0)) acceptedItem_ = item;
    if (acceptedItem_ && targetTree_->currentItem() != acceptedItem_) {
        // Muted so that moving the selection back does not call this handler again.
        treeFilling_ = true;
        targetTree_->SelectItem(acceptedItem_);
        treeFilling_ = false;
    }
}

// A double click on a group does not step on; only an item without children counts as a final
// pick.
void CBCmdDlg::OnTreeDoubleClicked(QTreeWidgetItem* item) {
    if (item && item->childCount() == 0) Step(+1);
}

void CBCmdDlg::OnListRightClick(QPoint globalPos) {
    UpdateViewChecks();
    // popup returns at once; the choice arrives later through the action's triggered signal.
    viewMenu_->popup(globalPos);
}

void CBCmdDlg::UpdateViewChecks() {
    if (!viewMenu_) return;
    for (QAction* a : viewMenu_->actions()) {
        const int id = a->data().toInt();
        const int mode = id == ID_VIEW_SMALL_ICONS ? kViewSmallIcons
                         : id == ID_VIEW_LIST      ? kViewList
                                                   : kViewDetails;
        // Triggering a checkable action flips its mark, so choosing the active mode would uncheck
        // it. Setting every mark from viewMode_ puts that right.
        a->setChecked(mode == viewMode_);
    }
}

void CBCmdDlg::OnViewCommand(int id) {
    switch (id) {
        case ID_VIEW_SMALL_ICONS: ApplyViewMode(kViewSmallIcons); break;
        case ID_VIEW_LIST: ApplyViewMode(kViewList); break;
        case ID_VIEW_DETAILS: ApplyViewMode(kViewDetails); break;
        default: break;
    }
}

// Details show the heading and every column; the two compact views only the names. Hidden
// columns keep their widths for the details view.
void CBCmdDlg::ApplyViewMode(int32_t mode) {
    viewMode_ = mode;
    const bool details = mode == kViewDetails;
    spellList_->setHeaderHidden(!details);
    // Starts at 1 because the name column stays visible in every mode.
    for (int c = 1; c < spellList_->columnCount(); ++c) spellList_->setColumnHidden(c, !details);
    UpdateViewChecks();
}

// Replaces the columns to change their headings while keeping the widths the player set. The mode
// is noted first, because ApplyViewMode overwrites viewMode_.
void CBCmdDlg::BuildListColumns(bool spells) {
    const int32_t mode = viewMode_;
    // A hidden column reports a width of 0, so all columns must be showing before the widths are
    // read.
    ApplyViewMode(kViewDetails);
    int widths[3];
    for (int c = 0; c < 3; ++c) widths[c] = spellList_->GetColumnWidth(c);
    // Removes the first column until DeleteColumn reports that there was none to remove.
    while (spellList_->DeleteColumn(0)) {
    }
    spellList_->InsertColumn(0, QString::fromUtf8(spells ? "魔法" : "ｱｲﾃﾑ"), widths[0]);
    spellList_->InsertColumn(1, QString::fromUtf8(spells ? "消費MP" : "所持"), widths[1]);
    spellList_->InsertColumn(2, QString::fromUtf8("説明"), widths[2]);
    spellList_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // Valid modes run from 1 to 3; with anything else the list stays in the details view.
    if (mode >= kViewDetails && mode <= kViewList) ApplyViewMode(mode);
}

std::array<int32_t, 4> CBCmdDlg::SaveListLayout() {
    // Read before the switch to details, which would replace it with 1.
    const int32_t previous = viewMode_;
    ApplyViewMode(kViewDetails);
    return {previous, spellList_->GetColumnWidth(0), spellList_->GetColumnWidth(1),
            spellList_->GetColumnWidth(2)};
}

// Needs three widths, in the order name, count and description. They are set in the details view,
// while no column is hidden.
void CBCmdDlg::RestoreListLayout(int32_t mode, const int32_t* widths) {
    ApplyViewMode(kViewDetails);
    for (int c = 0; c < 3; ++c) spellList_->SetColumnWidth(c, widths[c]);
    if (mode >= kViewDetails && mode <= kViewList) ApplyViewMode(mode);
    // Stores the mode as given, even outside 1 to 3. Such a value shows as details and lasts until
    // a menu choice or a rebuilt list replaces it.
    viewMode_ = mode;
}

CBCmdWnd::CBCmdWnd() : CGameChild("CBCmdWnd", QString::fromUtf8("コマンド"), Frame::Fixed) {}

CBCmdWnd::~CBCmdWnd() = default;

// Must come before the other calls, since dialog_ is null until then. setWidget hands the dialog
// to the MDI child, which deletes it along with itself.
bool CBCmdWnd::CreateChild(QMdiArea* area) {
    dialog_ = new CBCmdDlg(this);
    dialog_->OnInitDialog();
    setWidget(dialog_);
    // Only the interval is set here; showEvent starts the timer and hideEvent stops it.
    keepActive_.setInterval(kKeepActiveMs);
    connect(&keepActive_, &QTimer::timeout, this, [this] { OnTimer(kTimerKeepActive); });
    CGameChild::CreateChild(area);
    adjustSize();
    // Another window taking the focus while a command is asked gives it straight back.
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // Activation waits for the event loop, so it does not run inside the area's own change of
        // active window. The conditions are tested again because the command may have ended in the
        // meantime.
        if (w != this && isVisible() && CommandPending) QTimer::singleShot(0, this, [this] {
            if (isVisible() && CommandPending) Activate();
        });
    });
    return true;
}

void CBCmdWnd::SetupCommand(std::span<const int32_t> partyIds, std::span<const int32_t> enemyIds,
                            const CharacterRecord& member) {
    dialog_->Setup(partyIds, enemyIds, member);
}

void CBCmdWnd::StartCommand(int32_t type, int32_t parameter, int32_t side, int32_t target) {
    dialog_->Start(type, parameter, side, target);
}

CommandResult CBCmdWnd::GetCommand() const { return dialog_->GetResult(); }

void CBCmdWnd::ShowCommand() {
    // Set before show, because the activation handler consults it as soon as windows start
    // changing places.
    CommandPending = 1;
    show();
    Activate();
}

void CBCmdWnd::CancelCommand() {
    // Cleared before hiding; otherwise the activation of another window could bring this one
    // straight back.
    CommandPending = 0;
    hide();
}

// Returns false and changes nothing for other messages or senders. The result stays in the model,
// where GetCommand can fetch it after the window has gone.
bool CBCmdWnd::WindowProc(uint32_t message, const void* from) {
    if (message != kCommandDoneMessage || from != dialog_) return false;
    CommandPending = 0;
    hide();
    return true;
}

void CBCmdWnd::Activate() {
    // Does nothing while the window belongs to no area.
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}

void CBCmdWnd::showEvent(QShowEvent* e) {
    CGameChild::showEvent(e);
    keepActive_.start();
    // Puts the keyboard on the command list, so arrow keys work without a click.
    if (!dialog_->CommandList()->hasFocus()) dialog_->CommandList()->setFocus(Qt::OtherFocusReason);
}

// Hiding stops the timer and nothing else: a command ends only when the player finishes it.
void CBCmdWnd::hideEvent(QHideEvent* e) {
    keepActive_.stop();
    CGameChild::hideEvent(e);
}

void CBCmdWnd::OnTimer(int id) {
    // Runs four times a second whenever the window is visible, whether or not a command is
    // pending.
    if (id == kTimerKeepActive && isVisible()) Activate();
}

// Writes 14 values: ten for the placement, then the list's mode and three widths, so data needs
// room for them all. Minimized is tested before hidden, so a window that is both is stored as 2.
void CBCmdWnd::SaveLayout(int* count, int32_t* data) {
    const QRect g = geometry();
    const int32_t placement[10] = {0, isMinimized() ? 2 : (isHidden() ? 0 : 1), -1, -1, -1, -1,
                                   g.left(), g.top(), g.right() + 1, g.bottom() + 1};
    std::copy(std::begin(placement), std::end(placement), data);
    const std::array<int32_t, 4> list = dialog_->SaveListLayout();
    std::copy(list.begin(), list.end(), data + 10);
    *count = kCommandLayoutCount;
}

void CBCmdWnd::RestoreLayout(int count, const int32_t* data) {
    // With any other count, data is not read at all and the window keeps its place and columns.
    if (count != kCommandLayoutCount) {
        hide();
        return;
    }
    // Placed where it was, but hidden until a member's turn comes.
    move(data[6], data[7]);
    hide();
    // Entry 10 is the mode and 11 to 13 are the widths, matching the order SaveListLayout returns.
    dialog_->RestoreListLayout(data[10], data + 11);
}

}  // namespace qv
