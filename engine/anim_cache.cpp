/*
 * Reads character descriptors and difference files into three fixed tables of entries and blends
 * their key shapes into a model's working copy. MimLoad parses a descriptor first, because the
 * names it holds say which model, texture and difference files to load next; the descriptor entry
 * keeps those references until FreeMimParts gives them back. At draw time ApplyKeyBlend looks up
 * each key's weight for the current frame and passes it through AddKey to AddDeltas. Bulk data
 * sits behind memory handles, and a zero handle or null pointer means that the part is absent.
 */
#include "engine/anim_cache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/cache_slots.h"
#include "engine/model_cache.h"
#include "engine/pak.h"
#include "platform/byte_reader.h"

namespace qv {
namespace {

std::array<DiffEntry, kCacheEntries> gVdfCache;
std::array<DiffEntry, kCacheEntries> gNdfCache;
std::array<MimEntry, kCacheEntries> gMimCache;

constexpr size_t kNameBytes = 16;
constexpr size_t kWeightTableBytes = kAnimFrames * 2;
constexpr size_t kEventBytes = 160;
constexpr size_t kEventTrackBytes = 32;

// The handle is cleared after the free, so an entry used again does not point at a released block.
void FreeDiffBlocks(DiffEntry& e) {
    MemFree(e.differences);
    e.differences = 0;
}

// Vertex and normal entries share one type and one way to be freed, so one release serves both
// tables. FreeMimParts passes null here for a descriptor without key shapes.
int DiffRelease(DiffEntry* e) { return CacheRelease(e, FreeDiffBlocks); }

// Drops the descriptor's parts and blocks; the entry keeps its count.
void FreeMimParts(MimEntry& e) {
    TmdRelease(e.tmd);
    TimRelease(e.tim);
    DiffRelease(e.vdf);
    DiffRelease(e.ndf);
    MemFree(e.weights);
    MemFree(e.events);
    // Cleared after the releases, so that the references taken in MimLoad are given back once and
    // the slot starts empty for its next descriptor.
    e.tmd = nullptr;
    e.tim = nullptr;
    e.vdf = e.ndf = nullptr;
    e.weights = e.events = 0;
    e.sound1 = e.sound2 = kNoSound;
}

// A zero-terminated name of a 16-byte field, its extension cut off.
std::string NameField(platform::ByteReader& r) {
    auto field = r.View(kNameBytes);
    std::string s(field.begin(), std::find(field.begin(), field.end(), uint8_t(0)));
    // Only the last dot counts: "HERO.VDF" gives "HERO". MimLoad relies on the cut, since it loads
    // the .VDF and the .NDF file from the same stored name.
    size_t dot = s.rfind('.');
    if (dot != std::string::npos) s.resize(dot);
    return s;
}

// The same field with nothing cut off, used for the sound codes; a field without a zero byte is
// taken whole.
std::string TextField(platform::ByteReader& r) {
    auto field = r.View(kNameBytes);
    return std::string(field.begin(), std::find(field.begin(), field.end(), uint8_t(0)));
}

// The weight is 4.12, so 4096 adds a difference whole. The shift rounds down: weight 2048 on a
// difference of -3 gives -6144 >> 12 = -2. The product of two 16-bit values fits 32 bits, and the
// sum is cut back to 16 bits.
void AddDeltas(ShortVector* elements, const ShortVector* differences, int count, int16_t weight) {
    if (weight == 0) return;
    for (int i = 0; i < count; ++i) {
        elements[i].x = int16_t(elements[i].x + ((int32_t(weight) * differences[i].x) >> 12));
        elements[i].y = int16_t(elements[i].y + ((int32_t(weight) * differences[i].y) >> 12));
        elements[i].z = int16_t(elements[i].z + ((int32_t(weight) * differences[i].z) >> 12));
    }
}

// One key of a difference file over a working copy of elementCount elements; a key reaching
// past the model changes only the elements the model has.
void AddKey(const DiffEntry& d, const ShortVector* diffs, int k, ShortVector* elements,
            int elementCount, int16_t weight) {
    // With 15 elements, a key that starts at 10 and holds 8 differences changes elements 10 to 14
    // and leaves its last 3 differences unused.
    int start = d.start[k];
    if (start >= elementCount) return;
    int count = std::min(d.first[k + 1] - d.first[k], elementCount - start);
    AddDeltas(elements + start, diffs + d.first[k], count, weight);
}

}  // namespace

// The three Init functions overwrite the entries without freeing any block or reference, so they
// belong before the first load; the Free functions below do the releasing.
void VdfCacheInit() { gVdfCache.fill(DiffEntry{}); }
void NdfCacheInit() { gNdfCache.fill(DiffEntry{}); }
void MimCacheInit() { gMimCache.fill(MimEntry{}); }
void VdfCacheFree() { CacheFreeAll(gVdfCache, FreeDiffBlocks); }
void NdfCacheFree() { CacheFreeAll(gNdfCache, FreeDiffBlocks); }
void MimCacheFree() { CacheFreeAll(gMimCache, FreeMimParts); }

// The file is a key count followed by blocks of object number, first element, element count and
// that many records of 8 bytes. Only blocks of object 0 are kept.
bool ReadDiff(std::span<const uint8_t> bytes, DiffEntry& out) {
    platform::ByteReader r(bytes);
    uint32_t keys = std::min<uint32_t>(r.U32(), kMaxKeys);
    if (!r.Ok()) return false;
    std::vector<ShortVector> diffs;
    int kept = 0;
    // Counts kept keys, not blocks read, so a skipped block of another object does not use up one
    // of the file's keys. The loop also ends when the data does.
    while (uint32_t(kept) < keys) {
        uint32_t object = r.U32();
        uint32_t start = r.U32();
        uint32_t n = r.U32();
        // The division keeps the test free of overflow for a huge n and guarantees that the reads
        // below find their bytes.
        if (!r.Ok() || n > r.Remaining() / 8) break;  // a block cut short ends the file
        if (object != 0) {
            r.Skip(size_t(n) * 8);
            continue;
        }
        // The work table holds 8192 differences; a key reaching past the model is clipped by
        // the blend, and a start past what the index holds changes nothing rather than wrapping.
        if (diffs.size() + n > size_t(kMaxDifferences)) return false;
        out.start[kept] = uint16_t(std::min<uint32_t>(start, 0xFFFF));
        out.first[kept] = uint16_t(diffs.size());
        for (uint32_t i = 0; i < n; ++i) {
            ShortVector v;
            v.x = r.I16();
            v.y = r.I16();
            v.z = r.I16();
            // Each record is three 16-bit values and two unused bytes.
            r.Skip(2);
            diffs.push_back(v);
        }
        ++kept;
    }
    // Keys of 3 and 5 differences give first = 0, 3, 8, 8 and so on: key 1 changes 8 - 3 = 5
    // elements, and every key after it changes none.
    for (int k = kept; k <= kMaxKeys; ++k) out.first[k] = uint16_t(diffs.size());
    for (int k = kept; k < kMaxKeys; ++k) out.start[k] = 0;
    // One spare element keeps the request above zero bytes even when no key was kept, because the
    // blend takes a zero handle for missing shapes.
    size_t blockBytes = (diffs.size() + 1) * sizeof(ShortVector);
    out.differences = MemAlloc(blockBytes);
    if (!diffs.empty())
        std::memcpy(MemLock(out.differences), diffs.data(), diffs.size() * sizeof(ShortVector));
    else
        MemLock(out.differences);
    MemUnlock(out.differences);
    return true;
}

uint16_t SoundCodeNumber(std::string_view code) {
    // Position of the first digit: a P code has two characters between the letter and its number,
    // an M code none. Characters after the digits are ignored.
    size_t at;
    unsigned add;
    if (!code.empty() && code[0] == 'P') {
        at = 3;
        add = 0;
    } else if (!code.empty() && code[0] == 'M') {
        at = 1;
        add = 100;
    } else {
        return kNoSound;
    }
    if (at >= code.size() || code[at] < '0' || code[at] > '9') return kNoSound;
    unsigned n = 0;
    for (size_t i = at; i < code.size() && code[i] >= '0' && code[i] <= '9'; ++i) {
        n = n * 10 + unsigned(code[i] - '0');
        // Tested at every digit, so a long number stops before it can overflow, and no valid code
        // can produce kNoSound itself.
        if (n + add >= kNoSound) return kNoSound;
    }
    return uint16_t(n + add);
}

bool ReadMim(std::span<const uint8_t> bytes, MimEntry& out) {
    platform::ByteReader r(bytes);
    uint32_t keys = r.U32();
    if (!r.Ok() || keys > kMaxKeys) return false;
    // 16 bytes of numbers and three names make 64, then come 512 bytes of weights per key, two
    // sound codes and the event bits. Two keys need 64 + 1024 + 32 + 160 = 1280 bytes. The key
    // count is checked first, which keeps the product small.
    if (bytes.size() < 64 + keys * kWeightTableBytes + 2 * kNameBytes + kEventBytes) return false;
    out.keyCount = keys;
    // Frames run 0 to 255: a loop outside them would show frames that have no weights or events.
    out.loopStart = std::min<uint32_t>(r.U32(), kAnimFrames - 1);
    out.loopEnd = std::min<uint32_t>(r.U32(), kAnimFrames);
    out.speed = r.U32();
    out.modelName = NameField(r);
    out.diffName = NameField(r);
    out.textureName = NameField(r);
    // Without keys the weights handle stays 0, and HasKeyShapes then reports false.
    if (keys) {
        out.weights = MemAlloc(keys * kWeightTableBytes);
        uint8_t* w = MemLock(out.weights);
        for (size_t i = 0; i < keys * kAnimFrames; ++i) {
            int16_t v = r.I16();
            std::memcpy(w + 2 * i, &v, 2);
        }
        MemUnlock(out.weights);
    }
    out.sound1 = SoundCodeNumber(TextField(r));
    out.sound2 = SoundCodeNumber(TextField(r));
    auto packed = r.View(kEventBytes);
    if (!r.Ok()) return false;
    out.events = MemAlloc(kEventTracks * kAnimFrames);
    uint8_t* ev = MemLock(out.events);
    // Each track packs 256 frames into 32 bytes, lowest bit first: frame 10 of track 1 is bit 2 of
    // byte 33. One byte per frame is stored.
    for (int t = 0; t < kEventTracks; ++t)
        for (int f = 0; f < kAnimFrames; ++f)
            ev[t * kAnimFrames + f] = (packed[t * kEventTrackBytes + f / 8] >> (f % 8)) & 1;
    MemUnlock(out.events);
    return true;
}

DiffEntry* VdfLoad(std::string_view name) { return CacheLoad(gVdfCache, name, ".VDF", ReadDiff, FreeDiffBlocks); }
DiffEntry* NdfLoad(std::string_view name) { return CacheLoad(gNdfCache, name, ".NDF", ReadDiff, FreeDiffBlocks); }

MimEntry* MimLoad(std::string_view name) {
    // The descriptor's model, texture and difference files lie in its own folder.
    size_t slash = name.rfind('\\');
    std::string prefix(slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash + 1));
    // Each part is stored in the entry as soon as it is loaded, so after a failure halfway
    // FreeMimParts can see which ones were taken. No difference name is a success with vdf and ndf
    // left null.
    auto read = [&prefix](std::span<const uint8_t> bytes, MimEntry& e) {
        if (!ReadMim(bytes, e)) return false;
        if (!(e.tmd = TmdLoad(prefix + e.modelName))) return false;
        if (!(e.tim = TimLoad(prefix + e.textureName))) return false;
        if (e.diffName.empty()) return true;
        return (e.vdf = VdfLoad(prefix + e.diffName)) && (e.ndf = NdfLoad(prefix + e.diffName));
    };
    return CacheLoad(gMimCache, name, ".MIM", read, FreeMimParts);
}

