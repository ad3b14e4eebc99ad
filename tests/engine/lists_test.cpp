/*
 * Exercises list files at three levels: parsing a byte buffer, counting and reading through an
 * open pak handle, and filling the global lists that the name functions draw on. The first level
 * works on memory alone, while the other two write real files and point the process-wide game
 * folder at a temporary directory. Each such test sets that folder back to the current directory
 * when it ends. Text is handled as raw bytes throughout, because names may be Shift-JIS and lines
 * may contain zero bytes.
 */
#include "engine/lists.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/pak.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Copies each entry's view into a string of its own, so the result outlives the parsed entries.
std::vector<std::string> Names(std::string_view file) {
    std::vector<std::string> out;
    auto bytes = Bytes(file);
    for (const auto& e : ParseListFile(bytes)) out.emplace_back(e.View());
    return out;
}

using Strings = std::vector<std::string>;

// Empty lines, lines opening with # and lines opening with a carriage return give no entry and
// take no number. A line of blanks, or one opening with a zero byte, does give an entry with an
// empty name, so the names after it move up by one.
TEST(ListFileTest, LineRules) {
    // 漢字 and 名前 in Shift-JIS.
    const std::string kanji = "\x8a\xbf\x8e\x9a";
    const std::string namae = "\x96\xbc\x91\x4f";
    // The longest name an entry keeps: words of 32 and 40 bytes both come out at 31.
    const std::string long31(31, 'a');
    struct Case {
        const char* what;
        // A std::string rather than a char pointer, since two cases hold a zero byte and pass
        // their length explicitly.
        std::string file;
        Strings names;
    } cases[] = {
        {"comment, empty, two words, blanks, word",
         "# doors\n\ndoor01 extra\n   \t \ndoor02\n",
         {"door01", "", "door02"}},
        {"CR LF lines and a CR LF-only line", "a01\r\n\r\nb02\r\n", {"a01", "b02"}},
        {"last line without line feed is lost", "one\ntwo", {"one"}},
        {"a single line without line feed", "one", {}},
        {"leading blanks before the word", "  \tmap01   # x\n", {"map01"}},
        {"word cut by the 32-byte line cut",
         std::string(20, ' ') + "abcdefghijklmnop\n",
         {"abcdefghijkl"}},
        {"word of 32 bytes keeps 31", std::string(32, 'a') + "\n", {long31}},
        {"word of 40 bytes keeps 31", std::string(40, 'b') + "\n", {std::string(31, 'b')}},
        {"Shift-JIS names", kanji + "\n" + namae + " " + kanji + "\n", {kanji, namae}},
        {"half a character at the cut is dropped",
         std::string(29, ' ') + kanji + "\n",
         {"\x8a\xbf"}},
        {"hash inside a line is part of the word", "a#b\n", {"a#b"}},
        {"zero byte ends the line", std::string("ab\0cd\n", 6), {"ab"}},
        {"a line opening with a zero byte is an empty entry",
         std::string("\0zero\nnext\n", 11),
         {"", "next"}},
        {"a carriage return first reads as an empty line", "\rskip\nnext\n", {"next"}},
        {"CR CR LF is skipped", "\r\r\nnext\r\n", {"next"}},
        {"a lone carriage return does not end the line", "a\rb\nc\n", {"a", "c"}},
        {"empty file", "", {}},
        {"a very long line is one entry",
         std::string(3000, 'z') + "\nnext\n",
         {std::string(31, 'z'), "next"}},
    };
    // Two cuts worth tracing: 20 blanks and 16 letters leave 12 letters within 32 bytes, and 29
    // blanks and two double-byte characters leave three bytes, of which the lone lead byte 0x8E is
    // dropped.
    for (const auto& c : cases) EXPECT_EQ(Names(c.file), c.names) << c.what;
}

TEST(ListFileTest, CountAndReadThroughAHandle) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "data");
    platform::SetGameFolder(dir.path());
    // The length 21 is spelled out because the text holds a zero byte, where a plain literal would
    // end.
    std::ofstream(dir.path() / "data" / "t.lst", std::ios::binary)
        << std::string("first\r\n# c\n\rx\n\0\nlast\n", 21);
    PakInit();
    PakHandle h = PakOpen("data\\t.lst", "rt");
    ASSERT_NE(h, nullptr);
    char skip[16];
    // Moves the handle past "first", so the count below finds only the empty entry and "last".
    ASSERT_NE(PakGets(skip, 14, h), nullptr);
    // Counted from where the handle stands, then back to the start.
    EXPECT_EQ(CountListEntries(h), 2);
    EXPECT_EQ(PakTell(h), 0);
    Strings names;
    ListEntry e;
    while (ReadListEntry(h, e)) names.emplace_back(e.View());
    // Reading starts over at "first", which the count had not included.
    EXPECT_EQ(names, (Strings{"first", "", "last"}));
    PakClose(h);
    PakFreeAll();
    platform::SetGameFolder(std::filesystem::current_path());
}

