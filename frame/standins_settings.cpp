// Until the settings file module lands: no file is read or written; applying the settings
// shows the windows as a first start with no settings file does.
#include "frame/app.h"
#include "frame/disp_wnd.h"
#include "frame/main_wnd.h"
#include "frame/standins.h"

namespace qv {

void LoadSettings() {
    CMainWnd* frame = Application.Frame();
    if (!frame) return;
    frame->RestoreLayout(0, nullptr);
    if (frame->FieldView) frame->FieldView->RestoreLayout(0, nullptr);
}
void LoadGameWindowLayouts() {}
void SaveSettings() {}
void SaveGameWindowLayouts() {}

}  // namespace qv
