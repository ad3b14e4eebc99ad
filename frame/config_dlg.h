#pragma once
// The settings dialog. Until it is built it opens nothing and keeps the tab it was given.
class QWidget;

namespace qv {

// Runs the dialog on the given tab; returns the tab shown last.
int RunConfigDialog(QWidget* owner, int tab);

}  // namespace qv
