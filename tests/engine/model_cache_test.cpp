/*
 * Builds TIM images and TMD models byte by byte and checks what the readers make of them, then
 * checks the texture cache that hands out shared entries by name. The readers put their results
 * into memory blocks reached by handles, which the tests copy out through a lock and free
 * themselves. Cache tests instead bracket their work with TimCacheInit and TimCacheFree, and count
 * references in between.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/model_cache.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"

namespace qv {
namespace {

// Little-endian bytes written by hand, field by field.
using Bytes = platform::ByteWriter;

// MemLock is called twice to form the two iterators, so two unlocks are needed to bring the lock
// count back.
std::vector<uint8_t> Pixels(MemHandle h) {
    std::vector<uint8_t> out(MemLock(h), MemLock(h) + MemSize(h));
    MemUnlock(h);
    MemUnlock(h);
    return out;
}

// An 8-bit TIM whose texel at (x, y) is 1 + y (rows of 2 * w16 bytes).
std::vector<uint8_t> Tim(uint16_t w16, uint16_t h, bool clut) {
    Bytes t;
    t.U32(0x10).U32(clut ? 0x09 : 0x01);
    // The palette block's length covers its own 12-byte header plus 16 two-byte colours, 44 in
    // all.
    if (clut) t.U32(12 + 32).U16(0).U16(0).U16(16).U16(1).Fill(32, 0xEE);
    // Width is stored in 16-bit units of two texels each, so 128 means a row of 256.
    t.U32(12 + w16 * 2 * h).U16(0).U16(0).U16(w16).U16(h);
    for (int y = 0; y < h; ++y) t.Fill(size_t(w16) * 2, uint8_t(1 + y));
    return t.Data();
}

// The class is the exponent of the smallest power of two strictly above the height: 15 rows give 4
// (16 rows), but 16 rows give 5 (32 rows), and 200 give 8.
TEST(TimRead, RowsAndSizeClass) {
    struct Case {
        uint16_t w16, h;
        bool clut;
        int sizeClass;
    } cases[] = {
        {128, 16, false, 5}, {128, 16, true, 5}, {128, 15, false, 4}, {128, 64, false, 7},
        {128, 200, true, 8},  {128, 32, false, 6},
    };
    for (auto c : cases) {
        TimEntry e;
        ASSERT_TRUE(ReadTim(Tim(c.w16, c.h, c.clut), e)) << c.h;
        EXPECT_EQ(e.sizeClass, c.sizeClass) << c.h;
        auto px = Pixels(e.pixels);
        size_t rows = size_t(1) << c.sizeClass;
        ASSERT_GE(px.size(), rows * 256);
        for (size_t y = 0; y < rows; ++y) {
            uint8_t want = y < c.h ? uint8_t(1 + y) : 0;  // rows past the file stay zero
            // Checking the first and last texel of a row shows that rows start at the right place
            // and are filled to the end.
            ASSERT_EQ(px[y * 256], want) << c.h << " row " << y;
            ASSERT_EQ(px[y * 256 + 255], want) << c.h << " row " << y;
        }
        MemFree(e.pixels);
    }
}

// Both images have 20 rows, hence class 5 and 32 stored rows of 256 texels.
TEST(TimRead, NarrowAndWideImagesKeepWholeRows) {
    // 64 texels wide: each row is padded to 256 with transparent texels.
    TimEntry narrow;
    ASSERT_TRUE(ReadTim(Tim(32, 20, false), narrow));
    auto px = Pixels(narrow.pixels);
    ASSERT_GE(px.size(), 32u * 256);
    EXPECT_EQ(px[1 * 256 + 63], 2);
    EXPECT_EQ(px[1 * 256 + 64], 0);
    MemFree(narrow.pixels);
    // 1024 texels wide: each row is cut at 256; the next row still starts at its own place.
    TimEntry wide;
    ASSERT_TRUE(ReadTim(Tim(512, 20, false), wide));
    px = Pixels(wide.pixels);
    // The block is sized for the cut rows, not for the 1024 texels of the file.
    EXPECT_EQ(px.size(), MemRoundedSize(32 * 256));
    EXPECT_EQ(px[3 * 256 + 255], 4);
    MemFree(wide.pixels);
}

TEST(TimRead, TruncatedHeadersAreRefused) {
    auto full = Tim(128, 16, true);
    // The cuts fall in the file header, in the palette header, in the palette (50 of the 52 bytes
    // before the image block) and one byte short of the image header's end.
    for (size_t n : {size_t(0), size_t(7), size_t(11), size_t(50), size_t(8 + 44 + 11)}) {
        TimEntry e;
        EXPECT_FALSE(ReadTim(std::span(full).first(n), e)) << n;
    }
    Bytes hugeClut;
    // A palette length that defeats 32-bit sums: 8 + 0xFFFFFFF0 + 12 would wrap round to 4 and
    // seem to fit.
    hugeClut.U32(0x10).U32(0x09).U32(0xFFFFFFF0);
    TimEntry e;
    EXPECT_FALSE(ReadTim(hugeClut.Data(), e));
}

// In these names the digit after the plus sign is the size class, and the rest only tells one
// texture from another.
TEST(TimCache, BlankTexturesAreCountedAndFreed) {
    TimCacheInit();
    TimEntry* a = TimLoad("+6_0000001a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sizeClass, 6);
    // All 64 rows of the class, so the rasterisers' row wrap stays inside the block.
    EXPECT_GE(MemSize(a->pixels), 64u * 256);
    // Upper and lower case meet in the same entry, which gains a reference instead of a second
    // block.
    EXPECT_EQ(TimLoad("+6_0000001A"), a);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_NE(TimLoad("+6_0000001b"), a);
    EXPECT_EQ(TimRelease(a), 0);
    EXPECT_NE(a->pixels, 0u);
    EXPECT_EQ(TimRelease(a), 0);
    // The block goes with the last reference, while the entry itself stays readable. One more
    // release then reports 1 and changes no count.
    EXPECT_EQ(a->pixels, 0u);
    EXPECT_EQ(TimRelease(a), 1);
    EXPECT_EQ(TimRelease(nullptr), 0);
    EXPECT_EQ(TimLoad(""), nullptr);
    EXPECT_EQ(TimLoad("+x"), nullptr);
    EXPECT_EQ(TimLoad("NOSUCH"), nullptr);
    TimCacheFree();
}

TEST(TimCache, FullCacheGivesNull) {
    TimCacheInit();
    // Each name is different, so each load takes up an entry of its own.
    for (int i = 0; i < kCacheEntries; ++i) ASSERT_NE(TimLoad("+4_" + std::to_string(i)), nullptr);
    EXPECT_EQ(TimLoad("+4_new"), nullptr);
    EXPECT_NE(TimLoad("+4_7"), nullptr);  // a hit needs no free entry
    TimCacheFree();
}

// Keys are lower case and lose the extension but keep the folder. A dot in the folder part, as in
// v1.2, is no extension, and long names are not shortened.
TEST(CacheKeyTest, FolderCaseAndExtension) {
    EXPECT_EQ(CacheKey("a\\X"), "a\\x");
    EXPECT_NE(CacheKey("a\\X"), CacheKey("b\\x"));
    EXPECT_EQ(CacheKey("Hero.Tim"), "hero");
    EXPECT_EQ(CacheKey("v1.2\\DOOR"), "v1.2\\door");
    EXPECT_EQ(CacheKey("LONGNAME_0123456789"), "longname_0123456789");
}

// TMD bytes: header, the first object's table entry, primitives, vertices, normals.
struct Tmd {
    std::vector<std::array<int16_t, 3>> verts, norms;
    Bytes prims;
    // Counted apart from the bytes, so a test can make the two disagree.
    uint32_t primCount = 0;

    // Appends 24 bytes: header, three texture coordinate words, then the shared normal ahead of
    // the three vertices. Only the low five bits of 0x1F5 come back as the page, 0x15. Bits in
    // extra are merged into the header.
    Tmd& Flat(std::array<uint16_t, 3> v, uint16_t n, uint32_t extra = 0) {
        prims.U32(0x24000507 | extra).U8(1).U8(2).U16(0).U8(3).U8(4).U16(0x1F5).U8(5).U8(6).U16(0);
        prims.U16(n).U16(v[0]).U16(v[1]).U16(v[2]);
        ++primCount;
        return *this;
    }
    // Here each corner has its own normal, written before its vertex.
    Tmd& Gouraud(std::array<uint16_t, 3> v, std::array<uint16_t, 3> n, uint32_t extra = 0) {
        prims.U32(0x34000609 | extra).U8(7).U8(8).U16(0).U8(9).U8(10).U16(0x2A).U8(11).U8(12).U16(0);
        for (int c = 0; c < 3; ++c) prims.U16(n[c]).U16(v[c]);
        ++primCount;
        return *this;
    }
    // An untextured triangle whose colour picks the attachment slot.
    Tmd& Marker(uint8_t r, uint8_t g, uint8_t b, std::array<uint16_t, 3> v, uint16_t n) {
        prims.U32(0x20000304).U8(r).U8(g).U8(b).U8(0x20).U16(n).U16(v[0]).U16(v[1]).U16(v[2]);
        ++primCount;
        return *this;
    }
    // The word count has to agree with the length byte in the header (5 in 0x24010507), or the
    // primitives after it would be read from the wrong place.
    Tmd& Other(uint32_t header, size_t words) {
        prims.U32(header).Fill(words * 4, 0xAB);
        ++primCount;
        return *this;
    }
    std::vector<uint8_t> Build() const {
        Bytes t;
        t.U32(0x41).U32(0).U32(1);
        // Offsets count from the object table, which follows the 12-byte file header. The table
        // entry is 28 bytes long, so offset 28 is file byte 40.
        uint32_t primOff = 28, vertOff = primOff + uint32_t(prims.Size());
        uint32_t normOff = vertOff + uint32_t(verts.size() * 8);
        t.U32(vertOff).U32(uint32_t(verts.size())).U32(normOff).U32(uint32_t(norms.size()));
        t.U32(primOff).U32(primCount).U32(0);
        t.Data().insert(t.Data().end(), prims.Data().begin(), prims.Data().end());
        for (auto& v : verts) t.U16(uint16_t(v[0])).U16(uint16_t(v[1])).U16(uint16_t(v[2])).U16(0);
        for (auto& v : norms) t.U16(uint16_t(v[0])).U16(uint16_t(v[1])).U16(uint16_t(v[2])).U16(0);
        return t.Data();
    }
};

std::vector<TmdPrim> Prims(const TmdEntry& e) {
    std::vector<TmdPrim> out(e.primCount);
    std::memcpy(out.data(), MemLock(e.prims), out.size() * sizeof(TmdPrim));
    MemUnlock(e.prims);
    return out;
}

// The handles in the entry are left as they were, so it must be read anew before its next use.
void FreeModel(TmdEntry& e) {
    MemFree(e.vertices);
    MemFree(e.normals);
    MemFree(e.prims);
}

// Of the eight primitives two are kept for drawing and two become attachment slots. The rest are
// dropped, either for their kind or for an index out of range, without failing the whole model.
TEST(TmdRead, TrianglesMarkersAndSkippedPrimitives) {
    Tmd t;
    t.verts = {{0, 0, 5}, {10, 0, 6}, {0, 1, 7}, {3, 3, 3}};
    t.norms = {{0, 0, 4096}, {4096, 0, 0}};
    t.Flat({0, 1, 2}, 1, 0x02000000);                    // translucent flat
    t.Other(0x24010507, 5);                              // light-off textured: skipped
    t.Gouraud({2, 1, 0}, {1, 0, 1}, 0x00020000);         // double-sided Gouraud
    t.Marker(0, 255, 255, {0, 1, 2}, 1);                 // slot 5
    t.Marker(0, 0, 0, {3, 1, 2}, 0);                     // slot 0
    t.Flat({0, 1, 4}, 0);                                // vertex 4 does not exist
    t.Gouraud({0, 1, 2}, {0, 2, 0});                     // normal 2 does not exist
    t.Other(0x40000201, 2);                              // a line: skipped
    TmdEntry e;
    ASSERT_TRUE(ReadTmd(t.Build(), e));
    EXPECT_EQ(e.vertexCount, 4);
    EXPECT_EQ(e.normalCount, 2);
    ASSERT_EQ(e.primCount, 2);
    auto p = Prims(e);
    EXPECT_EQ(p[0].flags, kPrimTranslucent);
    EXPECT_EQ(p[0].page, 0x15);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(p[0].corners[c].vertex, c);
        // A flat triangle's single normal is copied to all three corners.
        EXPECT_EQ(p[0].corners[c].normal, 1);
        EXPECT_EQ(p[0].corners[c].u, 1 + 2 * c);
        EXPECT_EQ(p[0].corners[c].v, 2 + 2 * c);
    }
    EXPECT_EQ(p[1].flags, kPrimPerCornerNormals | kPrimDoubleSided);
    EXPECT_EQ(p[1].page, 0x0A);
    EXPECT_EQ(p[1].corners[0].vertex, 2);
    EXPECT_EQ(p[1].corners[1].normal, 0);
    EXPECT_EQ(p[1].corners[2].u, 11);
    // (0,0) (10,0) (0,1): the shortest edge is vertex 0 to vertex 2, vertex 1 is the apex.
    EXPECT_EQ(e.attach[5].apex, 1);
    EXPECT_EQ(e.attach[5].a, 0);
    EXPECT_EQ(e.attach[5].b, 2);
    EXPECT_EQ(e.attach[5].normal, 1);
    EXPECT_EQ(e.attach[0].normal, 0);
    // 0xFFFF marks an unused slot, since 0 is a valid normal index, as slot 0 shows.
    for (int s : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(e.attach[s].normal, 0xFFFF) << s;
    FreeModel(e);
}

// Each non-zero channel sets one bit, whatever its strength: blue 1, red 2, green 4. So (0, 255,
// 255) gives 4 + 1 = 5.
TEST(TmdRead, MarkerSlotsFromColours) {
    struct Case {
        uint8_t r, g, b;
        int slot;
    } cases[] = {{0, 0, 0, 0}, {0, 0, 9, 1}, {1, 0, 0, 2}, {1, 0, 1, 3},
                 {0, 5, 0, 4}, {0, 255, 255, 5}, {255, 255, 0, 6}, {1, 1, 1, 7}};
    for (auto c : cases) {
        Tmd t;
        t.verts = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
        t.norms = {{0, 0, 4096}};
        t.Marker(c.r, c.g, c.b, {0, 1, 2}, 0);
        TmdEntry e;
        ASSERT_TRUE(ReadTmd(t.Build(), e));
        EXPECT_EQ(e.primCount, 0);
        for (int s = 0; s < kAttachSlots; ++s) EXPECT_EQ(e.attach[s].normal == 0, s == c.slot) << c.slot;
        // Equal edges 0-2 and 0-1: the tie goes to edge (0, 2).
        EXPECT_EQ(e.attach[c.slot].apex, 1);
        FreeModel(e);
    }
}

TEST(TmdRead, LimitsOfCountsAndPrimitives) {
    Tmd t;
    t.verts.assign(600, {1, 2, 3});
    t.norms.assign(520, {0, 0, 4096});
    // The modulo keeps vertex indices below 512, so no triangle is lost to a bad index and only
    // the primitive limit is at work.
    for (int i = 0; i < 600; ++i) t.Flat({uint16_t(i % 512), 1, 2}, 0);
    TmdEntry e;
    ASSERT_TRUE(ReadTmd(t.Build(), e));
    EXPECT_EQ(e.vertexCount, 512);
    EXPECT_EQ(e.normalCount, 512);
    ASSERT_EQ(e.primCount, 511);
    EXPECT_EQ(Prims(e)[510].corners[0].vertex, 510);
    FreeModel(e);

    // Vertex 600 of a model cut to 512 is left out with its primitive.
    Tmd cut = t;
    cut.Flat({599, 1, 2}, 0);
    // Removes the first 600 triangles of 24 bytes, leaving just the added one, which the limit of
    // 511 would otherwise have hidden.
    cut.prims.Data().erase(cut.prims.Data().begin(), cut.prims.Data().begin() + 600 * 24);
    cut.primCount = 1;
    ASSERT_TRUE(ReadTmd(cut.Build(), e));
    EXPECT_EQ(e.primCount, 0);
    FreeModel(e);
}

TEST(TmdRead, TruncatedFilesAreRefusedOrCut) {
    Tmd t;
    t.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    t.norms = {{0, 0, 4096}};
    t.Flat({0, 1, 2}, 0).Flat({2, 1, 0}, 0);
    auto full = t.Build();
    TmdEntry e;
    // Header and table entry together take 40 bytes.
    EXPECT_FALSE(ReadTmd(std::span(full).first(39), e));         // table entry cut
    EXPECT_FALSE(ReadTmd(std::span(full).first(full.size() - 1), e));  // normals cut
    // Primitives claim more than the file holds: the ones present are kept.
    Bytes b;
    b.Data() = full;
    // The primitive count lies 20 bytes into the table entry, after five 32-bit fields.
    platform::PutU32(b.Data().data() + 12 + 20, 1000);
    ASSERT_TRUE(ReadTmd(b.Data(), e));
    EXPECT_EQ(e.primCount, 2);
    FreeModel(e);
    // Offsets far outside the file.
    platform::PutU32(b.Data().data() + 12, 0xFFFFFFF0);
    EXPECT_FALSE(ReadTmd(b.Data(), e));
}

}  // namespace
}  // namespace qv
