/*
 * Builds RIFF wave images byte by byte, some deliberately malformed, and checks how they are
 * parsed, turned into playable objects and loaded into numbered slots. ParseWaveImage is tested on
 * the images directly; the LoopbackTest cases pass them to SoundObjectCreate or write them to disk
 * for SoundInit. Those cases replace the real output with a 44100 Hz loopback device, and Render
 * pulls audio from it, so time in a test advances by the seconds rendered. The opener and the
 * slots are global state, which is why each fixture run ends with SoundTerm and puts the earlier
 * opener back.
 */
#include "engine/sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/lists.h"
#include "platform/byte_reader.h"
#include "platform/paths.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes exactly four characters and no terminator, so a shorter id must carry its own padding, as
// "fmt " does.
void Append(Bytes& b, const char* id) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(id[i]));
}
void AppendU16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void AppendU32(Bytes& b, uint32_t v) {
    AppendU16(b, uint16_t(v));
    AppendU16(b, uint16_t(v >> 16));
}

// One chunk: id, length (the body's unless given), body, pad byte to even.
Bytes Chunk(const char* id, const Bytes& body, std::optional<uint32_t> length = {}) {
    Bytes b;
    Append(b, id);
    // A given length changes only the number written here, never the body. That is how a chunk can
    // claim 4000 bytes while holding 6.
    AppendU32(b, length.value_or(uint32_t(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    // Padding follows the real body and is not counted in the length: three bytes are stored as
    // four with a length of 3.
    if (body.size() & 1) b.push_back(0);
    return b;
}

// Sixteen bytes hold all six fields. A smaller length cuts from the end: 14 loses the bits per
// sample, 12 loses the block align too.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t length = 16) {
    Bytes b;
    uint16_t align = uint16_t(channels * bits / 8);
    AppendU16(b, tag);
    AppendU16(b, channels);
    AppendU32(b, rate);
    AppendU32(b, rate * align);
    AppendU16(b, align);
    AppendU16(b, bits);
    b.resize(length);
    return b;
}

Bytes Riff(const std::vector<Bytes>& chunks, std::optional<uint32_t> riffSize = {}) {
    Bytes body;
    Append(body, "WAVE");
    for (auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    Append(b, "RIFF");
    // The size covers "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size
    // itself.
    AppendU32(b, riffSize.value_or(uint32_t(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A 16-bit mono tone of `seconds` at 22050 Hz.
Bytes Tone(double seconds) {
    Bytes b;
    int n = int(seconds * 22050);
    // A step of 0.2 radians at 22050 samples a second is a tone near 702 Hz, with a mean absolute
    // level of about 7600. Going through int16_t keeps the two's complement bits of negative
    // samples.
    for (int i = 0; i < n; i++) AppendU16(b, uint16_t(int16_t(12000 * std::sin(i * 0.2))));
    return b;
}

// The extensible layout: the plain 16 bytes, extra size 22, valid bits, channel mask, and the
// sub-format GUID (code, then the standard tail).
Bytes ExtensibleFmt(uint16_t code, uint16_t channels, uint32_t rate, uint16_t bits, bool standardTail = true) {
    Bytes b = Fmt(0xFFFE, channels, rate, bits);
    AppendU16(b, 22);
    AppendU16(b, bits);
    AppendU32(b, channels == 1 ? 4 : 3);
    AppendU16(b, code);
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
    // One changed byte makes this a different GUID, so the parser has to report sub-format 0 even
    // when the code in front is a known one.
    if (!standardTail) b.back() = 0x72;
    return b;
}

Bytes ToneWave(double seconds) { return Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Tone(seconds))}); }

TEST(ParseWaveImage, WalksChunksWithinTheFile) {
    const Bytes samples = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        Bytes image;
        int result;
        size_t dataSize;
    };
    // In these four images a stated size disagrees with the bytes present. The walk must go by the
    // real end of the image and still find all 6 sample bytes.
    Bytes oversize = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples)}, 0x7FFFFFF0);
    Bytes cutData = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples, 4000)});
    Bytes endlessData = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples, 0xFFFFFFFFu)});
    Bytes streamed = Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples)}, 0);
    // The 14-byte fmt has no bits-per-sample field, yet the checks below still expect 16. In the
    // wrapping case, 8 header bytes plus 0xFFFFFFF8 make 0 in 32 bits, so a walk using that sum
    // would never leave the chunk. The size 4 + 24 covers "WAVE" and the fmt chunk (8 + 16) and
    // stops exactly where the data chunk begins.
    const Case cases[] = {
        {"plain", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples)}), 1, 6},
        {"data before fmt", Riff({Chunk("data", samples), Chunk("fmt ", Fmt(1, 1, 22050, 16))}), 1, 6},
        {"odd chunk padded", Riff({Chunk("LIST", {'a', 'b', 'c'}), Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples)}), 1, 6},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16, 14)), Chunk("data", samples)}), 1, 6},
        {"fmt of 12 bytes", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16, 12)), Chunk("data", samples)}), 0, 0},
        {"RIFF size past the file", oversize, 1, 6},
        {"data length past the file", cutData, 1, 6},
        {"data length 0xFFFFFFFF, as streaming writers leave it", endlessData, 1, 6},
        {"RIFF size 0, walked by the file's length", streamed, 1, 6},
        {"extensible layout", Riff({Chunk("fmt ", ExtensibleFmt(1, 1, 22050, 16)), Chunk("data", samples)}), 1, 6},
        {"wrapping chunk length", Riff({Chunk("JUNK", {}, 0xFFFFFFF8u), Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples)}), 0, 0},
        {"RIFF size ends before data", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", samples)}, 4 + 24), 0, 0},
        {"no data chunk", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16))}), 0, 0},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, 0},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, 0, 0},
        {"fmt cut off by the file's end", Bytes{'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0}, 0, 0},
    };
    for (const auto& c : cases) {
        platform::WaveFormat format;
        std::span<const uint8_t> data;
        EXPECT_EQ(ParseWaveImage(c.image, &format, &data), c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(data.size(), c.dataSize) << c.name;
            EXPECT_EQ(format.samplesPerSec, 22050u) << c.name;
            EXPECT_EQ(format.bitsPerSample, 16) << c.name;
            // The span must point into the image itself, so it is a view and not a copy, and the
            // image has to outlive it.
            EXPECT_GE(data.data(), c.image.data()) << c.name;
            EXPECT_LE(data.data() + data.size(), c.image.data() + c.image.size()) << c.name;
        }
    }
}

