#pragma once
// Sound effects: the WAVE files named in data\wave.lst, kept in memory for the whole run and
// played by number. Each effect has two voices so that it can overlap itself once. The audio
// device is let go while the game is inactive and the voices rebuilt from the kept images.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/memory.h"
#include "engine/sound_code.h"
#include "platform/sound_device.h"

namespace qv {

inline constexpr int kSoundSlotCount = 200;
inline constexpr uint32_t kSoundPlayLooping = 1;

struct SoundObject {
    std::span<const uint8_t> image;
    std::span<const uint8_t> data;  // the samples inside the image
    int32_t voiceCount = 0;
    int32_t currentVoice = 0;
    std::vector<std::unique_ptr<platform::SoundVoice>> voices;  // voiceCount of them, some maybe null
};

struct SoundSlot {
    std::unique_ptr<SoundObject> object;  // null: an empty slot
    size_t size = 0;                      // bytes of the WAVE image
    MemBlock image;                       // the whole file, kept to rebuild the voices
};

// Opens the audio device and loads every slot. 0 when there is no device: sound stays off for
// the run and the caller asks whether to retry. The window is the frame's; the device needs none.
int SoundInit(void* frameWindow);
void SoundTerm();
// 0 lets the device go (the images stay), 1 takes it back and rebuilds the voices.
int SoundActivate(int flag);
void SoundPlay(int n);
int SoundGetEnable();
void SoundSetEnable(int flag);

std::unique_ptr<SoundObject> SoundObjectCreate(platform::SoundDevice* device, std::span<const uint8_t> image,
                                               int voiceCount);
void SoundObjectDestroy(std::unique_ptr<SoundObject>& object);
platform::SoundVoice* SoundObjectGetFreeVoice(SoundObject* object);
int SoundObjectPlay(SoundObject* object, uint32_t playFlags);
int SoundObjectStop(SoundObject* object);

// Finds the first "fmt " and "data" chunks of a RIFF WAVE image. The samples are clipped to
// the bytes the image holds. 1 when both are found and the format is readable, else 0.
int ParseWaveImage(std::span<const uint8_t> image, platform::WaveFormat* format, std::span<const uint8_t>* data);

// The slot table, for tests that look at what was loaded.
const SoundSlot& GetSoundSlot(int n);

}  // namespace qv
