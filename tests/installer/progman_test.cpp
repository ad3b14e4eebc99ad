/*
 * Turns a game folder into Program Manager command strings with GroupCommands, runs them through
 * ProgmanExecute, and checks the .desktop entries that appear under XDG_DATA_HOME. The parser
 * tests need no files; the GroupServer tests work in a temporary data directory. The server
 * remembers the open group and a pending ReplaceItem between calls, so commands must run in order
 * and the fixture resets that state around each test. Later tests take element 2 of the list, the
 * AddItem for the program, so its position matters here.
 */
#include "installer/progman.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace qv::installer {
namespace {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing entry shows up as a failed find
// and not as a crash.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GroupCommands, TheSevenInOrder) {
    EXPECT_EQ(GroupCommands("/home/u/QUORVAN"),
              (std::vector<std::string>{
                  "[CreateGroup(Quorvane)][ShowGroup(Quorvane,1)]",
                  "[ReplaceItem(Quorvane)]",
                  "[AddItem(/home/u/QUORVAN/quorvan,Quorvane)]",
                  "[ReplaceItem(Quorvane Help)]",
                  "[AddItem(/home/u/QUORVAN/quorvan.hlp,Quorvane Help)]",
                  "[ReplaceItem(FMVﾕｰｻﾞｰの方へ)]",
                  "[AddItem(/home/u/QUORVAN/fmv.txt,FMVﾕｰｻﾞｰの方へ)]",
              }));
    // A final "/" gives two in a row, sent as they are.
    EXPECT_EQ(GroupCommands("/g/")[2], "[AddItem(/g//quorvan,Quorvane)]");
}

TEST(GroupCommands, FolderNamesCannotBreakACommand) {
    // The two adjacent literals join into one folder name, "/g/x)][DeleteGroup(Quorvane)]", which
    // would end the AddItem early and start a second command if it were sent unquoted.
    for (const char* folder : {"/g/a,b", "/g/x)]" "[DeleteGroup(Quorvane)]", "/g/(a) [b]",
                               "/g/My Games"}) {
        SCOPED_TRACE(folder);
        auto cmds = GroupCommands(folder);
        ASSERT_EQ(cmds.size(), 7u);
        // Parsing the command back proves the quoting: one command must come out, with the folder
        // intact as its first argument.
        auto parsed = ParseGroupCommands(cmds[2]);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->size(), 1u);
        EXPECT_EQ((*parsed)[0].name, "AddItem");
        EXPECT_EQ((*parsed)[0].args,
                  (std::vector<std::string>{std::string(folder) + "/quorvan", "Quorvane"}));
    }
    // A double quote cannot be quoted: its items are not sent at all.
    EXPECT_EQ(GroupCommands("/g/\"x").size(), 4u);
}

TEST(GroupCommands, Syntax) {
    struct Case {
        const char* text;
        bool ok;
        size_t count;
    };
    // One string may hold several commands, and the count is per string. In "[AddItem(/a)b,c)]"
    // the unquoted ")" ends the arguments, so the "b" after it makes the whole text invalid. Empty
    // text is refused too and does not count as zero commands.
    const Case cases[] = {
        {"[CreateGroup(Quorvane)][ShowGroup(Quorvane,1)]", true, 2},
        {"[AddItem(\"/a b/c\",T)]", true, 1},
        {"", false, 0},
        {"[AddItem(/a,b", false, 0},
        {"[AddItem(/a)b,c)]", false, 0},
        {"CreateGroup(x)", false, 0},
        {"[AddItem(\"/a,b)]", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto p = ParseGroupCommands(c.text);
        // This has to be an ASSERT, because the count check below dereferences p.
        ASSERT_EQ(p.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(p->size(), c.count);
        }
    }
}

// Environment variables belong to the whole process, so the old values are kept and put back. The
// folder name has a space in it, which makes the ordinary tests cover quoting as well.
class GroupServer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGroupServer();
        // The value is copied into a string at once, since the pointer from getenv may not survive
        // the setenv below. A variable that was not set leaves the optional empty.
        if (const char* v = std::getenv("XDG_DATA_HOME")) oldData_ = v;
        if (const char* v = std::getenv("HOME")) oldHome_ = v;
        setenv("XDG_DATA_HOME", tmp_.path().c_str(), 1);
        folder_ = tmp_.path() / "game dir";
        fs::create_directories(folder_);
        std::ofstream(folder_ / "quorvan") << "#!/bin/sh\n";
        fs::permissions(folder_ / "quorvan", fs::perms::owner_all);
        std::ofstream(folder_ / "fmv.txt") << "note";
    }
    void TearDown() override {
        ResetGroupServer();
        // An empty optional means the variable was unset before, and that is restored with
        // unsetenv; an empty string would be a different state.
        oldData_ ? setenv("XDG_DATA_HOME", oldData_->c_str(), 1) : unsetenv("XDG_DATA_HOME");
        oldHome_ ? setenv("HOME", oldHome_->c_str(), 1) : unsetenv("HOME");
    }
    qv::test::TempDir tmp_;
    fs::path folder_;
    std::optional<std::string> oldData_, oldHome_;
};

