// The MIDI file reader over arbitrary bytes: events stay in time order and within the song.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto song = qv::platform::ParseMidiFile(std::span<const uint8_t>(data, size));
    if (!song) return 0;
    uint64_t last = 0;
    for (const auto& e : song->events) {
        if (e.micros < last || e.micros > song->lengthMicros || e.status < 0x80 || e.status >= 0xF0) std::abort();
        last = e.micros;
    }
    return 0;
}
