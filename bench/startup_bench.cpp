// Start-up of the game in a fresh process, to its first finished tick (the title drawn and
// presented), on the sample game; beside it, in the same run, a fresh process of the same
// program that only shows a plain Qt window. Both children are this program started again with
// QV_BENCH_CHILD set, so that both pay the same loading and linking.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "tools/gamedata/game_build.h"

extern char** environ;

namespace {

using namespace qv;

struct StartupGame {
    std::filesystem::path root;
    bool ok = false;
    StartupGame() {
        root = std::filesystem::temp_directory_path() / ("qv-startup-bench-" + std::to_string(std::random_device{}()));
        gamedata::GameBuild build;
        build.source = std::filesystem::path(QV_SOURCE_DIR) / "sample";
        build.out = root / "game";
        std::string error;
        ok = gamedata::RunGameBuild(build, &error);
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "instance");
    }
    ~StartupGame() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

StartupGame& Game() {
    static StartupGame game;
    return game;
}

// The child's work: "window" shows a plain window until it is exposed; "game" starts the game
// as its main does and stops once the first tick has returned.
int RunChild(const std::string& mode) {
    static int argc = 1;
    static char arg0[] = "qv_bench";
    static char* argv[] = {arg0, nullptr};
    GameApplication app(argc, argv);
    if (mode == "window") {
        QWidget w;
        w.resize(656, 416);
        w.show();
        while (!w.windowHandle() || !w.windowHandle()->isExposed()) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return 0;
    }
    const char* root = std::getenv("QV_BENCH_ROOT");
    if (!root) return 2;
    platform::SetGameFolder(std::filesystem::path(root) / "game");
    platform::SetSingleInstanceFolderForTests(std::filesystem::path(root) / "instance");
    // A machine without a music or sound device is asked about them: go on without.
    platform::ScriptedMessageBoxes boxes({platform::Answer::Ignore, platform::Answer::Ignore});
    bool ticked = false;
    CGameApp::SetStepObserver([&](std::string_view s) {
        if (s == "Tick" && !ticked) {
            ticked = true;
            QTimer::singleShot(0, [] { Application.PostQuit(0); });
        }
    });
    if (!Application.InitInstance()) return 3;
    Application.Run();
    return ticked ? 0 : 4;
}

// Wall seconds of one child run, or a negative value when it failed.
double ChildSeconds(const char* mode) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string("QV_BENCH_CHILD=") + mode);
    env.push_back("QV_BENCH_ROOT=" + Game().root.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + (Game().root / "config").string());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--benchmark_filter=^BM_Child/";
    char* args[] = {self.data(), filter.data(), nullptr};
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, args, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    if (!Game().ok) return state.SkipWithError("sample game not built");
    double game = 0, window = 0;
    for (auto _ : state) {
        double g = ChildSeconds("game");
        state.PauseTiming();
        double w = ChildSeconds("window");
        state.ResumeTiming();
        if (g < 0 || w < 0) return state.SkipWithError("a child start-up failed");
        game += g;
        window += w;
    }
    state.counters["window_ms"] = window / double(state.iterations()) * 1e3;
    state.counters["window_ratio"] = game / window;
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a child process runs; nothing in an ordinary run.
void BM_Child(benchmark::State& state) {
    if (const char* mode = std::getenv("QV_BENCH_CHILD")) std::_Exit(RunChild(mode));
    for (auto _ : state) benchmark::ClobberMemory();
}
BENCHMARK(BM_Child)->Iterations(1);

}  // namespace