// A failed item does not stop the sequence: element 4 returns 0, yet elements 5 and 6 still
// succeed.
TEST_F(GroupServer, CommandsBecomeDesktopEntries) {
    std::vector<int> results;
    for (const auto& c : GroupCommands(folder_.string())) results.push_back(ProgmanExecute(c));
    // The help file is not there: that item alone fails.
    EXPECT_EQ(results, (std::vector<int>{1, 1, 1, 1, 0, 1, 1}));
    fs::path group = tmp_.path() / "applications/Quorvane";
    // Kept in full, so that the check after ReplaceItem below can show the entry unchanged byte
    // for byte.
    std::string program = Read(group / "Quorvane.desktop");
    EXPECT_NE(program.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(program.find("Exec=\"" + folder_.string() + "/quorvan\"\n"), std::string::npos);
    EXPECT_NE(program.find("Icon=quorvane\n"), std::string::npos);
    // A document is an application entry too, so menus list it: the desktop's opener on it.
    std::string note = Read(group / "FMVﾕｰｻﾞｰの方へ.desktop");
    EXPECT_NE(note.find("Name=FMVﾕｰｻﾞｰの方へ\n"), std::string::npos);
    EXPECT_NE(note.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(note.find("Exec=xdg-open \"" + folder_.string() + "/fmv.txt\"\n"), std::string::npos);
    EXPECT_NE(note.find("Icon=quorvane\n"), std::string::npos);

    // ReplaceItem keeps the earlier item until the AddItem after it is written in its place,
    // so a failed write never leaves the menu without it; one under another title then goes.
    EXPECT_EQ(ProgmanExecute("[ReplaceItem(Quorvane)]"), 1);
    EXPECT_EQ(Read(group / "Quorvane.desktop"), program);
    EXPECT_EQ(ProgmanExecute(GroupCommands(folder_.string())[2]), 1);
    EXPECT_TRUE(fs::exists(group / "Quorvane.desktop"));
    // The pending title is now the note, but the next AddItem writes Quorvane. The titles differ,
    // so the note's entry is removed after the write and not overwritten.
    EXPECT_EQ(ProgmanExecute("[ReplaceItem(FMVﾕｰｻﾞｰの方へ)]"), 1);
    EXPECT_EQ(ProgmanExecute(GroupCommands(folder_.string())[2]), 1);
    EXPECT_FALSE(fs::exists(group / "FMVﾕｰｻﾞｰの方へ.desktop"));
}

TEST_F(GroupServer, AFaultAtAnyStepOfAnEntryWriteLosesNothing) {
    // The group must be open before the faults begin, or the AddItem would fail for lack of a
    // group and not because of a fault.
    ASSERT_EQ(ProgmanExecute("[CreateGroup(Quorvane)]"), 1);
    const fs::path entry = tmp_.path() / "applications/Quorvane/Quorvane.desktop";
    // The old Exec path differs from the new one, so the old and the new content can be told
    // apart.
    const std::string old = "[Desktop Entry]\nName=Quorvane\nType=Application\nExec=/old/quorvan\n";
    test::ExpectNothingLostAtAnyFault({
        entry,
        std::vector<uint8_t>(old.begin(), old.end()),
        [&] {
            // Called first to drop any failure left by an earlier run; the second call then
            // reports on this write alone, and its negation is the success value.
            TakeEntryWriteFailure();
            ProgmanExecute("[ReplaceItem(Quorvane)]");
            ProgmanExecute(GroupCommands(folder_.string())[2]);
            return !TakeEntryWriteFailure();
        },
        [&](const std::vector<uint8_t>& b) {
            // The match includes the closing quote and the newline, so an Exec line cut short does
            // not pass as new content.
            return std::string(b.begin(), b.end()).find("Exec=\"" + folder_.string() + "/quorvan\"\n") != std::string::npos;
        },
    });
}

// A 32 x 32 picture goes in and a 48 x 48 one is read back, so the icon is scaled to the size its
// directory name states. No group has to be open for this.
TEST_F(GroupServer, TheIconGoesUnderTheHicolorTheme) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(InstallMenuIcon(icon));
    QImage written(QString::fromStdString((tmp_.path() / "icons/hicolor/48x48/apps/quorvane.png").string()));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(48, 48));
}

TEST_F(GroupServer, ExecLineEscapesWhatTheShellWouldRead) {
    // For this name the Exec quoting gives a\$b\`c, value escaping doubles each backslash, and "%"
    // becomes "%%" because a single one starts a field code in Exec.
    fs::path odd = tmp_.path() / "a$b`c%d";
    fs::create_directories(odd);
    std::ofstream(odd / "quorvan") << "#!/bin/sh\n";
    fs::permissions(odd / "quorvan", fs::perms::owner_all);
    ASSERT_EQ(ProgmanExecute("[CreateGroup(Quorvane)]"), 1);
    ASSERT_EQ(ProgmanExecute(GroupCommands(odd.string())[2]), 1);
    std::string e = Read(tmp_.path() / "applications/Quorvane/Quorvane.desktop");
    // Value escapes double the backslash the Exec quoting put before $ and `.
    EXPECT_NE(e.find("Exec=\"" + tmp_.path().string() + "/a\\\\$b\\\\`c%%d/quorvan\"\n"),
              std::string::npos)
        << e;
}

TEST_F(GroupServer, NoDesktopMeansEveryCommandFails) {
    // Both must go: by the XDG rules, a missing XDG_DATA_HOME falls back to a directory under
    // HOME. TearDown restores them.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    for (const auto& c : GroupCommands(folder_.string())) EXPECT_EQ(ProgmanExecute(c), 0);
}

TEST_F(GroupServer, ItemsNeedAGroup) {
    // SetUp has just reset the server and no CreateGroup has run, so there is no group to add to
    // or delete.
    EXPECT_EQ(ProgmanExecute(GroupCommands(folder_.string())[2]), 0);
    EXPECT_EQ(ProgmanExecute("[DeleteGroup(Quorvane)]"), 0);
}

}  // namespace
}  // namespace qv::installer
