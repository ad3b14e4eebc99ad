#pragma once
// Character descriptors (CHR\*.MIM) with their vertex and normal difference files (*.VDF,
// *.NDF), and the weighted blend of key shapes into a model's working copy.
#include "engine/sound_code.h"
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/memory.h"
#include "engine/fixed.h"

namespace qv {

struct TmdEntry;
struct TimEntry;

inline constexpr int kMaxKeys = 16;
inline constexpr int kMaxDifferences = 8192;
inline constexpr int kAnimFrames = 256;
inline constexpr int kEventTracks = 5;

struct DiffEntry {
    std::string name;
    uint16_t refCount = 0;
    // first[k] = differences stored before key k; the entries after the last key hold the
    // total, so key k changes first[k + 1] - first[k] elements. One entry more than keys, so
    // that a sixteenth key has its end mark too.
    std::array<uint16_t, kMaxKeys + 1> first{};
    std::array<uint16_t, kMaxKeys> start{};  // first vertex (normal) key k changes
    MemHandle differences = 0;  // ShortVector, key after key
};

struct MimEntry {
    std::string name;
    uint16_t refCount = 0;
    uint32_t keyCount = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    uint32_t speed = 0;
    std::string modelName;
    std::string diffName;  // empty = no key shapes
    std::string textureName;
    uint16_t sound1 = kNoSound;
    uint16_t sound2 = kNoSound;
    TmdEntry* tmd = nullptr;
    TimEntry* tim = nullptr;
    DiffEntry* vdf = nullptr;
    DiffEntry* ndf = nullptr;
    MemHandle weights = 0;  // keyCount x 256 int16, 4.12; weight of key k at frame f at 256k + f
    MemHandle events = 0;  // 5 x 256 bytes, 0 or 1; track t frame f at 256t + f
};

void VdfCacheInit();
void NdfCacheInit();
void MimCacheInit();
void VdfCacheFree();
void NdfCacheFree();
void MimCacheFree();

DiffEntry* VdfLoad(std::string_view name);
DiffEntry* NdfLoad(std::string_view name);
MimEntry* MimLoad(std::string_view name);
// 0; 1 when the entry was not referenced.
int MimRelease(MimEntry* entry);

// element += (weight * difference) >> 12 for x, y and z of count elements.
void AddVertexDeltas(ShortVector* vertices, const ShortVector* differences, int count, int16_t weight);
void AddNormalDeltas(ShortVector* normals, const ShortVector* differences, int count, int16_t weight);

// Adds the descriptor's weighted key shapes at the frame of animTime (hundredths of a frame)
// to a working copy of its model: vertexCount vertices and normalCount normals.
void ApplyKeyBlend(const MimEntry& mim, uint32_t animTime, ShortVector* vertices, int vertexCount,
                   ShortVector* normals, int normalCount);
// True when the descriptor can blend keys (and so may be transition-blended).
bool HasKeyShapes(const MimEntry& mim);

// Readers of the file bytes; false for a file that cannot be used.
bool ReadDiff(std::span<const uint8_t> bytes, DiffEntry& out);
// The descriptor's own fields and blocks; its parts are loaded by MimLoad.
bool ReadMim(std::span<const uint8_t> bytes, MimEntry& out);
// Sound number of a code: "Pxx12" gives 12, "M7" gives 107, anything else none.
uint16_t SoundCodeNumber(std::string_view code);

}  // namespace qv
