/*
 * Drives the application object through whole lives, from InitInstance through Run to
 * ExitInstance, and checks the order of what happens. A step observer writes start-up, shut-down
 * and tick names into one trace, which the tests compare with fixed lists or search for ticks.
 * Device probes and message box answers are scripted, so a run needs no hardware and no user. The
 * application and its hooks are global, so the fixture installs them before a test and clears them
 * after it. Two plain tests cover the button texts and the tick rhythm without starting the game.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QMenu>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_wnd.h"
#include "app/settings_app.h"
#include "frame/frame_app.h"
#include "frame/settings.h"
#include "platform/message_box.h"
#include "platform/single_instance.h"
#include "platform/widgets/desktop_session.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using platform::Answer;

// Only the start of each text is compared, so a button may carry something after the Japanese
// word, such as a shortcut letter.
TEST(DesktopSession, StandardButtonsReadInJapanese) {
    test::EnsureGameApplication();
    platform::InstallJapaneseTexts();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Retry |
                           QMessageBox::Ignore | QMessageBox::Abort);
    const std::pair<QMessageBox::StandardButton, const char*> want[] = {
        {QMessageBox::Yes, "はい"},   {QMessageBox::No, "いいえ"}, {QMessageBox::Cancel, "キャンセル"},
        {QMessageBox::Retry, "再試行"}, {QMessageBox::Ignore, "無視"}, {QMessageBox::Abort, "中止"},
    };
    for (const auto& [button, text] : want)
        EXPECT_TRUE(box.button(button)->text().startsWith(QString::fromUtf8(text))) << box.button(button)->text().toStdString();
}

// Feeds event strings to a fresh LoopRhythm and notes which events it wants a tick before. A mouse
// move gets its tick at once and restarts the count: after a move at position 11 the next tick
// falls at 11 + 33 = 44. An emptied queue restarts it without a tick, so 20 events, a pause and 20
// more give none, although 40 events passed.
TEST(LoopRhythm, TicksBeforeEvery33rdEventAndEveryMouseMove) {
    struct Case {
        const char* name;
        std::string events;  // '.' an event, 'm' a mouse move or set-cursor, '|' queue empty
        std::vector<int> ticksBefore;  // positions (1-based, counting events only)
    };
    const Case cases[] = {
        {"burst of 100", std::string(100, '.'), {33, 66, 99}},
        {"mouse moves", "mmm", {1, 2, 3}},
        {"a move restarts the count", std::string(10, '.') + "m" + std::string(40, '.'), {11, 44}},
        {"an empty queue restarts the count", std::string(20, '.') + "|" + std::string(20, '.'), {}},
    };
    for (const Case& c : cases) {
        LoopRhythm rhythm;
        std::vector<int> ticks;
        int n = 0;
        for (char e : c.events) {
            if (e == '|') {
                rhythm.QueueEmpty();
                continue;
            }
            // Queue-empty marks skip this count, so positions number events alone, moves included.
            ++n;
            if (rhythm.BeforeEvent(e == 'm')) ticks.push_back(n);
        }
        EXPECT_EQ(ticks, c.ticksBefore) << c.name;
    }
}

// Records start-up, shut-down and ticks; answers the device prompts from a queue.
class AppRun : public ::testing::Test {
protected:
    // Probes that return 1 report working devices, so no prompt appears unless a test installs
    // others. The environment variable must point at the temporary folder before InitInstance, or
    // a run would read and write the user's own settings.
    void SetUp() override {
        test::EnsureGameApplication();
        platform::SetSingleInstanceFolderForTests(dir_.path());
        qputenv("XDG_CONFIG_HOME", dir_.path().string().c_str());
        CGameApp::SetStepObserver([this](std::string_view s) { trace_.emplace_back(s); });
        CGameApp::SetModuleHooksEnabledForTests(false);
        CGameApp::SetDeviceProbesForTests([] { return 1; }, [] { return 1; });
    }
    void TearDown() override {
        // The observer captures this fixture, so it has to go before the fixture is destroyed; the
        // other hooks return to their defaults for the next test.
        CGameApp::SetStepObserver({});
        CGameApp::SetModuleHooksEnabledForTests(true);
        CGameApp::SetDeviceProbesForTests({}, {});
        platform::SetSingleInstanceFolderForTests({});
        qunsetenv("XDG_CONFIG_HOME");
    }
    std::vector<std::string> Without(const char* name) const {
        std::vector<std::string> out;
        for (const auto& s : trace_)
            if (s != name) out.push_back(s);
        return out;
    }
    test::TempDir dir_;
    std::vector<std::string> trace_;
};

const std::vector<std::string> kStartup = {
    "SingleInstance",     "MemInit",          "PakInit",           "InitFrameClock",
    "LoadEnemyCatalogues", "LoadGrowthTables", "LoadListFiles",     "LoadItemCatalogue",
    "LoadMagicCatalogue", "InitModelBuffers", "ClearScriptVariables", "InitScriptCommands",
    "InitMapBuffers",     "TmdCacheInit",     "VdfCacheInit",      "NdfCacheInit",
    "TimCacheInit",       "MimCacheInit",     "InitSpeakerMarker", "ResetScenarioTables",
    "InitPartyActors",    "LoadWalkCursors",  "CreateFrame",       "ProbeMidiDevice",
    "SoundInit"};
// The start-up steps undone in exact reverse, so that what was set up last is released first and
// the memory set up by MemInit goes last. SingleInstance, LoadWalkCursors and CreateFrame have no
// counterpart here, which is why 25 steps face 22.
const std::vector<std::string> kShutdown = {
    "SoundTerm",          "CloseMidi",          "FreePartyActors",    "FreeScenarioTables",
    "FreeSpeakerMarker",  "MimCacheFree",       "TimCacheFree",       "NdfCacheFree",
    "VdfCacheFree",       "TmdCacheFree",       "FreeMapBuffers",     "FreeScriptCommands",
    "FreeScriptVariables", "FreeModelBuffers",  "FreeMagicCatalogue", "FreeItemCatalogue",
    "FreeListFiles",      "FreeGrowthTables",   "FreeEnemyCatalogues", "FreeFrameClock",
    "PakFreeAll",         "MemTerm"};

// Maps each regular file's path to its bytes, so comparing two snapshots shows a file added,
// removed or changed. Binary mode keeps line endings as they are.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        out[e.path().string()] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return out;
}

// The shop's placement and its seven column widths.
const std::vector<int32_t> kStoredShopLayout = {0,   1,  -1,  -1,  -1, -1, 5,  6, 505,
                                                406, 150, 70, 300, 150, 70, 30, 300};

TEST_F(AppRun, StartsRunsAndEndsInOrderWithNoTickAfterQuit) {
    // A shop layout from an earlier run, and a game that is never entered.
    {
        platform::Profile p = OpenSettingsProfile();
        WriteWindowLayout(p, kShopLayoutSection, kStoredShopLayout);
        p.Save();
    }
    ASSERT_TRUE(Application.InitInstance());
    // Quit from inside the running loop: the close question answered OK.
    platform::ScriptedMessageBoxes boxes({Answer::Ok});
    QTimer::singleShot(0, [] { Application.Frame()->close(); });
    // The test never calls ExitInstance itself: by the time Run returns, the trace must already
    // hold the saving of settings and every shut-down step.
    Application.Run();

    // The number of ticks depends on timing, so they are taken out before the order is compared.
    auto t = Without("Tick");
    std::vector<std::string> expected = kStartup;
    expected.push_back("LoadSettings");
    expected.push_back("SaveSettings");
    expected.insert(expected.end(), kShutdown.begin(), kShutdown.end());
    EXPECT_EQ(t, expected);
    // The last tick came before the frame was destroyed.
    auto lastTick = std::find(trace_.rbegin(), trace_.rend(), std::string("Tick"));
    auto save = std::find(trace_.rbegin(), trace_.rend(), std::string("SaveSettings"));
    // Both distances are measured from the end of the trace, so the larger one is the earlier
    // step: the last tick precedes SaveSettings.
    EXPECT_GT(lastTick - trace_.rbegin(), save - trace_.rbegin());
    EXPECT_EQ(boxes.Count(), 1u);
    // The settings were written, and the stored layout came back as it was.
    platform::Profile p = OpenSettingsProfile();
    // The file held only the shop layout before this run, so the speed of 100 and shade of 1 are
    // defaults the program wrote itself.
    EXPECT_EQ(p.GetInt("Config", "Speed", -1), 100);
    EXPECT_EQ(p.GetInt("Config", "Shade", -1), 1);
    WindowLayout m = ReadWindowLayout(p, kShopLayoutSection);
    EXPECT_EQ(std::vector<int32_t>(m.Values().begin(), m.Values().end()), kStoredShopLayout);
    EXPECT_EQ(ReadWindowLayout(p, kFrameLayoutSection).count, 25);
}

// Aborting at a prompt must fail the start, still release everything down to MemTerm, and leave
// the settings folder byte for byte as it was. Retry probes again and, as the device still fails,
// prompts again: hence two prompts in the first case. In the second the MIDI probe succeeds, so
// only the sound prompt appears.
TEST_F(AppRun, AbortAtADevicePromptLeavesTheSettingsAlone) {
    test::TempDir config;
    qputenv("XDG_CONFIG_HOME", config.path().string().c_str());
    {
        std::ofstream f(config.path() / "quorvan.ini", std::ios::binary);
        f << "[Config]\r\nSpeed=150\r\n";
    }
    const auto before = Snapshot(config.path());
    struct Case {
        const char* name;
        bool midiWorks;
        std::vector<Answer> answers;
        size_t prompts;
    };
    const Case cases[] = {
        {"abort at the MIDI prompt", false, {Answer::Retry, Answer::Abort}, 2},
        {"abort at the sound prompt", true, {Answer::Abort}, 1},
    };
    for (const Case& c : cases) {
        // The trace is shared by both cases; without this the second would also be judged on the
        // first one's steps.
        trace_.clear();
        CGameApp::SetDeviceProbesForTests([&] { return c.midiWorks ? 1 : 0; }, [] { return 0; });
        platform::ScriptedMessageBoxes boxes(c.answers);
        EXPECT_FALSE(Application.InitInstance()) << c.name;
        // CreateFrame comes before the device probes in the start-up order, so a frame exists even
        // though InitInstance failed.
        Application.DestroyFrame();
        Application.ExitInstance();
        EXPECT_EQ(boxes.Count(), c.prompts) << c.name;
        auto t = trace_;
        EXPECT_EQ(std::count(t.begin(), t.end(), "LoadSettings"), 0) << c.name;
        EXPECT_EQ(std::count(t.begin(), t.end(), "SaveSettings"), 0) << c.name;
        EXPECT_EQ(t.back(), "MemTerm") << c.name;
        EXPECT_EQ(Snapshot(config.path()), before) << c.name;
    }
}

// The first two boxes are the same MIDI prompt, shown again after Retry; the third asks about
// sound. Ignoring both still counts as a successful start.
TEST_F(AppRun, IgnoreAtBothPromptsRunsOn) {
    CGameApp::SetDeviceProbesForTests([] { return 0; }, [] { return 0; });
    platform::ScriptedMessageBoxes boxes({Answer::Retry, Answer::Ignore, Answer::Ignore});
    EXPECT_TRUE(Application.InitInstance());
    EXPECT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(boxes.Requests()[0].text, boxes.Requests()[1].text);
    EXPECT_EQ(boxes.Requests()[0].buttons, platform::Buttons::AbortRetryIgnore);
    EXPECT_EQ(boxes.Requests()[0].caption, "Quorvane");
    Application.DestroyFrame();
    Application.ExitInstance();
}

// Posts a burst of events from an idle tick and sees where the ticks fall among them.
class Marker : public QObject {
public:
    explicit Marker(std::vector<std::string>* trace) : trace_(trace) {}
    // Only the test's own User events are recorded and consumed; everything else keeps QObject's
    // normal handling.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        trace_->push_back("E");
        return true;
    }

private:
    std::vector<std::string>* trace_;
};

TEST_F(AppRun, ABurstOfEventsTicksBeforeThe33rdAnd66th) {
    ASSERT_TRUE(Application.InitInstance());
    Marker marker(&trace_);
    int ticks = 0;
    CGameApp::SetStepObserver([&](std::string_view s) {
        trace_.emplace_back(s);
        // Once start-up's own events are long gone, post the burst from an idle tick.
        if (s != "Tick" || ++ticks != 200) return;
        // Reached once, at the 200th tick. Clearing here drops start-up and that tick, so the
        // trace begins with the burst.
        trace_.clear();
        for (int i = 0; i < 100; ++i) QCoreApplication::postEvent(&marker, new QEvent(QEvent::User));
        QTimer::singleShot(0, [] { Application.PostQuit(0); });
    });
    Application.Run();
    std::vector<int> ticksBefore;
    int n = 0;
    for (const auto& s : trace_) {
        if (s == "E") ++n;
        // A tick seen after 32 events came before the 33rd, hence n + 1. Ticks after the hundredth
        // event belong to the idle loop and are left out.
        if (s == "Tick" && n < 100) ticksBefore.push_back(n + 1);
    }
    EXPECT_EQ(ticksBefore, (std::vector<int>{33, 66, 99}));
    Application.ExitInstance();
}

// While a dialog runs its own event loop the game must stand still, because ticks come from
// Application.Run and not from a timer that the dialog would also serve. The ran flag proves the
// dialog was really opened; a count of zero alone would not.
TEST_F(AppRun, NoTickRunsInsideAModalLoop) {
    ASSERT_TRUE(Application.InitInstance());
    int ticksInDialog = 0;
    bool inDialog = false, ran = false;
    CGameApp::SetStepObserver([&](std::string_view s) { ticksInDialog += inDialog && s == "Tick"; });
    // A window's handler opens a dialog, as a menu command does.
    QTimer::singleShot(20, [&] {
        ran = inDialog = true;
        QDialog d;
        QTimer::singleShot(30, &d, &QDialog::accept);
        d.exec();
        inDialog = false;
        Application.PostQuit(0);
    });
    Application.Run();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ticksInDialog, 0);
    Application.ExitInstance();
}

// Finds the running frame by its exact title, as the title with an x appended must fail, then
// sends it messages from outside. A wrong last value changes nothing; the right one adds six View
// menu entries, switches debug mode on and clears the lock.
TEST_F(AppRun, ASecondStartFindsTheFirstAndTheUnlockMessageArrives) {
    ASSERT_TRUE(Application.InitInstance());
    const QString title = GameTitle();
    CMainWnd* frame = Application.Frame();
    const auto viewItems = frame->ViewMenu()->actions().size();
    EXPECT_TRUE(platform::FindTopLevelWindow(title.toStdString(), true));
    EXPECT_FALSE(platform::FindTopLevelWindow((title + "x").toStdString(), true));
    struct Case {
        uint32_t m, w, l;
        // Entries beyond the menu's original size, not beyond the previous case: the repeated
        // message still expects 6, not 12.
        qsizetype added;
    };
    const Case cases[] = {{kUnlockMessage, kUnlockWParam, 0x4F3, 0},
                          {kUnlockMessage, kUnlockWParam, kUnlockLParam, 6},
                          {kUnlockMessage, kUnlockWParam, kUnlockLParam, 6}};  // only once
    // Both are globals that outlive a test, so the locked state is set explicitly.
    DebugMenuLocked = 1;
    DebugMode = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::SendToTopLevelWindow(title.toStdString(), c.m, c.w, c.l));
        // Delivery goes through the event loop, so events are pumped until the menu grows. The
        // case that adds nothing uses all 50 rounds, giving a wrongly accepted message the chance
        // to show.
        for (int i = 0; i < 50 && frame->ViewMenu()->actions().size() == viewItems; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(frame->ViewMenu()->actions().size() - viewItems, c.added);
    }
    EXPECT_EQ(DebugMode, 1);
    EXPECT_EQ(DebugMenuLocked, 0);
    Application.DestroyFrame();
    Application.ExitInstance();
}

}  // namespace
}  // namespace qv
