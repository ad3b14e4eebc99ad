#pragma once
// The pictures of the item lists and the battle command window, and the click-wait cursor,
// drawn in code.
#include <QCursor>
#include <QImage>

namespace qv::res {

// Bitmap 237: the command and target pictures, kCommandImageWidth pixels a cell.
QImage DrawCommandImages();
// Bitmap 227: the item, member, trash and spell-group pictures, kItemIconWidth pixels a cell
// (the cells are listed with kBitmapItemIcons).
QImage DrawItemIcons();
// Cursor 234: waiting for a click.
QCursor DrawClickWaitCursor();

}  // namespace qv::res
