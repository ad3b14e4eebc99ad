#pragma once
// The party window: the party as a tree on the left (members, what they wear, the trash) and, on
// the right, what the party carries or the spells the selected member can cast now. Everything
// the player does to the party here is a drag and drop (item_drag.h decides what it means).
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "field/party_display.h"
#include "frame/controls.h"
#include "frame/game_child.h"
#include "party/item_drag.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

namespace qv {

class CItemWnd;

// The item pictures of the party window's strip; the shop's lists show them too.
std::vector<QIcon> LoadItemImages();

// The window's client area: it paints the splitter bar and hands the mouse to its window.
class CItemClient : public QWidget {
public:
    explicit CItemClient(CItemWnd* owner) : owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    CItemWnd* owner_;
};

class CItemWnd : public CGameChild, public PartyDisplay, private DropHost {
public:
    // Command ids of the window (menu, tool bar and system menu alike).
    enum Command {
        ID_PARTY_TOOLBAR = 288,
        ID_PARTY_STATUSBAR = 304,
        ID_VIEW_LIST = 320,
        ID_VIEW_DETAILS = 336,
        ID_VIEW_SMALLICONS = 352,
        ID_FILTER_WEAPONS = 368,
        ID_FILTER_ARMOUR = 384,
        ID_FILTER_TOOLS = 400,
        ID_MODE_ITEMS = 416,
        ID_MODE_MAGIC = 432,
    };
    static constexpr int kPane1218 = 1218;
    static constexpr int kPane1219 = 1219;
    static constexpr intptr_t kTrashNode = 0x8000;
    static constexpr int kLayoutCount = 17;
    // HiddenCategories bits.
    static constexpr uint8_t kHideArmour = 1, kHideTools = 2, kHideWeapons = 4;
    // The splitter's width (the frame border of a sizable window).
    static constexpr int kFrameWidth = 4;

    CItemWnd();
    ~CItemWnd() override;
    bool CreateChild(QMdiArea* area);

    // PartyDisplay
    void Show(bool show) override { setVisible(show); }
    void EnableControls(bool enable) override;
    void SetInputAllowed(bool allow) override;
    void RebuildTree() override;
    void RebuildItemList() override;
    void RebuildMagicList() override;
    void UpdateGold() override;
    void MarkTreeStale() override { TreeStale = 1; }

    void SaveLayout(int* count, int32_t* data);
    void RestoreLayout(int count, const int32_t* data);

    void OnCommand(int id);
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;

    // Mouse handlers of the client area (client coordinates) and of a drag (screen points).
    void OnLButtonDown(QPoint client);
    void OnMouseMove(QPoint client);
    void OnLButtonUp(QPoint client);
    void OnPaint(QPainter& p);
    void RecalcLayout();
    // A drag from a list row or a tree node, as the controls report it; press in their viewport.
    bool BeginListDrag(int row, QPoint press);
    bool BeginTreeDrag(CTreeView::Item node, QPoint press);
    // A drag under way follows the pointer (screen coordinates); release drops there.
    void DragMove(QPoint screen);
    void DragDrop(QPoint screen);
    // The mouse was taken away during a drag: it ends as if nothing had been dropped.
    void CancelDrag();
    void OnListSelection();
    void OnTreeSelection(CTreeView::Item node);

    // For the frame and the tests.
    CListView* List() const { return List_; }
    CTreeView* Tree() const { return Tree_; }
    QToolBar* ToolBar() const { return ToolBar_; }
    QStatusBar* StatusBar() const { return StatusBar_; }
    QWidget* Client() const { return client_; }
    QString PaneText(int pane) const;  // 0 the message pane, 1218, 1219
    QAction* Action(int id) const;
    QMenu* SystemMenu() const { return sysMenu_; }
    bool ControlsEnabled() const;
    bool IsDragging() const { return listDragging_ || treeDragging_; }
    bool CursorAllowed() const { return cursorAllowed_; }
    // The member node of a character id, or null.
    CTreeView::Item MemberNode(int id) const;
    // The tree's rows in display order (children of expanded nodes included).
    std::vector<CTreeView::Item> VisibleRows() const;
    // The screen rectangle that is dropped on to reach parameter window i (tests).
    using ParamHit = std::function<bool(int window, QPoint screen)>;
    void SetParamHitTest(ParamHit hit) { paramHit_ = std::move(hit); }
    // Answers the discard question (tests may answer instead of a message box).
    std::function<bool()> ConfirmHook;

    int32_t ToolBarShown = 0;
    int32_t StatusBarShown = 0;
    int32_t ListFilling = 0;
    int32_t TreeFilling = 0;
    int32_t SplitterPos = 120;
    QRect SplitterRect;
    int32_t DragListRow = -1;
    int32_t ViewStyle = 0;
    std::array<int32_t, 2> Reserved{};
    uint8_t HiddenCategories = 0;
    CTreeView::Item SelectedMember = nullptr;
    CTreeView::Item DropTarget = nullptr;
    int32_t DragKind = kDragInert;
    int32_t InputState = 0;
    int32_t ListMode = 0;
    int32_t TreeStale = 0;
    static int32_t LastTreeMode;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // DropHost
    bool ConfirmDiscard() override;
    void RefreshParty() override;
    void SelectMember(int characterId) override;
    void Refuse() override;

    void OnCreate();
    void BuildSystemMenu();
    void UpdateCommandStates();
    void SetupColumns();
    void ApplyViewStyle();
    void SetMode(int mode);
    void ClampSplitter(int clientWidth);
    void InvertSplitter();
    void SetPane(int pane, const QString& text);
    void ShowItemPanes(int itemId);
    void ShowSpellPanes(int32_t param);
    int MemberId(CTreeView::Item node) const;  // -1 unless a member node
    intptr_t Param(CTreeView::Item node) const;
    // The image of an icon number from the catalogue; -1 when it lies outside the strip.
    int IconImage(int32_t icon) const;
    DragSubject Subject() const;
    DropSpot SpotAt(QPoint screen);
    void StartDragImage(const QPixmap& image, QPoint screen);
    void EndDrag();
    void SuspendTick(bool suspend);
    void ApplyInputCursor();

    CItemClient* client_ = nullptr;
    QToolBar* ToolBar_ = nullptr;
    QStatusBar* StatusBar_ = nullptr;
    QLabel* paneMessage_ = nullptr;
    QLabel* pane1218_ = nullptr;
    QLabel* pane1219_ = nullptr;
    CListView* List_ = nullptr;
    CTreeView* Tree_ = nullptr;
    QMenu* sysMenu_ = nullptr;
    QMenu* popup_ = nullptr;
    std::map<int, QAction*> actions_;
    std::vector<QIcon> images_;
    int imageCount_ = 0;

    bool splitterDragging_ = false;
    bool listDragging_ = false;
    bool treeDragging_ = false;
    bool tickSuspended_ = false;
    bool cursorAllowed_ = true;
    QPointer<QWidget> dragImage_;
    QPoint dragHotSpot_;
    DropSpot lastSpot_;
    QPoint pressPos_;
    QObject* pressIn_ = nullptr;
    ParamHit paramHit_;
};

}  // namespace qv
