/*
 * Builds and runs the party window: a tree of members on the left, a list of items or spells on
 * the right, a tool bar and a status bar. ListMode decides what the list holds and how the tree is
 * built, and the Rebuild methods redraw both from the game's tables. Rows and nodes carry their
 * id, slot or packed spell in Qt::UserRole, and the panes and drags read it back from there. A
 * drag starts in eventFilter, is followed by DragMove with the mouse grabbed by the client, and
 * ends in DragDrop, which hands the outcome to PerformDrop; this window then serves as its
 * DropHost. Rebuilding the tree invalidates node pointers, so SelectedMember and DropTarget are
 * reset there.
 */
#include "party/item_wnd.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cstdio>

#include "engine/lists.h"
#include "engine/sound.h"
#include "field/items.h"
#include "field/main_frame.h"
#include "field/roster.h"
#include "field/variables.h"
#include "frame/sjis_text.h"
#include "platform/message_box.h"
#include "platform/sjis.h"
#include "resources/game_resources.h"
#include "resources/party_images.h"

namespace qv {
namespace {

QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}
// The format must take exactly one int. Text beyond 31 characters is cut off by snprintf.
QString Number(const char* format, int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, v);
    return QString::fromUtf8(buf);
}

struct CommandText {
    int id;
    const char* menu;
    const char* prompt;  // status prompt, line break, tool tip
};
// Menu 172's first popup, in order; 0 a separator.
constexpr CommandText kCommands[] = {
    {CItemWnd::ID_PARTY_TOOLBAR, "ﾂｰﾙﾊﾞｰ(&T)", "ﾂｰﾙﾊﾞｰの表示／非表示\nﾂｰﾙﾊﾞｰ"},
    {CItemWnd::ID_PARTY_STATUSBAR, "ｽﾃｰﾀｽﾊﾞｰ(&S)", "ｽﾃｰﾀｽﾊﾞｰの表示／非表示\nｽﾃｰﾀｽﾊﾞｰ"},
    {0, nullptr, nullptr},
    {CItemWnd::ID_VIEW_SMALLICONS, "小さいｱｲｺﾝ(&M)", "ｱｲﾃﾑを小さいｱｲｺﾝで表示します。\n小さいｱｲｺﾝ"},
    {CItemWnd::ID_VIEW_LIST, "一覧(&L)", "ｱｲﾃﾑを一覧表示します。\n一覧"},
    {CItemWnd::ID_VIEW_DETAILS, "詳細(&D)", "各ｱｲﾃﾑの情報を表示します。\n詳細"},
    {0, nullptr, nullptr},
    {CItemWnd::ID_FILTER_WEAPONS, "武器(&W)", "武器を表示\n武器"},
    {CItemWnd::ID_FILTER_ARMOUR, "防具(&A)", "防具を表示\n防具"},
    {CItemWnd::ID_FILTER_TOOLS, "道具(&I)", "道具を表示\n道具"},
    {0, nullptr, nullptr},
    {CItemWnd::ID_MODE_ITEMS, "ｱｲﾃﾑ(&E)", "ｱｲﾃﾑｴｸｽﾌﾟﾛｰﾗｰ\nｱｲﾃﾑ"},
    {CItemWnd::ID_MODE_MAGIC, "ﾏｼﾞｯｸ(&J)", "ﾏｼﾞｯｸｴｸｽﾌﾟﾛｰﾗｰ\nﾏｼﾞｯｸ"},
};
// The tool bar: 0 a separator.
constexpr int kToolButtons[] = {0,   0,   416, 432, 0, 0, 368, 384,
                                400, 0,   0,   352, 320, 336};

// Indices into the item icon strip, counted from 0, whereas the catalogue's icon numbers count
// from 1 and go through IconImage.
constexpr int kImageMemberExpanded = 11, kImageMemberCollapsed = 12;
constexpr int kImageTrash = 14;
constexpr int kImageMagicMember = 17;
// The group number is added to this, so group 1 uses image 19 and group 9 image 27.
constexpr int kSpellImageBase = 18;
// Ids in this range, both ends included, are left out of the item list even when their count is
// not zero.
constexpr int kFirstCoin = 7800, kLastCoin = 7999;
constexpr int kSpellGroups = 9, kSpellLevels = 20;
constexpr int kToolBarHeight = 25;
constexpr int kColumnCount = 3;

}  // namespace

std::vector<QIcon> LoadItemImages() {
    return res::ImageList(res::kBitmapItemIcons, res::kItemIconWidth);
}

// Static, so it outlives a window: the mode in which a tree was last built. RebuildTree compares
// it with ListMode to notice a change of mode.
int32_t CItemWnd::LastTreeMode = 0;

void CItemClient::paintEvent(QPaintEvent*) {
    QPainter p(this);
    owner_->OnPaint(p);
}
void CItemClient::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) owner_->OnLButtonDown(e->position().toPoint());
}
void CItemClient::mouseMoveEvent(QMouseEvent* e) {
    owner_->OnMouseMove(e->position().toPoint());
}
void CItemClient::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) owner_->OnLButtonUp(e->position().toPoint());
}
void CItemClient::resizeEvent(QResizeEvent*) {
    owner_->RecalcLayout();
}
void CItemClient::changeEvent(QEvent* e) {
    // The window losing activation takes the mouse away from a drag.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) owner_->CancelDrag();
    QWidget::changeEvent(e);
}

CItemWnd::CItemWnd() : CGameChild("CItemWnd", QString::fromUtf8("パーティー"), Frame::Sizable) {
    OnCreate();
}

// The drag picture has no parent widget, so Qt would not delete it along with the window. The tick
// is resumed here in case the window goes in the middle of a drag.
CItemWnd::~CItemWnd() {
    if (dragImage_) delete dragImage_.data();
    if (tickSuspended_) SuspendTick(false);
}

bool CItemWnd::CreateChild(QMdiArea* area) {
    return CGameChild::CreateChild(area);
}

