// A whole installation, offscreen: a CD folder made by hand, a home folder of its own, the
// message boxes answered from a script and the dialogs filled in as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "installer/inst_dialogs.h"
#include "installer/inst_frame.h"
#include "installer/install_state.h"
#include "installer/progman.h"
#include "platform/file_faults.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "support/temp_dir.h"

namespace qv::installer {
namespace {
namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Qt allows one application object per process, so an existing one is kept. QApplication holds on
// to argc and argv by reference, which is why they are static.
void EnsureApp() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "qv_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the test process ends
}

// The stream is a temporary, so the file is closed and complete when the function returns.
void Write(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a search in it simply finds nothing.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// title.bmp: 14-byte file header, 40-byte info header, 256 colours, 4 x 2 pixels bottom row
// first.
std::string TitleBmp() {
    std::string b = "BM";
    // BMP fields are little-endian: the lowest byte goes first.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b += char(v >> (8 * i));
    };
    auto u16 = [&](uint16_t v) { b += char(v), b += char(v >> 8); };
    // The file size, 14 + 40 + 1024 + 8 = 1086 bytes.
    u32(14 + 40 + 1024 + 8);
    u32(0);
    // The pixels start after both headers and the 256 four-byte colours: 14 + 40 + 1024 = 1078.
    u32(1078);
    u32(40);
    u32(4);
    u32(2);
    u16(1);
    u16(8);
    // Six zero words complete the 40-byte info header: no compression, and the sizes and colour
    // counts left at their defaults.
    for (int i = 0; i < 6; ++i) u32(0);
    // Built from a list of characters because a colour ends in a zero byte, which a plain C string
    // would drop. Equal blue, green and red make a grey ramp.
    for (int i = 0; i < 256; ++i) b += std::string{char(i), char(i), char(i), 0};
    // Each row is 4 bytes, already a multiple of four, so no padding is needed.
    b += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    return b;
}

constexpr char kSjisSoFile[] = "\x83\x5C\x83\x74\x83\x67.txt";  // "ソフト.txt"

// fileNum counts the four files and not the two '<' folder lines. The three entries of text above
// the list are what the tests lean on: the ini name, the default folder under the home folder, and
// a size that equals the fixture's free space.
const std::string kInfText =
    "iniFileName quorvan.ini\r\n"
    "defaultDir GAMES\\QUORVAN\r\n"
    "fileNum 4\r\n"
    "directory GAME\r\n"
    "installSize 3\r\n"
    "[file]\r\n"
    "<DATA\r\n"
    "<QUORVAN\r\n"  // the movie's folder: the same name as the program in another case
    "quorvan\r\n"
    "DATA\\item.lst\r\n"
    "readme.txt\r\n" +
    std::string(kSjisSoFile) + "\r\n";

// Each test changes the CD folder, the hooks or the members below, calls Run, and then judges the
// outcome by the message boxes, the copied files, the settings file and the menu group. Hooks
// capture this and read the members when called, so a member set after SetUp still counts.
class Installation : public ::testing::Test {
protected:
    // The home folder and both XDG folders are moved into the temporary folder before anything
    // runs, so the installer writes its settings and menu entries there and not in the account
    // running the tests.
    void SetUp() override {
        EnsureApp();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(name);
            // An unset variable is kept as nullopt, so that TearDown can unset it again instead of
            // leaving it empty.
            savedEnv_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        cd_ = tmp_.path() / "cd";
        home_ = tmp_.path() / "home";
        fs::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
        Write(cd_ / "install.inf", kInfText);
        Write(cd_ / "title.bmp", TitleBmp());
        Write(cd_ / "GAME/quorvan", "#!/bin/sh\n");
        fs::permissions(cd_ / "GAME/quorvan", fs::perms::owner_all);
        // Stored in capitals while install.inf says item.lst, so the copy has to find its source
        // without regard to letter case.
        Write(cd_ / "GAME/DATA/ITEM.LST", "items");
        fs::create_directories(cd_ / "GAME/QUORVAN");
        Write(cd_ / "GAME/readme.txt", "readme");
        Write(cd_ / "GAME/ソフト.txt", "soft");

        // The installer's state, hooks and group server are global and may hold values from an
        // earlier test.
        ResetInstallState();
        ResetHooks();
        ResetGroupServer();
        // The CD is the folder holding the program, so this path decides where install.inf is
        // looked for.
        SetProgramPath(cd_ / "setup");
        // Keeps the check for a running copy inside the temporary folder, away from a game really
        // running on the machine.
        platform::SetSingleInstanceFolderForTests(tmp_.path());
        Hooks().freeSpace = [this](const fs::path&) { return freeBytes_; };
        Hooks().soundSupport = [this] { return soundSupport_; };
        Hooks().videoCodec = [] { return true; };
        Hooks().startProgram = [this](const fs::path& p) {
            started_.push_back(p);
            return true;
        };
        // Plays the user. In the folder dialog it enters the paths of typed_ one by one and
        // presses OK after each, until one is accepted and the dialog closes.
        Hooks().dialogShown = [this](QDialog& d) {
            if (auto* dir = dynamic_cast<CInstDirDlg*>(&d)) {
                // Read before any typing, since setText replaces the folder that the dialog
                // offered.
                offered_ = dir->Edit()->text().toStdString();
                for (const auto& path : typed_) {
                    dir->Edit()->setText(QString::fromStdString(path));
                    dir->OnOK();
                    if (!dir->isVisible()) break;
                }
                // With every path refused, the dialog is cancelled so that the test ends instead
                // of waiting for a user.
                if (dir->isVisible()) dir->reject();
            } else if (auto* progress = dynamic_cast<CInstProgressDlg*>(&d)) {
                if (onProgress_) onProgress_(*progress);
            }
        };
        target_ = (home_ / "GAMES/QUORVAN").string();
        typed_ = {target_};
    }
    // The hooks hold a pointer to the fixture, so they are cleared before it is destroyed.
    void TearDown() override {
        ResetHooks();
        ResetInstallState();
        platform::SetSingleInstanceFolderForTests({});
        for (const auto& [name, value] : savedEnv_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    // Runs the installer to its end; false when it ended during start-up.
    bool Run() {
        CInstApp app;
        // A refused start never reaches the event loop; the caller sees false and can look at the
        // boxes already shown.
        if (!app.InitInstance() || !app.MainWindow()) return false;
        // A stuck installation leaves the event loop with code 1 after 20 seconds, which fails the
        // check on the next line instead of hanging the whole run.
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QApplication::exec(), 0);
        // Also true after a cancelled or failed copy, so a true result alone does not mean that
        // the game was installed.
        return app.MainWindow()->Finished();
    }

    // The texts keep the order in which the boxes were shown, and the tests index them by that
    // order.
    std::vector<std::string> Texts(const platform::ScriptedMessageBoxes& boxes) const {
        std::vector<std::string> t;
        for (const auto& r : boxes.Requests()) t.push_back(r.text);
        return t;
    }

    // The file that install.inf names in iniFileName, in the spelling used there.
    fs::path Ini() const { return home_ / ".config/quorvan.ini"; }
    // The folder of .desktop files that makes up the program group.
    fs::path Apps() const { return home_ / ".local/share/applications/Quorvane"; }

    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
    qv::test::TempDir tmp_;
    // Both lie inside tmp_, which is declared first and therefore destroyed after them.
    fs::path cd_, home_;
    std::string target_;
    // Replaced by tests that need refused paths first; the last entry should be a good folder if
    // the copy is to start.
    std::vector<std::string> typed_;
    std::string offered_;  // the folder the dialog opened with
    std::optional<uint64_t> freeBytes_ = uint64_t(3) << 20;  // exactly enough
    bool soundSupport_ = true;
    std::vector<fs::path> started_;
    // Empty unless a test wants to act on the progress dialog when it is shown.
    std::function<void(CInstProgressDlg&)> onProgress_;
};

// The closing message of an installation that was cancelled or failed during or after the copy.
constexpr char kAborted[] = "インストール処理を中断しました。";

TEST_F(Installation, CopiesFilesMakesTheGroupAndRecordsTheFolder) {
    // One answer is enough for two boxes: a box beyond the end of the script gets its default
    // button.
    platform::ScriptedMessageBoxes boxes({Answer::Ok});
    ASSERT_TRUE(Run());
    EXPECT_EQ(offered_, target_);  // the default folder under the home folder

    fs::path t(target_);
    // Found on the CD as ITEM.LST but written under the name in the list.
    EXPECT_EQ(Read(t / "DATA/item.lst"), "items");
    EXPECT_EQ(Read(t / "readme.txt"), "readme");
    EXPECT_EQ(Read(t / "ソフト.txt"), "soft");
    struct stat st {};
    ASSERT_EQ(::stat((t / "quorvan").c_str(), &st), 0);
    // The program's owner execute bit must survive the copy, or the menu item could not start it.
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    for (const auto& e : fs::directory_iterator(t))
        EXPECT_NE(e.path().filename().string()[0], '.') << "temporary copy left behind";

    EXPECT_NE(Read(Ini()).find("[Install Directory]\nDirectory=" + target_), std::string::npos);

    std::string program = Read(Apps() / "Quorvane.desktop");
    EXPECT_NE(program.find("Type=Application\n"), std::string::npos);
    // The path is quoted in Exec, so a folder with a space in its name still forms one argument.
    EXPECT_NE(program.find("Exec=\"" + target_ + "/quorvan\"\n"), std::string::npos);
    EXPECT_NE(program.find("Path=" + target_ + "\n"), std::string::npos);
    // The help file and the FMV note are not on this CD: no dead items.
    EXPECT_FALSE(fs::exists(Apps() / "Quorvane Help.desktop"));
    EXPECT_FALSE(fs::exists(Apps() / "FMVﾕｰｻﾞｰの方へ.desktop"));

    auto texts = Texts(boxes);
    // The first box opens the installation and the second reports success; any warning in between
    // would raise the count.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(boxes.Requests()[0].caption, "クォルベーン インストーラ");
    EXPECT_EQ(boxes.Requests()[1].icon, Icon::Information);
    EXPECT_TRUE(texts[1].starts_with("クォルベーンのインストールは正常に終了しました。"));
    EXPECT_TRUE(started_.empty());
}

TEST_F(Installation, WithoutSoundSupportStartsTheSetUpProgramFromTheCd) {
    // The file's content does not matter: the startProgram hook records the path and runs nothing.
    Write(cd_ / "gamesdk/directx/dxsetupj.exe", "x");
    soundSupport_ = false;
    platform::ScriptedMessageBoxes boxes({Answer::Ok});
    ASSERT_TRUE(Run());
    // The two extra boxes follow the success message, so the missing sound support does not hold
    // up the copy.
    ASSERT_EQ(boxes.Count(), 4u);
    EXPECT_EQ(boxes.Requests()[2].caption, "Direct X チェック");
    EXPECT_EQ(boxes.Requests()[3].caption, "FMVユーザーの方へ");
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], cd_ / "gamesdk/directx/dxsetupj.exe");
}

