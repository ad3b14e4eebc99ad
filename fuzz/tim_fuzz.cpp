// Reads a fuzzed texture and touches every texel the rasterisers could fetch from it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/memory.h"
#include "engine/model_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::TimEntry e;
    if (!qv::ReadTim(std::span(data, size), e)) return 0;
    const uint8_t* p = qv::MemLock(e.pixels);
    size_t rows = size_t(1) << (e.sizeClass & 15);
    unsigned sum = 0;
    for (size_t i = 0; i < rows * 256; ++i) sum += p[i];
    qv::MemUnlock(e.pixels);
    qv::MemFree(e.pixels);
    return int(sum & 0);
}
