/*
 * Puts a question to the first one able to answer: the handler, then the presenter, and failing
 * both the error stream with a cancelling answer. The setters hand back what they replace, and the
 * two scoped classes use this to install a test's answers or abort handler and restore the
 * previous one when they go.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace qv::platform {
namespace {

MessageBoxHandler gHandler;
MessageBoxHandler gPresenter;
AbortHandler gAbortHandler;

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
    // The views are copied into strings, so a handler may keep the request and c_str() below ends
    // in a null.
    MessageBoxRequest r{owner, std::string(text), std::string(caption), buttons, icon,
                        defaultButton};
    if (gHandler) return gHandler(r);
    if (gPresenter) return gPresenter(r);
    // Nobody to ask (tools, tests without windows): the text goes to the error stream.
    std::fprintf(stderr, "%s: %s\n", r.caption.c_str(), r.text.c_str());
    return CancellingAnswer(r.buttons);
}

MessageBoxHandler SetMessageBoxPresenter(MessageBoxHandler presenter) {
    auto prev = std::move(gPresenter);
    gPresenter = std::move(presenter);
    return prev;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    auto prev = std::move(gHandler);
    gHandler = std::move(handler);
    return prev;
}

void Abort() {
    if (gAbortHandler) gAbortHandler();
    // _Exit skips the usual flushing of streams, so buffered output would be lost without this.
    std::fflush(nullptr);
    std::_Exit(3);
}

AbortHandler SetAbortHandler(AbortHandler handler) {
    auto prev = std::move(gAbortHandler);
    gAbortHandler = std::move(handler);
    return prev;
}

// The handler holds this object's address, so the object must stay in place until its destructor.
// Nested ones must end in reverse order, or an older handler comes back too early.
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
    // The throw leaves Abort before its flush and exit, so the test goes on.
    previous_ = SetAbortHandler([] { throw AbortCalled{}; });
}

ScopedAbortCatcher::~ScopedAbortCatcher() { SetAbortHandler(std::move(previous_)); }

}  // namespace qv::platform
