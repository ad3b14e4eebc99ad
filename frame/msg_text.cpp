/*
 * Splits a Shift-JIS message into tokens and builds pages from them. ReadMessageToken alone knows
 * the codes; MeasureMessage walks the whole text with it to find the widest line and the first
 * face, while MessagePager walks it page by page, keeps its place between calls and hands lines
 * and effects to MessageActions. Start must come before the first page, and its text must outlive
 * the paging, since only a view of it is kept.
 */
#include "frame/msg_text.h"

#include <algorithm>

#include "platform/sjis.h"

namespace qv {

namespace {

int DigitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v >= 0 && v < base ? v : -1;
}

// A two-character number; it stops at the first character that is no digit.
int TwoDigits(std::string_view s, int base) {
    int v = 0;
    // In base 16 "1F" gives 1 * 16 + 15 = 31; "7x" gives 7 and "x7" gives 0.
    for (char c : s.substr(0, 2)) {
        int d = DigitValue(c, base);
        if (d < 0) break;
        v = v * base + d;
    }
    return v;
}

// Counts the characters after the code letter; -1 marks a letter that is no code, and its
// backslash is then shown as text.
int ParameterChars(char code) {
    switch (code) {
        case 'n':
        case 'p':
        case 'v': return 0;
        case 'f': return 4;
        case 's':
        case 'x':
        case 'z': return 2;
        default: return -1;
    }
}

}  // namespace

MessageToken ReadMessageToken(std::string_view text, size_t pos) {
    MessageToken t;
    if (pos >= text.size() || text[pos] == '\0') return t;
    uint8_t c = uint8_t(text[pos]);
    size_t rest = text.size() - pos;
    if (c == '\\' && rest >= 2) {
        char code = text[pos + 1];
        int params = ParameterChars(code);
        if (params >= 0) {
            // A face code with three of its four digits left has rest = 5, less than 6, and
            // becomes an end token 5 bytes long. That length lets ShowNextPage tell it from the
            // plain end, whose length is 0.
            if (rest < size_t(2 + params)) {
                // Cut short by the end of the text: the rest reads as the end.
                t.length = rest;
                return t;
            }
            std::string_view p = text.substr(pos + 2, size_t(params));
            t.length = size_t(2 + params);
            switch (code) {
                case 'n': t.code = MessageCode::kLineBreak; break;
                case 'p': t.code = MessageCode::kPause; break;
                case 'v': t.code = MessageCode::kPageEnd; break;
                case 'f':
                    t.code = MessageCode::kFace;
                    t.a = TwoDigits(p, 16);
                    t.b = TwoDigits(p.substr(2), 16);
                    break;
                case 's': t.code = MessageCode::kAutoAdvance; t.a = TwoDigits(p, 10); break;
                case 'x': t.code = MessageCode::kMusic; t.a = TwoDigits(p, 10); break;
                case 'z': t.code = MessageCode::kSound; t.a = TwoDigits(p, 10); break;
            }
            return t;
        }
    }
    // Any other backslash is shown as it stands.
    t.code = MessageCode::kText;
    // A lead byte takes its partner along, so a second byte equal to the backslash is not read as
    // the start of a code.
    t.length = platform::IsSjisLead(c) && rest >= 2 && text[pos + 1] != '\0' ? 2 : 1;
    return t;
}

MessageMeasure MeasureMessage(std::string_view text) {
    MessageMeasure m;
    int line = 0;
    for (size_t pos = 0;;) {
        MessageToken t = ReadMessageToken(text, pos);
        if (t.code == MessageCode::kEnd) break;
        pos += t.length;
        switch (t.code) {
            case MessageCode::kText:
                // Bytes serve as columns: three two-byte characters and two single ones make 8.
                line += int(t.length);
                m.longestLine = std::max(m.longestLine, line);
                break;
            case MessageCode::kLineBreak:
            case MessageCode::kPause:
            case MessageCode::kPageEnd: line = 0; break;
            case MessageCode::kFace:
                if (!m.hasFace) {
                    m.hasFace = true;
                    m.faceA = t.a;
                    m.faceB = t.b;
                }
                break;
            default: break;
        }
    }
    return m;
}

void MessagePager::ClearLines() {
    for (auto& l : LineTexts) l.clear();
}

void MessagePager::Start(std::string_view text) {
    text_ = text;
    MessagePos = 0;
    MessageLine = 0;
    ClearLines();
}

bool MessagePager::ShowNextPage(MessageActions& out) {
    MessageToken first = ReadMessageToken(text_, MessagePos);
    // Here the previous call has already shown everything; an empty text gives false on the first
    // call.
    if (first.code == MessageCode::kEnd && first.length == 0) return false;
    for (;;) {
        MessageToken t = ReadMessageToken(text_, MessagePos);
        MessagePos += t.length;
        bool stop = false;
        switch (t.code) {
            case MessageCode::kEnd: out.ShowLines(LineTexts); return true;
            case MessageCode::kText:
                // MessageLine is a valid index here, because the check below the switch resets it
                // as soon as it reaches kMessageLines.
                LineTexts[size_t(MessageLine)].append(text_.substr(MessagePos - t.length, t.length));
                break;
            // The lines stay after a pause, so the next call goes on below them, unless the pause
            // ended the fifth line and so filled the page.
            case MessageCode::kPause: stop = true; [[fallthrough]];
            case MessageCode::kLineBreak:
                ++MessageLine;
                out.ShowLines(LineTexts);
                break;
            case MessageCode::kPageEnd: MessageLine = kMessageLines; break;
            case MessageCode::kFace: out.LoadFace(t.a, t.b); break;
            case MessageCode::kAutoAdvance: out.StartAutoAdvance(t.a); break;
            case MessageCode::kMusic: out.PlayMusic(t.a); break;
            case MessageCode::kSound: out.PlaySound(t.a); break;
        }
        if (MessageLine >= kMessageLines) {
            // The lines are shown before they are cleared: the window keeps the full page while
            // LineTexts is already empty for the next one.
            out.ShowLines(LineTexts);
            MessageLine = 0;
            ClearLines();
            return true;
        }
        if (stop) return true;
    }
}

}  // namespace qv
