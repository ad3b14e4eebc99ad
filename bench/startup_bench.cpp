// Start-up of the game in a fresh process to its first finished tick (the title drawn and
// presented), on the sample game; beside it, in the same run and the same environment, a
// fresh process of a trivial Qt program that shows a plain window until it is exposed. Both
// are small programs of their own beside this one (qv_startup_game links what the game links,
// qv_trivial_window only Qt Widgets), started in turn, and both report when they are ready.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gamedata/game_build.h"
#include "tools/gamedata/sound_files.h"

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
        ok = gamedata::RunGameBuild(build, &error) &&
             gamedata::BuildSampleSounds(build.source, build.out, {}, &error);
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

int64_t MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct ChildRun {
    double ms = 0;                          // from the spawn to "Ready"
    std::map<std::string, double> steps;    // what the child reported, ms since the spawn
};

// One run of the program beside this one, in the game folder; nothing when it failed.
std::optional<ChildRun> RunChild(const char* program) {
    int pipeFd[2];
    if (::pipe2(pipeFd, O_CLOEXEC) != 0) return std::nullopt;
    const int64_t t0 = MonotonicNs();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    // A sound device on every machine, so that the game starts its music and sound as it would.
    env.push_back("ALSOFT_DRIVERS=null");
    env.push_back("XDG_CONFIG_HOME=" + (Game().root / "config").string());
    env.push_back("QV_BENCH_INSTANCE=" + (Game().root / "instance").string());
    env.push_back("QV_BENCH_READY_FD=3");
    env.push_back("QV_BENCH_T0=" + std::to_string(t0));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
    const std::string gameFolder = (Game().root / "game").string();
    std::string arg0 = program;
    char* args[] = {arg0.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], 3);
    posix_spawn_file_actions_addchdir_np(&actions, gameFolder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    if (spawned != 0) {
        ::close(pipeFd[0]);
        return std::nullopt;
    }
    std::string text;
    ChildRun run;
    bool ready = false;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) {
        text.append(buf, size_t(n));
        if (!ready && text.find("Ready\n") != std::string::npos) {
            ready = true;
            run.ms = double(MonotonicNs() - t0) / 1e6;
        }
    }
    ::close(pipeFd[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !ready)
        return std::nullopt;
    std::istringstream lines(text);
    std::string name;
    double ms = 0;
    while (lines >> name >> ms) run.steps[name] = ms;
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The figure is the ratio of the medians; the steps of the game's start-up are printed beside
// it as the median of the milliseconds since the spawn at which each began.
void BM_StartupToFirstFrame(benchmark::State& state) {
    if (!Game().ok) return state.SkipWithError("sample game not built");
    std::vector<double> game, window;
    std::map<std::string, std::vector<double>> steps;
    for (auto _ : state) {
        auto g = RunChild("qv_startup_game");
        auto w = RunChild("qv_trivial_window");
        if (!g || !w) return state.SkipWithError("a child start-up failed");
        game.push_back(g->ms);
        window.push_back(w->ms);
        for (const auto& [name, ms] : g->steps) steps[name].push_back(ms);
    }
    state.counters["game_ms"] = Median(game);
    state.counters["window_ms"] = Median(window);
    state.counters["window_ratio"] = Median(game) / Median(window);
    for (const char* name : {"main", "SingleInstance", "LoadWalkCursors", "CreateFrame", "ProbeMidiDevice",
                             "SoundInit", "LoadSettings", "Tick", "TickDone", "Prompts"})
        state.counters[name] = Median(steps[name]);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(11)->UseRealTime();

}  // namespace