// Mean absolute sample per channel; the mixer dithers, so silence is a level of about 1.
struct Levels {
    double left = 0, right = 0;
    bool Silent() const { return left < 4 && right < 4; }
};

// Each call moves the device on by the time given, so some tests call it just to let time pass and
// drop the result. Output is interleaved stereo: 0.05 s is 2205 frames, or 4410 samples. The time
// must cover at least one frame, because the sums are divided by the frame count.
Levels Render(platform::SoundDevice& device, double seconds) {
    std::vector<int16_t> out(size_t(seconds * device.Rate()) * 2);
    device.Render(out);
    Levels l;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        l.left += std::abs(out[i]);
        l.right += std::abs(out[i + 1]);
    }
    double frames = double(out.size() / 2);
    l.left /= frames;
    l.right /= frames;
    return l;
}

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = platform::SoundDevice::OpenLoopback(44100);
        ASSERT_TRUE(device_);
        // The opener captures this, so it must not stay installed once the fixture is gone.
        // TearDown swaps it for the one saved here.
        previous_ = platform::SetSoundDeviceOpener([this] { return device_; });
    }
    void TearDown() override {
        SoundTerm();
        FreeListFiles();
        platform::SetSoundDeviceOpener(previous_);
    }
    std::shared_ptr<platform::SoundDevice> device_;
    platform::SoundDeviceOpener previous_;
};

// The tone lasts 0.2 s. It is heard during the first 0.1 s, the next 0.2 s runs past its end, and
// the stretch after that must be silent.
TEST_F(LoopbackTest, EffectPlaysOnceAndPanPutsItInOneChannel) {
    Bytes image = ToneWave(0.2);
    auto object = SoundObjectCreate(device_.get(), image, 2);
    ASSERT_TRUE(object);
    EXPECT_TRUE(Render(*device_, 0.05).Silent());
    ASSERT_EQ(SoundObjectPlay(object.get(), 0), 1);
    Levels playing = Render(*device_, 0.1);
    EXPECT_FALSE(playing.Silent());
    EXPECT_NEAR(playing.left, playing.right, playing.left * 0.01);
    Render(*device_, 0.2);
    Levels after = Render(*device_, 0.1);
    EXPECT_TRUE(after.Silent()) << "an effect plays once, not looping";

    object->voices[0]->SetPan(-1.0f);
    // Pan is set on one voice, not on the object, so the next play has to land on voice 0 for the
    // left channel alone to sound.
    object->currentVoice = 0;
    ASSERT_EQ(SoundObjectPlay(object.get(), 0), 1);
    Levels left = Render(*device_, 0.1);
    EXPECT_FALSE(left.Silent());
    EXPECT_LT(left.right, left.left * 0.05);
}

