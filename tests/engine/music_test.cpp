/*
 * Checks the MIDI file parser on hand-built songs, then the music player on a loopback sound
 * device. Nothing is mixed until a test calls Render, which also advances a simulated clock, so
 * song ends can be timed without waiting for them. Song ends arrive at the Recorder, which notes
 * the time and hands the notice on to the engine. The player keeps its state globally, so each
 * test starts with a probe and the fixture closes the music afterwards.
 */
#include "engine/music.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/lists.h"
#include "platform/midi_file.h"
#include "platform/midi_sequencer.h"
#include "platform/paths.h"
#include "platform/sound_device.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives the low n bytes of v, highest first, as MIDI files store numbers: Be(6, 4) is 0, 0, 0, 6.
Bytes Be(uint32_t v, int n) {
    Bytes b;
    for (int i = n - 1; i >= 0; i--) b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
    return Cat({{'M', 'T', 'h', 'd'}, Be(6, 4), Be(format, 2), Be(tracks, 2), Be(division, 2)});
}

// A length may be given that differs from the real size, to imitate a track cut short.
Bytes Track(const Bytes& events, std::optional<uint32_t> length = {}) {
    return Cat({{'M', 'T', 'r', 'k'}, Be(length.value_or(uint32_t(events.size())), 4), events});
}

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Two seconds at the default 120 beats a minute, 480 ticks a beat: a piano C4 held for
// 1920 ticks (0x8F 0x00 as a delta) and the end of the track right there.
Bytes TwoSecondSong() {
    // Four beats of 500000 microseconds make the two seconds. The parser reports five events: the
    // program change, two notes on and two off; the end of the track is not among them.
    return Cat({Header(0, 1, 480), Track({0x00, 0xC0, 0x00,              // piano
                                          0x00, 0x90, 60, 100,           // C4 on
                                          0x00, 64, 90,                  // E4 on, running status
                                          0x8F, 0x00, 0x80, 60, 64,      // off after 1920 ticks
                                          0x00, 0x80, 64, 64,            //
                                          0x00, 0xFF, 0x2F, 0x00})});
}

// Times trace by hand. In the tempo case 0x87 0x40 is 7 * 128 + 64 = 960 ticks, two beats of
// 250000 microseconds, so a tempo in one track governs the other. In the 25-frame case 0x87 0x68
// is 1000 ticks at 25 * 40 a second. In the cut track the delta of 480 ticks still counts towards
// the length, though its event is incomplete and dropped.
TEST(ParseMidiFile, ReadsEventsAndTimes) {
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
        size_t events;
        uint64_t lengthMicros;
    };
    const Case cases[] = {
        {"two-second song with running status", TwoSecondSong(), true, 5, 2000000},
        {"tempo doubled after one beat",
         Cat({Header(1, 2, 480), Track({0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // 250000 us a beat
                                        0x83, 0x60, 0xFF, 0x2F, 0x00}),             // ends at 480
              Track({0x00, 0x90, 60, 100, 0x87, 0x40, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00})}),  // 960
         true, 2, 500000},
        {"SMPTE 25 frames of 40 ticks", Cat({Header(0, 1, 0xE728), Track({0x87, 0x68, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00})}),
         true, 1, 1000000},
        // -29 is the drop-frame rate: 2997 ticks of 10 a frame are 299.7 frames, 10 seconds.
        {"SMPTE 29.97 frames of 10 ticks", Cat({Header(0, 1, 0xE30A), Track({0x97, 0x35, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00})}),
         true, 1, 10000000},
        {"format 2: songs one after another", Cat({Header(2, 2, 480), Track(kEnd), Track(kEnd)}), false, 0, 0},
        {"sysex and unknown chunks skipped",
         Cat({Header(0, 1, 480), {'X', 'T', 'R', 'A', 0, 0, 0, 2, 1, 2},
              Track({0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7, 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00})}),
         true, 1, 0},
        {"track cut short keeps what was read", Cat({Header(0, 1, 480), Track({0x00, 0x90, 60, 100, 0x83, 0x60, 0x80}, 200)}),
         true, 1, 500000},
        {"overlong delta ends the track", Cat({Header(0, 1, 480), Track({0x00, 0x90, 60, 100, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})}),
         true, 1, 0},
        {"running status with nothing to run", Cat({Header(0, 1, 480), Track({0x00, 60, 100})}), false, 0, 0},
        {"system message in a track", Cat({Header(0, 1, 480), Track({0x00, 0xF2, 0, 0})}), false, 0, 0},
        {"no track", Header(0, 1, 480), false, 0, 0},
        {"division zero", Cat({Header(0, 1, 0), Track(kEnd)}), false, 0, 0},
        {"header shorter than six", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}, false, 0, 0},
        {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto song = platform::ParseMidiFile(c.file);
        ASSERT_EQ(song.has_value(), c.ok) << c.name;
        // A refused file has no counts to compare.
        if (!song) continue;
        EXPECT_EQ(song->events.size(), c.events) << c.name;
        EXPECT_EQ(song->lengthMicros, c.lengthMicros) << c.name;
    }
}

