#include "engine/music.h"

#include <filesystem>
#include <future>
#include <memory>

#include "engine/lists.h"
#include "platform/midi_sequencer.h"
#include "platform/paths.h"
#include "platform/sound_device.h"
#include "platform/thread_priority.h"

namespace qv {

namespace {

MidiNotifyTarget* gNotifyWindow = nullptr;  // null: music unavailable
std::unique_ptr<platform::MidiSequencer> gSequencer;
// The synthesizer and the sound device being made off the game thread, once start-up asks;
// the SoundFont goes on loading after them (songs wait for it, start-up does not).
struct Prepared {
    std::unique_ptr<platform::MidiSequencer> sequencer;
    std::shared_ptr<platform::SoundDevice> device;
};
std::future<Prepared> gPreparing;
// The device made with the synthesizer, held while music is available, so that the probe and
// the sound effects' start-up after it find it open instead of each opening it again.
std::shared_ptr<platform::SoundDevice> gHeldDevice;
bool gDeviceOpen = false;
int32_t gCurrentSong = -1;
int32_t gLoop = 0;
int32_t gMusicEnabled = 1;

// Every device call of a running game lets the other threads in around it.
struct LowPriority {
    LowPriority() { platform::SetGameThreadPriority(platform::ThreadPriority::Lowest); }
    ~LowPriority() { platform::SetGameThreadPriority(platform::ThreadPriority::Highest); }
};

// The song file of list entry n; the list comes from disk, so the name must stay inside the
// program's folder.
std::optional<std::filesystem::path> SongPath(int n) {
    std::string_view name = MidiList.Name(n);
    if (name.empty()) return std::nullopt;
    return platform::ResolveUnder(platform::ProgramFolder(), name, false);
}

int OpenSong(int n) {
    if (!gSequencer) return platform::kMidiNoSynth;
    auto path = SongPath(n);
    if (!path) return platform::kMidiNoFile;
    int err = gSequencer->Open(*path);
    gDeviceOpen = err == platform::kMidiOk;
    return err;
}

void CloseDevice() {
    if (gSequencer) gSequencer->Close();
    gDeviceOpen = false;
}

}  // namespace

void PrepareMidi() {
    if (gSequencer || gPreparing.valid()) return;
    gPreparing = std::async(std::launch::async, [] {
        return Prepared{platform::MidiSequencer::Create(true), platform::AcquireSoundDevice()};
    });
}

int ProbeMidiDevice(MidiNotifyTarget* frame) {
    gCurrentSong = -1;
    gNotifyWindow = frame;
    if (!gSequencer && gPreparing.valid()) {
        Prepared prepared = gPreparing.get();
        gSequencer = std::move(prepared.sequencer);
        gHeldDevice = std::move(prepared.device);
    }
    if (!gSequencer) gSequencer = platform::MidiSequencer::Create();
    if (gSequencer) gSequencer->SetEndHandler([] {
        if (gNotifyWindow) gNotifyWindow->MidiNotify();
    });
    int err = OpenSong(0);
    if (err == platform::kMidiOk) err = gSequencer->PortStatus();
    if (err == platform::kMidiOk) err = gSequencer->Play(false, true);
    if (gDeviceOpen) CloseDevice();
    if (err != platform::kMidiOk) {
        gNotifyWindow = nullptr;
        gHeldDevice.reset();
        return 0;
    }
    return 1;
}

void CloseMidi() {
    if (gNotifyWindow) {
        LowPriority low;
        CloseDevice();
    }
    gCurrentSong = -1;
    gNotifyWindow = nullptr;
    if (gPreparing.valid()) gPreparing.get();
    gSequencer.reset();
    gHeldDevice.reset();
}

int GetMidiSong(int* song, int* loop) {
    if (song) *song = gCurrentSong;
    if (loop) *loop = gLoop;
    return gCurrentSong;
}

void PlayMidiSong(int n, int loop) {
    if (!gNotifyWindow) return;
    gLoop = loop;
    if (n == gCurrentSong) return;
    LowPriority low;
    CloseDevice();
    gCurrentSong = n;
    if (!gMusicEnabled || n < 0) return;
    // A song that cannot be opened stays current but silent.
    if (OpenSong(n) == platform::kMidiOk) gSequencer->Play(false, true);
}

void OnMidiNotify() {
    if (!gNotifyWindow) return;
    LowPriority low;
    if (!gLoop) {
        CloseDevice();
        gCurrentSong = -1;
        return;
    }
    if (gMusicEnabled && gDeviceOpen) {
        gSequencer->Play(true, true);
    } else {
        CloseDevice();
    }
}

void StopMidi() {
    if (gNotifyWindow) {
        LowPriority low;
        CloseDevice();
    }
    gCurrentSong = -1;
}

int IsMusicEnabled() { return gMusicEnabled; }

void SetMusicEnabled(int flag) {
    if (flag) {
        if (gMusicEnabled) return;
        gMusicEnabled = flag;
        ResumeMidi();
        return;
    }
    gMusicEnabled = 0;
    if (gNotifyWindow) {
        LowPriority low;
        CloseDevice();
    }
}

void PauseMidi() {
    if (!gNotifyWindow) return;
    LowPriority low;
    CloseDevice();
}

void ResumeMidi() {
    int song = gCurrentSong;
    gCurrentSong = -1;
    PlayMidiSong(song, gLoop);
}

}  // namespace qv
