#include "frame/config_dlg.h"

namespace qv {

int RunConfigDialog(QWidget*, int tab) { return tab; }

}  // namespace qv