int MimRelease(MimEntry* entry) { return CacheRelease(entry, FreeMimParts); }

void AddVertexDeltas(ShortVector* vertices, const ShortVector* differences, int count, int16_t weight) {
    AddDeltas(vertices, differences, count, weight);
}
void AddNormalDeltas(ShortVector* normals, const ShortVector* differences, int count, int16_t weight) {
    AddDeltas(normals, differences, count, weight);
}

bool HasKeyShapes(const MimEntry& mim) {
    return mim.vdf && mim.ndf && mim.vdf->differences && mim.keyCount > 0 && mim.weights;
}

void ApplyKeyBlend(const MimEntry& mim, uint32_t animTime, ShortVector* vertices, int vertexCount,
                   ShortVector* normals, int normalCount) {
    if (!HasKeyShapes(mim) || !mim.ndf->differences) return;
    // A time of 1234 is frame 12; times from 25600 on stay at frame 255 instead of reading the
    // next key's weights.
    uint32_t frame = std::min<uint32_t>(animTime / 100, kAnimFrames - 1);
    const uint8_t* weights = MemLock(mim.weights);
    auto* vd = reinterpret_cast<const ShortVector*>(MemLock(mim.vdf->differences));
    auto* nd = reinterpret_cast<const ShortVector*>(MemLock(mim.ndf->differences));
    for (uint32_t k = 0; k < mim.keyCount; ++k) {
        int16_t w;
        std::memcpy(&w, weights + (k * kAnimFrames + frame) * 2, 2);
        if (w == 0) continue;
        // A difference file with fewer keys than the descriptor does no harm here, since ReadDiff
        // leaves its remaining keys with zero elements.
        AddKey(*mim.vdf, vd, int(k), vertices, vertexCount, w);
        AddKey(*mim.ndf, nd, int(k), normals, normalCount, w);
    }
    MemUnlock(mim.ndf->differences);
    MemUnlock(mim.vdf->differences);
    MemUnlock(mim.weights);
}

}  // namespace qv