// Runs the installation twice, first to count its file steps and then with one of them made to
// fail. The settings file from before the second run must come through byte for byte.
TEST_F(Installation, ARecordThatCannotBeWrittenIsNoSuccess) {
    // Count the steps of a whole installation; the record is its last file written.
    {
        platform::ScriptedMessageBoxes boxes({Answer::Ok});
        // A negative step makes nothing fail, so this run only counts.
        platform::SetFileFault(-1, 0);
        ASSERT_TRUE(Run());
    }
    // Read before the later file work in this test can change the count.
    const int steps = platform::FileStepsCounted();
    const std::string before = Read(Ini());
    ResetInstallState();
    SetProgramPath(cd_ / "setup");
    Write(Ini(), "[Install Directory]\nDirectory=/old\n[Config]\nSpeed=3\n");
    const std::string old = Read(Ini());
    {
        // Answer Yes to reinstalling; the record's write (its second step) fails.
        platform::ScriptedMessageBoxes boxes({Answer::Ok, Answer::Yes});
        // Counted back from the end, because the record is written last. If the number of steps in
        // that write changes, the 6 has to change with it.
        platform::SetFileFault(steps - 6, ENOSPC);
        ASSERT_TRUE(Run());
        // The fault is global, so it is switched off before the checks and later tests.
        platform::SetFileFault(-1, 0);
        auto texts = Texts(boxes);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), kAborted);
    }
    EXPECT_EQ(Read(Ini()), old);
    // Shows that a successful record differs from the old file, so the comparison above cannot
    // pass just because both are the same.
    EXPECT_NE(before, old);
}

