#pragma once
// WAVE and MIDI writers, the sample game's synthesised effects and its songs written as text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/gamedata/commands.h"

namespace qv::gamedata {

// A RIFF WAVE file of integer PCM: "fmt " (16 bytes) then "data".
std::vector<uint8_t> WriteWave(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples);
// 16-bit mono samples at `rate`.
std::vector<uint8_t> WriteWave16(uint32_t rate, const std::vector<int16_t>& samples);

// The sample game's effects, made from noise and tones: "step", "door", "box", "cursor",
// "menu". Empty for an unknown name.
std::vector<int16_t> SynthesizeEffect(std::string_view name, uint32_t rate);

struct MidiNote {
    uint32_t tick = 0;
    uint32_t length = 0;
    uint8_t key = 60;
    uint8_t velocity = 96;
};
struct MidiPart {
    uint8_t channel = 0;
    uint8_t program = 0;
    std::vector<MidiNote> notes;
};
struct MidiSongSpec {
    uint16_t division = 480;       // ticks per quarter note
    uint32_t tempo = 500000;       // microseconds per quarter note
    uint32_t lengthTicks = 0;      // where every track ends
    std::vector<MidiPart> parts;
};
// A format 1 file: a tempo track, then one track per part.
std::vector<uint8_t> WriteMidi(const MidiSongSpec& song);

// The song text: lines of
//   tempo BPM | length BEATS | part CHANNEL PROGRAM | BEAT LENGTH NOTE [VELOCITY]
// where beats may be fractions ("1.5") and notes are names like C4, F#3, Bb5; a "#" that
// starts a word starts a comment. nullopt (with the line in `error`) for a line that does not read.
std::optional<MidiSongSpec> ParseSongText(std::string_view text, std::string* error = nullptr);

// The sample game's sounds: every entry of SAMPLEDIR/data/wave.lst synthesised from its file
// name ("SE\STEP.WAV" is the effect "step"), every entry of SAMPLEDIR/data/midi.lst built from
// SAMPLEDIR/music/<name>.txt; the lists themselves are the game build's. Songs go under GAMEDIR
// and, when given, also under PROGRAMDIR: the game reads them beside its program. false (with
// the reason in `error`) on the first file that cannot be made.
bool BuildSampleSounds(const std::filesystem::path& sampleDir, const std::filesystem::path& gameDir,
                       const std::filesystem::path& programDir, std::string* error);

int WaveEffectCommand(const Args& args);
int SoundBuildCommand(const Args& args);
int MidiBuildCommand(const Args& args);

}  // namespace qv::gamedata
