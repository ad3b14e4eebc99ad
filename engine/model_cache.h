#pragma once
// Textures (CHR\*.TIM) and models (CHR\*.TMD), read once and shared by every scene object
// that shows them. Entries are looked up by name and counted; the last release frees them.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/memory.h"
#include "engine/fixed.h"

namespace qv {

inline constexpr int kCacheEntries = 256;

struct TimEntry {
    std::string name;  // the cache key
    uint16_t refCount = 0;  // 0 = free
    int16_t sizeClass = 0;  // the texture has 2^sizeClass rows of 256 texels
    MemHandle pixels = 0;  // always 2^sizeClass full rows, texel 0 transparent
};

struct TmdCorner {
    uint16_t vertex = 0;
    uint16_t normal = 0;
    uint8_t u = 0;
    uint8_t v = 0;
};

inline constexpr uint8_t kPrimTranslucent = 0x02;
inline constexpr uint8_t kPrimDoubleSided = 0x04;
inline constexpr uint8_t kPrimPerCornerNormals = 0x08;

struct TmdPrim {
    std::array<TmdCorner, 3> corners;
    uint8_t flags = 0;
    uint8_t page = 0;  // texture page, kept but unused
};
static_assert(sizeof(ShortVector) == 6 && sizeof(TmdPrim) == 20);

inline constexpr int kAttachSlots = 8;

inline constexpr int kMaxModelVertices = 512;
inline constexpr int kMaxModelNormals = 512;
inline constexpr int kMaxModelPrims = 511;

struct TmdEntry {
    std::string name;
    uint16_t refCount = 0;
    MemHandle vertices = 0;  // vertexCount ShortVector, model units
    MemHandle normals = 0;  // normalCount ShortVector, 4.12
    MemHandle prims = 0;  // primCount TmdPrim
    uint16_t vertexCount = 0;
    uint16_t normalCount = 0;
    uint16_t primCount = 0;
    std::array<AttachTriangle, kAttachSlots> attach{};
};

// The cache key of a file name: letter case folded, extension cut. The folder stays part of
// the key so that equal names in two folders stay two files.
std::string CacheKey(std::string_view name);

void TimCacheInit();
void TimCacheFree();
// "+d..." makes a blank texture of size class d without a file.
TimEntry* TimLoad(std::string_view name);
// 0; 1 when the entry was not referenced.
int TimRelease(TimEntry* entry);

void TmdCacheInit();
void TmdCacheFree();
TmdEntry* TmdLoad(std::string_view name);
// Drops one reference (the descriptor release does this for its model).
int TmdRelease(TmdEntry* entry);

// Readers of the file bytes; false for a file that cannot be used.
bool ReadTim(std::span<const uint8_t> bytes, TimEntry& out);
bool ReadTmd(std::span<const uint8_t> bytes, TmdEntry& out);

}  // namespace qv
