#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qv::platform {
namespace {

MessageBoxHandler gHandler;
AbortHandler gAbortHandler;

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

Answer RealMessageBox(const MessageBoxRequest& r) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
        return CancellingAnswer(r.buttons);
    }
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
        for (auto [a, sb] : kButtons)
            if (a == *r.defaultButton && (b & sb)) box.setDefaultButton(sb);
    }
    return FromQt(box.exec());
}

}  // namespace

Answer CancellingAnswer(Buttons b) {
    switch (b) {
        case Buttons::Ok: return Answer::Ok;
        case Buttons::OkCancel:
        case Buttons::RetryCancel:
        case Buttons::YesNoCancel: return Answer::Cancel;
        case Buttons::AbortRetryIgnore: return Answer::Abort;
        case Buttons::YesNo: return Answer::No;
    }
    return Answer::Cancel;
}

Answer MessageBox(void* owner, std::string_view text, std::string_view caption, Buttons buttons,
                  Icon icon, std::optional<Answer> defaultButton) {
    MessageBoxRequest r{owner, std::string(text), std::string(caption), buttons, icon,
                        defaultButton};
    if (gHandler) return gHandler(r);
    return RealMessageBox(r);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    auto prev = std::move(gHandler);
    gHandler = std::move(handler);
    return prev;
}

void Abort() {
    if (gAbortHandler) gAbortHandler();
    std::fflush(nullptr);
    std::_Exit(3);
}

AbortHandler SetAbortHandler(AbortHandler handler) {
    auto prev = std::move(gAbortHandler);
    gAbortHandler = std::move(handler);
    return prev;
}

ScriptedMessageBoxes::ScriptedMessageBoxes(std::vector<Answer> answers)
    : answers_(answers.begin(), answers.end()) {
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        requests_.push_back(r);
        if (answers_.empty()) return CancellingAnswer(r.buttons);
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { SetMessageBoxHandler(std::move(previous_)); }

ScopedAbortCatcher::ScopedAbortCatcher() {
    previous_ = SetAbortHandler([] { throw AbortCalled{}; });
}

ScopedAbortCatcher::~ScopedAbortCatcher() { SetAbortHandler(std::move(previous_)); }

}  // namespace qv::platform
