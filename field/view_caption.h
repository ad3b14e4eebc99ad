#pragma once
// The field view's caption and cursor as the scripts change them; nothing while there is no
// field view window.
#include <string>

namespace qv {

// A Shift-JIS caption (a map name, a tower floor).
void FieldViewSetCaption(const std::string& sjis);
// The plain arrow in place of the walking cursors (after the ending).
void FieldViewSetArrowCursor();

}  // namespace qv
