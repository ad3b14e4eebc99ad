#pragma once
// Thin wrappers of the list, tree and tab controls for the game's windows and dialogs. Each is
// made in a rectangle or in place of a dialog's placeholder control (see picture.h); every
// other operation does one thing to the control and returns its result.
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTabBar>
#include <QTreeWidget>
#include <cstdint>
#include <vector>

namespace qv {

// A list or tree item as the game fills it in.
struct ControlItem {
    int item = 0;      // the row, for the list
    int subItem = 0;   // the column, for the list
    QString text = {};
    int image = -1;    // index into the image list, -1 none
    intptr_t param = 0;
    uint32_t state = 0;
};
inline constexpr uint32_t kItemSelected = 0x2;
inline constexpr uint32_t kItemDropHilited = 0x8;

// Hooks the owner-drawn variants override; here they do nothing.
class ControlHooks {
public:
    virtual ~ControlHooks() = default;
    virtual void OnDeleteItem(int) {}
    virtual void OnDrawItem(int) {}
    virtual void OnMeasureItem(int) {}
    virtual int OnCompareItem(int, int) { return 0; }
};

class CListView : public QTreeWidget, public ControlHooks {
public:
    CListView();
    bool Create(int style, const QRect& rect, QWidget* parent, int id);
    bool CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId);

    void SetImageList(std::vector<QIcon> images) { images_ = std::move(images); }
    int GetItemCount() const { return topLevelItemCount(); }
    bool GetItem(ControlItem* it) const;
    bool SetItem(const ControlItem& it);
    int InsertItem(const ControlItem& it);
    bool DeleteItem(int index);
    bool DeleteAllItems();
    bool GetItemPosition(int index, QPoint* pt) const;
    bool EnsureVisible(int index, bool partialOk);
    int InsertColumn(int column, const QString& text, int width);
    bool DeleteColumn(int column);
    int GetColumnWidth(int column) const { return columnWidth(column); }
    bool SetColumnWidth(int column, int width);
    QPixmap CreateDragImage(int index, QPoint* pt) const;
    bool SetItemState(int index, uint32_t state, uint32_t mask);

    int ControlId = 0;

private:
    QIcon Image(int i) const;
    std::vector<QIcon> images_;
    int columns_ = 0;
};

class CTreeView : public QTreeWidget, public ControlHooks {
public:
    using Item = QTreeWidgetItem*;
    CTreeView();
    bool Create(int style, const QRect& rect, QWidget* parent, int id);
    bool CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId);

    // After of null appends; parent null is the root.
    Item InsertItem(Item parent, Item after, const ControlItem& it);
    bool DeleteItem(Item item);
    bool DeleteAllItems();
    bool Expand(Item item, bool expand);
    bool GetItemRect(Item item, QRect* rect, bool textOnly) const;
    int GetIndent() const { return indentation(); }
    void SetIndent(int indent) { setIndentation(indent); }
    void SetImageList(std::vector<QIcon> images) { images_ = std::move(images); }
    Item GetChildItem(Item item) const;
    Item GetNextSiblingItem(Item item) const;
    Item GetParentItem(Item item) const { return item ? item->parent() : nullptr; }
    Item GetFirstVisibleItem() const;
    Item GetSelectedItem() const { return currentItem(); }
    Item GetRootItem() const { return topLevelItem(0); }
    bool SelectItem(Item item);
    bool SelectDropTarget(Item item);
    bool SelectSetFirstVisible(Item item);
    bool GetItem(Item item, ControlItem* it) const;
    Item HitTest(QPoint pt) const { return itemAt(pt); }
    QPixmap CreateDragImage(Item item) const;
    bool EnsureVisible(Item item);
    Item DropTarget() const { return dropTarget_; }

private:
    std::vector<QIcon> images_;
    Item dropTarget_ = nullptr;
};

class CTabView : public QTabBar, public ControlHooks {
public:
    bool Create(int style, const QRect& rect, QWidget* parent, int id);
    bool CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId);
    int InsertItem(int index, const QString& text) { return insertTab(index, text); }
    int GetCurSel() const { return currentIndex(); }
    int SetCurSel(int index);
    // Centres a page in the area below the row of tabs.
    void PlacePage(QWidget* page);
    // Where a page of size p lands in a tab control of client size w x h.
    static QPoint PagePosition(QSize client, QRect page, int fontHeight, int frameHeight);
};

}  // namespace qv
