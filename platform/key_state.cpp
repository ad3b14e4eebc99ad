#include "platform/key_state.h"

#include <QGuiApplication>

namespace qv::platform {
namespace {
std::optional<TestKeyState> gTestKeys;

Qt::KeyboardModifiers HeldModifiers() {
    // Without a GUI application there is no keyboard to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    return QGuiApplication::queryKeyboardModifiers();
}
}  // namespace

bool IsShiftKeyDown() {
    if (gTestKeys) return gTestKeys->shift;
    return HeldModifiers().testFlag(Qt::ShiftModifier);
}

bool IsControlKeyDown() {
    if (gTestKeys) return gTestKeys->control;
    return HeldModifiers().testFlag(Qt::ControlModifier);
}

void SetTestKeyState(std::optional<TestKeyState> keys) {
    gTestKeys = keys;
}

}  // namespace qv::platform