// Entries are copied in list order: item.lst comes before readme.txt and stays, while the entry
// after the failure is not reached and neither the settings nor the group is made.
TEST_F(Installation, MissingSourceFileIsReportedAndNothingIsRecorded) {
    fs::remove(cd_ / "GAME/readme.txt");
    platform::ScriptedMessageBoxes boxes({Answer::Ok});
    ASSERT_TRUE(Run());
    auto texts = Texts(boxes);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "readme.txt をコピーできませんでした。インストールを中止します。");
    EXPECT_EQ(texts[2], kAborted);
    EXPECT_TRUE(fs::exists(fs::path(target_) / "DATA/item.lst"));  // copied so far stays
    EXPECT_FALSE(fs::exists(Ini()));
    EXPECT_FALSE(fs::exists(Apps()));
}

TEST_F(Installation, NotEnoughSpaceEndsWithTheFiguresInWholeMiB) {
    // 3 x 1048576 - 1 = 3145727 bytes, one short of installSize 3. The fixture's usual value is
    // the same sum without the - 1, and is accepted.
    freeBytes_ = (uint64_t(3) << 20) - 1;
    platform::ScriptedMessageBoxes boxes({Answer::Ok});
    ASSERT_TRUE(Run());
    auto texts = Texts(boxes);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1],
              "あなたのディスクの空き容量は3MByte以下です。インストールするには3MByte以上の空き"
              "容量が必要です。インストール作業を終了します。");
    EXPECT_EQ(boxes.Requests()[1].caption, "インストールエラー");
    // The space is checked before the target folder is created, so a refusal leaves no empty
    // folder.
    EXPECT_FALSE(fs::exists(target_));
}

