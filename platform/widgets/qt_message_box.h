#pragma once
// The real message boxes: Qt's, once a program with windows installs them.
#include "platform/message_box.h"

namespace qv::platform {

void InstallQtMessageBoxes();

}  // namespace qv::platform
