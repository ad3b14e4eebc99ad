#include "platform/key_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>

namespace qv::platform {
namespace {
std::optional<TestKeyState> gTestKeys;

bool IsGuiRunning() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

Qt::KeyboardModifiers HeldModifiers() {
    // Without a GUI application there is no keyboard to ask.
    if (!IsGuiRunning()) return {};
    return QGuiApplication::queryKeyboardModifiers();
}

// The window system only reports modifiers on demand; other keys are followed by watching
// every key event the program gets.
class HeldKeys : public QObject {
public:
    explicit HeldKeys(QObject* owner) : QObject(owner) {}
    bool pageUp = false;
    bool pageDown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!k->isAutoRepeat()) {
                if (k->key() == Qt::Key_PageUp) pageUp = t == QEvent::KeyPress;
                if (k->key() == Qt::Key_PageDown) pageDown = t == QEvent::KeyPress;
            }
        } else if (t == QEvent::ApplicationDeactivate) {
            pageUp = pageDown = false;  // a release elsewhere never reaches us
        }
        return QObject::eventFilter(watched, e);
    }
};

HeldKeys* Watcher() {
    static HeldKeys* watcher = nullptr;
    if (!watcher && IsGuiRunning()) {
        // Owned by the application: it goes when the application does.
        watcher = new HeldKeys(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(watcher);
        QObject::connect(watcher, &QObject::destroyed, [] { watcher = nullptr; });
    }
    return watcher;
}
}  // namespace

bool IsShiftKeyDown() {
    if (gTestKeys) return gTestKeys->shift;
    Watcher();
    return HeldModifiers().testFlag(Qt::ShiftModifier);
}

bool IsControlKeyDown() {
    if (gTestKeys) return gTestKeys->control;
    Watcher();
    return HeldModifiers().testFlag(Qt::ControlModifier);
}

bool IsPageUpKeyDown() {
    if (gTestKeys) return gTestKeys->pageUp;
    HeldKeys* w = Watcher();
    return w && w->pageUp;
}

bool IsPageDownKeyDown() {
    if (gTestKeys) return gTestKeys->pageDown;
    HeldKeys* w = Watcher();
    return w && w->pageDown;
}

void SetTestKeyState(std::optional<TestKeyState> keys) {
    gTestKeys = keys;
}

}  // namespace qv::platform