TEST_F(Installation, PathWarningsKeepTheDialogOpenUntilTheFolderIsGood) {
    // An empty path, a relative one, one with a dot and one with a backslash each bring one
    // warning; the fifth closes the dialog. With the first and last boxes that makes six.
    typed_ = {"", "GAMES/QUORVAN", home_.string() + "/GAMES.OLD", home_.string() + "/a\\b",
              target_};
    platform::ScriptedMessageBoxes boxes({Answer::Ok});
    ASSERT_TRUE(Run());
    auto texts = Texts(boxes);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[1], "ドライブ名が指定されていません。再度入力してください。");
    EXPECT_EQ(texts[2], "ディレクトリ指定はルートディレクトリ( \\ )から指定してください。");
    EXPECT_EQ(texts[3], "不正な文字が含まれています。再度入力してください。");
    EXPECT_EQ(texts[4], "不正な文字が含まれています。再度入力してください。");
    EXPECT_EQ(boxes.Requests()[2].caption, "警告");
    EXPECT_TRUE(texts[5].starts_with("クォルベーンのインストールは正常に終了しました。"));
}

// The warning comes before the copy and needs no special answer; the settings file at the end
// shows that the installation went through.
TEST_F(Installation, MissingMovieDecoderIsAWarningOnly) {
    Hooks().videoCodec = [] { return false; };
    platform::ScriptedMessageBoxes boxes({Answer::Ok});
    ASSERT_TRUE(Run());
    auto texts = Texts(boxes);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[1].starts_with("Video for Windowsのビデオ圧縮がインストールされていません。"));
    EXPECT_EQ(boxes.Requests()[1].icon, Icon::Exclamation);
    EXPECT_TRUE(fs::exists(Ini()));
}

