#pragma once
// The opening movie's player, over FFmpeg: the picture is decoded on the game thread for the
// position the clock has reached, the sound is decoded whole when the file opens and played as
// a stream on the audio device. Position and length are milliseconds of the platform clock, so
// a test drives the movie with its own clock.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace qv::platform {

class SoundStream;
class SoundDevice;

class MoviePlayer {
public:
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // The movie in the file; null when the file cannot be opened, has no picture stream or no
    // length (an empty or broken file).
    static std::unique_ptr<MoviePlayer> Open(const std::filesystem::path& file);

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t LengthMs() const { return lengthMs_; }

    // Starts the clock at position 0, and the sound when there is any and a device.
    void Play();
    // Stops the clock and the sound where they are.
    void Stop();
    bool IsPlaying() const { return playing_; }
    // 0 to the length.
    uint32_t PositionMs() const;

    // Decodes up to the frame due at the position; true when the picture changed.
    bool UpdatePicture();
    // Width x Height pixels 0xFFRRGGBB, rows top-down; black before the first frame.
    std::span<const uint32_t> Picture() const { return picture_; }
    // Frames shown so far.
    int FramesShown() const { return framesShown_; }

    // The whole sound, 16-bit stereo interleaved at SoundRate(); empty without sound.
    std::span<const int16_t> Sound() const { return sound_; }
    uint32_t SoundRate() const { return soundRate_; }
    // Stereo frames handed to the device so far.
    size_t SoundFramesPlayed() const;

private:
    struct Decoder;
    MoviePlayer();
    bool DecodeNext();  // one more picture into the pending frame; false at the end

    std::unique_ptr<Decoder> dec_;
    int width_ = 0;
    int height_ = 0;
    uint32_t lengthMs_ = 0;
    bool playing_ = false;
    uint32_t startMs_ = 0;
    uint32_t stoppedAt_ = 0;
    std::vector<uint32_t> picture_;
    int framesShown_ = 0;
    std::vector<int16_t> sound_;
    uint32_t soundRate_ = 0;
    std::shared_ptr<SoundDevice> device_;
    std::unique_ptr<SoundStream> stream_;
    std::shared_ptr<struct MovieSoundCursor> cursor_;
};

}  // namespace qv::platform
