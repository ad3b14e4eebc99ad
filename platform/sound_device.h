#pragma once
// The one audio device of the game, over OpenAL Soft: static voices for the sound effects and
// a queued stream for the music. Effects and music share the device; it closes when the last
// holder lets go. Tests open a loopback device and mix it into memory by hand.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qv::platform {

// The format of a WAVE file's "fmt " chunk.
struct WaveFormat {
    uint16_t formatTag = 0;  // 1 = integer PCM, 3 = float PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    // For the extensible layout (tag 0xFFFE): the sub-format's code, 1 or 3 as above, or 0.
    uint16_t subFormat = 0;
};

inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

class SoundDevice;

// One playable copy of an effect's samples. Duplicates share the samples.
class SoundVoice {
public:
    ~SoundVoice();
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    bool Play(bool loop);
    void Stop();
    void SetPosition(uint32_t frame);
    bool IsPlaying() const;

    // The buffer controls the effects were made with: pan -1 (left) to 1 (right), gain 0 to 1,
    // playback rate in Hz.
    void SetPan(float pan);
    void SetVolume(float gain);
    void SetFrequency(uint32_t hz);

private:
    friend class SoundDevice;
    struct Samples;
    SoundVoice(std::shared_ptr<SoundDevice> device, std::shared_ptr<Samples> samples,
               unsigned source, uint32_t rate);

    std::shared_ptr<SoundDevice> device_;
    std::shared_ptr<Samples> samples_;
    unsigned source_ = 0;
    uint32_t rate_ = 0;
};

// A queue of 16-bit interleaved sample blocks pulled from a fill function. On a real device a
// helper thread keeps the queue topped up, so `fill` runs on that thread; on a loopback device
// `fill` runs inside SoundDevice::Render on the caller's thread, exactly as much as is mixed.
class SoundStream {
public:
    using FillFn = std::function<void(std::span<int16_t> interleaved)>;
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    int Channels() const { return channels_; }
    // How far ahead of what is heard `fill` runs: the queue's length (0 on a loopback device).
    uint32_t AheadMilliseconds() const;
    uint32_t Rate() const { return rate_; }

private:
    friend class SoundDevice;
    struct Pump;
    SoundStream(std::shared_ptr<SoundDevice> device, uint32_t rate, int channels, FillFn fill);
    void Feed(size_t frames);  // one block of `frames` frames into the queue, restarts on underrun

    std::shared_ptr<SoundDevice> device_;
    uint32_t rate_;
    int channels_;
    FillFn fill_;
    unsigned source_ = 0;
    std::vector<unsigned> freeBuffers_;
    std::vector<unsigned> allBuffers_;
    std::vector<int16_t> scratch_;
    std::unique_ptr<Pump> pump_;  // the helper thread, real devices only
};

class SoundDevice : public std::enable_shared_from_this<SoundDevice> {
public:
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // The default output; null when there is none (no sound card, no server).
    static std::shared_ptr<SoundDevice> OpenDefault();
    // A stereo 16-bit device that plays only when Render is called.
    static std::shared_ptr<SoundDevice> OpenLoopback(uint32_t rate = 44100);

    bool IsLoopback() const { return loopback_; }
    uint32_t Rate() const { return rate_; }

    // Whether voices of this format can be made.
    bool CanPlay(const WaveFormat& format) const;
    // A voice over a copy of `samples` (whole frames of `format`); null when the format cannot
    // be played or the samples are empty.
    std::unique_ptr<SoundVoice> CreateVoice(const WaveFormat& format, std::span<const uint8_t> samples);
    // A second voice over the same samples.
    std::unique_ptr<SoundVoice> DuplicateVoice(const SoundVoice& voice);
    std::unique_ptr<SoundStream> CreateStream(uint32_t rate, int channels, SoundStream::FillFn fill);

    // Loopback only: feeds the streams and mixes `out.size() / 2` stereo frames into `out`,
    // then runs what the streams' fill functions deferred.
    void Render(std::span<int16_t> out);
    // Loopback only: runs `fn` at the end of the current Render, once nothing is being mixed.
    void Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

    // Voices and streams alive on this device.
    int LiveSources() const { return liveSources_; }

private:
    friend class SoundVoice;
    friend class SoundStream;
    SoundDevice() = default;
    void MakeCurrent() const;

    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    bool loopback_ = false;
    uint32_t rate_ = 44100;
    bool floatFormats_ = false;
    int liveSources_ = 0;
    std::vector<SoundStream*> streams_;  // loopback: fed by Render
    std::vector<std::function<void()>> deferred_;
};

// The game's audio device: the one already open, else a newly opened one (through the opener
// when a test set one). Null when no device can be opened.
std::shared_ptr<SoundDevice> AcquireSoundDevice();

using SoundDeviceOpener = std::function<std::shared_ptr<SoundDevice>()>;
// Replaces how AcquireSoundDevice opens a device; an empty function restores the default.
SoundDeviceOpener SetSoundDeviceOpener(SoundDeviceOpener opener);

// Keeps the sound libraries from talking on the terminal about a missing device: the game asks
// the player itself. A log level the player set stays.
void QuietSoundLibraries();

}  // namespace qv::platform