TEST_F(Installation, CancellingTheCopyLeavesNoGroupAndNoEntry) {
    // Rejecting the dialog stands for the cancel button. It asks for confirmation first, which is
    // what the scripted Yes answers.
    onProgress_ = [](CInstProgressDlg& d) { d.reject(); };
    platform::ScriptedMessageBoxes boxes({Answer::Ok, Answer::Yes});
    ASSERT_TRUE(Run());
    auto texts = Texts(boxes);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(boxes.Requests()[1].caption, "インストール中断");
    EXPECT_EQ(texts[2], kAborted);
    EXPECT_FALSE(fs::exists(Ini()));
    EXPECT_FALSE(fs::exists(Apps()));
}

// Three runs against the same old settings file: declined, accepted with a failing copy, and
// accepted with a good one. Only the last may change the file.
TEST_F(Installation, ReinstallReplacesTheOldSettingsOnlyOnSuccess) {
    // The game's settings file, in another letter case than install.inf names it.
    Write(home_ / ".config/QUORVAN.INI",
          "[Install Directory]\r\nDirectory=/old\r\n[Config]\r\nSpeed=3\r\n");
    {
        // No is the default: nothing changes.
        platform::ScriptedMessageBoxes boxes({Answer::Ok});
        // Declining ends the installer during start-up, before any folder is asked for.
        EXPECT_FALSE(Run());
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_EQ(boxes.Requests()[1].defaultButton, Answer::No);
        EXPECT_TRUE(boxes.Requests()[1].text.starts_with("クォルベーンは既にインストール"));
    }
    // A run leaves its state in globals, so the reset and the program path are needed again before
    // the next one.
    ResetInstallState();
    SetProgramPath(cd_ / "setup");
    {
        // Yes, then a failed copy: the old settings stay.
        fs::rename(cd_ / "GAME/readme.txt", cd_ / "readme.bak");
        platform::ScriptedMessageBoxes boxes({Answer::Ok, Answer::Yes});
        // True because the question was answered Yes and the frame ran to its end; the copy itself
        // still failed.
        EXPECT_TRUE(Run());
        EXPECT_NE(Read(home_ / ".config/QUORVAN.INI").find("Speed=3"), std::string::npos);
        fs::rename(cd_ / "readme.bak", cd_ / "GAME/readme.txt");
    }
    ResetInstallState();
    SetProgramPath(cd_ / "setup");
    {
        platform::ScriptedMessageBoxes boxes({Answer::Ok, Answer::Yes});
        EXPECT_TRUE(Run());
        // The new record is written over the old file, found in its own letter case.
        EXPECT_FALSE(fs::exists(Ini()));
        std::string ini = Read(home_ / ".config/QUORVAN.INI");
        // The file is replaced, not merged: the old [Config] values are gone after a successful
        // reinstall.
        EXPECT_EQ(ini.find("Speed=3"), std::string::npos);
        EXPECT_NE(ini.find("Directory=" + target_), std::string::npos);
    }
}

// A settings file without an [Install Directory] section brings a different question from the
// reinstall one, and its default is Yes. The scripted No shows that the answer is followed and the
// file left alone.
TEST_F(Installation, OldVersionQuestionDefaultsToYes) {
    Write(Ini(), "[Config]\r\nSpeed=3\r\n");
    platform::ScriptedMessageBoxes boxes({Answer::Ok, Answer::No});
    EXPECT_FALSE(Run());
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[1].defaultButton, Answer::Yes);
    EXPECT_EQ(boxes.Requests()[1].buttons, Buttons::YesNo);
    EXPECT_TRUE(fs::exists(Ini()));
}

