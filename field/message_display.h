#pragma once
// How the game logic opens the message and choice windows (MainFrame hands the display out);
// without them (tests, start-up) nothing is shown and nothing waits.
namespace qv {

class MessageDisplay {
public:
    virtual ~MessageDisplay() = default;
    // A zero-terminated Shift-JIS text with backslash markup; the caller keeps it unchanged
    // until the message is read.
    virtual void ShowMessage(const char* sjisText) = 0;
    // Two zero-terminated Shift-JIS answers; the answer lands in LastChoice.
    virtual void ShowChoice(const char* first, const char* second) = 0;
};

void ShowMessage(const char* sjisText);
void ShowChoice(const char* first, const char* second);

}  // namespace qv