// Passing the notice on matters: without it the engine would not learn that the song ended, and
// could neither loop nor close.
class Recorder : public MidiNotifyTarget {
public:
    void MidiNotify() override {
        times.push_back(now);
        OnMidiNotify();
    }
    // Simulated seconds, moved forward by Render alone.
    double now = 0;
    std::vector<double> times;
};

// Overwrites an existing file, which the probe test uses to swap a good song for a broken one.
void WriteFile(const std::filesystem::path& p, const Bytes& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = platform::SoundDevice::OpenLoopback(44100);
        ASSERT_TRUE(device_);
        // All opens yield the same device, so the tests can watch its live sources. The opener
        // captures the fixture and must be replaced before the fixture goes.
        previous_ = platform::SetSoundDeviceOpener([this] { return device_; });
        WriteFile(dir_.path() / "MIDI" / "SONG0.MID", TwoSecondSong());
        WriteFile(dir_.path() / "MIDI" / "SONG1.MID", TwoSecondSong());
        // Entry 1 differs in case from the file on disk, entry 2 has no file, and entry 3 points
        // outside the game folder.
        std::string list = "MIDI\\SONG0.MID\nmidi\\song1.mid\nMIDI\\NONE.MID\n..\\escape.mid\n";
        WriteFile(dir_.path() / "data" / "midi.lst", Bytes(list.begin(), list.end()));
        platform::SetGameFolder(dir_.path());
        platform::SetProgramFolder(dir_.path());
        ASSERT_EQ(LoadListFile("data\\midi.lst", MidiList), 1);
        // The tests need a SoundFont on the machine; a failure here skips the test body.
        ASSERT_FALSE(platform::MidiSoundFontPath().empty()) << "the General MIDI SoundFont is not installed";
    }
    void TearDown() override {
        // Comes first, while the device and the lists are still there.
        CloseMidi();
        FreeListFiles();
        platform::SetSoundDeviceOpener(previous_);
    }
    // Mixes `seconds` in 50 ms steps; returns the mean absolute sample. A notice comes at the
    // end of the step after the song's last tick, and `now` is that step's start.
    double Render(double seconds) {
        double sum = 0;
        size_t frames = 0;
        // 2205 frames are 50 ms at 44100 Hz, with two samples to a frame.
        std::vector<int16_t> out(2205 * 2);
        // Rounded, because a quotient such as 0.5 / 0.05 need not come out as a whole number.
        for (int steps = int(std::lround(seconds / 0.05)); steps > 0; steps--) {
            device_->Render(out);
            for (int16_t s : out) sum += std::abs(s);
            frames += out.size();
            // Advanced only after the mix, so a notice raised during a step carries that step's
            // start time.
            recorder_.now += 0.05;
        }
        return frames ? sum / double(frames) : 0;
    }

    test::TempDir dir_;
    std::shared_ptr<platform::SoundDevice> device_;
    platform::SoundDeviceOpener previous_;
    Recorder recorder_;
};

TEST_F(MusicTest, LoopingSongSoundsAndEndsOncePerLoop) {
    ASSERT_EQ(ProbeMidiDevice(&recorder_), 1);
    EXPECT_EQ(device_->LiveSources(), 0) << "the probe closes what it opened";
    PlayMidiSong(0, 1);
    EXPECT_GT(Render(0.5), 50.0);
    Render(4.6);
    // 5.1 seconds hold two ends of a two-second song; the third would come after six.
    ASSERT_EQ(recorder_.times.size(), 2u);
    EXPECT_NEAR(recorder_.times[0], 2.0, 0.06);
    // Each restart waits for the end of a step, so the error grows by up to 50 ms a loop, and the
    // tolerance with it.
    EXPECT_NEAR(recorder_.times[1], 4.05, 0.11);
    int song = 0, loop = 0;
    EXPECT_EQ(GetMidiSong(&song, &loop), 0);
    EXPECT_EQ(loop, 1);
}

TEST_F(MusicTest, SongWithoutLoopEndsAndClosesTheDevice) {
    ASSERT_EQ(ProbeMidiDevice(&recorder_), 1);
    PlayMidiSong(0, 0);
    Render(1.0);
    PlayMidiSong(0, 0);  // the same song: nothing restarts
    Render(1.5);
    // A restart at 1 s would have moved the end to 3 s, beyond the 2.5 s rendered, and no notice
    // would have come.
    ASSERT_EQ(recorder_.times.size(), 1u);
    EXPECT_NEAR(recorder_.times[0], 2.0, 0.06);
    EXPECT_EQ(GetMidiSong(nullptr, nullptr), -1);
    EXPECT_EQ(device_->LiveSources(), 0);
    EXPECT_LT(Render(0.2), 4.0);
}