TEST(ParseWaveImage, ExtensibleNamesItsSubFormat) {
    const Bytes samples = {1, 2, 3, 4};
    struct Case {
        Bytes fmt;
        uint16_t subFormat;
    };
    const Case cases[] = {
        {ExtensibleFmt(1, 2, 22050, 16), 1},
        {ExtensibleFmt(3, 1, 22050, 32), 3},
        {ExtensibleFmt(1, 1, 22050, 16, false), 0},  // not an audio GUID
        {Fmt(0xFFFE, 1, 22050, 16), 0},              // no extra fields
    };
    for (const auto& c : cases) {
        platform::WaveFormat format;
        // The image is a temporary that ends with this statement, so no data span is requested;
        // null is accepted in its place.
        ASSERT_EQ(ParseWaveImage(Riff({Chunk("fmt ", c.fmt), Chunk("data", samples)}), &format, nullptr), 1);
        EXPECT_EQ(format.formatTag, 0xFFFE);
        EXPECT_EQ(format.subFormat, c.subFormat);
    }
}

TEST_F(LoopbackTest, ExtensiblePcmPlays) {
    Bytes image = Riff({Chunk("fmt ", ExtensibleFmt(1, 1, 22050, 16)), Chunk("data", Tone(0.2))});
    auto object = SoundObjectCreate(device_.get(), image, 1);
    ASSERT_TRUE(object);
    ASSERT_EQ(SoundObjectPlay(object.get(), 0), 1);
    EXPECT_FALSE(Render(*device_, 0.1).Silent());
}

// A play that finds the current voice busy moves to the next and wraps round, so two voices are
// used in the order 0, 1, 0.
TEST_F(LoopbackTest, ThirdPlayRestartsVoiceZero) {
    Bytes image = ToneWave(1.0);
    auto object = SoundObjectCreate(device_.get(), image, 2);
    ASSERT_TRUE(object);
    ASSERT_EQ(SoundObjectPlay(object.get(), 0), 1);
    EXPECT_EQ(object->currentVoice, 0);
    Render(*device_, 0.5);
    ASSERT_EQ(SoundObjectPlay(object.get(), 0), 1);
    EXPECT_EQ(object->currentVoice, 1);
    Render(*device_, 0.1);
    ASSERT_EQ(SoundObjectPlay(object.get(), 0), 1);
    EXPECT_EQ(object->currentVoice, 0);
    // Voice 0 would have ended at 1.0 s had it not started again at 0.6 s.
    Render(*device_, 0.5);
    EXPECT_TRUE(object->voices[0]->IsPlaying());
    // This brings the time to 1.55 s. Voice 1, started at 0.5 s, ended at 1.5 s, while voice 0,
    // started again at 0.6 s, runs until 1.6 s.
    Render(*device_, 0.45);
    EXPECT_FALSE(object->voices[1]->IsPlaying());
    EXPECT_TRUE(object->voices[0]->IsPlaying());
}

TEST_F(LoopbackTest, LoopingNeedsASingleVoiceAndUnplayableFormatsAreRefused) {
    Bytes image = ToneWave(0.1);
    auto two = SoundObjectCreate(device_.get(), image, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(SoundObjectPlay(two.get(), kSoundPlayLooping), 0);
    auto one = SoundObjectCreate(device_.get(), image, 0);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->voiceCount, 1);
    EXPECT_EQ(SoundObjectPlay(one.get(), kSoundPlayLooping), 1);
    EXPECT_EQ(SoundObjectPlay(one.get(), 0), 0) << "a single playing voice is not restarted";

    // Each image has both chunks with true lengths, so it is the format, or the empty data, that
    // must make SoundObjectCreate return null.
    const Bytes unplayable[] = {
        Riff({Chunk("fmt ", Fmt(2, 1, 22050, 4)), Chunk("data", Tone(0.01))}),   // ADPCM
        Riff({Chunk("fmt ", Fmt(1, 1, 22050, 24)), Chunk("data", Tone(0.01))}),  // 24-bit
        Riff({Chunk("fmt ", Fmt(1, 6, 22050, 16)), Chunk("data", Tone(0.01))}),  // six channels
        Riff({Chunk("fmt ", Fmt(1, 1, 0, 16)), Chunk("data", Tone(0.01))}),      // no rate
        Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", {})}),          // no samples
    };
    for (const auto& bad : unplayable) EXPECT_FALSE(SoundObjectCreate(device_.get(), bad, 2));
}

