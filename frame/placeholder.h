#pragma once
// Controls made in place of a dialog's placeholder: the placeholder carries its id in the
// property "controlId"; a new id of 0 takes the placeholder's and destroys the placeholder.
#include <QRect>
#include <QWidget>

namespace qv {

QWidget* FindControl(QWidget* dialog, int id);
bool TakePlaceholder(QWidget* dialog, int placeholderId, int* newId, QRect* rect);
void SetControlId(QWidget* w, int id);
// Puts a control into its parent at the rectangle, with its id (and the parent's font), shown.
void PlaceControl(QWidget* w, const QRect& rect, QWidget* parent, int id, bool parentFont);

template <class W>
bool CreateFromPlaceholder(W* w, int style, int placeholderId, QWidget* dialog, int newId) {
    QRect rect;
    if (!TakePlaceholder(dialog, placeholderId, &newId, &rect)) return false;
    return w->Create(style, rect, dialog, newId);
}

}  // namespace qv
