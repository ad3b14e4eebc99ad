#pragma once
// The song player: one MIDI file open at a time, played by FluidSynth with a General MIDI
// SoundFont into a stream of the game's audio device. Its end notice reaches the game thread
// through the Qt event queue (on a loopback device: at the end of SoundDevice::Render).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <span>

namespace qv::platform {

class SoundDevice;
class SoundStream;

enum MidiError {
    kMidiOk = 0,
    kMidiNoSynth = 1,    // the synthesizer or its SoundFont could not be loaded
    kMidiNoDevice = 2,   // no audio device
    kMidiNoFile = 3,     // the song file cannot be read
    kMidiBadFile = 4,    // not a MIDI file we can play
    kMidiNotOpen = 5,
};

// The SoundFont the synthesizer loads: $QUORVAN_SOUNDFONT when set, else the installed
// General MIDI font. Empty when none is there.
std::filesystem::path MidiSoundFontPath();

class MidiSequencer {
public:
    // Null when FluidSynth or the SoundFont cannot be loaded. With `fontLater` the SoundFont's
    // samples load on a thread of their own (a file that is no SoundFont still gives null): a
    // song played before they are in starts once they are, none of its notes lost.
    static std::unique_ptr<MidiSequencer> Create(bool fontLater = false);
    ~MidiSequencer();
    MidiSequencer(const MidiSequencer&) = delete;
    MidiSequencer& operator=(const MidiSequencer&) = delete;

    // Closes any open song first. The device is held only while a song is open.
    int Open(const std::filesystem::path& file);
    bool IsOpen() const;
    // kMidiOk while the synthesizer can play.
    int PortStatus() const;
    // Starts at the current position, or at the song's start. With `notify`, the end handler
    // runs once the song reaches its last tick; a later Play or Close cancels a pending notice.
    int Play(bool fromStart, bool notify);
    void Close();

    // Runs on the game thread.
    void SetEndHandler(std::function<void()> handler);

    static constexpr uint32_t kRate = 44100;

private:
    struct State;
    MidiSequencer() = default;
    void Fill(std::span<int16_t> out);

    std::shared_ptr<State> state_;
    std::shared_ptr<SoundDevice> device_;
    std::unique_ptr<SoundStream> stream_;
    std::future<void> fontLoad_;
};

}  // namespace qv::platform