// The order matters: the actions have to exist before the tool bar, the popup and the system menu
// look them up by id, and all widgets before the first rebuild at the end fills them.
void CItemWnd::OnCreate() {
    client_ = new CItemClient(this);
    client_->setMouseTracking(true);
    setWidget(client_);

    List_ = new CListView;
    List_->Create(0, QRect(), client_, 1081);
    List_->setSelectionMode(QAbstractItemView::SingleSelection);
    List_->setAllColumnsShowFocus(true);
    // Set while the list is being filled; OnListSelection ignores the selection changes that
    // filling causes.
    ListFilling = 0;
    HiddenCategories = 0;
    // The view styles are 1 for details, 2 for small icons and 3 for the plain list.
    ViewStyle = 1;
    List_->InsertColumn(0, Utf8("ｱｲﾃﾑ"), 160);
    List_->InsertColumn(1, Utf8("所持"), 40);
    List_->InsertColumn(2, Utf8("説明"), 320);
    List_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    images_ = LoadItemImages();
    imageCount_ = int(images_.size());
    List_->SetImageList(images_);

    Tree_ = new CTreeView;
    Tree_->Create(0, QRect(), client_, 1150);
    Tree_->setRootIsDecorated(true);
    // The same guard for the tree: while it is set, OnTreeSelection does nothing.
    TreeFilling = 0;
    Tree_->SetImageList(images_);
    Tree_->SetIndent(18);

    StatusBar_ = new QStatusBar(client_);
    StatusBar_->setSizeGripEnabled(false);
    paneMessage_ = new QLabel;
    pane1218_ = new QLabel(QStringLiteral(" "));
    pane1219_ = new QLabel(QStringLiteral("       0") + Utf8("Ｇ"));
    pane1218_->setFixedWidth(50);
    pane1219_->setFixedWidth(100);
    pane1218_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pane1219_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatusBar_->addWidget(paneMessage_, 1);
    StatusBar_->addPermanentWidget(pane1218_);
    StatusBar_->addPermanentWidget(pane1219_);
    StatusBarShown = 1;

    ToolBar_ = new QToolBar(client_);
    ToolBar_->setIconSize(QSize(13, 13));
    ToolBar_->setFixedHeight(kToolBarHeight);
    for (const CommandText& c : kCommands) {
        if (c.id == 0) continue;
        QAction* a = new QAction(Utf8(c.menu), this);
        const QString prompt = Utf8(c.prompt);
        // The prompt is split at its line break: "武器を表示\n武器" gives the status tip 武器を表示 and the
        // tool tip 武器.
        a->setStatusTip(prompt.section('\n', 0, 0));
        a->setToolTip(prompt.section('\n', 1));
        // Qt flips the check mark of a checkable action by itself on a click, so
        // UpdateCommandStates has to set it from the real state after a command.
        a->setCheckable(true);
        a->setIcon(QIcon(QPixmap::fromImage(res::DrawPartyToolImage(c.id))));
        // A copy of the id for the lambda, which runs long after this loop has ended.
        const int id = c.id;
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
        actions_[id] = a;
    }
    for (int id : kToolButtons) {
        if (id == 0)
            ToolBar_->addSeparator();
        else
            ToolBar_->addAction(actions_[id]);
    }
    ToolBarShown = 1;
    // The status prompts of the tool bar go to the message pane as the pointer flies by.
    for (auto& [id, a] : actions_)
        connect(a, &QAction::hovered, this, [this, a = a] { SetPane(0, a->statusTip()); });

    popup_ = new QMenu(this);
    for (const CommandText& c : kCommands) {
        if (c.id == 0)
            popup_->addSeparator();
        else
            popup_->addAction(actions_[c.id]);
    }
    sysMenu_ = systemMenu();
    for (QAction* a : sysMenu_->actions()) {
        // No closing and no maximising this window.
        const QString t = a->text();
        // Compared with Qt's own translated texts, so the match also holds when a translation is
        // installed. The entries are hidden, not removed, because the subwindow owns them.
        if (t == QMdiSubWindow::tr("&Close") || t == QMdiSubWindow::tr("Ma&ximize"))
            a->setVisible(false);
    }
    sysMenu_->addSeparator();
    // The system menu gets the same QAction objects as the tool bar and the popup, so one update
    // of an action shows in all three.
    for (const CommandText& c : kCommands) {
        if (c.id == 0)
            sysMenu_->addSeparator();
        else
            sysMenu_->addAction(actions_[c.id]);
    }

    // For a scroll area the requested position is in viewport coordinates, which is why the popup
    // maps it through the viewport.
    List_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(List_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popup_->exec(List_->viewport()->mapToGlobal(p)); });
    connect(List_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnListSelection(); });
    connect(Tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem*) { OnTreeSelection(now); });
    // Swaps a member's picture as its node opens or closes. Equipped items, the trash and the tree
    // of magic mode keep the pictures they were built with.
    auto nodeImage = [this](QTreeWidgetItem* node) {
        if (!node || node->parent() || (Param(node) & kTrashNode) || ListMode != 0) return;
        const int image = node->isExpanded() ? kImageMemberExpanded : kImageMemberCollapsed;
        if (image < imageCount_) node->setIcon(0, images_[size_t(image)]);
    };
    connect(Tree_, &QTreeWidget::itemExpanded, this, nodeImage);
    connect(Tree_, &QTreeWidget::itemCollapsed, this, nodeImage);
    // Mouse events of a scroll area arrive at its viewport, so the filter that detects drags sits
    // there and not on the widgets themselves.
    List_->viewport()->installEventFilter(this);
    Tree_->viewport()->installEventFilter(this);

    resize(560, 240);
    BuildSystemMenu();
    RebuildTree();
    UpdateGold();
    RebuildItemList();
}

// --- commands -------------------------------------------------------------------------------