// Each refusal must show exactly one Stop box and end during start-up. An ini name with a folder
// in it is refused because it would lead out of the settings folder.
TEST_F(Installation, StartUpRefusals) {
    struct Case {
        const char* name;
        std::optional<std::string> inf;  // nullopt: no install.inf
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no install.inf", std::nullopt, "INSTALL.INF が見付かりません。インストールを終了します。"},
        {"key in other case", "inifilename quorvan.ini\r\n", kFormatWrong},
        {"ini name with a folder", "iniFileName ../../x.ini\r\n", kFormatWrong},
        {"ini name missing", "iniFileName\r\n", kFormatWrong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetInstallState();
        // Removed first, so the case without a text really has no install.inf left from SetUp or
        // the case before.
        fs::remove(cd_ / "install.inf");
        if (c.inf) Write(cd_ / "install.inf", *c.inf);
        platform::ScriptedMessageBoxes boxes;
        EXPECT_FALSE(Run());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].text, c.message);
        EXPECT_EQ(boxes.Requests()[0].icon, Icon::Stop);
    }
}

TEST_F(Installation, RunningGameIsBroughtForwardAndNothingIsShown) {
    bool broughtForward = false;
    // A listener under the game's title plays the running game and notes whether it was asked to
    // come forward.
    platform::SingleInstanceListener game("クォルベーン", [&](uint32_t m, uint32_t, uint32_t) {
        if (m == platform::kBringForwardMessage) broughtForward = true;
    });
    ASSERT_TRUE(game.Listening());
    platform::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(Run());
    EXPECT_EQ(boxes.Count(), 0u);
    // The message arrives through the event loop, which is no longer running after Run, so events
    // are handled here for up to 50 rounds of at most 10 ms.
    for (int i = 0; i < 50 && !broughtForward; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(broughtForward);
}

// A listener under the installer's own title plays the first copy. The second one ends without a
// word, and the empty handler shows that no reply is needed.
TEST_F(Installation, SecondInstallerIsRefusedOnceTheFirstFrameExists) {
    platform::SingleInstanceListener first("クォルベーン インストーラ", {});
    platform::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(Run());
    EXPECT_EQ(boxes.Count(), 0u);
}

// Drives the progress dialog without the rest of the installer, by filling in the globals it works
// from. Three files and one folder line take three ticks, and the percentages are cut to whole
// numbers: 1 of 3 is 33, 2 of 3 is 66.
TEST(InstallProgress, PercentCountsFileEntriesOnly) {
    EnsureApp();
    qv::test::TempDir tmp;
    Write(tmp.path() / "cd/a", "1");
    Write(tmp.path() / "cd/S/b", "2");
    Write(tmp.path() / "cd/c", "3");
    ResetInstallState();
    InstallInfStream = InstallInf("a\n<S\nS\\b\nc\n");
    SourceFolder = tmp.path() / "cd";
    fs::create_directories(tmp.path() / "dest");
    // A file already in the target is kept, yet its entry still counts towards the 100%.
    Write(tmp.path() / "dest/c", "kept");
    InstallFolder = (tmp.path() / "dest").string();
    FileCount = 3;
    platform::ScriptedMessageBoxes boxes;
    CInstProgressDlg d;
    d.OnInitDialog();
    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        // No event loop runs in this test, so the dialog moves on only by these direct calls, one
        // file entry for each.
        d.OnTimer();
        seen.push_back(d.PercentText().toStdString());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"進行度 33%", "進行度 66%", "進行度 100%"}));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(Read(tmp.path() / "dest/S/b"), "2");
    EXPECT_EQ(Read(tmp.path() / "dest/c"), "kept");  // never overwritten
    EXPECT_EQ(boxes.Count(), 0u);
    // The globals would otherwise still point into this test's temporary folder.
    ResetInstallState();
}

