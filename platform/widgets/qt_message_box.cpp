/*
 * Shows a message box request as a modal Qt dialog and hands back the button pressed as an Answer.
 * Once InstallQtMessageBoxes has registered QtMessageBox as the presenter, a request passes
 * through it: icon, buttons and default become Qt's values, exec blocks until the box closes, and
 * FromQt turns the result back. Without a QApplication no dialog can be made, so the request is
 * printed and answered at once.
 */
#include "platform/widgets/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace qv::platform {
namespace {

// A result that is none of these seven buttons counts as Cancel.
Answer FromQt(int r) {
    switch (r) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Cancel: return Answer::Cancel;
        case QMessageBox::Abort: return Answer::Abort;
        case QMessageBox::Retry: return Answer::Retry;
        case QMessageBox::Ignore: return Answer::Ignore;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
    }
}

Answer QtMessageBox(const MessageBoxRequest& r) {
    // A plain QCoreApplication fails this cast just as no application does, and widgets need the
    // full one. Nothing waits for a user on this path.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
        return CancellingAnswer(r.buttons);
    }
    // With no owner the box attaches to the active window, which may itself be null; the box then
    // stands alone.
    QMessageBox box(static_cast<QWidget*>(r.owner) ? static_cast<QWidget*>(r.owner)
                                                   : QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8(r.caption.data(), qsizetype(r.caption.size())));
    box.setText(QString::fromUtf8(r.text.data(), qsizetype(r.text.size())));
    switch (r.icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
    }
    QMessageBox::StandardButtons b;
    switch (r.buttons) {
        case Buttons::Ok: b = QMessageBox::Ok; break;
        case Buttons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
        case Buttons::RetryCancel: b = QMessageBox::Retry | QMessageBox::Cancel; break;
        case Buttons::AbortRetryIgnore:
            b = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
            break;
        case Buttons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
        case Buttons::YesNoCancel:
            b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
    }
    box.setStandardButtons(b);
    if (r.defaultButton) {
        static constexpr std::pair<Answer, QMessageBox::StandardButton> kButtons[] = {
            {Answer::Ok, QMessageBox::Ok},         {Answer::Cancel, QMessageBox::Cancel},
            {Answer::Abort, QMessageBox::Abort},   {Answer::Retry, QMessageBox::Retry},
            {Answer::Ignore, QMessageBox::Ignore}, {Answer::Yes, QMessageBox::Yes},
            {Answer::No, QMessageBox::No}};
        // A default that is not among the shown buttons is passed over: Yes asked of an OkCancel
        // box leaves the choice to Qt.
        for (auto [a, sb] : kButtons)
            if (a == *r.defaultButton && (b & sb)) box.setDefaultButton(sb);
    }
    return FromQt(box.exec());
}

}  // namespace

void InstallQtMessageBoxes() { SetMessageBoxPresenter(QtMessageBox); }

}  // namespace qv::platform
