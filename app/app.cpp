/*
 * Starts the game, drives it and shuts it down. GameMain sets up Qt and the game folder, then
 * InitInstance walks the start-up table, makes the frame and checks the sound devices; if it gives
 * up, the frame is destroyed and the shut-down table runs at once. Otherwise Run alternates
 * between Qt's events and frame ticks until PostQuit raises the quit flag. GameApplication::notify
 * shows events to BeforeEvent ahead of their delivery, which is how a tick can slip in between
 * events of a long run. The flags for running, quitting and being inside a tick are shared by
 * these paths and keep ticks from nesting.
 */
#include "app/app.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QThread>
#include <QUrl>

#include "app/main_wnd.h"
#include "app/settings_app.h"
#include "battle/battle.h"
#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/music.h"
#include "engine/pak.h"
#include "engine/sound.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/map.h"
#include "field/roster.h"
#include "field/scenario.h"
#include "field/script_commands.h"
#include "field/state.h"
#include "field/variables.h"
#include "frame/about_dlg.h"
#include "frame/disp_wnd.h"
#include "frame/settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/thread_priority.h"
#include "platform/widgets/desktop_session.h"
#include "platform/widgets/qt_message_box.h"
#include "resources/game_resources.h"

namespace qv {
namespace {

CGameApp::StepObserver gObserver;
CGameApp::DeviceProbe gMidiProbe;
CGameApp::DeviceProbe gSoundProbe;
bool gRunModuleHooks = true;

// The name goes out before the work starts, so the last name an observer heard is the step in
// progress.
void Step(std::string_view name) {
    if (gObserver) gObserver(name);
}

// The captureless lambdas turn into plain function pointers, and their bodies drop whatever the
// wrapped function returns. A table entry therefore can't stop the walk by its result.
struct Hook {
    const char* name;
    void (*call)();
};

// Start-up in its fixed order; each hook reports its own failures.
const Hook kStartupHooks[] = {
    {"MemInit", [] { MemInit(); }},
    {"PakInit", [] { PakInit(); }},
    {"InitFrameClock", [] { InitFrameClock(); }},
    {"LoadEnemyCatalogues", [] { LoadEnemyCatalogues(); }},
    {"LoadGrowthTables", [] { LoadGrowthTables(); }},
    {"LoadListFiles", [] { LoadListFiles(); }},
    {"LoadItemCatalogue", [] { LoadItemCatalogue(); }},
    {"LoadMagicCatalogue", [] { LoadMagicCatalogue(); }},
    {"InitModelBuffers", [] { InitModelBuffers(); }},
    {"ClearScriptVariables", [] { ClearScriptVariables(); }},
    {"InitScriptCommands", [] { InitScriptCommands(); }},
    {"InitMapBuffers", [] { InitMapBuffers(); }},
    {"TmdCacheInit", [] { TmdCacheInit(); }},
    {"VdfCacheInit", [] { VdfCacheInit(); }},
    {"NdfCacheInit", [] { NdfCacheInit(); }},
    {"TimCacheInit", [] { TimCacheInit(); }},
    {"MimCacheInit", [] { MimCacheInit(); }},
    {"InitSpeakerMarker", [] { InitSpeakerMarker(); }},
    {"ResetScenarioTables", [] { ResetScenarioTables(); }},
    {"InitPartyActors", [] { InitPartyActors(); }},
};

// Shut-down, the other way round in the main.
const Hook kShutdownHooks[] = {
    {"SoundTerm", [] { SoundTerm(); }},
    {"CloseMidi", [] { CloseMidi(); }},
    {"FreePartyActors", [] { FreePartyActors(); }},
    {"FreeScenarioTables", [] { FreeScenarioTables(); }},
    {"FreeSpeakerMarker", [] { FreeSpeakerMarker(); }},
    {"MimCacheFree", [] { MimCacheFree(); }},
    {"TimCacheFree", [] { TimCacheFree(); }},
    {"NdfCacheFree", [] { NdfCacheFree(); }},
    {"VdfCacheFree", [] { VdfCacheFree(); }},
    {"TmdCacheFree", [] { TmdCacheFree(); }},
    {"FreeMapBuffers", [] { FreeMapBuffers(); }},
    {"FreeScriptCommands", [] { FreeScriptCommands(); }},
    {"FreeScriptVariables", [] { FreeScriptVariables(); }},
    {"FreeModelBuffers", [] { FreeModelBuffers(); }},
    {"FreeMagicCatalogue", [] { FreeMagicCatalogue(); }},
    {"FreeItemCatalogue", [] { FreeItemCatalogue(); }},
    {"FreeListFiles", [] { FreeListFiles(); }},
    {"FreeGrowthTables", [] { FreeGrowthTables(); }},
    {"FreeEnemyCatalogues", [] { FreeEnemyCatalogues(); }},
    {"FreeFrameClock", [] { FreeFrameClock(); }},
    {"PakFreeAll", [] { PakFreeAll(); }},
    {"MemTerm", [] { MemTerm(); }},
};

constexpr const char* kMidiPrompt = "MIDIﾃﾞﾊﾞｲｽの初期化に失敗しました。\nﾘﾄﾗｲしますか？";
constexpr const char* kSoundPrompt = "ｻｳﾝﾄﾞﾃﾞﾊﾞｲｽの初期化に失敗しました。\nﾘﾄﾗｲしますか？";

}  // namespace

// Built before main, so before there is a QApplication; its frame, waker and listener are released
// by Run, DestroyFrame and ExitInstance while Qt is still up.
CGameApp Application;

// The view's length is passed along because a string_view need not end in a zero byte. The frame
// takes the same text as its window title.
QString GameTitle() {
    std::string_view t = res::GameString(res::kIdTitle);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

// Defined here, where CMainWnd and the listener are complete types; the unique_ptr members can't
// be destroyed with a forward declaration alone.
CGameApp::CGameApp() = default;
CGameApp::~CGameApp() = default;

void CGameApp::SetStepObserver(StepObserver observer) { gObserver = std::move(observer); }
void CGameApp::ReportStep(std::string_view name) { Step(name); }
// With false, the step names are still reported in order, at start-up and shut-down alike.
void CGameApp::SetModuleHooksEnabledForTests(bool enabled) { gRunModuleHooks = enabled; }
// To be set before InitInstance: a MIDI probe given here also leaves out PrepareMidi.
void CGameApp::SetDeviceProbesForTests(DeviceProbe midi, DeviceProbe sound) {
    gMidiProbe = std::move(midi);
    gSoundProbe = std::move(sound);
}

// Probes until the device answers with something other than 0. Abort gives up start-up, Ignore
// counts as success so the game goes on without the device, and another answer probes again.
bool CGameApp::CheckDevice(std::string_view prompt, const std::function<int()>& probe) {
    while (!probe()) {
        SplashBox.DestroyWindow();
        platform::Answer a = platform::MessageBox(frame_.get(), prompt, platform::kDefaultCaption,
                                                  platform::Buttons::AbortRetryIgnore,
                                                  platform::Icon::Question);
        if (a == platform::Answer::Abort) return false;
        if (a == platform::Answer::Ignore) return true;
    }
    return true;
}

bool CGameApp::InitInstance() {
    // A quit flag left from an earlier run would end Run's loop before its first pass.
    quit_ = false;
    const QString title = GameTitle();
    Step("SingleInstance");
    // Looked for before the frame exists, as the frame will carry this very title.
    if (platform::FindTopLevelWindow(title.toStdString(), true)) platform::Abort();
    // Messages that come before the frame exists have nobody to go to.
    instance_ = std::make_unique<platform::SingleInstanceListener>(
        title.toStdString(), [this](uint32_t m, uint32_t w, uint32_t l) {
            // The frame is also destroyed before the listener is released in ExitInstance, so this
            // test covers the end of the run as well as the start.
            if (!frame_) return;
            if (m == platform::kBringForwardMessage) {
                if (frame_->isMinimized()) frame_->showNormal();
                frame_->raise();
                frame_->activateWindow();
                return;
            }
            frame_->WindowProc(m, w, l);
        });

    for (const Hook& h : kStartupHooks) {
        Step(h.name);
        if (gRunModuleHooks) h.call();
    }
    // Begins the cursors' drawing; CMainWnd::Create waits for the end of it with
    // FinishWalkCursors.
    Step("LoadWalkCursors");
    qv::LoadWalkCursors();
    // The synthesizer is made while the frame is; begun any earlier, it only slows the
    // drawing of the cursors.
    if (!gMidiProbe) PrepareMidi();

    Step("CreateFrame");
    frame_ = std::make_unique<CMainWnd>();
    gMainFrame = frame_.get();
    SetBattlePort(&GameBattlePort());
    if (!frame_->Create()) return false;
    // Hidden and suspended states are passed over. The frame is the connection's context object,
    // so the connection goes when the frame does.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, frame_.get(),
                     [this](Qt::ApplicationState s) {
                         if (frame_ && (s == Qt::ApplicationActive || s == Qt::ApplicationInactive))
                             frame_->OnActivateApp(s == Qt::ApplicationActive);
                     });
    frame_->hide();
    // Clears both pause bits; Tick does nothing while one of them is set.
    TickSuspended = 0;
    platform::SetGameThreadPriority(platform::ThreadPriority::Highest);

    Step("ProbeMidiDevice");
    if (!CheckDevice(kMidiPrompt, [this] {
            return gMidiProbe ? gMidiProbe() : ProbeMidiDevice(frame_.get());
        }))
        return false;
    Step("SoundInit");
    if (!CheckDevice(kSoundPrompt,
                     [this] { return gSoundProbe ? gSoundProbe() : SoundInit(frame_.get()); }))
        return false;

    Step("LoadSettings");
    qv::LoadSettings();
    // Tells DestroyWindow that it may save. Had a device check been aborted above, saving would
    // overwrite the stored settings with values that were not loaded.
    frame_->SetSettingsApplied(true);
    return true;
}


void CGameApp::OnAppAbout() {
    CAboutDlg about(frame_.get());
    about.DoModal();
}

void CGameApp::OnHelpIndex() {
    // The help file sits beside the program under its name.
    QFileInfo program(QCoreApplication::applicationFilePath());
    // completeBaseName cuts at the last dot alone: "game.v2.exe" gives "game.v2.HLP". Without such
    // a file the command does nothing.
    QString help = program.absolutePath() + "/" + program.completeBaseName() + ".HLP";
    if (QFileInfo::exists(help)) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

// Just sets flags, because it is reached from the frame's own handlers; Run destroys the frame
// once they have returned.
void CGameApp::PostQuit(int code) {
    exitCode_ = code;
    quit_ = true;
}

// DestroyWindow comes first, while the frame is whole, since it may save settings and posts the
// quit.
void CGameApp::DestroyFrame() {
    if (frame_) frame_->DestroyWindow();
    frame_.reset();
    gMainFrame = nullptr;
}

// A tick may run a dialog with a loop of its own; inTick_ keeps a second tick from starting inside
// the first. "Tick" is reported even if the frame then finds itself paused.
void CGameApp::RunTick() {
    if (inTick_ || quit_ || !frame_) return;
    inTick_ = true;
    Step("Tick");
    frame_->Tick();
    inTick_ = false;
}

// The count is 0 on the first idle pass after a run of events, so the menus are brought up to date
// once per run and not at each frame.
void CGameApp::OnIdle(int count) {
    if (count == 0 && frame_) frame_->UpdateCommandUI();
}

void CGameApp::BeforeEvent(QObject* receiver, QEvent* event, int depth) {
    // Only events our own loop hands out: not those a handler sends on, not those of a modal
    // dialog's or message box's loop, none inside a tick, and not the loop's own wake-ups.
    if (!running_ || quit_ || inTick_ || depth != 1) return;
    // Counted as an event, the waker's timer would make the queue look busy and reset the idle
    // state over and over.
    if (receiver == frameWaker_.get()) return;
    // Run calls processEvents directly, which leaves the loop level at 0; a dialog's exec raises
    // it.
    if (QThread::currentThread()->loopLevel() != 0) return;
    ++eventsThisPass_;
    const auto t = event->type();
    // A hover move is what a widget hears as the pointer passes: the set-cursor of the loop.
    if (rhythm_.BeforeEvent(t == QEvent::MouseMove || t == QEvent::HoverMove)) RunTick();
}

namespace {

// A display frame, the least time between two ticks of an empty queue (0: no rest at all).
qint64 gFrameMs = 16;

// Wakes the resting loop twice a frame; its timer events are none of the game's.
class FrameWaker : public QObject {
public:
    // With a frame of 16 ms the timer fires every 8 ms, so a rest overshoots the due time by about
    // half a frame at the worst.
    FrameWaker() { startTimer(int(gFrameMs / 2), Qt::PreciseTimer); }

protected:
    void timerEvent(QTimerEvent*) override {}
};

}  // namespace

// Call it before Run, which decides at its start whether to make the waker.
void CGameApp::SetFrameIntervalForTests(int ms) { gFrameMs = ms; }

int CGameApp::Run() {
    running_ = true;
    if (gFrameMs > 0) frameWaker_ = std::make_unique<FrameWaker>();
    QElapsedTimer sinceTick;  // since the last tick of an empty queue
    bool idle = false;
    int idleCount = 0;
    while (!quit_) {
        eventsThisPass_ = 0;
        // Returns without waiting when nothing is pending, which is how an empty queue is noticed.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (quit_) break;
        if (eventsThisPass_ > 0) {
            idle = false;
            continue;
        }
        if (!idle) {
            idle = true;
            idleCount = 0;
            rhythm_.QueueEmpty();
            // Objects given to deleteLater are not freed by a loop that merely calls
            // processEvents, so they are sent their deletion here, once per idle spell.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The queue is empty. Tick when a frame is due and rest until then, waking for input,
        // instead of spinning: game time follows the clock, not the number of ticks, so the game
        // plays the same.
        if (gFrameMs > 0 && sinceTick.isValid() && sinceTick.elapsed() < gFrameMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            continue;
        }
        // Started before the tick, so the tick's own time counts: one that takes 10 ms leaves 6 ms
        // of rest.
        sinceTick.start();
        OnIdle(idleCount++);
        RunTick();
    }
    // The frame and its windows go before ExitInstance frees the modules they draw from.
    frameWaker_.reset();
    running_ = false;
    frame_.reset();
    gMainFrame = nullptr;
    return ExitInstance();
}

// Both failure returns of InitInstance come after the whole start-up table, so the whole shut-down
// table is due on that path too.
int CGameApp::ExitInstance() {
    for (const Hook& h : kShutdownHooks) {
        Step(h.name);
        if (gRunModuleHooks) h.call();
    }
    instance_.reset();
    return exitCode_;
}

GameApplication::GameApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Depth is 1 for an event from the loop and 2 or more for one sent from inside a handler, which
// BeforeEvent leaves alone.
bool GameApplication::notify(QObject* receiver, QEvent* event) {
    ++depth_;
    Application.BeforeEvent(receiver, event, depth_);
    bool r = QApplication::notify(receiver, event);
    --depth_;
    return r;
}

int GameMain(int argc, char** argv) {
    platform::PrepareDesktopSession();
    GameApplication app(argc, argv);
    // Held in a local so that what PrepareFonts returns lives until the game is over.
    auto fonts = platform::PrepareFonts();
    app.setFont(QFont("VL Gothic", 9));
    platform::InstallIconCachingStyle();
    platform::InstallJapaneseTexts();
    platform::InstallQtMessageBoxes();
    // Must follow the QApplication, which applicationDirPath needs, and come before start-up,
    // whose hooks load the game's data.
    platform::SetGameFolder(platform::ChooseGameFolder(QCoreApplication::applicationDirPath().toStdString()));
    if (!Application.InitInstance()) {
        Application.DestroyFrame();
        return Application.ExitInstance();
    }
    return Application.Run();
}

}  // namespace qv
