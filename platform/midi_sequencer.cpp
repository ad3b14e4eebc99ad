/*
 * Plays a parsed MIDI song through FluidSynth, bound at run time, into a sound device's stream.
 * Create makes the synthesizer and loads the SoundFont, at once or on a thread of its own; Open
 * parses a song, and Play starts it and, if there is none yet, the stream. From then on the stream
 * pulls: Fill sends the events that are due, renders up to the next one and passes on the end
 * notice. State's mutex guards what Fill shares with the callers, and the generation number tells
 * a stale end notice from a current one.
 */
#include "platform/midi_sequencer.h"

#include <fluidsynth.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/midi_file.h"
#include "platform/shared_library.h"
#include "platform/sound_device.h"

namespace qv::platform {

namespace {

// The synthesizer's calls, bound when the first synthesizer is made.
#define QV_FLUID_CALLS(X) \
    X(fluid_set_log_function) \
    X(new_fluid_settings) \
    X(delete_fluid_settings) \
    X(fluid_settings_setnum) \
    X(fluid_settings_setint) \
    X(new_fluid_synth) \
    X(delete_fluid_synth) \
    X(fluid_synth_sfload) \
    X(fluid_is_soundfont) \
    X(fluid_synth_noteoff) \
    X(fluid_synth_noteon) \
    X(fluid_synth_key_pressure) \
    X(fluid_synth_cc) \
    X(fluid_synth_program_change) \
    X(fluid_synth_channel_pressure) \
    X(fluid_synth_pitch_bend) \
    X(fluid_synth_system_reset) \
    X(fluid_synth_all_notes_off) \
    X(fluid_synth_write_s16)

// The list above drives both the declarations and the binding, so a call added there gets a
// pointer typed by the library's header and a lookup by its own name.
struct FluidCalls {
#define QV_DECLARE(fn) decltype(&::fn) fn = nullptr;
    QV_FLUID_CALLS(QV_DECLARE)
#undef QV_DECLARE
    void (*ompSetNumThreads)(int) = nullptr;  // of the OpenMP the library was built with, if any
};

// Null until a synthesizer has been made, and for the whole run when the library is not there.
const FluidCalls* fs = nullptr;

// The library is tried once and later calls repeat the first outcome. fs points into the static
// optional, which keeps its address for the rest of the run.
bool LoadFluidSynth() {
    static const std::optional<FluidCalls> calls = []() -> std::optional<FluidCalls> {
        void* lib = OpenSharedLibrary(QV_SONAME_FLUIDSYNTH);
        FluidCalls c;
        bool ok = true;
// BindFunction stands before ok, so each name is looked up even after one has failed; a single
// failure still makes the result null.
#define QV_BIND(fn) ok = BindFunction(lib, #fn, c.fn) && ok;
        QV_FLUID_CALLS(QV_BIND)
#undef QV_BIND
        BindFunction(lib, "omp_set_num_threads", c.ompSetNumThreads);
        // The OpenMP function has no part in ok, as a library built without it is just as usable.
        if (!ok) return std::nullopt;
        return c;
    }();
    static const bool loaded = (fs = calls ? &*calls : nullptr) != nullptr;
    return loaded;
}

// Songs are a few kilobytes; anything past this is not one of ours.
constexpr std::uintmax_t kMaxSongBytes = 16u << 20;
// The most frames rendered in one call; a request for 10000 frames takes at least three: 4096,
// 4096 and 1808.
constexpr size_t kMaxRenderFrames = 4096;

// Gives the whole file or null: the size is checked before the buffer is made, and a read that
// comes up short counts as a failure.
std::optional<std::vector<uint8_t>> ReadSongFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxSongBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

// The SoundFont's samples load in a parallel loop, whose helper threads would go on spinning on
// every core while the game starts; one thread loads them about as fast. The setting is the
// calling thread's own.
bool LoadSoundFont(fluid_synth_t* synth, const std::filesystem::path& font) {
    if (fs->ompSetNumThreads) fs->ompSetNumThreads(1);
    return fs->fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED;
}

}  // namespace

// A font named in the environment is the only candidate: if it is not a regular file the result is
// empty, with no fall back to the system fonts. An empty variable counts as unset.
std::filesystem::path MidiSoundFontPath() {
    std::error_code ec;
    if (const char* named = std::getenv("QUORVAN_SOUNDFONT"); named && *named) {
        return std::filesystem::is_regular_file(named, ec) ? std::filesystem::path(named) : std::filesystem::path();
    }
    for (const char* p : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"})
        if (std::filesystem::is_regular_file(p, ec)) return p;
    return {};
}

struct MidiSequencer::State {
    std::mutex mutex;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::optional<MidiSong> song;
    size_t next = 0;        // the next event to send
    uint64_t position = 0;  // frames into the song
    uint64_t endFrame = 0;
    bool playing = false;
    bool notify = false;
    uint64_t generation = 0;  // moves on with every open, play and close
    SoundDevice* device = nullptr;  // while a song is open
    uint32_t aheadMs = 0;           // how long before it is heard a frame is rendered
    // False while the SoundFont loads on its own thread: the synthesizer is that thread's then,
    // and a song waits at its start.
    bool fontReady = true;
    std::function<void()> onEnd;

    // The synthesizer goes before the settings it was made from. Either may be null when Create
    // gave up early.
    ~State() {
        if (synth) fs->delete_fluid_synth(synth);
        if (settings) fs->delete_fluid_settings(settings);
    }
    // Rounds down, so at 44100 frames a second 500000 microseconds become frame 22050. The parser
    // caps times at 2^40 microseconds, which keeps the product within 64 bits at audio rates.
    static uint64_t FrameOf(uint64_t micros) { return micros * kRate / 1000000; }
    void Send(const MidiEvent& e) {
        int ch = e.status & 0x0F;
        switch (e.status & 0xF0) {
            case 0x80: fs->fluid_synth_noteoff(synth, ch, e.data1); break;
            case 0x90: fs->fluid_synth_noteon(synth, ch, e.data1, e.data2); break;
            case 0xA0: fs->fluid_synth_key_pressure(synth, ch, e.data1, e.data2); break;
            case 0xB0: fs->fluid_synth_cc(synth, ch, e.data1, e.data2); break;
            case 0xC0: fs->fluid_synth_program_change(synth, ch, e.data1); break;
            case 0xD0: fs->fluid_synth_channel_pressure(synth, ch, e.data1); break;
            // The two 7-bit halves come low part first: data1 0 and data2 64 give 8192, the centre
            // of the 14-bit range.
            case 0xE0: fs->fluid_synth_pitch_bend(synth, ch, e.data1 | e.data2 << 7); break;
        }
    }
};

std::unique_ptr<MidiSequencer> MidiSequencer::Create(bool fontLater) {
    auto font = MidiSoundFontPath();
    if (font.empty() || !LoadFluidSynth()) return nullptr;
    static std::once_flag quiet;
    // The log functions belong to the library as a whole, not to one synthesizer, so they are set
    // once. Errors are not in the list and are still reported.
    std::call_once(quiet, [] {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fs->fluid_set_log_function(level, nullptr, nullptr);
    });
    auto state = std::make_shared<State>();
    state->settings = fs->new_fluid_settings();
    if (!state->settings) return nullptr;
    fs->fluid_settings_setnum(state->settings, "synth.sample-rate", kRate);
    fs->fluid_settings_setnum(state->settings, "synth.gain", 0.6);
    fs->fluid_settings_setint(state->settings, "synth.threadsafe-api", 0);  // State::mutex guards it
    state->synth = fs->new_fluid_synth(state->settings);
    if (!state->synth) return nullptr;
    std::unique_ptr<MidiSequencer> seq(new MidiSequencer);
    if (!fontLater) {
        if (!LoadSoundFont(state->synth, font)) return nullptr;
    } else {
        // What can be known without loading it: that the file is a SoundFont.
        if (!fs->fluid_is_soundfont(font.c_str())) return nullptr;
        state->fontReady = false;
        // The thread shares ownership of the state and loads without the mutex, so Fill can go on
        // giving silence meanwhile. Setting fontReady under the mutex is what hands the
        // synthesizer over.
        seq->fontLoad_ = std::async(std::launch::async, [state, font] {
            LoadSoundFont(state->synth, font);
            std::lock_guard lock(state->mutex);
            state->fontReady = true;
        });
    }
    seq->state_ = std::move(state);
    return seq;
}

MidiSequencer::~MidiSequencer() {
    Close();
    if (fontLoad_.valid()) fontLoad_.wait();
}

int MidiSequencer::Open(const std::filesystem::path& file) {
    // The old song goes first, so a failed Open leaves nothing open. The steps that can fail come
    // before the state is changed.
    Close();
    auto bytes = ReadSongFile(file);
    if (!bytes) return kMidiNoFile;
    auto song = ParseMidiFile(*bytes);
    if (!song) return kMidiBadFile;
    auto device = AcquireSoundDevice();
    if (!device) return kMidiNoDevice;
    {
        std::lock_guard lock(state_->mutex);
        // Clears controllers, programs and sounding notes left by the song before. While the font
        // loads the synthesizer must not be touched from here.
        if (state_->fontReady) fs->fluid_synth_system_reset(state_->synth);
        state_->endFrame = State::FrameOf(song->lengthMicros);
        state_->song = std::move(song);
        state_->next = 0;
        state_->position = 0;
        state_->playing = false;
        state_->notify = false;
        state_->generation++;
        state_->device = device.get();
    }
    device_ = std::move(device);
    return kMidiOk;
}

bool MidiSequencer::IsOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->song.has_value();
}

int MidiSequencer::PortStatus() const { return state_->synth ? kMidiOk : kMidiNoSynth; }

// Without fromStart the song goes on from where it stands. If it had already reached its end, the
// next Fill ends it again at once, with a new notice if one is asked for.
int MidiSequencer::Play(bool fromStart, bool notify) {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->song) return kMidiNotOpen;
        if (fromStart) {
            // Channel -1 means all channels; without this, notes held at the old position would
            // sound on, as their note-offs are skipped by the jump to the start.
            if (state_->fontReady) fs->fluid_synth_all_notes_off(state_->synth, -1);
            state_->next = 0;
            state_->position = 0;
        }
        state_->playing = true;
        state_->notify = notify;
        // A notice still on its way from an earlier run is now out of date and will be dropped.
        state_->generation++;
    }
    // The stream starts with the first play, so that the song is not queued behind silence.
    if (!stream_) {
        // The callback uses this object, so the stream must be gone before the object is; Close
        // sees to that. The mutex is free here because Fill takes it, perhaps on another thread.
        stream_ = device_->CreateStream(kRate, 2, [this](std::span<int16_t> out) { Fill(out); });
        if (!stream_) {
            Close();
            return kMidiNoDevice;
        }
        std::lock_guard lock(state_->mutex);
        state_->aheadMs = stream_->AheadMilliseconds();
    }
    return kMidiOk;
}

