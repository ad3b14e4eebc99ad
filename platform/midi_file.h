#pragma once
// Standard MIDI files (formats 0, 1 and 2) read into one time-ordered list of channel
// messages with their times in microseconds. Songs come from disk: every length is checked.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::platform {

struct MidiEvent {
    uint64_t micros = 0;
    uint8_t status = 0;  // 0x80 to 0xEF
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct MidiSong {
    std::vector<MidiEvent> events;  // in time order; equal times keep file order
    uint64_t lengthMicros = 0;      // the time of the last track's end
};

// Null for a file that is not a MIDI file or breaks its own structure. A track cut short by
// the file's end keeps the events read so far.
std::optional<MidiSong> ParseMidiFile(std::span<const uint8_t> bytes);

}  // namespace qv::platform
