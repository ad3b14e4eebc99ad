#pragma once
// Message boxes and the program abort. The game asks its questions through here; the real
// answer comes from the presenter a program with windows installs (platform/widgets), a
// test's answer from a queue.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

enum class Buttons { Ok, OkCancel, RetryCancel, AbortRetryIgnore, YesNo, YesNoCancel };
enum class Icon { None, Stop, Question, Exclamation, Information };
enum class Answer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

// The application title every message box carries unless told otherwise.
inline constexpr std::string_view kDefaultCaption = "Quorvane";

struct MessageBoxRequest {
    void* owner = nullptr;  // a QWidget* from window code, null for the active window
    std::string text;       // UTF-8
    std::string caption;    // UTF-8
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    std::optional<Answer> defaultButton;  // the button Enter presses; the first one when unset
};

// Texts are UTF-8; game texts held as Shift-JIS are converted by the caller.
Answer MessageBox(void* owner, std::string_view text, std::string_view caption = kDefaultCaption,
                  Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                  std::optional<Answer> defaultButton = std::nullopt);

using MessageBoxHandler = std::function<Answer(const MessageBoxRequest&)>;
// Replaces the handler; an empty function restores the real one. Returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The real boxes, asked while no handler is set; without them a box's text goes to the error
// stream and the box gives its cancelling answer. Returns the previous one.
MessageBoxHandler SetMessageBoxPresenter(MessageBoxHandler presenter);

// Ends the program at once, without clean-up, as the class library's abort did.
[[noreturn]] void Abort();
using AbortHandler = std::function<void()>;
// A test's handler must not return (it throws); if it does return the process still ends.
AbortHandler SetAbortHandler(AbortHandler handler);

// Test double: answers message boxes from a queue and records every request. When the queue
// is empty it answers the button set's cancelling choice (Cancel, Abort, No or Ok).
class ScriptedMessageBoxes {
public:
    explicit ScriptedMessageBoxes(std::vector<Answer> answers = {});
    ~ScriptedMessageBoxes();
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    void Push(Answer a) { answers_.push_back(a); }
    const std::vector<MessageBoxRequest>& Requests() const { return requests_; }
    size_t Count() const { return requests_.size(); }

private:
    std::deque<Answer> answers_;
    std::vector<MessageBoxRequest> requests_;
    MessageBoxHandler previous_;
};

// Thrown by the test abort handler that ScopedAbortCatcher installs.
struct AbortCalled {};

class ScopedAbortCatcher {
public:
    ScopedAbortCatcher();
    ~ScopedAbortCatcher();
    ScopedAbortCatcher(const ScopedAbortCatcher&) = delete;
    ScopedAbortCatcher& operator=(const ScopedAbortCatcher&) = delete;

private:
    AbortHandler previous_;
};

// The answer a box gives when nobody can be asked.
Answer CancellingAnswer(Buttons b);

}  // namespace qv::platform
