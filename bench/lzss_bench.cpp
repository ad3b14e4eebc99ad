// LZSS decoding against a plain copy of the same bytes: how much opening a packed member
// costs over reading a stored one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/pak.h"
#include "tools/gamedata/lzss.h"

namespace {

constexpr size_t kMemberSize = 4 << 20;
constexpr size_t kChunk = 64 << 10;

// Alternating 64 KB runs of list-like text and 8-bit picture rows (gradients, flat areas,
// a little noise), as a data or face folder holds.
const std::vector<uint8_t>& Member() {
    static const std::vector<uint8_t> bytes = [] {
        std::mt19937 rng(42);
        const char* words[] = {"sword", "potion",           "ether",    "village", "guard",
                               "0120",  "\x83\x4e\x83\x48", "\x96\xe9", "level",   "gold"};
        std::vector<uint8_t> out;
        out.reserve(kMemberSize);
        bool text = true;
        while (out.size() < kMemberSize) {
            size_t end = std::min(kMemberSize, out.size() + kChunk);
            if (text) {
                while (out.size() < end) {
                    std::string w = words[rng() % std::size(words)];
                    w += (rng() % 6 == 0) ? "\r\n" : ",";
                    out.insert(out.end(), w.begin(), w.end());
                }
                out.resize(end);
            } else {
                for (size_t x = 0; out.size() < end; ++x) {
                    size_t col = x % 256;
                    uint8_t v = uint8_t(col < 96 ? 40 : 10 + col / 8);
                    if (rng() % 8 == 0) v = uint8_t(v + rng() % 3);
                    out.push_back(v);
                }
            }
            text = !text;
        }
        return out;
    }();
    return bytes;
}

const std::vector<uint8_t>& Packed() {
    static const std::vector<uint8_t> packed = qv::gamedata::LzssEncode(Member());
    return packed;
}

// Bytes per second of a memcpy of the member, best of a few rounds, measured again beside each
// figure so that both see the same load of the machine.
double MemcpyRate() {
    const auto& src = Member();
    std::vector<uint8_t> out(kMemberSize);
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        constexpr int kPasses = 20;
        for (int i = 0; i < kPasses; ++i) {
            std::memcpy(out.data(), src.data(), kMemberSize);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, double(kMemberSize) * kPasses / s);
    }
    return best;
}

void BM_LzssDecode(benchmark::State& state) {
    const auto& packed = Packed();
    std::vector<uint8_t> out(kMemberSize);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        size_t n = qv::LzssDecode(packed, out);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
    state.counters["ratio"] = double(packed.size()) / double(kMemberSize);
    state.counters["memcpy_ratio"] = double(kMemberSize) * double(state.iterations()) / seconds / MemcpyRate();
}
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);

void BM_MemcpyMember(benchmark::State& state) {
    const auto& src = Member();
    std::vector<uint8_t> out(kMemberSize);
    for (auto _ : state) {
        std::memcpy(out.data(), src.data(), kMemberSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemberSize));
}
BENCHMARK(BM_MemcpyMember)->Unit(benchmark::kMillisecond);

}  // namespace
