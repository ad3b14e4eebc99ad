/*
 * Plays sampled effects and generated streams through OpenAL, on the default device or on a
 * loopback device that renders into memory. A voice is one source on a sample buffer that its
 * duplicates share; a stream is a source fed with blocks from a fill function. On a real device
 * each stream has a thread that refills it, while on loopback Render feeds the streams itself just
 * before it mixes. Voices and streams hold the device, so it closes only after the last of them
 * has gone. The al* calls act on the current context, which opening a device sets.
 */
#include "platform/sound_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/thread_priority.h"

namespace qv::platform {

namespace {

// Effects may come at any rate a sound card offered; outside this range is not a real file.
constexpr uint32_t kMinRate = 100;
// The same bounds limit the rates of streams and of SetFrequency.
constexpr uint32_t kMaxRate = 200000;

// Real-device streams: blocks of about 23 ms, six queued (about 140 ms ahead).
constexpr size_t kStreamBlockFrames = 1024;
constexpr int kStreamBlocks = 6;

// Guards both gDevice and gOpener.
std::mutex gDeviceMutex;
// Weak, so that the device closes with its last user and a later request opens a new one.
std::weak_ptr<SoundDevice> gDevice;
SoundDeviceOpener gOpener;

// Gives 0 for whatever cannot be played, which callers take as a refusal. The block size must
// agree with the other fields: 16-bit stereo needs 2 * (16 / 8) = 4.
ALenum AlFormat(const WaveFormat& f, bool floatFormats) {
    if (f.channels != 1 && f.channels != 2) return 0;
    if (f.blockAlign == 0 || f.blockAlign != f.channels * (f.bitsPerSample / 8)) return 0;
    if (f.samplesPerSec < kMinRate || f.samplesPerSec > kMaxRate) return 0;
    bool mono = f.channels == 1;
    // An extensible header carries its real sample type in subFormat.
    const uint16_t tag = f.formatTag == kWaveFormatExtensible ? f.subFormat : f.formatTag;
    if (tag == 1) {
        if (f.bitsPerSample == 8) return mono ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
        if (f.bitsPerSample == 16) return mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    } else if (tag == 3 && floatFormats && f.bitsPerSample == 32) {
        return mono ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- voices

struct SoundVoice::Samples {
    // Owned jointly by a voice and its duplicates; the last one to go deletes it.
    ALuint buffer = 0;
    ~Samples() {
        if (buffer) alDeleteBuffers(1, &buffer);
    }
};

SoundVoice::SoundVoice(std::shared_ptr<SoundDevice> device, std::shared_ptr<Samples> samples,
                       unsigned source, uint32_t rate)
    : device_(std::move(device)), samples_(std::move(samples)), source_(source), rate_(rate) {
    device_->liveSources_++;
}

// The source lets go of the buffer before samples_ does, because AL refuses to delete a buffer
// still attached to a source. Both go while device_ still keeps the context alive.
SoundVoice::~SoundVoice() {
    alSourceStop(source_);
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    samples_.reset();
    device_->liveSources_--;
}

bool SoundVoice::Play(bool loop) {
    alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // Clears older errors, so the check below reports on this start alone.
    alGetError();
    alSourcePlay(source_);
    return alGetError() == AL_NO_ERROR;
}

void SoundVoice::Stop() {
    alSourceStop(source_);
    // Back to the initial state, so the next Play starts at the first frame.
    alSourceRewind(source_);
}

// AL keeps an offset set on an idle source for its next start. Frame 0 on an idle source is done
// by rewinding instead.
void SoundVoice::SetPosition(uint32_t frame) {
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (frame == 0 && state != AL_PLAYING && state != AL_PAUSED) {
        alSourceRewind(source_);
        return;
    }
    alSourcei(source_, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
}

bool SoundVoice::IsPlaying() const {
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SoundVoice::SetPan(float pan) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Puts the source on a unit circle in front of the listener: pan 0 gives (0, 0, -1), pan 0.6
    // gives (0.6, 0, -0.8). The clamp above keeps the root's argument from going negative.
    alSource3f(source_, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
}

void SoundVoice::SetVolume(float gain) { alSourcef(source_, AL_GAIN, std::clamp(gain, 0.0f, 1.0f)); }

// Expressed as pitch relative to the samples' own rate: 44100 on a 22050 Hz voice gives 2.0. A
// request for 0 becomes 100 Hz.
void SoundVoice::SetFrequency(uint32_t hz) {
    hz = std::clamp(hz, kMinRate, kMaxRate);
    alSourcef(source_, AL_PITCH, static_cast<float>(hz) / static_cast<float>(rate_));
}

// ---------------------------------------------------------------- streams

struct SoundStream::Pump {
    std::thread thread;
    // Held by the thread except while it waits, so also during fill calls.
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
};

// On loopback the stream only registers itself for Render. On a real device the fill function
// already runs six times here, on the caller's thread, before the feeding thread exists.
SoundStream::SoundStream(std::shared_ptr<SoundDevice> device, uint32_t rate, int channels, FillFn fill)
    : device_(std::move(device)), rate_(rate), channels_(channels), fill_(std::move(fill)) {
    alGenSources(1, &source_);
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    device_->liveSources_++;
    if (device_->IsLoopback()) {
        device_->streams_.push_back(this);
        return;
    }
    allBuffers_.resize(kStreamBlocks);
    alGenBuffers(kStreamBlocks, allBuffers_.data());
    // allBuffers_ remembers what to delete; freeBuffers_ holds those not queued at the moment.
    freeBuffers_ = allBuffers_;
    for (int i = 0; i < kStreamBlocks; i++) Feed(kStreamBlockFrames);
    // Must exist before the thread starts, whose first steps lock its mutex.
    pump_ = std::make_unique<Pump>();
    pump_->thread = std::thread([this] {
        // Opened while the game thread sits at its lowest; the feed must not starve.
        SetGameThreadPriority(ThreadPriority::Highest);
        std::unique_lock lock(pump_->mutex);
        while (!pump_->quit) {
            ALint processed = 0;
            alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
            // Only played blocks may be unqueued; AL rejects the call for one still waiting.
            while (processed-- > 0) {
                ALuint b = 0;
                alSourceUnqueueBuffers(source_, 1, &b);
                freeBuffers_.push_back(b);
            }
            while (!freeBuffers_.empty()) Feed(kStreamBlockFrames);
            // Releases the mutex while waiting. At 44100 Hz a block lasts about 23 ms, so a look
            // every 10 ms refills it long before the queue runs out.
            pump_->wake.wait_for(lock, std::chrono::milliseconds(10));
        }
    });
}

// The thread is joined before the source and buffers it uses are deleted, and that waits for a
// fill in progress. A fill function must therefore not destroy its own stream.
SoundStream::~SoundStream() {
    if (pump_) {
        {
            std::lock_guard lock(pump_->mutex);
            pump_->quit = true;
        }
        pump_->wake.notify_all();
        pump_->thread.join();
    }
    alSourceStop(source_);
    // Detaches the whole queue, without which the buffers could not be deleted.
    alSourcei(source_, AL_BUFFER, 0);
    alDeleteSources(1, &source_);
    if (!allBuffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(allBuffers_.size()), allBuffers_.data());
    auto& list = device_->streams_;
    // Only loopback streams are listed; for the others this finds nothing.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    device_->liveSources_--;
}

uint32_t SoundStream::AheadMilliseconds() const {
    // At 44100 Hz this is 6 * 1024 * 1000 / 44100 = 139. Loopback streams queue nothing ahead of a
    // render.
    return pump_ ? static_cast<uint32_t>(uint64_t(kStreamBlocks) * kStreamBlockFrames * 1000 / rate_) : 0;
}

void SoundStream::Feed(size_t frames) {
    // Happens on loopback only, where the pool starts empty and grows on demand; the other callers
    // come with a free buffer.
    if (freeBuffers_.empty()) {
        ALuint b = 0;
        alGenBuffers(1, &b);
        allBuffers_.push_back(b);
        freeBuffers_.push_back(b);
    }
    // Zeroed, so whatever the fill function leaves unwritten is silence.
    scratch_.assign(frames * static_cast<size_t>(channels_), 0);
    fill_(scratch_);
    ALuint b = freeBuffers_.back();
    freeBuffers_.pop_back();
    alBufferData(b, channels_ == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, scratch_.data(),
                 static_cast<ALsizei>(scratch_.size() * sizeof(int16_t)), static_cast<ALsizei>(rate_));
    alSourceQueueBuffers(source_, 1, &b);
    ALint state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    // Starts the source at the first block, and again after it ran dry and stopped by itself.
    if (state != AL_PLAYING) alSourcePlay(source_);
}

// ---------------------------------------------------------------- device

SoundDevice::~SoundDevice() {
    // Leaves another device's context current if that one is in use. The context must go before
    // the device, which cannot be closed while it has one.
    if (alcGetCurrentContext() == static_cast<ALCcontext*>(context_)) alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(static_cast<ALCcontext*>(context_));
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

// Voice and stream methods do not switch contexts, so with several devices open the wanted one
// must be made current first.
void SoundDevice::MakeCurrent() const { alcMakeContextCurrent(static_cast<ALCcontext*>(context_)); }

std::shared_ptr<SoundDevice> SoundDevice::OpenDefault() {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) return nullptr;
    std::shared_ptr<SoundDevice> d(new SoundDevice);
    d->device_ = dev;
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    // d already owns the device, so returning here closes it.
    if (!ctx) return nullptr;
    d->context_ = ctx;
    ALCint rate = 44100;
    alcGetIntegerv(dev, ALC_FREQUENCY, 1, &rate);
    d->rate_ = rate > 0 ? static_cast<uint32_t>(rate) : 44100;
    d->MakeCurrent();
    // Asks the current context, hence after MakeCurrent.
    d->floatFormats_ = alIsExtensionPresent("AL_EXT_FLOAT32");
    return d;
}

std::shared_ptr<SoundDevice> SoundDevice::OpenLoopback(uint32_t rate) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!open) return nullptr;
    ALCdevice* dev = open(nullptr);
    if (!dev) return nullptr;
    std::shared_ptr<SoundDevice> d(new SoundDevice);
    d->device_ = dev;
    d->loopback_ = true;
    d->rate_ = rate;
    // Stereo 16-bit output, matching the interleaved pairs that Render hands over; the list ends
    // with 0.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                            ALC_FREQUENCY, static_cast<ALCint>(rate), 0};
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    if (!ctx) return nullptr;
    d->context_ = ctx;
    d->MakeCurrent();
    d->floatFormats_ = alIsExtensionPresent("AL_EXT_FLOAT32");
    return d;
}

bool SoundDevice::CanPlay(const WaveFormat& format) const { return AlFormat(format, floatFormats_) != 0; }

std::unique_ptr<SoundVoice> SoundDevice::CreateVoice(const WaveFormat& format, std::span<const uint8_t> samples) {
    ALenum alFormat = AlFormat(format, floatFormats_);
    if (alFormat == 0) return nullptr;
    // Drops an incomplete last block: 1003 bytes at blockAlign 4 become 1000. AlFormat has already
    // refused a blockAlign of 0.
    size_t whole = samples.size() - samples.size() % format.blockAlign;
    if (whole == 0 || whole > 0x7FFFFFFF) return nullptr;
    auto shared = std::make_shared<SoundVoice::Samples>();
    alGetError();
    alGenBuffers(1, &shared->buffer);
    alBufferData(shared->buffer, alFormat, samples.data(), static_cast<ALsizei>(whole),
                 static_cast<ALsizei>(format.samplesPerSec));
    // On failure, shared deletes the buffer if one was made.
    if (alGetError() != AL_NO_ERROR) return nullptr;
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    // Stereo effects keep their own left and right.
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, format.channels == 2 ? AL_TRUE : AL_FALSE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(shared->buffer));
    return std::unique_ptr<SoundVoice>(
        new SoundVoice(shared_from_this(), std::move(shared), source, format.samplesPerSec));
}

// Shares the samples instead of copying them. Volume, pan, pitch and position are not taken over;
// the new source starts with AL's defaults.
std::unique_ptr<SoundVoice> SoundDevice::DuplicateVoice(const SoundVoice& voice) {
    // Buffers belong to one device and cannot be attached to a source of another.
    if (voice.device_.get() != this) return nullptr;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return nullptr;
    ALint direct = AL_FALSE;
    alGetSourcei(voice.source_, AL_DIRECT_CHANNELS_SOFT, &direct);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, direct);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(voice.samples_->buffer));
    return std::unique_ptr<SoundVoice>(new SoundVoice(shared_from_this(), voice.samples_, source, voice.rate_));
}

std::unique_ptr<SoundStream> SoundDevice::CreateStream(uint32_t rate, int channels, SoundStream::FillFn fill) {
    if ((channels != 1 && channels != 2) || rate < kMinRate || rate > kMaxRate || !fill) return nullptr;
    return std::unique_ptr<SoundStream>(new SoundStream(shared_from_this(), rate, channels, std::move(fill)));
}

void SoundDevice::Render(std::span<int16_t> out) {
    if (!loopback_) return;
    size_t frames = out.size() / 2;
    if (frames == 0) return;
    // Copy: a fill function may open or close streams.
    std::vector<SoundStream*> streams = streams_;
    for (SoundStream* s : streams) {
        // An earlier fill in this pass may have destroyed this stream, so s is looked up before it
        // is followed. Streams opened during the pass get their first block at the next Render.
        if (std::find(streams_.begin(), streams_.end(), s) == streams_.end()) continue;
        ALint processed = 0;
        alGetSourcei(s->source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(s->source_, 1, &b);
            s->freeBuffers_.push_back(b);
        }
        // Converts device frames to stream frames: 1024 at 44100 Hz need 512 from a 22050 Hz
        // stream. At least one is fed even when the division gives 0.
        uint64_t streamFrames = static_cast<uint64_t>(frames) * s->rate_ / rate_;
        s->Feed(static_cast<size_t>(std::max<uint64_t>(streamFrames, 1)));
    }
    static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (render) render(static_cast<ALCdevice*>(device_), out.data(), static_cast<ALCsizei>(frames));
    // Runs after mixing. Each round is moved out first, since a call may defer further ones; the
    // loop ends once a round adds none.
    while (!deferred_.empty()) {
        auto calls = std::move(deferred_);
        deferred_.clear();
        for (auto& fn : calls) fn();
    }
}

// ---------------------------------------------------------------- the game's device

std::shared_ptr<SoundDevice> AcquireSoundDevice() {
    // Held while opening, so two threads cannot open two devices. The opener must not call back
    // into this function or SetSoundDeviceOpener, as the mutex is not recursive.
    std::lock_guard lock(gDeviceMutex);
    if (auto d = gDevice.lock()) return d;
    auto d = gOpener ? gOpener() : SoundDevice::OpenDefault();
    // After a failed open this stays empty, and the next call tries again.
    gDevice = d;
    return d;
}

// Returns the old opener so the caller can put it back. A device already open stays in use until
// its last holder lets go; an empty opener means the default device.
SoundDeviceOpener SetSoundDeviceOpener(SoundDeviceOpener opener) {
    std::lock_guard lock(gDeviceMutex);
    auto previous = std::move(gOpener);
    gOpener = std::move(opener);
    return previous;
}

namespace {
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

void QuietSoundLibraries() {
    // The final 0 keeps a level the user has already set in the environment.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    snd_lib_error_set_handler(IgnoreAlsaMessage);
}

}  // namespace qv::platform
