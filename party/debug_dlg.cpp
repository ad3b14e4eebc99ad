#include "party/debug_dlg.h"

namespace qv {

void RunScenarioJumpDialog(QWidget*) {}
void RunFlagEditorDialog(QWidget*) {}
void RunItemEditorDialog(QWidget*) {}

}  // namespace qv
