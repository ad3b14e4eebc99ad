/*
 * Adapts Qt's tree widget and tab bar to the item calls the game's windows use. Rows and nodes are
 * QTreeWidgetItems owned by their widget; the caller's param travels in the user data of column 0,
 * and pictures are looked up by index in images_ at the moment an item is filled. Operations on a
 * missing row or null item mostly return false or an empty result. The list addresses rows by
 * index, the tree by item pointer, which is good only until that item is deleted.
 */
#include "frame/controls.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "frame/placeholder.h"

namespace qv {
// The widget starts with one column while columns_ stays 0, so the first InsertColumn takes over
// that column instead of adding a second.
CListView::CListView() {
    setRootIsDecorated(false);
    header()->setStretchLastSection(false);
    setHeaderHidden(false);
    setColumnCount(1);
}

bool CListView::Create(int, const QRect& rect, QWidget* parent, int id) {
    ControlId = id;
    setFrameShape(QFrame::StyledPanel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PlaceControl(this, rect, parent, id, true);
    return true;
}
bool CListView::CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId) {
    return CreateFromPlaceholder(this, style, placeholderId, dialog, newId);
}

// An index outside the image list, -1 included, gives an empty icon, which shows no picture.
QIcon CListView::Image(int i) const {
    return i >= 0 && size_t(i) < images_.size() ? images_[size_t(i)] : QIcon();
}

// Param and selection belong to the whole row, so they come back the same for each subItem. The
// image field is left as the caller had it.
bool CListView::GetItem(ControlItem* it) const {
    QTreeWidgetItem* row = topLevelItem(it->item);
    if (!row || it->subItem < 0 || it->subItem >= columnCount()) return false;
    it->text = row->text(it->subItem);
    it->param = row->data(0, Qt::UserRole).value<qintptr>();
    it->state = row->isSelected() ? kItemSelected : 0;
    return true;
}

// Writes text and, for column 0, the icon; param and state in the argument are ignored. An image
// of -1 therefore removes the icon, so a caller changing only the text must pass the image again.
bool CListView::SetItem(const ControlItem& it) {
    QTreeWidgetItem* row = topLevelItem(it.item);
    if (!row || it.subItem < 0 || it.subItem >= columnCount()) return false;
    row->setText(it.subItem, it.text);
    if (it.subItem == 0) row->setIcon(0, Image(it.image));
    return true;
}

int CListView::InsertItem(const ControlItem& it) {
    auto* row = new QTreeWidgetItem;
    row->setText(0, it.text);
    row->setIcon(0, Image(it.image));
    row->setData(0, Qt::UserRole, qintptr(it.param));
    // The row may have landed elsewhere than asked: with 3 rows, 10 appends at 3 and -1 inserts at
    // 0. Callers need the returned index.
    int at = std::clamp(it.item, 0, topLevelItemCount());
    insertTopLevelItem(at, row);
    return at;
}

bool CListView::DeleteItem(int index) {
    QTreeWidgetItem* row = topLevelItem(index);
    if (!row) return false;
    // The hook runs while the row still exists, so an override can read it.
    OnDeleteItem(index);
    // Taking the row out passes its ownership to us, hence the delete.
    delete takeTopLevelItem(index);
    return true;
}

bool CListView::DeleteAllItems() {
    clear();
    return true;
}

bool CListView::GetItemPosition(int index, QPoint* pt) const {
    QTreeWidgetItem* row = topLevelItem(index);
    if (!row) return false;
    *pt = visualItemRect(row).topLeft();
    return true;
}

bool CListView::EnsureVisible(int index, bool) {
    QTreeWidgetItem* row = topLevelItem(index);
    if (!row) return false;
    scrollToItem(row);
    return true;
}

// Opens a gap in the captions and returns the column really used, after clamping to 0..columns_.
// With captions A, B, inserting X at 1 gives A, X, B.
int CListView::InsertColumn(int column, const QString& text, int width) {
    column = std::clamp(column, 0, columns_);
    ++columns_;
    setColumnCount(columns_);
    QTreeWidgetItem* h = headerItem();
    // Runs from the right end so that each caption is copied before its place is overwritten.
    for (int c = columns_ - 1; c > column; --c) h->setText(c, h->text(c - 1));
    h->setText(column, text);
    setColumnWidth(column, width);
    return column;
}

bool CListView::DeleteColumn(int column) {
    if (column < 0 || column >= columns_) return false;
    QTreeWidgetItem* h = headerItem();
    for (int c = column; c + 1 < columns_; ++c) h->setText(c, h->text(c + 1));
    --columns_;
    // The widget keeps one column even when the last counted one goes, which restores the state
    // the constructor set up.
    setColumnCount(std::max(columns_, 1));
    return true;
}

bool CListView::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= columnCount()) return false;
    // Only the low 16 bits count, read as signed: 65636 becomes 100.
    setColumnWidth(column, int(int16_t(width)));
    return true;
}

