#pragma once
// The debug tools' dialogs. Until they are built they open nothing.
class QWidget;

namespace qv {

void RunScenarioJumpDialog(QWidget* owner);
void RunFlagEditorDialog(QWidget* owner);
void RunItemEditorDialog(QWidget* owner);

}  // namespace qv