// The count promises two files but the list holds one file and a folder. After the first tick one
// file remains; the second tick meets the end of the list and must reject the dialog with a format
// error rather than wait for an entry that never comes.
TEST(InstallProgress, ListShorterThanItsCountEndsWithoutLooping) {
    EnsureApp();
    qv::test::TempDir tmp;
    Write(tmp.path() / "cd/a", "1");
    fs::create_directories(tmp.path() / "dest");
    ResetInstallState();
    InstallInfStream = InstallInf("a\n<S\n");
    SourceFolder = tmp.path() / "cd";
    InstallFolder = (tmp.path() / "dest").string();
    FileCount = 2;
    platform::ScriptedMessageBoxes boxes;
    CInstProgressDlg d;
    d.OnInitDialog();
    d.OnTimer();
    EXPECT_EQ(d.Remaining(), 1);
    d.OnTimer();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "書式エラー");
    ResetInstallState();
}

// Tries paths that leave the CD or target folder by "..", by a root, and by a detour through a
// real folder. The refusal must come with an error box and leave nothing written.
TEST(InstallProgress, EntriesThatClimbOutAreRefused) {
    EnsureApp();
    for (const char* entry : {"..\\evil", "/etc/evil", "a\\..\\..\\evil"}) {
        SCOPED_TRACE(entry);
        qv::test::TempDir tmp;
        // From cd, both "..\evil" and "a\..\..\evil" lead to this file, so for those two a missing
        // source cannot be the reason for the refusal.
        Write(tmp.path() / "evil", "x");
        fs::create_directories(tmp.path() / "cd/a");
        fs::create_directories(tmp.path() / "dest/a");
        ResetInstallState();
        // The folder line in front would create tmp/out if it were followed, which is checked
        // below.
        InstallInfStream = InstallInf(std::string("<..\\out\n") + entry + "\n");
        SourceFolder = tmp.path() / "cd";
        InstallFolder = (tmp.path() / "dest").string();
        FileCount = 1;
        platform::ScriptedMessageBoxes boxes;
        CInstProgressDlg d;
        d.OnInitDialog();
        d.OnTimer();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Requests()[0].caption, "インストールエラー");
        EXPECT_FALSE(fs::exists(tmp.path() / "out"));
        EXPECT_FALSE(fs::exists(tmp.path() / "dest/evil"));
        ResetInstallState();
    }
}

}  // namespace
}  // namespace qv::installer

namespace qv::installer {
namespace {

// DefaultDir gives only its last level, NEW, which is added to whatever folder is current when OK
// is pressed. Entering [OLD] gives GAMES/OLD/NEW and going up by [..] gives NEW beside GAMES.
TEST(InstallBrowser, OkNamesTheLastLevelOfTheDefaultFolderUnderTheCurrentOne) {
    EnsureApp();
    qv::test::TempDir tmp;
    fs::create_directories(tmp.path() / "GAMES/OLD");
    // Links in the temporary path are resolved first, so the expected strings are built from the
    // real path.
    const fs::path root = fs::canonical(tmp.path());
    ResetInstallState();
    DefaultDir = "GAMES/NEW";
    struct Case {
        fs::path current;
        std::string picked;  // an entry double-clicked first, or empty
        std::string path;
    };
    const Case cases[] = {
        {root / "GAMES", "", (root / "GAMES/NEW").string()},
        {root / "GAMES", "[OLD]", (root / "GAMES/OLD/NEW").string()},
        {root / "GAMES", "[..]", (root / "NEW").string()},
        {"/", "", "/NEW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The current folder is a global that a double click may have moved in the case before, so
        // it is set again before each dialog.
        CurrentFolder = c.current;
        CInstBrowseDlg b;
        b.OnInitDialog();
        if (!c.picked.empty()) {
            auto items = b.List()->findItems(QString::fromStdString(c.picked), Qt::MatchExactly);
            // Exactly one match also guards the items[0] below against an empty list.
            ASSERT_EQ(items.size(), 1);
            b.OnDblclkDirList(items[0]);
        }
        b.OnOK();
        // At the root the result must be "/NEW", with a single slash.
        EXPECT_EQ(b.Path().toStdString(), c.path);
    }
    ResetInstallState();
}

}  // namespace
}  // namespace qv::installer
