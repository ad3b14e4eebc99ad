// The WAVE chunk walk over arbitrary bytes: every view it hands back must lie inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> image(data, size);
    qv::platform::WaveFormat format;
    std::span<const uint8_t> samples;
    if (qv::ParseWaveImage(image, &format, &samples)) {
        if (samples.data() < data || samples.data() + samples.size() > data + size) std::abort();
        // Touch every sample byte, so a view past the file shows up under the sanitizer.
        unsigned sum = 0;
        for (uint8_t b : samples) sum += b;
        if (sum == 0xFFFFFFFFu) std::abort();
    }
    return 0;
}