void WriteFile(const std::filesystem::path& p, const Bytes& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST_F(LoopbackTest, SlotsLoadFromTheListAndSurviveDeactivation) {
    test::TempDir dir;
    WriteFile(dir.path() / "SE" / "TONE.WAV", ToneWave(0.5));
    WriteFile(dir.path() / "SE" / "BAD.WAV", Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16, 12)), Chunk("data", Tone(0.1))}));
    // Only file names take a slot number; the comment and the blank line do not, so se\tone.wav is
    // slot 3. Its lower case and backslash must still find SE/TONE.WAV, even where file names are
    // case-sensitive.
    std::string list = "# effects\nSE\\TONE.WAV\nSE\\MISSING.WAV\nSE\\BAD.WAV\n\nse\\tone.wav\n";
    WriteFile(dir.path() / "data" / "wave.lst", Bytes(list.begin(), list.end()));
    platform::SetGameFolder(dir.path());
    ASSERT_EQ(LoadListFile("data\\wave.lst", WaveList), 1);

    ASSERT_EQ(SoundInit(nullptr), 1);
    EXPECT_TRUE(GetSoundSlot(0).object);
    EXPECT_FALSE(GetSoundSlot(1).object) << "missing file";
    EXPECT_FALSE(GetSoundSlot(2).object) << "malformed file";
    EXPECT_FALSE(GetSoundSlot(2).image) << "a refused image is not kept";
    EXPECT_TRUE(GetSoundSlot(3).object);
    EXPECT_FALSE(GetSoundSlot(4).object) << "beyond the list";

    SoundPlay(kNoSound);
    SoundPlay(1);
    SoundPlay(250);
    EXPECT_TRUE(Render(*device_, 0.05).Silent());

    SoundPlay(0);
    SoundPlay(0);
    EXPECT_TRUE(GetSoundSlot(0).object->voices[0]->IsPlaying());
    EXPECT_TRUE(GetSoundSlot(0).object->voices[1]->IsPlaying());
    SoundSetEnable(0);
    EXPECT_FALSE(GetSoundSlot(0).object->voices[0]->IsPlaying());
    EXPECT_FALSE(GetSoundSlot(0).object->voices[1]->IsPlaying());
    // Requested while sound is off, this play is dropped rather than kept for later.
    SoundPlay(0);
    SoundSetEnable(1);
    EXPECT_TRUE(Render(*device_, 0.05).Silent()) << "switching on resumes nothing";

    EXPECT_EQ(SoundActivate(0), 1);
    EXPECT_EQ(device_->LiveSources(), 0) << "deactivation lets every voice go";
    EXPECT_FALSE(GetSoundSlot(0).object);
    SoundPlay(0);
    // The files are gone: reactivation must rebuild from the kept images.
    std::filesystem::remove_all(dir.path() / "SE");
    EXPECT_EQ(SoundActivate(1), 1);
    // Slots 0 and 3 each hold an object with two voices, which makes 4 sources.
    EXPECT_EQ(device_->LiveSources(), 4);
    SoundPlay(3);
    EXPECT_FALSE(Render(*device_, 0.05).Silent());
}

// A null device stands for a machine without sound output. SoundPlay and SoundTerm must still be
// callable after the failed SoundInit. There is no fixture here, so the test restores the opener
// itself.
TEST(SoundWithoutDevice, InitFailsAndNothingPlays) {
    auto previous = platform::SetSoundDeviceOpener([] { return std::shared_ptr<platform::SoundDevice>(); });
    EXPECT_EQ(SoundInit(nullptr), 0);
    EXPECT_EQ(SoundActivate(1), 0) << "an unusable device stays unusable";
    SoundPlay(0);
    SoundTerm();
    platform::SetSoundDeviceOpener(previous);
}

}  // namespace
}  // namespace qv
