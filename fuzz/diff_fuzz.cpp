// Reads a fuzzed difference file and blends all its keys at full weight into a full-size model.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/memory.h"
#include "engine/model_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::DiffEntry d;
    if (!qv::ReadDiff(std::span(data, size), d)) return 0;
    qv::MimEntry mim;
    mim.keyCount = qv::kMaxKeys;
    mim.vdf = mim.ndf = &d;
    mim.weights = qv::MemAlloc(qv::kMaxKeys * qv::kAnimFrames * 2);
    uint8_t* w = qv::MemLock(mim.weights);
    for (size_t i = 0; i < size_t(qv::kMaxKeys) * qv::kAnimFrames * 2; ++i) w[i] = (i & 1) ? 0x10 : 0;
    qv::MemUnlock(mim.weights);
    // The model as large as a model gets, and a smaller one that the keys may reach past.
    for (int count : {qv::kMaxModelVertices, 7}) {
        std::vector<qv::ShortVector> v(static_cast<size_t>(count)), n(static_cast<size_t>(count));
        qv::ApplyKeyBlend(mim, 1234, v.data(), count, n.data(), count);
    }
    qv::MemFree(mim.weights);
    qv::MemFree(d.differences);
    return 0;
}
