/*
 * Checks the reader of install.inf from the bottom up: cutting text into lines, finding keys and
 * words in them, reading the header, then the file list. The stream object keeps its place, so
 * each call goes on where the last one stopped, and the header and list readers take their lines
 * from it. The last test covers the check on a bare file name.
 */
#include "installer/install_inf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qv::installer {
namespace {

TEST(InstallInf, LinesCrLfAndCuts) {
    // CR LF reads as LF; a lone CR stays; a line longer than the room goes on as the next line.
    InstallInf inf(std::string("ab\r\ncd\re\n") + std::string(12, 'x') + "\nlast");
    EXPECT_EQ(inf.ReadLine(10), "ab\n");
    EXPECT_EQ(inf.ReadLine(10), "cd\re\n");
    // Twelve letters with room for ten: ten come back without a line feed, and the other two start
    // the next call's line.
    EXPECT_EQ(inf.ReadLine(10), std::string(10, 'x'));
    EXPECT_EQ(inf.ReadLine(10), "xx\n");
    EXPECT_EQ(inf.ReadLine(10), "last");
    EXPECT_EQ(inf.ReadLine(10), std::nullopt);
}

// The room counts the characters before the line feed, so five letters and the line feed fit in a
// room of 5. Without this rule the line feed would come back as an empty line of its own.
TEST(InstallInf, LineThatFillsTheRoomKeepsItsLineFeed) {
    InstallInf inf(std::string(5, 'a') + "\nb\n");
    EXPECT_EQ(inf.ReadLine(5), "aaaaa\n");
    EXPECT_EQ(inf.ReadLine(5), "b\n");
}

// A key matches as a prefix at the very start of the line, in the same letter case. A number must
// be digits only and fit in 32 signed bits, so 2147483648 is refused by one.
TEST(InstallInf, KeysAndWords) {
    EXPECT_TRUE(LineHasKey("fileNumber 12\n", "fileNum"));
    EXPECT_FALSE(LineHasKey("filenum 12\n", "fileNum"));
    EXPECT_FALSE(LineHasKey(" fileNum 12\n", "fileNum"));
    EXPECT_FALSE(LineHasKey("inifilename a.ini\n", "iniFileName"));
    EXPECT_EQ(SecondWord("fileNumber\t12 34\n"), "12");
    EXPECT_EQ(SecondWord("onlyone\n"), "");
    EXPECT_EQ(DecimalValue("12"), 12);
    EXPECT_EQ(DecimalValue("12a"), std::nullopt);
    EXPECT_EQ(DecimalValue("-1"), std::nullopt);
    EXPECT_EQ(DecimalValue("2147483648"), std::nullopt);
}

// When ok is false the remaining fields are not compared, so those rows carry only fillers.
struct HeaderCase {
    const char* name;
    std::string text;
    bool ok;
    int32_t fileCount;
    std::optional<std::string> directory;
    int64_t sizeMiB;
};

// Other lines are skipped, but a repeated installSize or directory fails the header, and so does a
// missing fileNum or [file]. In the last case the first 99 characters form one line, so the
// installSize after them begins a new line and becomes the first of two.
TEST(InstallInf, Header) {
    const std::vector<HeaderCase> cases = {
        {"plain", "fileNum 3\r\ndirectory GAME\r\ninstallSize 40\r\n[file]\r\n", true, 3, "GAME",
         40},
        {"fileNumber counts as fileNum", "fileNumber 12\ninstallSize 1\n[file]\n", true, 12,
         std::nullopt, 1},
        {"other lines ignored", "; note\n\nfileNum 1\nsize 9\ninstallSize 0\n[file]\n", true, 1,
         std::nullopt, 0},
        {"order of tests: fileNum before [file]", "fileNum[file] 2\ninstallSize 1\n[file]\n",
         true, 2, std::nullopt, 1},
        {"two installSize", "fileNum 1\ninstallSize 1\ninstallSize 2\n[file]\n", false, 0, {}, 0},
        {"two directory", "fileNum 1\ndirectory A\ndirectory B\ninstallSize 1\n[file]\n", false,
         0, {}, 0},
        {"no fileNum", "installSize 1\n[file]\n", false, 0, {}, 0},
        {"no [file]", "fileNum 1\ninstallSize 1\n", false, 0, {}, 0},
        {"key in other case", "FileNum 1\ninstallSize 1\n[file]\n", false, 0, {}, 0},
        {"zero files", "fileNum 0\ninstallSize 1\n[file]\n", false, 0, {}, 0},
        {"not a number", "fileNum x\ninstallSize 1\n[file]\n", false, 0, {}, 0},
        {"directory climbs out", "fileNum 1\ndirectory ..\\x\ninstallSize 1\n[file]\n", false, 0,
         {}, 0},
        {"absolute directory", "fileNum 1\ndirectory /etc\ninstallSize 1\n[file]\n", false, 0,
         {}, 0},
        {"long line cut: the rest is a line of its own",
         "fileNum 1 " + std::string(89, 'x') + "installSize 5\ninstallSize 5\n[file]\n", false, 0,
         {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstallInf inf(c.text);
        auto h = ReadInstallHeader(inf);
        ASSERT_EQ(h.has_value(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(h->fileCount, c.fileCount);
        EXPECT_EQ(h->directory, c.directory);
        EXPECT_EQ(h->installSizeMiB, c.sizeMiB);
    }
}

// Only the leading '<' and the line end are taken off. Spaces at either end stay part of the path,
// so a list must not be padded for looks.
TEST(InstallInf, FileListKeepsLinesAsWritten) {
    // "ソ" is 0x83 0x5C in Shift-JIS: its second byte is not a folder separator.
    const std::string sjisSo = "\x83\x5C";
    InstallInf inf("< SUB DIR\r\n DATA\\a b.lst \r\n" + sjisSo + "\\x.txt\nend");
    auto l1 = ReadFileListLine(inf);
    ASSERT_TRUE(l1);
    EXPECT_TRUE(l1->isFolder);
    EXPECT_EQ(l1->path, " SUB DIR");
    auto l2 = ReadFileListLine(inf);
    ASSERT_TRUE(l2);
    EXPECT_FALSE(l2->isFolder);
    EXPECT_EQ(l2->path, " DATA\\a b.lst ");
    EXPECT_EQ(ReadFileListLine(inf)->path, sjisSo + "\\x.txt");
    EXPECT_EQ(ReadFileListLine(inf)->path, "end");
    // The end of the text ends the list; the last entry needs no line feed.
    EXPECT_FALSE(ReadFileListLine(inf));
}

// An empty name, "..", either kind of separator and a drive prefix are all refused, so a name that
// passes stays in the folder it is joined to.
TEST(InstallInf, PlainFileNames) {
    EXPECT_TRUE(IsPlainFileName("quorvan.ini"));
    EXPECT_TRUE(IsPlainFileName("\x83\x5C.ini"));  // a trail byte that looks like "\"
    for (const char* bad : {"", "..", "a\\b.ini", "a/b.ini", "/etc/passwd", "C:x.ini"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
}

}  // namespace
}  // namespace qv::installer