QAction* CItemWnd::Action(int id) const {
    // Uses find because operator[] would add an empty entry for an unknown id, and is not
    // available in a const method.
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Keeps at least one category visible: the filter of the last one still shown is disabled. With
// armour and tools hidden, the weapons command cannot be chosen. In magic mode the three filters
// are all off.
bool CItemWnd::IsCommandEnabled(int id) const {
    const bool magic = ListMode == 1;
    const uint8_t h = HiddenCategories;
    switch (id) {
        case ID_FILTER_WEAPONS: return !magic && !((h & kHideArmour) && (h & kHideTools));
        case ID_FILTER_ARMOUR: return !magic && !((h & kHideTools) && (h & kHideWeapons));
        case ID_FILTER_TOOLS: return !magic && !((h & kHideArmour) && (h & kHideWeapons));
        default: return true;
    }
}

bool CItemWnd::IsCommandChecked(int id) const {
    switch (id) {
        // isVisibleTo asks about the bar's own state within the client, so the mark stays right
        // while the whole window is hidden.
        case ID_PARTY_TOOLBAR: return ToolBar_->isVisibleTo(client_) && ToolBarShown;
        case ID_PARTY_STATUSBAR: return StatusBar_->isVisibleTo(client_) && StatusBarShown;
        case ID_VIEW_SMALLICONS: return ViewStyle == 2;
        case ID_VIEW_LIST: return ViewStyle == 3;
        case ID_VIEW_DETAILS: return ViewStyle == 1;
        case ID_FILTER_WEAPONS: return !(HiddenCategories & kHideWeapons);
        case ID_FILTER_ARMOUR: return !(HiddenCategories & kHideArmour);
        case ID_FILTER_TOOLS: return !(HiddenCategories & kHideTools);
        case ID_MODE_ITEMS: return ListMode == 0;
        case ID_MODE_MAGIC: return ListMode == 1;
        default: return false;
    }
}

void CItemWnd::UpdateCommandStates() {
    for (auto& [id, a] : actions_) {
        a->setEnabled(IsCommandEnabled(id));
        a->setChecked(IsCommandChecked(id));
    }
}

void CItemWnd::BuildSystemMenu() {
    UpdateCommandStates();
}

// Carries out a command from the tool bar, either menu or RestoreLayout, then brings enabled
// states and check marks into line with the result.
void CItemWnd::OnCommand(int id) {
    if (!IsCommandEnabled(id)) {
        // Undoes a check mark that Qt may already have flipped for a command that is not carried
        // out.
        UpdateCommandStates();
        return;
    }
    switch (id) {
        case ID_PARTY_TOOLBAR:
            ToolBarShown = !ToolBarShown;
            ToolBar_->setVisible(ToolBarShown);
            RecalcLayout();
            break;
        case ID_PARTY_STATUSBAR:
            StatusBarShown = !StatusBarShown;
            StatusBar_->setVisible(StatusBarShown);
            RecalcLayout();
            break;
        case ID_VIEW_SMALLICONS: ViewStyle = 2; ApplyViewStyle(); break;
        case ID_VIEW_LIST: ViewStyle = 3; ApplyViewStyle(); break;
        case ID_VIEW_DETAILS: ViewStyle = 1; ApplyViewStyle(); break;
        // XOR flips the one category bit and leaves the other two as they are.
        case ID_FILTER_WEAPONS: HiddenCategories ^= kHideWeapons; RebuildItemList(); break;
        case ID_FILTER_ARMOUR: HiddenCategories ^= kHideArmour; RebuildItemList(); break;
        case ID_FILTER_TOOLS: HiddenCategories ^= kHideTools; RebuildItemList(); break;
        case ID_MODE_ITEMS: SetMode(0); break;
        case ID_MODE_MAGIC: SetMode(1); break;
        default: return;
    }
    BuildSystemMenu();
}

// Small icons and the plain list show the names alone; details show every column.
void CItemWnd::ApplyViewStyle() {
    const bool report = ViewStyle == 1;
    List_->setHeaderHidden(!report);
    for (int c = 1; c < kColumnCount; ++c) List_->setColumnHidden(c, !report);
}

// ListMode is set first because the columns, the list and the tree all read it. When the mode
// really changes, RebuildTree forgets the selected member and empties the list, so magic mode
// starts with no spells until a member is chosen.
void CItemWnd::SetMode(int mode) {
    ListMode = mode;
    ToolBar_->update();
    SetupColumns();
    if (mode == 0)
        RebuildItemList();
    else
        RebuildMagicList();
    RebuildTree();
    BuildSystemMenu();
}

void CItemWnd::SetupColumns() {
    // The details view is switched on for the moment because Qt reports a width of zero for a
    // hidden column; the user's style is put back at the end.
    const int style = ViewStyle;
    ViewStyle = 1;
    ApplyViewStyle();
    std::array<int, kColumnCount> widths{};
    for (int c = 0; c < kColumnCount; ++c) widths[size_t(c)] = List_->GetColumnWidth(c);
    // Deletes column 0 each time, as the remaining columns move one place to the left.
    for (int c = 0; c < kColumnCount; ++c) List_->DeleteColumn(0);
    const char* names[2][kColumnCount] = {{"ｱｲﾃﾑ", "所持", "説明"}, {"魔法", "消費MP", "説明"}};
    for (int c = 0; c < kColumnCount; ++c)
        List_->InsertColumn(c, Utf8(names[ListMode == 1][c]), widths[size_t(c)]);
    // The columns are new, so the right alignment of the number column has to be set again.
    List_->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    ViewStyle = style;
    ApplyViewStyle();
    BuildSystemMenu();
}

// --- input enabling -------------------------------------------------------------------------

void CItemWnd::EnableControls(bool enable) {
    // InputState counts holds: 0 lets input through, below 0 blocks it. Two disables go to -1 and
    // -2; the first enable only returns to -1, and the second reaches 0 and switches the bars on.
    // The bars are therefore touched only at the edge between 0 and -1.
    InputState += enable ? 1 : -1;
    if ((enable && InputState == 0) || (!enable && InputState == -1)) {
        ToolBar_->setEnabled(enable);
        StatusBar_->setEnabled(enable);
    }
    ApplyInputCursor();
}

// While input is held the whole client area, list and tree included, shows the "no" cursor.
void CItemWnd::ApplyInputCursor() {
    for (QWidget* w : {static_cast<QWidget*>(client_), List_->viewport(), Tree_->viewport()}) {
        // Clears the cursor instead of setting an arrow, so each widget goes back to the one it
        // would normally have.
        if (InputState < 0)
            w->setCursor(Qt::ForbiddenCursor);
        else
            w->unsetCursor();
    }
}

bool CItemWnd::ControlsEnabled() const {
    // isEnabledTo looks at the bars' own state up to the client, ignoring whether something
    // further out is disabled.
    return ToolBar_->isEnabledTo(client_) && StatusBar_->isEnabledTo(client_);
}

void CItemWnd::SetInputAllowed(bool allow) {
    // Sets the counter outright, so nested calls of EnableControls still open are forgotten. A
    // late matching enable would then raise it to 1.
    InputState = allow ? 0 : -1;
    ToolBar_->setEnabled(allow);
    StatusBar_->setEnabled(allow);
    ApplyInputCursor();
}

// --- panes ----------------------------------------------------------------------------------

void CItemWnd::SetPane(int pane, const QString& text) {
    // A pane number other than the two constants means the message pane.
    QLabel* l = pane == kPane1218 ? pane1218_ : pane == kPane1219 ? pane1219_ : paneMessage_;
    l->setText(text);
}

QString CItemWnd::PaneText(int pane) const {
    QLabel* l = pane == kPane1218 ? pane1218_ : pane == kPane1219 ? pane1219_ : paneMessage_;
    return l->text();
}

void CItemWnd::UpdateGold() {
    SetPane(kPane1219, Number("%d", Gold) + Utf8("Ｇ"));
    // Draws at once rather than waiting for the event loop, so the new amount shows even while the
    // caller carries on working.
    StatusBar_->repaint();
}

void CItemWnd::ShowItemPanes(int itemId) {
    SetPane(0, SjisText(GetItemDescription(int16_t(itemId))));
    const int n = GetItemCount(itemId);
    // A count of zero leaves the pane empty instead of showing a 0.
    SetPane(kPane1218, n ? Number("%d", n) + Utf8("個") : QString());
}

void CItemWnd::ShowSpellPanes(int32_t param) {
    // Unpacks the parameter the way RebuildMagicList packed it: the group in the upper sixteen
    // bits, the level in the lower.
    const MagicRecord& m = FindMagicByGroupRank(int16_t(param >> 16), int16_t(param & 0xFFFF));
    SetPane(0, SjisText(m.Description()));
    SetPane(kPane1218, Number("MP %d", m.mpCost));
}

// --- the list -------------------------------------------------------------------------------

int CItemWnd::IconImage(int32_t icon) const {
    // Icon numbers come from the catalogue file; one that lies outside the strip shows none.
    return icon >= 1 && icon <= imageCount_ ? int(icon - 1) : -1;
}

// Writes over existing rows, adds rows when they run out, and finally cuts off the surplus. The
// list is not emptied first, so a refresh with the same contents keeps its rows in place.
void CItemWnd::RebuildItemList() {
    // Called in magic mode, this empties the list; RebuildMagicList has to follow if spells are to
    // show.
    if (ListMode == 1) {
        List_->DeleteAllItems();
        return;
    }
    ListFilling = 1;
    int n = 0;
    for (int id = 1; id < kVariableTableSize; ++id) {
        if (GetItemCount(id) == 0 || (id >= kFirstCoin && id <= kLastCoin)) continue;
        const ItemRecord& item = FindItem(int16_t(id));
        if (item.id < 0) continue;
        // The kind decides first: 'I' is a tool whatever its use. Of the rest, use 'D' or 'O'
        // makes armour, and anything else falls under weapons.
        const uint8_t category = item.kind == 'I'                       ? kHideTools
                                 : (item.use == 'D' || item.use == 'O') ? kHideArmour
                                                                        : kHideWeapons;
        if (HiddenCategories & category) continue;
        ControlItem row;
        // Counts the rows kept so far, not ids, so skipped items leave no gaps.
        row.item = n;
        row.text = SjisText(item.Name());
        row.image = IconImage(item.icon);
        row.param = id;
        if (n < List_->GetItemCount()) {
            List_->SetItem(row);
            // A reused row must get the new id, since the panes and drags read the id from here
            // and would otherwise act on the item that stood in this row before.
            List_->topLevelItem(n)->setData(0, Qt::UserRole, qintptr(id));
        } else {
            List_->InsertItem(row);
        }
        QTreeWidgetItem* r = List_->topLevelItem(n);
        r->setText(1, Number("%d", GetItemCount(id)) + Utf8("個"));
        r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        r->setText(2, SjisText(item.Description()));
        ++n;
    }
    while (List_->GetItemCount() > n) List_->DeleteItem(List_->GetItemCount() - 1);
    ListFilling = 0;
    List_->viewport()->update();
}

// Lists the spells the selected member can use and has the MP for, by group and then level,
// reusing rows as RebuildItemList does. With no member selected the list is emptied.
void CItemWnd::RebuildMagicList() {
    if (ListMode == 0) return;
    const int caster = MemberId(SelectedMember);
    const CharacterRecord* c = RosterRecord(caster);
    // The record is tested first: with nothing selected the id is -1, and the parent test relies
    // on that lookup having given null.
    if (!c || SelectedMember->parent()) {
        List_->DeleteAllItems();
        return;
    }
    SetPane(kPane1218, Number("MP %d", c->mp));
    SetPane(0, SjisText(UserNameList.Name(caster)));
    ListFilling = 1;
    int n = 0;
    for (int g = 1; g <= kSpellGroups; ++g) {
        for (int l = 0; l < kSpellLevels; ++l) {
            const MagicRecord& m = FindMagicByGroupRank(int16_t(g), int16_t(l));
            // Not each pair of group and level has a spell; a negative group marks a missing one.
            if (m.group < 0) continue;
            if (!CanUseMagic(c, m.id) || !HasMagicMp(c, m.id)) continue;
            ControlItem row;
            row.item = n;
            row.text = SjisText(m.Name());
            row.image = kSpellImageBase + g < imageCount_ ? kSpellImageBase + g : -1;
            // Group 2, level 5 becomes 131077. SpellOf and ShowSpellPanes take it apart again.
            row.param = (g << 16) | l;
            if (n < List_->GetItemCount()) {
                List_->SetItem(row);
                List_->topLevelItem(n)->setData(0, Qt::UserRole, qintptr(row.param));
            } else {
                List_->InsertItem(row);
            }
            QTreeWidgetItem* r = List_->topLevelItem(n);
            r->setText(1, Number("%d", m.mpCost));
            r->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            r->setText(2, SjisText(m.Description()));
            ++n;
        }
    }
    while (List_->GetItemCount() > n) List_->DeleteItem(List_->GetItemCount() - 1);
    ListFilling = 0;
    List_->viewport()->update();
}

void CItemWnd::OnListSelection() {
    if (ListFilling) return;
    QTreeWidgetItem* row = List_->currentItem();
    if (!row) return;
    // Remembered as the row number because Subject looks the row up by index.
    DragListRow = List_->indexOfTopLevelItem(row);
    const int32_t param = int32_t(row->data(0, Qt::UserRole).value<qintptr>());
    if (ListMode == 0)
        ShowItemPanes(param);
    else
        ShowSpellPanes(param);
}

// --- the tree -------------------------------------------------------------------------------

intptr_t CItemWnd::Param(CTreeView::Item node) const {
    // A null node gives -1, which has every bit set and would pass a kTrashNode test, so callers
    // rule out null before they test that bit.
    return node ? node->data(0, Qt::UserRole).value<qintptr>() : -1;
}

int CItemWnd::MemberId(CTreeView::Item node) const {
    // An equipped item's parameter is its slot number, which could be mistaken for a character id;
    // the parent test keeps the two apart.
    if (!node || node->parent()) return -1;
    const intptr_t p = Param(node);
    return p >= 0 && p < kCharacterCount ? int(p) : -1;
}

CTreeView::Item CItemWnd::MemberNode(int id) const {
    for (int i = 0; i < Tree_->topLevelItemCount(); ++i)
        if (MemberId(Tree_->topLevelItem(i)) == id && id >= 0) return Tree_->topLevelItem(i);
    return nullptr;
}

// Lists the nodes as they appear from top to bottom, with children only under open members. The
// tree has two levels, so no deeper walk is needed.
std::vector<CTreeView::Item> CItemWnd::VisibleRows() const {
    std::vector<CTreeView::Item> rows;
    for (int i = 0; i < Tree_->topLevelItemCount(); ++i) {
        CTreeView::Item n = Tree_->topLevelItem(i);
        rows.push_back(n);
        if (n->isExpanded())
            for (int k = 0; k < n->childCount(); ++k) rows.push_back(n->child(k));
    }
    return rows;
}

// Deletes and rebuilds the nodes for the current mode. Item mode shows members with their
// equipment and the trash, and keeps open nodes and scroll position; magic mode shows members
// alone and keeps the selected one.
void CItemWnd::RebuildTree() {
    TreeFilling = 1;
    // The nodes go; nothing may keep pointing at them.
    DropTarget = nullptr;
    auto image = [&](int i) { return i >= 0 && i < imageCount_ ? images_[size_t(i)] : QIcon(); };
    // A node's picture and, one cell on, the picture it shows while selected.
    auto pair = [&](int i) {
        QIcon icon = image(i);
        // For the trash, image 14 is the normal picture and 15 the selected one. At the end of the
        // strip the icon simply has no separate selected picture.
        if (i + 1 < imageCount_) icon.addPixmap(image(i + 1).pixmap(QSize(res::kItemIconWidth, res::kItemIconHeight)), QIcon::Selected);
        return icon;
    };
    // Holds the count within the party size, so PartyIds is not read past the largest party.
    const int count = std::clamp<int>(PartyCount, 0, kMaxPartySize);
    if (ListMode == 0) {
        // After magic mode the old nodes are dropped before their state is read, so nothing is
        // carried over from the other tree.
        if (LastTreeMode != ListMode) Tree_->DeleteAllItems();
        // Where the view stood and which members were open, so the rebuild looks the same.
        int firstRow = 0;
        // The top row is kept as an index, because the node pointers do not survive the deletion
        // below.
        const std::vector<CTreeView::Item> rows = VisibleRows();
        if (CTreeView::Item first = Tree_->GetFirstVisibleItem()) {
            auto it = std::find(rows.begin(), rows.end(), first);
            if (it != rows.end()) firstRow = int(it - rows.begin());
        }
        // Kept by character id, not by position, so a member stays open after a change of
        // formation.
        std::array<bool, kCharacterCount> expanded{};
        for (int i = 0; i < Tree_->topLevelItemCount(); ++i) {
            const int id = MemberId(Tree_->topLevelItem(i));
            if (id >= 0) expanded[size_t(id)] = Tree_->topLevelItem(i)->isExpanded();
        }
        Tree_->DeleteAllItems();
        SelectedMember = nullptr;
        for (int p = 0; p < count; ++p) {
            const int id = PartyIds[size_t(p)];
            const CharacterRecord* c = RosterRecord(id);
            if (!c) continue;
            ControlItem it;
            it.text = SjisText(UserNameList.Name(id));
            it.param = id;
            CTreeView::Item node = Tree_->InsertItem(nullptr, nullptr, it);
            for (int s = 0; s < kEquipSlotCount; ++s) {
                const ItemRecord& item = FindItem(int16_t(c->equip[size_t(s)]));
                // Slot value 0 is an empty slot, and a negative record id means the item is
                // unknown; neither gets a node.
                if (c->equip[size_t(s)] == 0 || item.id < 0) continue;
                ControlItem child;
                child.text = SjisText(item.Name());
                child.image = IconImage(item.icon);
                // The slot number, not the item id: a drag from here has to know which slot to
                // empty, and finds the item through it.
                child.param = s;
                Tree_->InsertItem(node, nullptr, child);
            }
            Tree_->Expand(node, expanded[size_t(id)]);
            // Set by hand because the expand signal fires only when the state changes, so a node
            // that starts out closed would get no picture from it.
            node->setIcon(0, image(expanded[size_t(id)] ? kImageMemberExpanded
                                                        : kImageMemberCollapsed));
        }
        ControlItem trash;
        trash.text = Utf8("ごみ箱");
        trash.image = kImageTrash;
        trash.param = kTrashNode;
        Tree_->InsertItem(nullptr, nullptr, trash)->setIcon(0, pair(kImageTrash));
        const std::vector<CTreeView::Item> now = VisibleRows();
        // The index is limited to the last row, as the new tree can be shorter. A view that began
        // at row 9 of a tree now six rows long starts at row 5.
        if (!now.empty())
            Tree_->SelectSetFirstVisible(now[size_t(std::min<int>(firstRow, int(now.size()) - 1))]);
    } else {
        // A stale mark clears the selection before it is remembered, so after an item was used or
        // the formation changed no caster is carried over. The mark is taken back only in this
        // branch, so it waits while item mode is on.
        if (LastTreeMode != ListMode || TreeStale) {
            TreeStale = 0;
            SelectedMember = nullptr;
            Tree_->DeleteAllItems();
            List_->DeleteAllItems();
        }
        // The id is read before the nodes go; the pointer would be dangling afterwards.
        const int remembered = MemberId(SelectedMember);
        Tree_->DeleteAllItems();
        SelectedMember = nullptr;
        for (int p = 0; p < count; ++p) {
            const int id = PartyIds[size_t(p)];
            if (!RosterRecord(id)) continue;
            ControlItem it;
            it.text = SjisText(UserNameList.Name(id));
            it.image = kImageMagicMember;
            it.param = id;
            CTreeView::Item node = Tree_->InsertItem(nullptr, nullptr, it);
            node->setIcon(0, pair(kImageMagicMember));
            if (id == remembered) {
                SelectedMember = node;
                Tree_->SelectDropTarget(node);
                // TreeFilling is still set, so this selection does not refill the spell list.
                Tree_->SelectItem(node);
            }
        }
        // Leaves the spell list empty even when a member was selected again. A caller that wants
        // the spells has to call RebuildMagicList afterwards.
        List_->DeleteAllItems();
    }
    LastTreeMode = ListMode;
    TreeFilling = 0;
    Tree_->viewport()->update();
}

// Choosing a node makes it the selected member, and in magic mode its spells are listed. Choosing
// the trash there empties the list, as it does not resolve to a character.
void CItemWnd::OnTreeSelection(CTreeView::Item node) {
    if (TreeFilling || !node) return;
    SelectedMember = node;
    Tree_->SelectDropTarget(node);
    if (ListMode == 1) RebuildMagicList();
}

// --- layout and the splitter ----------------------------------------------------------------

void CItemWnd::ClampSplitter(int clientWidth) {
    const int limit = 8 * kFrameWidth;
    if (SplitterPos < limit) SplitterPos = limit;
    // The right limit is applied last and wins in a narrow window. With a limit of 32 and a width
    // of 50, a position of 10 is raised to 32 and then lowered to 17. It can even turn negative,
    // which RecalcLayout catches by cutting widths off at zero.
    if (SplitterPos >= clientWidth - limit) SplitterPos = clientWidth - limit - 1;
}

void CItemWnd::RecalcLayout() {
    // A hidden or minimised window has no useful size, so nothing is laid out. RestoreLayout
    // therefore calls this again after showing the window.
    if (!client_ || !isVisible() || isMinimized()) return;
    const QRect client = client_->rect();
    // A bar that is switched off gives its height to the tree and the list.
    const int top = ToolBarShown ? kToolBarHeight : 0;
    const int statusHeight = StatusBarShown ? StatusBar_->sizeHint().height() : 0;
    ToolBar_->setGeometry(0, 0, client.width(), kToolBarHeight);
    StatusBar_->setGeometry(0, client.height() - statusHeight, client.width(), statusHeight);
    ClampSplitter(client.width());
    const int height = std::max(0, client.height() - top - statusHeight);
    SplitterRect = QRect(SplitterPos, top, kFrameWidth, height);
    Tree_->setGeometry(0, top, std::max(0, SplitterPos), height);
    const int listLeft = SplitterPos + kFrameWidth;
    List_->setGeometry(listLeft, top, std::max(0, client.width() - listLeft), height);
    client_->update(SplitterRect);
}

void CItemWnd::OnPaint(QPainter& p) {
    p.fillRect(SplitterRect, client_->palette().button());
}

void CItemWnd::InvertSplitter() {
    // A rubber band stands in for the inverted bar while the splitter moves.
    auto* band = client_->findChild<QRubberBand*>();
    // Created at the first use and then found again as a child of the client, which also deletes
    // it.
    if (!band) band = new QRubberBand(QRubberBand::Line, client_);
    band->setGeometry(SplitterRect);
    // Visibility follows splitterDragging_, so callers set that flag before they call here.
    band->setVisible(splitterDragging_);
}

void CItemWnd::OnLButtonDown(QPoint pt) {
    if (InputState < 0 || !SplitterRect.contains(pt)) return;
    splitterDragging_ = true;
    // The game's tick is held while the splitter moves; OnLButtonUp and CancelDrag let it run
    // again.
    SuspendTick(true);
    client_->grabMouse();
    InvertSplitter();
}

void CItemWnd::OnMouseMove(QPoint pt) {
    // During an item drag the client holds the mouse, so moves over the list, the tree or other
    // windows arrive here.
    if (IsDragging()) {
        DragMove(client_->mapToGlobal(pt));
        return;
    }
    if (splitterDragging_) {
        // Only the bar moves for now. The tree and the list get their new sizes when the button is
        // released.
        SplitterPos = pt.x();
        ClampSplitter(client_->width());
        SplitterRect.moveLeft(SplitterPos);
        InvertSplitter();
        return;
    }
    if (InputState < 0)
        client_->setCursor(Qt::ForbiddenCursor);
    else
        client_->setCursor(SplitterRect.contains(pt) ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void CItemWnd::OnLButtonUp(QPoint pt) {
    if (IsDragging()) {
        DragDrop(client_->mapToGlobal(pt));
        return;
    }
    if (!splitterDragging_) return;
    splitterDragging_ = false;
    // Called with the flag already cleared, so this hides the band.
    InvertSplitter();
    SuspendTick(false);
    client_->releaseMouse();
    client_->setCursor(Qt::ArrowCursor);
    RecalcLayout();
}

void CItemWnd::SuspendTick(bool suspend) {
    // Remembers that the tick is held, so that the destructor, EndDrag and CancelDrag release it
    // only when it was held.
    tickSuspended_ = suspend;
    if (gMainFrame) gMainFrame->SuspendTickForDrag(suspend);
}

// --- drag and drop --------------------------------------------------------------------------

bool CItemWnd::eventFilter(QObject* o, QEvent* e) {
    const bool list = List_ && o == List_->viewport();
    const bool tree = Tree_ && o == Tree_->viewport();
    if (!list && !tree) return CGameChild::eventFilter(o, e);
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (m->button() == Qt::LeftButton) {
                // The press is noted but passed on, so an ordinary click still selects.
                pressPos_ = m->position().toPoint();
                pressIn_ = o;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (IsDragging()) {
                DragMove(m->globalPosition().toPoint());
                return true;
            }
            // A drag begins only after the pointer has gone Qt's start distance from the press in
            // the same viewport; a shaky click stays a click.
            if (pressIn_ == o && (m->buttons() & Qt::LeftButton) &&
                (m->position().toPoint() - pressPos_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                // Cleared before the attempt, so one press starts at most one drag, even if the
                // attempt is turned down.
                pressIn_ = nullptr;
                if (list) {
                    // Takes the row at the press and not at the present position, since the
                    // pointer may already be over a neighbouring row.
                    if (QTreeWidgetItem* row = List_->itemAt(pressPos_))
                        return BeginListDrag(List_->indexOfTopLevelItem(row), pressPos_);
                } else if (CTreeView::Item node = Tree_->itemAt(pressPos_)) {
                    return BeginTreeDrag(node, pressPos_);
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            pressIn_ = nullptr;
            if (IsDragging() && m->button() == Qt::LeftButton) {
                DragDrop(m->globalPosition().toPoint());
                return true;
            }
            break;
        }
        default: break;
    }
    return CGameChild::eventFilter(o, e);
}

bool CItemWnd::BeginListDrag(int row, QPoint press) {
    // Turned down while input is held, during another drag or for a row outside the list; the
    // event then keeps its normal handling.
    if (InputState < 0 || IsDragging() || row < 0 || row >= List_->GetItemCount()) return false;
    DragListRow = row;
    const int32_t param = int32_t(List_->topLevelItem(row)->data(0, Qt::UserRole).value<qintptr>());
    if (ListMode == 0) {
        ShowItemPanes(param);
        DragKind = DragKindForItem(FindItem(int16_t(param)));
    } else {
        ShowSpellPanes(param);
        DragKind = kDragSpell;
    }
    DropTarget = nullptr;
    lastSpot_ = {};
    QPoint rowPos;
    const QPixmap image = List_->CreateDragImage(row, &rowPos);
    // Where inside the picture the pointer grabbed it; moving the label by this offset keeps the
    // picture from jumping.
    dragHotSpot_ = press - rowPos;
    listDragging_ = true;
    StartDragImage(image, List_->viewport()->mapToGlobal(press));
    return true;
}

bool CItemWnd::BeginTreeDrag(CTreeView::Item node, QPoint press) {
    if (InputState < 0 || IsDragging() || !node) return false;
    SelectedMember = node;
    Tree_->SelectDropTarget(node);
    // The parent is tested first because an equipped item's parameter is a slot number, on which
    // the trash bit means nothing.
    DragKind = node->parent() ? kDragEquipped : (Param(node) & kTrashNode) ? kDragInert : kDragMember;
    DropTarget = nullptr;
    lastSpot_ = {};
    QRect text;
    Tree_->GetItemRect(node, &text, true);
    dragHotSpot_ = QPoint(Tree_->GetIndent() + press.x() - text.left(), press.y() - text.top());
    treeDragging_ = true;
    StartDragImage(Tree_->CreateDragImage(node), Tree_->viewport()->mapToGlobal(press));
    return true;
}

void CItemWnd::StartDragImage(const QPixmap& image, QPoint screen) {
    auto* label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    // Without this the picture under the pointer would itself receive the mouse events.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Showing the label must not activate it: if the main window lost activation,
    // CItemClient::changeEvent would cancel the drag that is just starting.
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setWindowOpacity(0.7);
    label->setPixmap(image);
    label->resize(image.size());
    label->move(screen - dragHotSpot_);
    label->show();
    dragImage_ = label;
    SuspendTick(true);
    client_->grabMouse();
    // Pushed once per drag. DragMove only changes it, and EndDrag takes it off again.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
}

// Reads the dragged thing afresh from the list or the tree at each call, so it must be called
// while the drag flags and SelectedMember still stand.
DragSubject CItemWnd::Subject() const {
    DragSubject d;
    d.kind = DragKind;
    if (listDragging_) {
        QTreeWidgetItem* row = List_->topLevelItem(DragListRow);
        // A row that has vanished since the drag began gives -1, which the spell rules refuse as
        // unreadable.
        const int32_t param = row ? int32_t(row->data(0, Qt::UserRole).value<qintptr>()) : -1;
        if (ListMode == 0) {
            d.itemId = param;
        } else {
            d.spellParam = param;
            d.casterId = MemberId(SelectedMember);
        }
    } else if (DragKind == kDragMember) {
        d.memberId = MemberId(SelectedMember);
    } else if (DragKind == kDragEquipped && SelectedMember) {
        d.memberId = MemberId(SelectedMember->parent());
        d.slot = int(Param(SelectedMember));
        // The slot is checked against the table before it is used as an index; otherwise the item
        // id stays 0.
        if (const CharacterRecord* c = RosterRecord(d.memberId); c && d.slot >= 0 &&
                                                                 d.slot < kEquipSlotCount)
            d.itemId = c->equip[size_t(d.slot)];
    }
    return d;
}

// Finds what lies under a screen point, trying the tree first, then the parameter windows, then
// the list. It also sets DropTarget, the node that DragMove highlights.
DropSpot CItemWnd::SpotAt(QPoint screen) {
    DropTarget = nullptr;
    const QPoint inTree = Tree_->viewport()->mapFromGlobal(screen);
    if (Tree_->isVisible() && Tree_->viewport()->rect().contains(inTree))
        DropTarget = Tree_->itemAt(inTree);
    if (!DropTarget) {
        for (int i = 0; i < kParameterWindowCount; ++i) {
            bool hit = false;
            if (paramHit_) {
                // When paramHit_ is set it replaces the main frame's windows in this test.
                hit = paramHit_(i, screen);
            } else if (ParameterDisplay* w = gMainFrame ? gMainFrame->GetParameterDisplay(i) : nullptr) {
                hit = w->HitsScreenPoint(screen.x(), screen.y());
            }
            if (!hit) continue;
            // Parameter window i always shows party member i.
            DropTarget = MemberNode(PartyMember(i));
            // A parameter window without a member node counts as elsewhere; the search must not go
            // on to a list lying behind it.
            if (!DropTarget) return {};
            break;
        }
    }
    // An equipped item stands for its wearer, so a drop on it reaches the member.
    if (DropTarget && DropTarget->parent()) DropTarget = DropTarget->parent();
    if (DropTarget) {
        if (Param(DropTarget) & kTrashNode) return {DropPlace::Trash, -1};
        return {DropPlace::Member, MemberId(DropTarget)};
    }
    const QPoint inList = List_->viewport()->mapFromGlobal(screen);
    if (List_->isVisible() && List_->viewport()->rect().contains(inList)) return {DropPlace::List, -1};
    return {};
}

void CItemWnd::DragMove(QPoint screen) {
    if (!IsDragging()) return;
    if (dragImage_) dragImage_->move(screen - dragHotSpot_);
    lastSpot_ = SpotAt(screen);
    const DragSubject subject = Subject();
    const DragFeedback f = FeedbackFor(subject, lastSpot_);
    // With unchanged set, the cursor and both panes keep what the last move showed.
    if (!f.unchanged) {
        cursorAllowed_ = f.allowed;
        QApplication::changeOverrideCursor(f.allowed ? Qt::ArrowCursor : Qt::ForbiddenCursor);
        if (f.text == DragText::Description)
            SetPane(0, SjisText(GetItemDescription(int16_t(subject.itemId))));
        else
            SetPane(0, Utf8(DragTextString(f.text)));
        const int n = GetItemCount(subject.itemId);
        SetPane(kPane1218, f.showCount && n ? Number("%d", n) + Utf8("個") : QString());
    }
    Tree_->SelectDropTarget(DropTarget);
}

// Undoes what StartDragImage set up and clears the drag flags, without carrying out a drop.
void CItemWnd::EndDrag() {
    if (dragImage_) delete dragImage_.data();
    listDragging_ = false;
    treeDragging_ = false;
    if (tickSuspended_) SuspendTick(false);
    client_->releaseMouse();
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    cursorAllowed_ = true;
}

void CItemWnd::DragDrop(QPoint screen) {
    if (!IsDragging()) return;
    // The pointer may have moved on since the last move; the drop lands where it is now.
    DragMove(screen);
    // Taken before EndDrag, because Subject depends on the flags that EndDrag clears.
    const DragSubject subject = Subject();
    const DropSpot spot = lastSpot_;
    // The drag is over before the drop is carried out: the confirmation box needs a free mouse and
    // a normal cursor, and a rebuild of the tree should not meet a running drag.
    EndDrag();
    PerformDrop(subject, spot, *this);
}

// Ends an item drag or a splitter move without a drop. Does nothing when neither is going on, so
// it can be called on any loss of focus or hiding. The splitter keeps the position it has reached.
void CItemWnd::CancelDrag() {
    if (IsDragging()) EndDrag();
    if (splitterDragging_) {
        splitterDragging_ = false;
        InvertSplitter();
        if (tickSuspended_) SuspendTick(false);
        client_->releaseMouse();
    }
}

void CItemWnd::changeEvent(QEvent* e) {
    CGameChild::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) RecalcLayout();
}

void CItemWnd::hideEvent(QHideEvent* e) {
    CancelDrag();
    CGameChild::hideEvent(e);
}

// --- the drop's side effects ----------------------------------------------------------------

bool CItemWnd::ConfirmDiscard() {
    // A hook, when set, answers in place of the message box.
    if (ConfirmHook) return ConfirmHook();
    return platform::MessageBox(this, kDiscardQuestion, platform::kDefaultCaption,
                                platform::Buttons::OkCancel,
                                platform::Icon::Question) == platform::Answer::Ok;
}

void CItemWnd::RefreshParty() {
    // Without a main frame the window at least rebuilds its own tree.
    if (gMainFrame)
        gMainFrame->RefreshParty();
    else
        RebuildTree();
}

void CItemWnd::SelectMember(int characterId) {
    if (CTreeView::Item node = MemberNode(characterId)) Tree_->SelectItem(node);
}

void CItemWnd::Refuse() {
    SoundPlay(kRefusalSound);
}

// --- the saved layout -----------------------------------------------------------------------

void CItemWnd::SaveLayout(int* count, int32_t* data) {
    const bool iconic = isMinimized();
    // Shown normally for a moment, since a minimised window would give the geometry of its icon.
    if (iconic) showNormal();
    const QRect g = geometry();
    if (iconic) showMinimized();
    data[0] = g.left();
    data[1] = g.top();
    data[2] = g.width();
    data[3] = g.height();
    data[4] = iconic;
    data[5] = !isHidden();
    data[6] = SplitterPos;
    data[7] = ToolBarShown;
    data[8] = StatusBarShown;
    data[9] = ListMode;
    data[10] = ViewStyle;
    data[11] = Reserved[0];
    data[12] = Reserved[1];
    data[13] = HiddenCategories;
    // Widths are read in the report view; the view is not switched back.
    List_->setHeaderHidden(false);
    for (int c = 0; c < kColumnCount; ++c) {
        List_->setColumnHidden(c, false);
        data[14 + c] = List_->GetColumnWidth(c);
    }
    *count = kLayoutCount;
}

// Applies a saved layout if its count fits; otherwise the values are ignored and the window is
// shown as it stands. Stored numbers are limited to usable ranges, as they come from outside the
// window.
void CItemWnd::RestoreLayout(int count, const int32_t* data) {
    if (count == kLayoutCount) {
        setGeometry(data[0], data[1], std::max(data[2], 0), std::max(data[3], 0));
        ToolBarShown = data[7] != 0;
        StatusBarShown = data[8] != 0;
        ToolBar_->setVisible(ToolBarShown);
        StatusBar_->setVisible(StatusBarShown);
        SplitterPos = data[6];
        if (!data[4]) ClampSplitter(client_->width());
        Reserved = {data[11], data[12]};
        // Bits outside the three categories are dropped.
        HiddenCategories = uint8_t(data[13] & (kHideArmour | kHideTools | kHideWeapons));
        // A stored filter that hides everything would leave nothing to switch back on.
        if (HiddenCategories == (kHideArmour | kHideTools | kHideWeapons)) HiddenCategories = 0;
        // The columns are made visible before their widths are set, so that SetupColumns reads
        // back these widths and not zeros.
        List_->setHeaderHidden(false);
        for (int c = 0; c < kColumnCount; ++c) {
            List_->setColumnHidden(c, false);
            List_->SetColumnWidth(c, std::clamp(data[14 + c], 0, 4096));
        }
        // A style outside 1 to 3 is ignored and the present one kept.
        if (data[10] >= 1 && data[10] <= 3) ViewStyle = data[10];
        ApplyViewStyle();
        // Goes through the command so that the columns, the tree and the check marks follow the
        // mode; a value other than 0 or 1 leaves it alone.
        if (data[9] == 0 || data[9] == 1) OnCommand(data[9] ? ID_MODE_MAGIC : ID_MODE_ITEMS);
        SetupColumns();
        RebuildTree();
        RebuildItemList();
        // Calling both in this order serves either mode: in item mode this call returns at once,
        // and in magic mode the call before it has merely emptied the list.
        RebuildMagicList();
        if (data[4]) {
            // Lets the minimised window appear without taking the focus; the attribute is taken
            // back so that later showing activates as usual.
            setAttribute(Qt::WA_ShowWithoutActivating);
            showMinimized();
            setAttribute(Qt::WA_ShowWithoutActivating, false);
        } else {
            showNormal();
        }
    } else {
        show();
        SetupColumns();
        RebuildTree();
        RebuildItemList();
        RebuildMagicList();
    }
    // Comes after the window is shown, because the layout is skipped for one that is not visible.
    RecalcLayout();
    BuildSystemMenu();
    update();
}

}  // namespace qv