// Can be called with nothing open. It silences the state under the lock, then ends the stream
// before letting go of the device that made it.
void MidiSequencer::Close() {
    {
        std::lock_guard lock(state_->mutex);
        state_->song.reset();
        state_->playing = false;
        state_->notify = false;
        state_->generation++;
        state_->device = nullptr;
        if (state_->fontReady) fs->fluid_synth_system_reset(state_->synth);
    }
    // Not under the lock: the stream's helper thread may be waiting for it inside Fill.
    stream_.reset();
    device_.reset();
}

void MidiSequencer::SetEndHandler(std::function<void()> handler) {
    // The handler is looked up when the notice is delivered, so one set after the song's end but
    // before delivery is the one called.
    std::lock_guard lock(state_->mutex);
    state_->onEnd = std::move(handler);
}

// Fills the interleaved stereo buffer in pieces cut at event times, so an event lands on its own
// frame and not at the buffer's edge. With 512 frames wanted at position 0 and the next event at
// frame 100, it renders 100, sends the event, then goes on with the remaining 412 up to the
// following event.
void MidiSequencer::Fill(std::span<int16_t> out) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.fontReady) {
        std::fill(out.begin(), out.end(), int16_t(0));
        return;
    }
    size_t frames = out.size() / 2;
    size_t done = 0;
    while (done < frames) {
        uint64_t limit = frames - done;
        if (s.playing && s.song) {
            const auto& events = s.song->events;
            while (s.next < events.size() && State::FrameOf(events[s.next].micros) <= s.position) s.Send(events[s.next++]);
            // Tested after the due events are sent, so note-offs on the last tick still reach the
            // synthesizer.
            if (s.position >= s.endFrame) {
                s.playing = false;
                if (s.notify) {
                    s.notify = false;
                    // A weak pointer, so a pending notice neither keeps the state alive nor
                    // touches it once the sequencer is gone.
                    std::weak_ptr<State> weak = state_;
                    uint64_t generation = s.generation;
                    auto deliver = [weak, generation] {
                        auto st = weak.lock();
                        if (!st) return;
                        std::function<void()> handler;
                        {
                            std::lock_guard l(st->mutex);
                            if (st->generation != generation) return;
                            handler = st->onEnd;
                        }
                        // Called with the mutex released, since a handler that calls Play, Open or
                        // Close would otherwise lock it twice.
                        if (handler) handler();
                    };
                    if (s.device && s.device->IsLoopback()) {
                        s.device->Defer(deliver);
                    } else if (auto* app = QCoreApplication::instance()) {
                        // The last tick is heard only once the queue ahead of it has played.
                        int ahead = static_cast<int>(s.aheadMs);
                        // Fill may run on a thread without an event loop, so the timer is started
                        // from the application's own thread.
                        QMetaObject::invokeMethod(
                            app, [deliver, ahead] { QTimer::singleShot(ahead, QCoreApplication::instance(), deliver); },
                            Qt::QueuedConnection);
                    }
                }
            } else {
                // Events up to the current position have been sent, so the next one lies at least
                // one frame ahead and the subtraction cannot wrap.
                if (s.next < events.size()) limit = std::min(limit, State::FrameOf(events[s.next].micros) - s.position);
                limit = std::min(limit, s.endFrame - s.position);
            }
        }
        size_t chunk = static_cast<size_t>(std::clamp<uint64_t>(limit, 1, kMaxRenderFrames));
        chunk = std::min(chunk, frames - done);
        int16_t* at = out.data() + 2 * done;
        // Left and right share one buffer: offsets 0 and 1 with a step of 2 interleave them.
        fs->fluid_synth_write_s16(s.synth, static_cast<int>(chunk), at, 0, 2, at, 1, 2);
        // With no song playing the synthesizer still renders, so released notes can die away, but
        // the position stays.
        if (s.playing) s.position += chunk;
        done += chunk;
    }
}

}  // namespace qv::platform
