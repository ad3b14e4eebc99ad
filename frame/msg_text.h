#pragma once
// Reading a message text: Shift-JIS characters and the backslash codes, page by page in five
// lines. The message window drives it and carries out what the codes ask for.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kMessageLines = 5;

enum class MessageCode {
    kEnd,          // the terminator, or a code cut short by it
    kText,         // one character: one byte, or a lead byte and the byte after it
    kLineBreak,    // \n
    kPause,        // \p: line break, then wait for the reader
    kPageEnd,      // \v
    kFace,         // \f with two two-digit hexadecimal numbers
    kAutoAdvance,  // \s with two decimal digits: seconds
    kMusic,        // \x with two decimal digits: song
    kSound,        // \z with two decimal digits: sound effect
};

struct MessageToken {
    MessageCode code = MessageCode::kEnd;
    size_t length = 0;  // bytes taken from the text
    int a = 0;
    int b = 0;
};

// The token at `pos`; never reads at or past the end of `text`.
MessageToken ReadMessageToken(std::string_view text, size_t pos);

struct MessageMeasure {
    int longestLine = 0;  // bytes; a two-byte character counts 2
    bool hasFace = false;
    int faceA = 0;  // the first face code's numbers
    int faceB = 0;
};
MessageMeasure MeasureMessage(std::string_view text);

// What the codes ask of the window while a page is built.
class MessageActions {
public:
    virtual ~MessageActions() = default;
    virtual void ShowLines(const std::array<std::string, kMessageLines>& lines) = 0;
    virtual void LoadFace(int a, int b) = 0;
    virtual void StartAutoAdvance(int seconds) = 0;
    virtual void PlayMusic(int song) = 0;
    virtual void PlaySound(int n) = 0;
};

class MessagePager {
public:
    // From the first character again, with five empty lines.
    void Start(std::string_view text);
    // Builds and shows the next part of the text. False when the text was already read to its
    // end: the message is finished and nothing was shown.
    bool ShowNextPage(MessageActions& out);

    size_t MessagePos = 0;  // byte offset of the next unread character
    int MessageLine = 0;    // the line being filled
    std::array<std::string, kMessageLines> LineTexts;

private:
    void ClearLines();
    std::string_view text_;
};

}  // namespace qv