// The second call changes only the flag. With 4.5 seconds rendered, ends near 2 and 4 both fit; a
// restart at 1 s would leave room for just one, near 3.
TEST_F(MusicTest, SameSongTakesTheNewLoopFlag) {
    ASSERT_EQ(ProbeMidiDevice(&recorder_), 1);
    PlayMidiSong(1, 0);
    Render(1.0);
    PlayMidiSong(1, 1);
    Render(3.5);
    ASSERT_EQ(recorder_.times.size(), 2u) << "not restarted at 1 s, and looping";
    EXPECT_NEAR(recorder_.times[0], 2.0, 0.06);
}

TEST_F(MusicTest, PauseAndResumeRestartTheSong) {
    ASSERT_EQ(ProbeMidiDevice(&recorder_), 1);
    PlayMidiSong(0, 1);
    Render(1.0);
    PauseMidi();
    EXPECT_EQ(device_->LiveSources(), 0);
    EXPECT_LT(Render(0.5), 4.0);
    EXPECT_EQ(GetMidiSong(nullptr, nullptr), 0) << "the song number stays";
    ResumeMidi();
    Render(2.5);
    ASSERT_EQ(recorder_.times.size(), 1u);
    // Had the song gone on from where it was paused, it would have ended at 2.5 instead of 3.5.
    EXPECT_NEAR(recorder_.times[0], 1.5 + 2.0, 0.06) << "two seconds after the resume";
}

TEST_F(MusicTest, DisabledMusicRemembersTheSong) {
    ASSERT_EQ(ProbeMidiDevice(&recorder_), 1);
    SetMusicEnabled(0);
    PlayMidiSong(1, 1);
    // The request is kept although nothing sounds, so that enabling music can start it.
    EXPECT_EQ(GetMidiSong(nullptr, nullptr), 1);
    EXPECT_LT(Render(0.5), 4.0);
    SetMusicEnabled(1);
    EXPECT_GT(Render(0.5), 50.0);

    PlayMidiSong(-1, 0);
    EXPECT_EQ(device_->LiveSources(), 0);
    // With no current song there is nothing to resume.
    ResumeMidi();
    EXPECT_EQ(GetMidiSong(nullptr, nullptr), -1);
    EXPECT_EQ(device_->LiveSources(), 0);

    // A song that cannot be opened stays current but silent; so does a name leaving the folder.
    for (int n : {2, 3, 40}) {
        PlayMidiSong(n, 1);
        EXPECT_EQ(GetMidiSong(nullptr, nullptr), n);
        EXPECT_EQ(device_->LiveSources(), 0);
    }
}

TEST_F(MusicTest, PreparedSongWaitsForTheSoundFontAndLosesNoNote) {
    // Called before the probe, so loading can still be under way when the song is asked for.
    PrepareMidi();
    ASSERT_EQ(ProbeMidiDevice(&recorder_), 1);
    PlayMidiSong(0, 0);
    // While the SoundFont's samples load the song stands at its start; it is heard once they
    // are in, from its first note.
    double start = -1;
    // Bounded, so a SoundFont that never arrives fails the test instead of hanging it. The sleep
    // gives loading real time, which the simulated clock does not.
    for (int i = 0; i < 500 && start < 0; ++i) {
        const double at = recorder_.now;
        if (Render(0.05) > 1.0) start = at;
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(start, 0) << "the song never sounded";
    Render(2.5);
    ASSERT_EQ(recorder_.times.size(), 1u);
    // Measured from the first audible step, so the wait does not count; both ends are rounded to a
    // step, hence the wider tolerance.
    EXPECT_NEAR(recorder_.times[0] - start, 2.0, 0.11) << "the whole song played";
}

TEST_F(MusicTest, ProbeFailsWithoutDeviceSoundFontOrSong) {
    // An opener that returns no device stands for a machine without sound.
    platform::SetSoundDeviceOpener([] { return std::shared_ptr<platform::SoundDevice>(); });
    EXPECT_EQ(ProbeMidiDevice(&recorder_), 0);
    PlayMidiSong(0, 1);
    EXPECT_EQ(GetMidiSong(nullptr, nullptr), -1) << "music unavailable: nothing is remembered";
    platform::SetSoundDeviceOpener([this] { return device_; });

    // The probe depends on song 0, so first its absence and then a file of four bytes make it
    // fail.
    std::filesystem::remove(dir_.path() / "MIDI" / "SONG0.MID");
    EXPECT_EQ(ProbeMidiDevice(&recorder_), 0);
    WriteFile(dir_.path() / "MIDI" / "SONG0.MID", {'M', 'T', 'h', 'd'});
    EXPECT_EQ(ProbeMidiDevice(&recorder_), 0);
    WriteFile(dir_.path() / "MIDI" / "SONG0.MID", TwoSecondSong());
    EXPECT_EQ(ProbeMidiDevice(&recorder_), 1) << "retry succeeds once the song is there";

    CloseMidi();
    // Names a file that does not exist, so the probe finds no SoundFont. The variable belongs to
    // the whole process and is removed again for later tests.
    setenv("QUORVAN_SOUNDFONT", (dir_.path() / "none.sf2").c_str(), 1);
    EXPECT_EQ(ProbeMidiDevice(&recorder_), 0);
    unsetenv("QUORVAN_SOUNDFONT");
}

}  // namespace
}  // namespace qv