QPixmap CListView::CreateDragImage(int index, QPoint* pt) const {
    QTreeWidgetItem* row = topLevelItem(index);
    if (!row) return {};
    const QRect r = visualItemRect(row);
    if (pt) *pt = r.topLeft();
    return viewport()->grab(r);
}

// The mask says which bits to change. Only the selected bit is handled; a mask without it leaves
// the row alone and still returns true.
bool CListView::SetItemState(int index, uint32_t state, uint32_t mask) {
    QTreeWidgetItem* row = topLevelItem(index);
    if (!row) return false;
    if (mask & kItemSelected) row->setSelected(state & kItemSelected);
    return true;
}

CTreeView::CTreeView() {
    setHeaderHidden(true);
    setColumnCount(1);
}

bool CTreeView::Create(int, const QRect& rect, QWidget* parent, int id) {
    setFrameShape(QFrame::StyledPanel);
    PlaceControl(this, rect, parent, id, true);
    return true;
}
bool CTreeView::CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId) {
    return CreateFromPlaceholder(this, style, placeholderId, dialog, newId);
}

CTreeView::Item CTreeView::InsertItem(Item parent, Item after, const ControlItem& it) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, it.text);
    if (it.image >= 0 && size_t(it.image) < images_.size()) item->setIcon(0, images_[size_t(it.image)]);
    item->setData(0, Qt::UserRole, qintptr(it.param));
    if (parent) {
        // With after at index 2 the new item goes to 3. An after that is not a child of parent has
        // index -1, so the item becomes the first child.
        int at = after ? parent->indexOfChild(after) + 1 : parent->childCount();
        parent->insertChild(at, item);
    } else {
        int at = after ? indexOfTopLevelItem(after) + 1 : topLevelItemCount();
        insertTopLevelItem(at, item);
    }
    return item;
}

bool CTreeView::DeleteItem(Item item) {
    if (!item) return false;
    if (dropTarget_ == item) dropTarget_ = nullptr;
    // The item's destructor takes it out of the tree and deletes its children too, so pointers to
    // them end here as well.
    delete item;
    return true;
}

bool CTreeView::DeleteAllItems() {
    // clear() frees the items, and a kept pointer would make the next SelectDropTarget write into
    // a freed one.
    dropTarget_ = nullptr;
    clear();
    return true;
}

bool CTreeView::Expand(Item item, bool expand) {
    if (!item) return false;
    item->setExpanded(expand);
    return true;
}

// The rectangle is in viewport coordinates; without textOnly it reaches to the left edge. An item
// inside a collapsed parent has no rectangle, and the result is then false although rect was
// written.
bool CTreeView::GetItemRect(Item item, QRect* rect, bool textOnly) const {
    if (!item) return false;
    QRect r = visualItemRect(item);
    if (!textOnly) r.setLeft(0);
    *rect = r;
    return r.isValid();
}

