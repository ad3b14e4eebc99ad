// Reads a fuzzed character descriptor and every weight and event frame it offers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/anim_cache.h"
#include "engine/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::MimEntry e;
    bool ok = qv::ReadMim(std::span(data, size), e);
    if (ok) {
        // Adding up the bytes makes the loops touch every one of them, weights at two bytes per
        // key and frame. Weights may be absent; events are expected whenever ReadMim succeeds.
        unsigned sum = 0;
        if (e.weights) {
            const uint8_t* w = qv::MemLock(e.weights);
            for (size_t i = 0; i < size_t(e.keyCount) * qv::kAnimFrames * 2; ++i) sum += w[i];
            qv::MemUnlock(e.weights);
        }
        const uint8_t* ev = qv::MemLock(e.events);
        for (size_t i = 0; i < size_t(qv::kEventTracks) * qv::kAnimFrames; ++i) sum += ev[i];
        qv::MemUnlock(e.events);
        (void)sum;
    }
    // Outside the ok branch, so that blocks held after a refused read are freed too.
    qv::MemFree(e.weights);
    qv::MemFree(e.events);
    return 0;
}
