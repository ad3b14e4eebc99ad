/*
 * Pushes coded message texts through MeasureMessage, which finds the longest line and the first
 * face, and through MessagePager, which delivers one page per call. The pager reports lines and
 * codes to a MessageActions object, here a Recorder that turns them into strings. The table
 * therefore compares pages, code events and measurements for the same text, including texts that
 * break off inside a code.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/msg_text.h"

namespace qv {
namespace {

// Records what a reader of the window would see: each advance's last shown page, and the
// codes met on the way.
struct Recorder : MessageActions {
    std::vector<std::string> shown;  // lines joined by '|', trailing empty lines dropped
    std::vector<std::string> events;
    // Trailing empty lines are cut but inner ones stay, so "a", "", "b" becomes "a||b". If all
    // lines are empty, last ends at -1 and the result is an empty string.
    void ShowLines(const std::array<std::string, kMessageLines>& lines) override {
        std::string s;
        int last = kMessageLines - 1;
        while (last >= 0 && lines[size_t(last)].empty()) --last;
        for (int i = 0; i <= last; ++i) s += (i ? "|" : "") + lines[size_t(i)];
        current = s;
    }
    void LoadFace(int a, int b) override { events.push_back("face " + std::to_string(a) + " " + std::to_string(b)); }
    void StartAutoAdvance(int s) override { events.push_back("auto " + std::to_string(s)); }
    void PlayMusic(int n) override { events.push_back("music " + std::to_string(n)); }
    void PlaySound(int n) override { events.push_back("sound " + std::to_string(n)); }
    // Replaced on each ShowLines call, so the paging loop picks up only what stood there when
    // ShowNextPage returned.
    std::string current;
};

struct PagingCase {
    const char* name;
    std::string text;
    std::vector<std::string> pages;  // one per advance until the message finishes
    std::vector<std::string> events;
    // Counted in bytes: a two-byte character followed by "n" gives 3.
    int longestLine;
    bool hasFace;
};

TEST(MessagePagerTest, TextsBecomePagesAndCodes) {
    // Face codes take two pairs of hex digits, so 0a02 gives 10 and 2, while the sound code reads
    // 12 as decimal. A sixth line starts a new page. After \p the next page still holds the
    // earlier lines; after \v it starts empty.
    const std::vector<PagingCase> cases = {
        {"six lines", "1\\n2\\n3\\n4\\n5\\n6", {"1|2|3|4|5", "6"}, {}, 1, false},
        {"pause keeps the lines above", "ab\\pcd\\nef", {"ab", "ab|cd|ef"}, {}, 2, false},
        {"page end after two lines", "a\\nb\\vc", {"a|b", "c"}, {}, 1, false},
        {"face", "\\f0a02hi", {"hi"}, {"face 10 2"}, 2, true},
        {"second face only while paging", "\\f0102a\\vb\\f0304", {"a", "b"},
         {"face 1 2", "face 3 4"}, 1, true},
        {"timer, music and sound", "\\s03x\\x00\\x05\\z12", {"x"},
         {"auto 3", "music 0", "music 5", "sound 12"}, 1, false},
        // 0x95 0x5C is one character whose second byte is a backslash.
        {"two-byte character hides a backslash", "\x95\x5Cn", {"\x95\x5Cn"}, {}, 3, false},
        {"code cut short by the end", "ab\\f01", {"ab"}, {}, 2, false},
        {"lead byte cut short by the end", "a\x81", {"a\x81"}, {}, 2, false},
        {"lone backslash at the end", "a\\", {"a\\"}, {}, 2, false},
        {"other backslash is text", "\\qa", {"\\qa"}, {}, 3, false},
        {"longest line over pages", "abc\\nabcdef\\vab", {"abc|abcdef", "ab"}, {}, 6, false},
        {"empty text", "", {}, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageMeasure m = MeasureMessage(c.text);
        EXPECT_EQ(m.longestLine, c.longestLine);
        EXPECT_EQ(m.hasFace, c.hasFace);

        MessagePager pager;
        Recorder rec;
        pager.Start(c.text);
        // The limit of 20 turns a pager that never finishes into a failed comparison instead of an
        // endless loop; no case has more than two pages.
        std::vector<std::string> pages;
        while (pages.size() < 20 && pager.ShowNextPage(rec)) pages.push_back(rec.current);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(rec.events, c.events);
        // Codes and lead bytes cut short by the end must not carry the position past the text.
        // Standing exactly at the end is allowed.
        EXPECT_LE(pager.MessagePos, c.text.size());
    }
}

TEST(MessagePagerTest, FirstFaceIsMeasured) {
    // The four digits 1f2E are used up first, in either letter case, so the "a" after them is text
    // although it is also a hex digit. The later face 0304 does not replace the first.
    MessageMeasure m = MeasureMessage("\\f1f2Ea\\f0304");
    EXPECT_TRUE(m.hasFace);
    EXPECT_EQ(m.faceA, 0x1F);
    EXPECT_EQ(m.faceB, 0x2E);
}

}  // namespace
}  // namespace qv
