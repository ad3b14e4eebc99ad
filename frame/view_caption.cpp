/*
 * Sets the title and the cursor of the field window on behalf of field code; when gFieldView is
 * null or no CDispWnd, both calls do nothing.
 */
#include "field/view_caption.h"

#include "field/field_view.h"
#include "frame/disp_wnd.h"
#include "platform/sjis.h"

namespace qv {

void FieldViewSetCaption(const std::string& sjis) {
    if (auto* w = dynamic_cast<CDispWnd*>(gFieldView))
        w->setWindowTitle(QString::fromStdString(platform::SjisToUtf8Lossy(sjis)));
}

void FieldViewSetArrowCursor() {
    if (auto* w = dynamic_cast<CDispWnd*>(gFieldView); w && w->Surface()) w->Surface()->setCursor(Qt::ArrowCursor);
}

}  // namespace qv
