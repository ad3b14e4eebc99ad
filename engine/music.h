#pragma once
// Background music: the MIDI files named in data\midi.lst, read from the program's folder,
// one song at a time, once or looping. A song's end comes back through the main frame.
#include <cstdint>

namespace qv {

// Where the end of a song is reported: the main frame, which hands it back to OnMidiNotify.
// Called on the game thread.
class MidiNotifyTarget {
public:
    virtual void MidiNotify() = 0;

protected:
    ~MidiNotifyTarget() = default;
};

// Starts making the synthesizer and opening the sound device on another thread, so that
// start-up goes on meanwhile; the probe takes what it made. The SoundFont's samples go on
// loading after that: the first song waits for them, the title does not.
void PrepareMidi();
// Tests the music device with song 0. 0 when there is none; music then stays silent.
int ProbeMidiDevice(MidiNotifyTarget* frame);
void CloseMidi();
int GetMidiSong(int* song, int* loop);
void PlayMidiSong(int n, int loop);
// The frame's answer to a song that reached its end.
void OnMidiNotify();
void StopMidi();
int IsMusicEnabled();
void SetMusicEnabled(int flag);
void PauseMidi();
void ResumeMidi();

}  // namespace qv