// A null item stands for the root, so a walk over the tree can begin with null. An empty tree
// gives null.
CTreeView::Item CTreeView::GetChildItem(Item item) const {
    return item ? (item->childCount() ? item->child(0) : nullptr) : topLevelItem(0);
}

CTreeView::Item CTreeView::GetNextSiblingItem(Item item) const {
    if (!item) return nullptr;
    if (Item p = item->parent()) {
        int i = p->indexOfChild(item) + 1;
        return i < p->childCount() ? p->child(i) : nullptr;
    }
    // topLevelItem returns null past the end, which ends the walk without a check here.
    return topLevelItem(indexOfTopLevelItem(item) + 1);
}

CTreeView::Item CTreeView::GetFirstVisibleItem() const { return itemAt(QPoint(1, 1)); }

bool CTreeView::SelectItem(Item item) {
    setCurrentItem(item);
    return true;
}

// At most one item is marked: the old one gets an empty brush back before the new one is coloured.
// Null only removes the mark.
bool CTreeView::SelectDropTarget(Item item) {
    if (dropTarget_) dropTarget_->setBackground(0, QBrush());
    dropTarget_ = item;
    if (item) item->setBackground(0, palette().highlight());
    return true;
}

bool CTreeView::SelectSetFirstVisible(Item item) {
    if (!item) return false;
    scrollToItem(item, QAbstractItemView::PositionAtTop);
    return true;
}

bool CTreeView::GetItem(Item item, ControlItem* it) const {
    if (!item) return false;
    it->text = item->text(0);
    it->param = item->data(0, Qt::UserRole).value<qintptr>();
    it->state = (item->isSelected() ? kItemSelected : 0) | (item == dropTarget_ ? kItemDropHilited : 0);
    return true;
}

QPixmap CTreeView::CreateDragImage(Item item) const {
    if (!item) return {};
    return viewport()->grab(visualItemRect(item));
}

bool CTreeView::EnsureVisible(Item item) {
    if (!item) return false;
    scrollToItem(item);
    return true;
}

bool CTabView::Create(int, const QRect& rect, QWidget* parent, int id) {
    PlaceControl(this, rect, parent, id, false);
    return true;
}
bool CTabView::CreateFromItem(int style, int placeholderId, QWidget* dialog, int newId) {
    return CreateFromPlaceholder(this, style, placeholderId, dialog, newId);
}

// Returns the tab that was current before, or -1 if the index is out of range, in which case
// nothing changes.
int CTabView::SetCurSel(int index) {
    int previous = currentIndex();
    if (index < 0 || index >= count()) return -1;
    setCurrentIndex(index);
    return previous;
}

// Takes a strip of font height plus frame off the top and centres the page in the rest, offset by
// the page's own position. Client 400 x 300, page 200 x 100 at 0,0, font 12 and frame 2: the strip
// is 14, so x = 100 and y = 14 + 186 / 2 = 107. An unknown font height counts as 16.
QPoint CTabView::PagePosition(QSize client, QRect page, int fontHeight, int frameHeight) {
    const int f = (fontHeight > 0 ? fontHeight : 16) + frameHeight;
    return {page.x() + (client.width() - page.width()) / 2,
            page.y() + f + (client.height() - f - page.height()) / 2};
}

void CTabView::PlacePage(QWidget* page) {
    if (!page) return;
    page->setWindowFlags(Qt::Widget);  // no caption, no sizing border
    // The page becomes a sibling of the tab control, not its child, so the position below is
    // mapped into the parent's coordinates.
    page->setParent(parentWidget());
    const QRect inTab(mapFromGlobal(page->mapToGlobal(QPoint(0, 0))), page->size());
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    QPoint p = PagePosition(size(), inTab, QFontInfo(font()).pixelSize(), frame);
    page->move(mapTo(parentWidget() ? parentWidget() : this, p));
    page->setFocusPolicy(Qt::TabFocus);
    // Changing the flags and the parent both hide a widget, so it has to be shown again.
    page->show();
}

}  // namespace qv
