/*
 * Loads wave files into numbered slots and plays them through the platform's sound device.
 * SoundInit takes the device and has each listed file read, parsed and turned into an object with
 * two voices; SoundPlay then picks a voice by slot number. Each slot keeps the file's bytes beside
 * the object, because the object's spans point into them. That also lets SoundActivate drop the
 * objects and the device and later rebuild the objects without reading files again.
 */
#include "engine/sound.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "engine/pak.h"
#include "engine/lists.h"
#include "platform/byte_reader.h"

namespace qv {

namespace {

std::array<SoundSlot, kSoundSlotCount> gSlots;
std::shared_ptr<platform::SoundDevice> gDevice;  // null when let go
bool gDeviceUsable = false;                       // cleared for good when the device cannot be had
int32_t gSoundEnabled = 1;

// The fields up to the block alignment: 2 + 2 + 4 + 4 + 2 bytes.
constexpr uint16_t kMinFmtLength = 14;
// Effects are short; a file past this is not one, and is not worth the memory it would hold.
constexpr long kMaxWaveBytes = 64L << 20;

// Little-endian; the caller makes sure that four bytes are there from at onwards.
uint32_t ReadU32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

bool IdIs(std::span<const uint8_t> b, size_t at, const char* id) { return std::memcmp(&b[at], id, 4) == 0; }

void DestroyAllObjects() {
    for (auto& slot : gSlots) SoundObjectDestroy(slot.object);
}

// Runs after the device was taken again. A slot whose object cannot be made stays silent but keeps
// its image, so the next rebuild tries it once more.
void BuildAllObjects() {
    for (auto& slot : gSlots)
        if (slot.image) slot.object = SoundObjectCreate(gDevice.get(), slot.image.Span().first(slot.size), 2);
}

// A slot's number is its position in WaveList. Each slot is emptied before anything can fail, so a
// missing or unusable file leaves it silent rather than holding an old sound.
void LoadSlots() {
    size_t listed = WaveList.Count();
    for (int i = 0; i < kSoundSlotCount; i++) {
        SoundSlot& slot = gSlots[i];
        SoundObjectDestroy(slot.object);
        slot.image.Reset();
        slot.size = 0;
        // Goes on instead of stopping, so that slots past the end of the list are emptied too.
        if (static_cast<size_t>(i) >= listed) continue;
        PakHandle h = PakOpen(WaveList.Name(i), "rb");
        if (!h) continue;
        PakSeek(h, 0, SEEK_END);
        long size = PakTell(h);
        PakRewind(h);
        if (size <= 0 || size > kMaxWaveBytes) {
            PakClose(h);
            continue;
        }
        MemBlock image(static_cast<size_t>(size));
        size_t got = PakRead(image.Data(), 1, static_cast<size_t>(size), h);
        PakClose(h);
        // A short read keeps what arrived; the parser only looks at bytes that are there.
        slot.size = got;
        slot.object = SoundObjectCreate(gDevice.get(), image.Span().first(got), 2);
        // The image is kept only together with an object, since BuildAllObjects takes a filled
        // image as the sign of a sound to rebuild.
        if (slot.object) {
            slot.image = std::move(image);
        } else {
            slot.size = 0;
        }
    }
}

}  // namespace

// Walks the chunks and returns 1 once both the format and the samples are found, in either order;
// the first chunk of each kind counts and others are skipped. The data span points into image. On
// a 0 result, format or data may already have been written.
int ParseWaveImage(std::span<const uint8_t> image, platform::WaveFormat* format, std::span<const uint8_t>* data) {
    if (image.size() < 12 || !IdIs(image, 0, "RIFF") || !IdIs(image, 8, "WAVE")) return 0;
    // The walk stays inside both the RIFF size and the bytes actually there; writers that
    // stream leave the size 0, and then the file's own length is all there is.
    const uint32_t riffSize = ReadU32(image, 4);
    // The RIFF size leaves out the first 8 bytes: a size of 36 ends the walk at 44. The sum is
    // made in 64 bits so that a huge size cannot wrap.
    uint64_t end = riffSize == 0 ? image.size() : std::min<uint64_t>(uint64_t(riffSize) + 8, image.size());
    bool haveFormat = false;
    bool haveData = false;
    uint64_t pos = 12;
    while (pos + 8 <= end) {
        uint32_t length = ReadU32(image, pos + 4);
        uint64_t body = pos + 8;
        // Chunks are padded to an even length: one at 12 with length 5 has its body at 20 and is
        // followed by the next at 26.
        uint64_t next = body + length + (length & 1);
        if (!haveFormat && IdIs(image, pos, "fmt ")) {
            if (length < kMinFmtLength || body + kMinFmtLength > image.size()) return 0;
            platform::ByteReader r(image.subspan(body, std::min<uint64_t>(length, image.size() - body)));
            platform::WaveFormat f;
            f.formatTag = r.U16();
            f.channels = r.U16();
            f.samplesPerSec = r.U32();
            f.avgBytesPerSec = r.U32();
            f.blockAlign = r.U16();
            if (length >= 16 && r.Remaining() >= 2) {
                f.bitsPerSample = r.U16();
            } else if (f.channels != 0) {
                // The 14-byte layout has no sample width, so it is derived: a block of 4 bytes
                // over 2 channels gives 16 bits.
                f.bitsPerSample = static_cast<uint16_t>(f.blockAlign / f.channels * 8);
            }
            // The extensible layout names its real format by a GUID after the extra fields;
            // only the standard audio GUIDs (code, then the fixed tail) are understood.
            static constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            // The 24 bytes are the 8 skipped, the 2 of the code and the 14 of the tail.
            if (f.formatTag == platform::kWaveFormatExtensible && length >= 40 && r.Remaining() >= 24) {
                r.Skip(8);  // extra size, valid bits, channel mask
                const uint16_t code = r.U16();
                auto tail = r.View(14);
                if (r.Ok() && std::memcmp(tail.data(), kGuidTail, 14) == 0) f.subFormat = code;
            }
            if (format) *format = f;
            haveFormat = true;
        } else if (!haveData && IdIs(image, pos, "data")) {
            // A cut-off file keeps the samples it has.
            if (data) *data = image.subspan(body, std::min<uint64_t>(length, image.size() - body));
            haveData = true;
        }
        if (haveFormat && haveData) return 1;
        // A length that runs past what a 32-bit file offset can hold ends the walk.
        if (next > 0xFFFFFFFFull) return 0;
        pos = next;
    }
    return 0;
}

// The object keeps spans into image, so those bytes must outlive it. A missing later voice fails
// the whole object, but with a voiceCount of 1 the object is returned even when voice 0 is empty;
// SoundObjectGetFreeVoice checks for that.
std::unique_ptr<SoundObject> SoundObjectCreate(platform::SoundDevice* device, std::span<const uint8_t> image,
                                               int voiceCount) {
    platform::WaveFormat format;
    std::span<const uint8_t> data;
    if (!device || !ParseWaveImage(image, &format, &data)) return nullptr;
    if (voiceCount <= 0) voiceCount = 1;
    auto object = std::make_unique<SoundObject>();
    object->image = image;
    object->data = data;
    object->voiceCount = voiceCount;
    object->voices.resize(static_cast<size_t>(voiceCount));
    // A format the device cannot play leaves voice 0 empty, and then every duplicate fails too.
    object->voices[0] = device->CreateVoice(format, data);
    for (int i = 1; i < voiceCount; i++) {
        std::unique_ptr<platform::SoundVoice> voice;
        if (object->voices[0]) voice = device->DuplicateVoice(*object->voices[0]);
        if (!voice) voice = device->CreateVoice(format, data);
        if (!voice) return nullptr;
        object->voices[i] = std::move(voice);
    }
    return object;
}

void SoundObjectDestroy(std::unique_ptr<SoundObject>& object) { object.reset(); }

// Reuses the current voice while it is idle, otherwise moves on to the next and cuts that one off
// if it is busy. With two voices, a third overlapping play stops and rewinds the one started
// first. A single busy voice is left to finish and null is returned.
platform::SoundVoice* SoundObjectGetFreeVoice(SoundObject* object) {
    if (!object) return nullptr;
    platform::SoundVoice* voice = object->voices[object->currentVoice].get();
    if (!voice) return nullptr;
    if (voice->IsPlaying()) {
        if (object->voiceCount == 1) return nullptr;
        object->currentVoice = (object->currentVoice + 1) % object->voiceCount;
        voice = object->voices[object->currentVoice].get();
        if (!voice) return nullptr;
        if (voice->IsPlaying()) {
            voice->Stop();
            voice->SetPosition(0);
        }
    }
    return voice;
}

int SoundObjectPlay(SoundObject* object, uint32_t playFlags) {
    if (!object) return 0;
    bool loop = (playFlags & kSoundPlayLooping) != 0;
    // Looping is refused for objects with several voices, which includes those made for the slots.
    if (loop && object->voiceCount != 1) return 0;
    platform::SoundVoice* voice = SoundObjectGetFreeVoice(object);
    if (!voice) return 0;
    return voice->Play(loop) ? 1 : 0;
}

int SoundObjectStop(SoundObject* object) {
    if (!object) return 1;
    for (auto& voice : object->voices) {
        if (!voice) continue;
        voice->Stop();
        voice->SetPosition(0);
    }
    return 1;
}

int SoundInit(void* frameWindow) {
    gDevice = platform::AcquireSoundDevice();
    if (!gDevice) {
        gDeviceUsable = false;
        return 0;
    }
    gDeviceUsable = true;
    LoadSlots();
    return 1;
}

// Objects go first, before the device that made their voices and the images their spans point
// into.
void SoundTerm() {
    DestroyAllObjects();
    gDevice.reset();
    gDeviceUsable = false;
    for (auto& slot : gSlots) {
        slot.image.Reset();
        slot.size = 0;
    }
}

// Repeating a call with the same flag changes nothing. If the device cannot be taken again,
// further calls return 0 until SoundInit succeeds.
int SoundActivate(int flag) {
    if (!gDeviceUsable) return 0;
    if (!flag) {
        if (gDevice) {
            DestroyAllObjects();
            gDevice.reset();
        }
        return 1;
    }
    if (!gDevice) {
        gDevice = platform::AcquireSoundDevice();
        if (!gDevice) {
            gDeviceUsable = false;
            return 0;
        }
        BuildAllObjects();
    }
    return 1;
}

// Requests that cannot be met are dropped silently; an empty slot passes null, which
// SoundObjectPlay accepts.
void SoundPlay(int n) {
    if (!gSoundEnabled || n == kNoSound || n < 0 || n >= kSoundSlotCount) return;
    if (!gDeviceUsable || !gDevice) return;
    SoundObjectPlay(gSlots[n].object.get(), 0);
}

int SoundGetEnable() { return gSoundEnabled; }

// Switching off also stops and rewinds what is playing; switching on again resumes nothing.
void SoundSetEnable(int flag) {
    gSoundEnabled = flag;
    if (!flag)
        for (auto& slot : gSlots) SoundObjectStop(slot.object.get());
}

// Throws std::out_of_range for a bad number; a negative one becomes a huge index and throws as
// well.
const SoundSlot& GetSoundSlot(int n) { return gSlots.at(static_cast<size_t>(n)); }

}  // namespace qv
