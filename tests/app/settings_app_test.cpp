/*
 * Runs the whole program against settings files in a temporary folder and checks both directions:
 * what the file says reaches the windows and engine, and what is written at exit matches. A test
 * usually writes a file by hand, inspects the live frame through a callback inside the running
 * loop, and reads the file again once Run has returned. Window layouts are lists of numbers whose
 * first ten are a placement: state at index 1, normal rectangle at 6 to 9.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.h"
#include "app/main_wnd.h"
#include "app/settings_app.h"
#include "battle/windows/bdisp_wnd.h"
#include "engine/render_state.h"
#include "engine/sound.h"
#include "frame/back_wnd.h"
#include "frame/frame_app.h"
#include "frame/msg_wnd.h"
#include "frame/settings.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whole runs of the program against a settings file of the test's own.
class SettingsRun : public ::testing::Test {
protected:
    // The settings and the single-instance files get separate folders, so the latter never turn up
    // beside the settings. The previous XDG_CONFIG_HOME is remembered for TearDown.
    void SetUp() override {
        test::EnsureGameApplication();
        platform::SetSingleInstanceFolderForTests(sockets_.path());
        CGameApp::SetModuleHooksEnabledForTests(false);
        CGameApp::SetDeviceProbesForTests([] { return 1; }, [] { return 1; });
        saved_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    }
    void TearDown() override {
        ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        CGameApp::SetModuleHooksEnabledForTests(true);
        CGameApp::SetDeviceProbesForTests({}, {});
        platform::SetSingleInstanceFolderForTests({});
    }
    // Starts the program, lets `during` look at it, then quits it.
    template <typename During>
    void Run(During during) {
        ASSERT_TRUE(Application.InitInstance());
        platform::ScriptedMessageBoxes boxes({platform::Answer::Ok});
        // The callback runs inside the loop, while the frame still exists, and before the close
        // that saves the settings. Its checks therefore see the loaded state, and its changes
        // reach the file.
        QTimer::singleShot(0, [&] {
            during(*Application.Frame());
            Application.Frame()->close();
        });
        Application.Run();
    }
    std::filesystem::path File() const { return config_.path() / "quorvan.INI"; }

    test::TempDir sockets_, config_;
    std::string saved_;
};

TEST_F(SettingsRun, SettingsAreAppliedAndWrittenBackWithOtherSectionsKept) {
    std::ofstream(File(), std::ios::binary)
        << "[Other]\r\nName=kept\r\n[Config]\r\nSpeed=120\r\nBack=2\r\nSound=0\r\nSmooth=0\r\n"
           "Hireso=1\r\n";
    Run([](CMainWnd& frame) {
        EXPECT_EQ(frame.BackWindow()->GetBitmapId(), 242);
        // Hireso=1 is expected to put the battle view in low resolution, whatever the key's name
        // suggests.
        EXPECT_TRUE(frame.BattleView->IsLowRes());
        EXPECT_EQ(frame.GetBattleViewDisplay(), frame.BattleView);
        EXPECT_EQ(SoundGetEnable(), 0);
        EXPECT_EQ(RasterGetSmooth(), 0);
    });
    platform::Profile p(File());
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.GetString("Other", "Name"), "kept");
    // 120 x 256 / 100 is 307.2, kept as 307; back again, 307 x 100 / 256 is 119.9, cut to 119.
    EXPECT_EQ(p.GetInt("Config", "Speed", 0), 119);  // held as 307/256, saved truncated
    EXPECT_EQ(p.GetInt("Config", "Back", 0), 2);
    // The fallback differs from the expected value, so a missing key fails the check too.
    EXPECT_EQ(p.GetInt("Config", "Sound", 1), 0);
    EXPECT_EQ(p.GetInt("Config", "Shade", 0), 1);
    EXPECT_EQ(ReadWindowLayout(p, kFrameLayoutSection).count, 25);
    EXPECT_EQ(ReadWindowLayout(p, kFieldViewLayoutSection).count, 10);
    EXPECT_EQ(ReadWindowLayout(p, kPartyLayoutSection).count, 17);
    EXPECT_EQ(p.GetInt("Config", "Hireso", 0), 1);
    EXPECT_EQ(ReadWindowLayout(p, kCommandLayoutSection).count, 14);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadWindowLayout(p, ParameterLayoutSection(i)).count, 12);
    // Sound and smoothing are process-wide and this run switched them off; later tests expect them
    // on.
    SoundSetEnable(1);
    RasterSetSmooth(1);
}

// Writes a layout section by hand.
std::string Section(const char* name, std::initializer_list<int32_t> values) {
    // Values 7 and 8 give Count=2, Data0=7 and Data1=8, the form ReadWindowLayout reads back.
    std::string s = std::string("[") + name + "]\r\nCount=" + std::to_string(values.size()) + "\r\n";
    int i = 0;
    for (int32_t v : values) s += "Data" + std::to_string(i++) + "=" + std::to_string(v) + "\r\n";
    return s;
}

// The frame's 25 values are its own placement, the tool bar's placement from index 10, and five
// more. The floating position 300, 200 therefore sits at 12 and 13, and must survive the round
// trip, as must the 1 at index 22.
TEST_F(SettingsRun, AFloatingToolBarAndTheMessagePlacementComeBackAndAreWrittenAsRead) {
    constexpr int32_t kVisible = 0x10000000;
    std::ofstream(File(), std::ios::binary)
        << Section("クォルベーン", {0, 1, -1, -1, -1, -1, 40, 30, 840, 630,  // the frame
                                     0, 1, 300, 200, -1, -1, 0, 0, 440, 28,  // floating tool bar
                                     kVisible, 0x2000, 1, kVisible, 0x8000})
        << Section("メッセージ", {2, 0, -1, -1, 7, 7, 100, 400, 500, 520});
    Run([](CMainWnd& frame) {
        EXPECT_TRUE(frame.ToolBar()->isFloating());
        EXPECT_TRUE(frame.ToolBar()->isVisible());
        EXPECT_EQ(frame.ToolBar()->mapToGlobal(QPoint(0, 0)), QPoint(300, 200));
        LoadGameWindowLayouts();
        // The stored rectangle holds edges: 100 to 500 and 400 to 520 make a window 400 wide and
        // 120 high. Its state of 0 keeps it hidden.
        EXPECT_EQ(frame.MessageWindow->geometry(), QRect(100, 400, 400, 120));
        EXPECT_FALSE(frame.MessageWindow->isVisible());
    });
    platform::Profile p(File());
    ASSERT_TRUE(p.Load());
    WindowLayout f = ReadWindowLayout(p, kFrameLayoutSection);
    ASSERT_EQ(f.count, 25);
    EXPECT_EQ(f.data[22], 1);
    EXPECT_EQ(f.data[12], 300);
    EXPECT_EQ(f.data[13], 200);
    WindowLayout m = ReadWindowLayout(p, kMessageLayoutSection);
    EXPECT_EQ(std::vector<int32_t>(m.Values().begin(), m.Values().end()),
              (std::vector<int32_t>{2, 0, -1, -1, 7, 7, 100, 400, 500, 520}));
}

TEST_F(SettingsRun, AMaximisedFrameSavesTheRectangleItGoesBackTo) {
    QRect normal;
    Run([&](CMainWnd& frame) {
        normal = frame.geometry();
        frame.showMaximized();
        QCoreApplication::processEvents();
        // Makes sure maximising really changed the geometry; otherwise the saved rectangle would
        // prove nothing.
        ASSERT_NE(frame.geometry(), normal);
    });
    platform::Profile p(File());
    ASSERT_TRUE(p.Load());
    WindowLayout f = ReadWindowLayout(p, kFrameLayoutSection);
    ASSERT_EQ(f.count, 25);
    EXPECT_EQ(f.data[1], 3);
    // Stored right and bottom edges lie one past the last pixel, while QRect's corner points are
    // inclusive: a right edge of 840 means a last column of 839.
    EXPECT_EQ(QRect(QPoint(f.data[6], f.data[7]), QPoint(f.data[8] - 1, f.data[9] - 1)), normal);
}

// The first run must write the message and command sections although those windows' game never
// starts. The second reads that file and has to reproduce it byte for byte, so values neither
// vanish nor drift from run to run.
TEST_F(SettingsRun, ARunThatNeverEntersTheGameKeepsTheGameWindowsLayouts) {
    Run([](CMainWnd&) {});
    const std::string first = ReadAll(File());
    ASSERT_NE(first.find("[メッセージ]"), std::string::npos);
    ASSERT_NE(first.find("[コマンド]"), std::string::npos);
    Run([](CMainWnd&) {});
    EXPECT_EQ(ReadAll(File()), first);
}

}  // namespace
}  // namespace qv
