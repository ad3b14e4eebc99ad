/*
 * Checks the path from song text to MIDI bytes and the sample's finished sound files. Song text is
 * parsed into parts and notes timed in ticks, written as MIDI, and read back with the platform's
 * parser, which turns the ticks into microseconds. The sample's sounds are built into a temporary
 * folder and must be readable by the game's wave and MIDI readers.
 */
#include "tools/gamedata/sound_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/sound.h"
#include "platform/midi_file.h"
#include "support/temp_dir.h"

namespace qv::gamedata {
namespace {

// A note line gives start, length, key and an optional last number, with times in beats. The
// second part's first note starts at 0.5 and lasts 1.5, so it ends at beat 2.
TEST(SongText, NotesBecomeTimedEvents) {
    const char* text =
        "tempo 120   # 500000 us a beat\n"
        "part 9 0\n"
        "0 1 C2 90\n"
        "part 0 24\n"
        "0.5 1.5 F#4\n"
        "1 1 Bb3 70  # ends at beat 2\n"
        "length 4\n";
    std::string error;
    auto song = ParseSongText(text, &error);
    ASSERT_TRUE(song) << error;
    ASSERT_EQ(song->parts.size(), 2u);
    EXPECT_EQ(song->parts[1].notes[0].key, 66);
    // Half a beat is 240 ticks, so a beat is 480 and the length of 4 beats below is 1920.
    EXPECT_EQ(song->parts[1].notes[0].tick, 240u);
    EXPECT_EQ(song->parts[1].notes[1].key, 58);
    EXPECT_EQ(song->lengthTicks, 1920u);

    auto parsed = platform::ParseMidiFile(WriteMidi(*song));
    ASSERT_TRUE(parsed);
    // Two program changes and three notes on and off; the song lasts its four beats.
    EXPECT_EQ(parsed->events.size(), 8u);
    EXPECT_EQ(parsed->lengthMicros, 2000000u);
    // The last notes end at beat 2, so the final event is at 2 x 500000 us, while the song itself
    // runs on to beat 4.
    EXPECT_EQ(parsed->events.back().micros, 1000000u);
}

// Covers a note before any part, a part number above 15, an unknown key letter, a zero length, and
// words where numbers belong.
TEST(SongText, BadLinesAreNamed) {
    const char* bad[] = {"0 1 C4\n", "part 16 0\n", "part 0 0\n0 1 H4\n", "part 0 0\n0 0 C4\n", "tempo fast\n", "part 0 0\nx 1 C4\n"};
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(ParseSongText(text, &error)) << text;
        EXPECT_NE(error.find("line"), std::string::npos) << text;
    }
}

TEST(SampleSounds, EveryListedFileIsMadeAndReadable) {
    test::TempDir out;
    std::string error;
    ASSERT_TRUE(BuildSampleSounds(QV_SOURCE_DIR "/sample", out.path() / "game", out.path(), &error)) << error;
    for (const char* name : {"STEP", "DOOR", "BOX", "CURSOR", "MENU"}) {
        auto p = out.path() / "game" / "SE" / (std::string(name) + ".WAV");
        std::ifstream in(p, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        platform::WaveFormat format;
        // A span owns nothing, so the file's bytes must outlive it.
        std::span<const uint8_t> data;
        ASSERT_EQ(ParseWaveImage(bytes, &format, &data), 1) << name;
        EXPECT_EQ(format.samplesPerSec, 22050u);
        EXPECT_GT(data.size(), 1000u) << name;
    }
    for (const char* name : {"FANFARE", "TITLE", "VILLAGE", "FIELD"}) {
        // Songs are written under both output roots, the game folder and the one above it.
        for (auto root : {out.path() / "game", out.path()}) {
            std::ifstream in(root / "MIDI" / (std::string(name) + ".MID"), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            auto song = platform::ParseMidiFile(bytes);
            ASSERT_TRUE(song) << name;
            EXPECT_GT(song->lengthMicros, 2000000u) << name;
        }
    }
}

}  // namespace
}  // namespace qv::gamedata
