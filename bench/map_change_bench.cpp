// A map change on the sample game, from its game folder built plain and built packed: the map
// and scenario files alone, and the whole change to the first background frame. Each packed
// figure carries its ratio to the same work on the plain folder, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/reference.h"
#include "engine/lists.h"
#include "engine/pak.h"
#include "field/field_view.h"
#include "field/map.h"
#include "field/scenario.h"
#include "platform/paths.h"
#include "tools/gamedata/game_build.h"

namespace {

using namespace qv;

constexpr const char* kMap = "VILLAGE";

struct SampleGames {
    std::filesystem::path root;
    bool ok = false;
    SampleGames() {
        root = std::filesystem::temp_directory_path() / ("qv-map-bench-" + std::to_string(std::random_device{}()));
        ok = true;
        for (bool pack : {false, true}) {
            gamedata::GameBuild build;
            build.source = std::filesystem::path(QV_SOURCE_DIR) / "sample";
            build.out = Folder(pack);
            build.pack = pack;
            std::string error;
            ok = ok && gamedata::RunGameBuild(build, &error);
        }
    }
    ~SampleGames() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path Folder(bool pack) const { return root / (pack ? "packed" : "plain"); }
};

SampleGames& Games() {
    static SampleGames games;
    return games;
}

std::vector<uint8_t> gColour(size_t(kFieldBufferWidth) * kFieldBufferHeight);
std::vector<uint8_t> gDepth(gColour.size());

void UseGame(bool pack) {
    PakFreeAll();
    platform::SetGameFolder(Games().Folder(pack));
    PakInit();
    LoadListFiles();
    InitMapBuffers();
    gFieldBuffers.color = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, gColour.data()};
    gFieldBuffers.depth = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, gDepth.data()};
}

// Reads every file the map change reads, as the loaders do.
size_t ReadMapFiles() {
    size_t bytes = 0;
    const std::string map = std::string("MAP\\") + kMap, scenario = std::string("SCR\\") + kMap;
    for (const char* ext : {".PTB", ".PTM", ".MPB", ".MPM", ".MPZ", ".MPH", ".PAL"})
        if (auto b = PakReadWhole(map + ext)) bytes += b->size();
    for (const char* ext : kScenarioExtensions)
        if (auto b = PakReadWhole(scenario + ext)) bytes += b->size();
    return bytes;
}

// The map and its scenario loaded, and the first frame of the background drawn.
size_t ChangeMap() {
    int map = LoadMap(kMap);
    int scenario = LoadScenario(kMap);
    ForceBackgroundRedraw();
    DrawBackground(40 << 16, 40 << 16);
    return size_t(map + scenario + gColour[size_t(kFieldBufferWidth) * 200 + 300]);
}

// Seconds per call of work on the plain folder, best of a few rounds.
double PlainSeconds(size_t (*work)()) {
    UseGame(false);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        constexpr int kCalls = 10;
        for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(work());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kCalls);
    }
    return best;
}

template <size_t (*Work)()>
void BM_Map(benchmark::State& state) {
    if (!Games().ok) return state.SkipWithError("sample game not built");
    bool pack = state.range(0) != 0;
    UseGame(pack);
    Work();  // the pack directories are read once per game, as in play
    bench::LoopClock clock;
    for (auto _ : state) benchmark::DoNotOptimize(Work());
    double seconds = clock.PerIteration(state);
    if (pack) state.counters["plain_ratio"] = seconds / PlainSeconds(Work);
    PakFreeAll();
}
BENCHMARK(BM_Map<ReadMapFiles>)->Name("MapFiles")->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Map<ChangeMap>)->Name("MapChange")->ArgName("packed")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
