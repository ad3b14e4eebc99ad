#pragma once
// The application object: one instance, start-up and shut-down of every module in their fixed
// order, and the busy loop that drives the game by calling the main frame's tick.
#include <QApplication>
#include <QCursor>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qv {
namespace platform {
class SingleInstanceListener;
}

class CMainWnd;

// The loop's rhythm, apart from Qt: whether a tick runs before an event of a run of events.
class LoopRhythm {
public:
    // The queue was found empty: the next event starts a new run.
    void QueueEmpty() { count_ = 0; }
    // Before an event is dispatched; true when the tick runs first.
    bool BeforeEvent(bool mouseMoveOrSetCursor) {
        ++count_;
        if (mouseMoveOrSetCursor || count_ > 32) {
            count_ = 0;
            return true;
        }
        return false;
    }

private:
    int count_ = 0;
};

class CGameApp {
public:
    CGameApp();
    ~CGameApp();

    // TRUE when the game may run.
    bool InitInstance();
    // The loop; returns the exit code (that of ExitInstance).
    int Run();
    // Releases every module; safe whatever start-up reached.
    int ExitInstance();

    void OnAppAbout();
    void OnHelpIndex();

    // The loop ends after the event being handled; no tick runs after this.
    void PostQuit(int code);
    // Destroys the frame window (saving as its destruction does) when start-up gave up.
    void DestroyFrame();

    CMainWnd* Frame() const { return frame_.get(); }
    bool IsRunning() const { return running_; }

    // Called by the application before it delivers an event; ticks by the loop's rhythm.
    void BeforeEvent(QObject* receiver, QEvent* event, int depth);

    // Every start-up and shut-down step reports its name here first (tests follow the order).
    using StepObserver = std::function<void(std::string_view)>;
    static void SetStepObserver(StepObserver observer);
    static void ReportStep(std::string_view name);
    // Tests stand in for the two device checks.
    using DeviceProbe = std::function<int()>;
    static void SetDeviceProbesForTests(DeviceProbe midi, DeviceProbe sound);
    // Tests of the frame follow the modules' hooks without running them (no game data).
    static void SetModuleHooksEnabledForTests(bool enabled);
    // The least time between two ticks of an empty queue; tests that drive the game with a
    // stepping clock use 0, so every pass of the loop ticks.
    static void SetFrameIntervalForTests(int ms);

    // Why the tick stands still, one bit per reason, so that ending one pause leaves the other.
    static constexpr int32_t kTickPausedInactive = 1;
    static constexpr int32_t kTickPausedDrag = 2;
    int32_t TickSuspended = 0;

private:
    void RunTick();
    void OnIdle(int count);
    bool CheckDevice(std::string_view prompt, const std::function<int()>& probe);

    std::unique_ptr<CMainWnd> frame_;
    std::unique_ptr<platform::SingleInstanceListener> instance_;
    std::unique_ptr<QObject> frameWaker_;  // wakes the resting loop when the next frame is due
    LoopRhythm rhythm_;
    bool running_ = false;
    bool quit_ = false;
    bool inTick_ = false;
    int exitCode_ = 0;
    int eventsThisPass_ = 0;
};

extern CGameApp Application;

// The Qt application the game runs in: it hands every event to the game's loop first.
class GameApplication : public QApplication {
public:
    GameApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    int depth_ = 0;
};

// The game's title (string 128), the name the single-instance check goes by.
QString GameTitle();

// The program's main: the desktop session, the Qt application, the game folder, start-up and
// the loop. Returns the exit code.
int GameMain(int argc, char** argv);

}  // namespace qv
