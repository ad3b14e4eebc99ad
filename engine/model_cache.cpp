/*
 * Turns texture and model files into counted cache entries that own their memory blocks. TimLoad
 * and TmdLoad hand CacheLoad a reader and a function that frees an entry's blocks; the release
 * calls hand over the same function. Texture names that start with a plus sign go to BlankTexture
 * and need no file. The readers collect everything in vectors and allocate blocks last, so a
 * refused file returns false before a block exists.
 */
#include "engine/model_cache.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/cache_slots.h"
#include "engine/pak.h"
#include "platform/byte_reader.h"
#include "platform/sjis.h"

namespace qv {
namespace {

std::array<TimEntry, kCacheEntries> gTimCache;
std::array<TmdEntry, kCacheEntries> gTmdCache;

constexpr int kTexelsPerRow = 256;
constexpr uint32_t kTimHasColourTable = 0x08;

// Zeroing the handle makes a second call do nothing, because MemFree ignores a null handle.
void FreeTimBlocks(TimEntry& e) {
    MemFree(e.pixels);
    e.pixels = 0;
}

void FreeTmdBlocks(TmdEntry& e) {
    MemFree(e.vertices);
    MemFree(e.normals);
    MemFree(e.prims);
    e.vertices = e.normals = e.prims = 0;
}

// Picks the power of two above h, held between 16 and 256 rows: 100 rows give class 7 (128 rows),
// 64 also give 7, and 300 give 8, which drops the rows past 256.
int SizeClassForRows(uint32_t h) {
    if (h >= 128) return 8;
    if (h >= 64) return 7;
    if (h >= 32) return 6;
    if (h >= 16) return 5;
    return 4;
}

MemHandle BlockFrom(const void* src, size_t n) {
    MemHandle h = MemAlloc(n);
    // An empty vector may hand over a null src, which memcpy must not get even for zero bytes. The
    // block exists all the same, so the handle is never null.
    if (n) std::memcpy(MemLock(h), src, n);
    MemUnlock(h);
    return h;
}

bool ReadVectors(platform::ByteReader& r, size_t offset, size_t count, std::vector<ShortVector>& out) {
    out.resize(count);
    // An empty table succeeds before the seek, so its offset is never looked at.
    if (count == 0) return true;
    if (!r.Seek(offset)) return false;
    for (auto& v : out) {
        v.x = r.I16();
        v.y = r.I16();
        v.z = r.I16();
        r.Skip(2);
    }
    return r.Ok();
}

// Only x and y count, so points that differ in z alone are at distance 0. Coordinates can differ
// by 65535, whose square no longer fits 32 bits, hence the 64-bit terms.
int64_t EdgeLength2(const ShortVector& p, const ShortVector& q) {
    int64_t dx = int64_t(p.x) - q.x, dy = int64_t(p.y) - q.y;
    return dx * dx + dy * dy;
}

// The apex and the shortest edge of a marker triangle; ties go to the first edge listed.
AttachTriangle MarkerFrame(const std::array<uint16_t, 3>& v, uint16_t normal,
                           const std::vector<ShortVector>& verts) {
    struct Edge {
        int a, b, apex;
    } const edges[] = {{0, 2, 1}, {1, 2, 0}, {0, 1, 2}};
    const Edge* best = &edges[0];
    // The indexes are used unchecked; ReadTmd calls this only after inRange has accepted them.
    // With v = {7, 8, 9} and the shortest edge between 7 and 8, the result is apex 9, then 7 and
    // 8.
    int64_t bestLen = EdgeLength2(verts[v[0]], verts[v[2]]);
    for (const Edge& e : std::span(edges).subspan(1)) {
        int64_t len = EdgeLength2(verts[v[e.a]], verts[v[e.b]]);
        if (len < bestLen) {
            bestLen = len;
            best = &e;
        }
    }
    return {v[best->apex], v[best->a], v[best->b], normal};
}

// A blank texture for pictures the program draws itself ("+" and its size class). Its users
// draw in the top half, but the block holds every row of its class so that no draw can read
// past it.
TimEntry* BlankTexture(std::array<TimEntry, kCacheEntries>& cache, std::string_view name) {
    bool fresh = false;
    TimEntry* e = CacheAcquire(cache, CacheKey(name), fresh);
    if (!e || !fresh) return e;
    if (name.size() < 2 || name[1] < '0' || name[1] > '9') {
        // The slot was already taken when the name turned out to lack a digit; a count of 0 gives
        // it back.
        e->refCount = 0;
        return nullptr;
    }
    e->sizeClass = int16_t(name[1] - '0');
    // A name starting "+7" gets 128 rows of 256 texels, 32768 bytes. MemAlloc zeroes them, so the
    // texture starts fully transparent.
    e->pixels = MemAlloc((size_t(1) << e->sizeClass) * kTexelsPerRow);
    return e;
}

}  // namespace

std::string CacheKey(std::string_view name) {
    size_t slash = platform::SjisFind(name, '\\');
    size_t lastSlash = std::string_view::npos;
    while (slash != std::string_view::npos) {
        lastSlash = slash;
        slash = platform::SjisFind(name, '\\', slash + 1);
    }
    // The dot is searched only behind the last backslash, so a dot in a folder name is not taken
    // for an extension. Of several dots the last one cuts: "A.B.TIM" becomes "a.b". Without a dot,
    // substr keeps the whole name.
    size_t from = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
    size_t dot = std::string_view::npos;
    for (size_t p = platform::SjisFind(name, '.', from); p != std::string_view::npos;
         p = platform::SjisFind(name, '.', p + 1))
        dot = p;
    return platform::SjisLower(name.substr(0, dot));
}

bool ReadTim(std::span<const uint8_t> bytes, TimEntry& out) {
    platform::ByteReader r(bytes);
    r.U32();  // identifier
    uint32_t flags = r.U32();
    if (flags & kTimHasColourTable) {
        // The length counts from the block's own start at byte 8, so 44 puts the image block at
        // byte 52. Comparing it with the file size first also keeps the addition from wrapping
        // where size_t has 32 bits.
        uint32_t clutLength = r.U32();
        // The colours come from the game palette; only the block's length matters.
        if (!r.Ok() || clutLength > bytes.size() || !r.Seek(8 + size_t(clutLength))) return false;
    }
    r.U32();  // image block length
    r.U16();  // x, y in frame-buffer memory
    r.U16();
    size_t rowBytes = size_t(r.U16()) * 2;
    uint32_t height = r.U16();
    if (!r.Ok()) return false;

    // Every texture gets whole 256-texel rows, as the rasterisers read them: a narrower image
    // is padded with transparent texels, a wider one cut at the row's end.
    int c = SizeClassForRows(height);
    size_t rows = size_t(1) << c;
    std::vector<uint8_t> work(rows * kTexelsPerRow, 0);
    auto image = bytes.subspan(r.Pos());
    for (size_t row = 0; row < rows; ++row) {
        // Source rows lie rowBytes apart, target rows 256: with 64-byte rows, row 2 moves from
        // offset 128 to 512. When the data runs out, the remaining texels stay zero.
        size_t start = row * rowBytes;
        if (start >= image.size()) break;
        size_t n = std::min({rowBytes, size_t(kTexelsPerRow), image.size() - start});
        std::memcpy(work.data() + row * kTexelsPerRow, image.data() + start, n);
    }
    out.sizeClass = int16_t(c);
    out.pixels = BlockFrom(work.data(), work.size());
    return true;
}

bool ReadTmd(std::span<const uint8_t> bytes, TmdEntry& out) {
    constexpr size_t kBase = 12;
    platform::ByteReader r(bytes);
    r.Skip(kBase);
    // Table offsets count from the end of the 12-byte header, so an offset of 28 means byte 40 of
    // the file.
    uint32_t vertexOffset = r.U32();
    uint32_t vertexCount = std::min<uint32_t>(r.U32() & 0xFFFF, kMaxModelVertices);
    uint32_t normalOffset = r.U32();
    uint32_t normalCount = std::min<uint32_t>(r.U32() & 0xFFFF, kMaxModelNormals);
    uint32_t primOffset = r.U32();
    uint32_t primCount = r.U32();
    r.U32();  // scale
    if (!r.Ok()) return false;

    std::vector<ShortVector> verts, norms;
    if (!ReadVectors(r, kBase + size_t(vertexOffset), vertexCount, verts)) return false;
    if (!ReadVectors(r, kBase + size_t(normalOffset), normalCount, norms)) return false;

    for (auto& slot : out.attach) slot = AttachTriangle{};

    std::vector<TmdPrim> prims;
    prims.reserve(kMaxModelPrims);
    constexpr uint32_t kTranslucent = 0x02000000, kDoubleSided = 0x00020000;
    constexpr uint32_t kMarker = 0x20000304, kFlatTextured = 0x24000507, kGouraudTextured = 0x34000609;
    // An unreachable primitive table gives a model without primitives rather than a failed load.
    // Likewise, a list that breaks off keeps the primitives read so far.
    if (!r.Seek(kBase + size_t(primOffset))) primCount = 0;
    for (uint32_t i = 0; i < primCount && prims.size() < kMaxModelPrims; ++i) {
        uint32_t header = r.U32();
        if (!r.Ok()) break;
        uint32_t kind = header & ~(kTranslucent | kDoubleSided);
        uint8_t flags = uint8_t(((header & kTranslucent) ? kPrimTranslucent : 0) |
                                ((header & kDoubleSided) ? kPrimDoubleSided : 0));
        // Bits 8 to 15 give the body length in 4-byte words: 0x24000507 has 5, so 20 bytes. Taking
        // the whole body from r first lets unknown kinds be skipped and the next header be found.
        uint32_t bodyBytes = ((header >> 8) & 0xFF) * 4;
        auto body = r.View(bodyBytes);
        if (!r.Ok()) break;
        platform::ByteReader b(body);
        // A primitive naming a vertex or normal the model does not have is left out.
        auto inRange = [&](std::span<const uint16_t> vs, std::span<const uint16_t> ns) {
            return std::all_of(vs.begin(), vs.end(), [&](uint16_t v) { return v < verts.size(); }) &&
                   std::all_of(ns.begin(), ns.end(), [&](uint16_t n) { return n < norms.size(); });
        };
        if (kind == kMarker) {
            uint8_t red = b.U8(), green = b.U8(), blue = b.U8();
            b.U8();
            uint16_t normal = b.U16();
            // The braces guarantee that the three reads run from left to right.
            std::array<uint16_t, 3> v{b.U16(), b.U16(), b.U16()};
            if (!b.Ok() || !inRange(v, std::span(&normal, 1))) continue;
            // Each colour channel counts only as zero or not: red with blue gives slot 3, green
            // alone slot 4. A later marker of the same colour replaces the earlier one, and no
            // marker is added to the drawn primitives.
            int slot = (green ? 4 : 0) + (red ? 2 : 0) + (blue ? 1 : 0);
            out.attach[slot] = MarkerFrame(v, normal, verts);
        } else if (kind == kFlatTextured || kind == kGouraudTextured) {
            TmdPrim p;
            uint16_t tsb = 0;
            for (int c = 0; c < 3; ++c) {
                p.corners[c].u = b.U8();
                p.corners[c].v = b.U8();
                uint16_t word = b.U16();  // colour table id, texture page, pad
                if (c == 1) tsb = word;
            }
            std::array<uint16_t, 3> v{}, n{};
            if (kind == kFlatTextured) {
                // The flat kind stores one normal ahead of its three vertices; the other kind
                // stores a normal and a vertex for each corner.
                n[0] = n[1] = n[2] = b.U16();
                for (auto& x : v) x = b.U16();
            } else {
                for (int c = 0; c < 3; ++c) {
                    n[c] = b.U16();
                    v[c] = b.U16();
                }
                flags |= kPrimPerCornerNormals;
            }
            if (!b.Ok() || !inRange(v, n)) continue;
            for (int c = 0; c < 3; ++c) {
                p.corners[c].vertex = v[c];
                p.corners[c].normal = n[c];
            }
            p.flags = flags;
            p.page = uint8_t(tsb & 0x1F);
            prims.push_back(p);
        }
    }

    out.vertexCount = uint16_t(verts.size());
    out.normalCount = uint16_t(norms.size());
    out.primCount = uint16_t(prims.size());
    out.vertices = BlockFrom(verts.data(), verts.size() * sizeof(ShortVector));
    out.normals = BlockFrom(norms.data(), norms.size() * sizeof(ShortVector));
    out.prims = BlockFrom(prims.data(), prims.size() * sizeof(TmdPrim));
    return true;
}

// The callback does nothing, so no blocks are freed here; emptying a cache that has loaded
// textures is the job of TimCacheFree.
void TimCacheInit() { CacheFreeAll(gTimCache, [](TimEntry&) {}); }
void TimCacheFree() { CacheFreeAll(gTimCache, FreeTimBlocks); }

TimEntry* TimLoad(std::string_view name) {
    if (!name.empty() && name[0] == '+') return BlankTexture(gTimCache, name);
    return CacheLoad(gTimCache, name, ".TIM", ReadTim, FreeTimBlocks);
}

int TimRelease(TimEntry* entry) { return CacheRelease(entry, FreeTimBlocks); }

void TmdCacheInit() { CacheFreeAll(gTmdCache, [](TmdEntry&) {}); }
void TmdCacheFree() { CacheFreeAll(gTmdCache, FreeTmdBlocks); }

TmdEntry* TmdLoad(std::string_view name) { return CacheLoad(gTmdCache, name, ".TMD", ReadTmd, FreeTmdBlocks); }

// The counterpart of TmdLoad: it passes the same block-freeing function, which covers all three
// blocks ReadTmd allocates.
int TmdRelease(TmdEntry* entry) { return CacheRelease(entry, FreeTmdBlocks); }

}  // namespace qv