TEST(ListFileTest, LookupsOutsideTheListNameNothing) {
    NameList list;
    auto bytes = Bytes("a\nb\n");
    list.Assign(ParseListFile(bytes));
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Name(1), "b");
    // Covers the first index past the end and both extremes of int, besides -1.
    for (int n : {-1, 2, 1000, 0x7FFFFFFF, int(0x80000000)}) {
        EXPECT_EQ(list.Name(n), "") << n;
        EXPECT_EQ(list.Entry(n), nullptr) << n;
    }
    // The variant follows the list name as two lower-case hex digits, 0x0A giving "0a".
    EXPECT_EQ(ModelVariantName(list, 0, 0x0A), "a0a");
    // Without a base name the result is empty, not a bare "01".
    EXPECT_EQ(ModelVariantName(list, 5, 1), "");
}

TEST(ListFileTest, TemplateFormatter) {
    struct Case {
        const char* tmpl;
        std::vector<int> args;
        // No value means the template was refused, which differs from the empty string that an
        // empty template gives. Too few arguments are refused; surplus ones are ignored.
        std::optional<std::string> out;
    } cases[] = {
        {"FACE\\F%02x%02x.BMP", {3, 10}, "FACE\\F030a.BMP"},
        {"FACE\\F%d_%d.BMP", {1, 2}, "FACE\\F1_2.BMP"},
        {"EQ%04d", {1201}, "EQ1201"},
        {"E%X", {255}, "EFF"},
        {"100%%%d", {5}, "100%5"},
        {"%-3dx", {7}, "7  x"},
        {"%s", {1}, std::nullopt},
        {"%n", {1}, std::nullopt},
        {"%p", {1}, std::nullopt},
        {"%ld", {1}, std::nullopt},
        {"%.3d", {1}, std::nullopt},
        {"%*d", {1}, std::nullopt},
        {"%100d", {1}, std::nullopt},
        {"%d%d", {1}, std::nullopt},
        {"%d", {1, 2}, "1"},
        {"plain", {1}, "plain"},
        {"tail%", {}, std::nullopt},
        {"", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNameTemplate(c.tmpl, c.args), c.out) << c.tmpl;
}

// Writes data\*.lst into a fresh game folder.
class GameFolder {
public:
    GameFolder() {
        std::filesystem::create_directory(dir_.path() / "data");
        platform::SetGameFolder(dir_.path());
    }
    // Runs before dir_ is destroyed, so the game folder setting lets go of the directory first.
    ~GameFolder() { platform::SetGameFolder(std::filesystem::current_path()); }
    // Replaces a file of the same name, which is how a case swaps a good list for a bad one.
    void Write(const std::string& name, std::string_view text) {
        std::ofstream(dir_.path() / "data" / name, std::ios::binary) << text;
    }
    // Every list first gets one plain name; face.lst and data.lst are then overwritten, because
    // they hold number templates. In data.lst these are the third and fourth lines, so their
    // position matters.
    void WriteAllLists() {
        for (const auto& l : CatalogueLists()) Write(l.file, "x00\n");
        Write("face.lst", "FACE\\F%02d%02d.BMP\n");
        Write("data.lst", "shadow\nmarker\nEQ%04d\nEF%03d\n");
    }

private:
    test::TempDir dir_;
};

TEST(ListFileTest, LoadsAllNineteenAndNamesTheFileThatIsMissing) {
    GameFolder folder;
    folder.WriteAllLists();
    ASSERT_EQ(LoadListFiles(), 0);
    EXPECT_EQ(CatalogueLists().size(), 19u);
    EXPECT_EQ(MapList.Name(0), "x00");
    EXPECT_EQ(FaceFileName(1, 2), "FACE\\F0102.BMP");
    EXPECT_EQ(EquipmentModelName(1201), "EQ1201");
    EXPECT_EQ(EffectModelName(7), "EF007");
    FreeListFiles();
    EXPECT_EQ(MapList.Count(), 0u);

    struct Case {
        const char* missing;  // a list left out, or one written with a bad template
        // Null means the file is deleted instead of rewritten.
        const char* text;
        const char* message;
    } cases[] = {
        {"tlkr.lst", nullptr, "tlkr.lst error"},
        {"map.lst", nullptr, "map.lst error"},
        {"bitmap.lst", nullptr, "bitmap.lst error"},
        {"face.lst", "FACE\\%s.BMP\n", "face.lst error"},
        {"face.lst", "FACE\\F%*d.BMP\n", "face.lst error"},
        {"data.lst", "a\nb\nEQ%n\nEF%d\n", "data.lst error"},
        {"data.lst", "a\nb\nEQ%d\nEF%d%d\n", "data.lst error"},
    };
    // Bad templates have to be caught while loading, before any name is built from them.
    for (const auto& c : cases) {
        GameFolder f;
        f.WriteAllLists();
        if (c.text)
            f.Write(c.missing, c.text);
        else
            std::filesystem::remove(platform::GameFolder() / "data" / c.missing);
        platform::ScriptedMessageBoxes boxes;
        // Turns the abort into an exception, so the test process survives and can look at the
        // message.
        platform::ScopedAbortCatcher abortCatcher;
        EXPECT_THROW(LoadListFiles(), platform::AbortCalled) << c.missing;
        ASSERT_EQ(boxes.Count(), 1u) << c.missing;
        EXPECT_EQ(boxes.Requests()[0].text, c.message);
        EXPECT_EQ(boxes.Requests()[0].buttons, platform::Buttons::Ok);
        // Lists read before the failing one may still be filled, so they are emptied for the next
        // case.
        FreeListFiles();
    }
}

}  // namespace
}  // namespace qv
