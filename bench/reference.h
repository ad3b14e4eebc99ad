#pragma once
// The references the benchmarks print their figures against, measured again beside every
// figure so that both see the same load of the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace qv::bench {

// Seconds of one memset of `bytes` bytes, best of a few short rounds.
inline double MemsetSeconds(size_t bytes, int passes = 300) {
    std::vector<uint8_t> buf(bytes);
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < passes; ++i) {
            std::memset(buf.data(), i & 255, buf.size());
            benchmark::ClobberMemory();
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / passes);
    }
    return best;
}

// Seconds the benchmark's loop ran, for a figure per iteration against a reference.
class LoopClock {
public:
    LoopClock() : start_(std::chrono::steady_clock::now()) {}
    double PerIteration(const benchmark::State& state) const {
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        return state.iterations() ? s / double(state.iterations()) : 0;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace qv::bench
