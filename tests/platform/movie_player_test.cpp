/*
 * Writes small AVI files into a temporary folder and checks how the player opens them, times their
 * pictures and plays their sound. The test clock moves only when a test advances it, so which
 * frame is due is known exactly. Sound goes to a loopback device that the test renders from
 * itself. Files that are missing, cut, meaningless or without frames must give a null player.
 */
#include "platform/movie_player.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/clock.h"
#include "platform/sound_device.h"
#include "support/temp_dir.h"
#include "tools/gamedata/movie_files.h"

namespace qv {
namespace {

using platform::MoviePlayer;

// Four frames at 4 per second, 8 x 4 pixels: frame f is colour f + 1 with a white first row,
// and a second of mono sound rising 1 per sample.
gamedata::AviMovie SmallMovie() {
    gamedata::AviMovie m;
    m.width = 8;
    m.height = 4;
    m.framesPerSecond = 4;
    // Colours are 0xRRGGBB; the player's picture has the same value with 0xFF in the top byte, so
    // colour 1 shows as 0xFFFF0000.
    m.colours[1] = 0xFF0000;
    m.colours[2] = 0x00FF00;
    m.colours[3] = 0x0000FF;
    m.colours[4] = 0x808080;
    m.colours[9] = 0xFFFFFF;
    for (int f = 0; f < 4; ++f) {
        std::vector<uint8_t> px(32, uint8_t(f + 1));
        std::fill_n(px.begin(), 8, uint8_t(9));
        m.frames.push_back(px);
    }
    // 8000 samples at 8000 per second last one second, the same as four frames at 4 per second, so
    // sound and picture agree on a length of 1000 ms.
    m.soundRate = 8000;
    m.soundChannels = 1;
    for (int i = 0; i < 8000; ++i) m.sound.push_back(int16_t(i));
    return m;
}

class MoviePlayerTest : public ::testing::Test {
protected:
    // Starting at 1000 and not 0 shows that the position counts from the start of the movie and
    // not from the clock's own zero.
    void SetUp() override { platform::SetTestClock(1000); }
    void TearDown() override { platform::SetTestClock(std::nullopt); }
    std::filesystem::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        auto p = dir_.path() / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
        return p;
    }
    test::TempDir dir_;
};

TEST_F(MoviePlayerTest, RleRowsEndAndThePictureEnds) {
    const std::vector<uint8_t> px = {1, 1, 1, 2, 3, 3, 3, 3};  // two rows of four, top-down
    // The bottom row is stored first: 4,3 is the run of four 3s and 0,0 ends the row. Then 3,1 and
    // 1,2 give the top row, and 0,1 ends the picture without a row end before it.
    EXPECT_EQ(gamedata::EncodeRle8(4, 2, px),
              (std::vector<uint8_t>{4, 3, 0, 0, 3, 1, 1, 2, 0, 1}));
}

TEST_F(MoviePlayerTest, PlaysFramesOnTheClockUntilItsLength) {
    auto player = MoviePlayer::Open(Write("m.avi", gamedata::WriteAvi(SmallMovie())));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Width(), 8);
    EXPECT_EQ(player->Height(), 4);
    EXPECT_EQ(player->LengthMs(), 1000u);
    EXPECT_EQ(player->PositionMs(), 0u);

    player->Play();
    EXPECT_TRUE(player->UpdatePicture());
    EXPECT_EQ(player->FramesShown(), 1);
    EXPECT_EQ(player->Picture()[0], 0xFFFFFFFFu);   // top row white: rows come out top-down
    EXPECT_EQ(player->Picture()[8], 0xFFFF0000u);
    EXPECT_FALSE(player->UpdatePicture());          // nothing new is due yet

    platform::AdvanceTestClock(600);                // frames at 250 and 500 are due: the last shows
    EXPECT_TRUE(player->UpdatePicture());
    // Two updates but three frames: the one due at 250 was passed over and still counts.
    EXPECT_EQ(player->FramesShown(), 3);
    EXPECT_EQ(player->Picture()[31], 0xFF0000FFu);
    EXPECT_EQ(player->PositionMs(), 600u);

    platform::AdvanceTestClock(5000);
    EXPECT_EQ(player->PositionMs(), 1000u);         // held at the end
    EXPECT_TRUE(player->UpdatePicture());
    EXPECT_EQ(player->Picture()[31], 0xFF808080u);
    player->Stop();
    EXPECT_EQ(player->PositionMs(), 1000u);
}

TEST_F(MoviePlayerTest, SoundIsDecodedWholeAndPlayedOnTheDevice) {
    auto device = platform::SoundDevice::OpenLoopback(8000);
    // The opener is swapped so that the player gets the loopback device; the earlier opener goes
    // back at the end, after the player is gone.
    auto previous = platform::SetSoundDeviceOpener([device] { return device; });
    {
        auto player = MoviePlayer::Open(Write("m.avi", gamedata::WriteAvi(SmallMovie())));
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(player->SoundRate(), 8000u);
        ASSERT_EQ(player->Sound().size(), 2u * 8000u);  // mono made stereo
        // Sample i has the value i, so stereo frame 100 holds 100 on both sides.
        EXPECT_EQ(player->Sound()[2 * 100], 100);
        EXPECT_EQ(player->Sound()[2 * 100 + 1], 100);
        player->Play();
        // Room for 800 stereo frames, a tenth of a second at 8000 per second.
        std::vector<int16_t> mix(2 * 800);
        device->Render(mix);
        EXPECT_GT(player->SoundFramesPlayed(), 0u);
        EXPECT_EQ(device->LiveSources(), 1);
        player->Stop();
        EXPECT_EQ(device->LiveSources(), 0);
    }
    platform::SetSoundDeviceOpener(previous);
}

TEST_F(MoviePlayerTest, EmptyMissingOrBrokenFilesDoNotOpen) {
    EXPECT_EQ(MoviePlayer::Open(dir_.path() / "none.avi"), nullptr);
    EXPECT_EQ(MoviePlayer::Open(Write("empty.avi", {})), nullptr);
    auto bytes = gamedata::WriteAvi(SmallMovie());
    // Keeps 100 bytes of a movie whose sound alone takes 16000.
    EXPECT_EQ(MoviePlayer::Open(Write("head.avi", {bytes.begin(), bytes.begin() + 100})), nullptr);
    std::vector<uint8_t> noise(4096);
    // A fixed formula, so the noise is the same on each run.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 7919 >> 3);
    EXPECT_EQ(MoviePlayer::Open(Write("noise.avi", noise)), nullptr);
    gamedata::AviMovie none = SmallMovie();
    // The sound stays in, so this checks that sound without pictures is not enough to open.
    none.frames.clear();
    EXPECT_EQ(MoviePlayer::Open(Write("noframes.avi", gamedata::WriteAvi(none))), nullptr);
}

}  // namespace
}  // namespace qv
