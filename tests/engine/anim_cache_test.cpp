/*
 * Checks how animation files are decoded, blended and cached. The first tests build files byte by
 * byte and pass them straight to ReadDiff and ReadMim, or call the sound-code and delta arithmetic
 * directly. The CharacterFiles tests write whole characters into a game folder, where MimLoad
 * finds a descriptor and pulls in the model, texture and difference files it names. Those parts
 * sit in separate caches with reference counts, which the last tests follow through loads,
 * releases and failed loads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/model_cache.h"
#include "platform/byte_reader.h"
#include "platform/byte_writer.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "tools/gamedata/model_files.h"

namespace qv {
namespace {

struct Bytes : platform::ByteWriterOf<Bytes> {
    Bytes& Vec(int16_t x, int16_t y, int16_t z) { return I16(x).I16(y).I16(z).U16(0); }
};

std::vector<ShortVector> Diffs(const DiffEntry& d, int n) {
    std::vector<ShortVector> out(n);
    std::memcpy(out.data(), MemLock(d.differences), n * sizeof(ShortVector));
    MemUnlock(d.differences);
    return out;
}

// A difference file is a key count, then blocks of object, start, n and n vectors. Blocks of
// another object are stepped over without using up a key, so reading goes on here until two blocks
// of object 0 are kept.
TEST(DiffRead, KeepsOnlyBlocksOfTheFirstObject) {
    Bytes f;
    f.U32(2);
    f.U32(0).U32(3).U32(2).Vec(1, 2, 3).Vec(4, 5, 6);  // key 0
    f.U32(1).U32(0).U32(1).Vec(9, 9, 9);                 // object 1: skipped, not counted
    f.U32(0).U32(7).U32(1).Vec(-1, -2, -3);              // key 1
    f.U32(0).U32(0).U32(1).Vec(8, 8, 8);                 // past K
    DiffEntry d;
    ASSERT_TRUE(ReadDiff(f.Data(), d));
    EXPECT_EQ(d.start[0], 3);
    EXPECT_EQ(d.start[1], 7);
    EXPECT_EQ(d.first[0], 0);
    EXPECT_EQ(d.first[1], 2);
    // Key k owns the differences from first[k] up to first[k + 1]: 0 to 2 and 2 to 3 here. Slots
    // after the last key repeat the total, which makes unused keys empty.
    for (int k = 2; k <= kMaxKeys; ++k) EXPECT_EQ(d.first[k], 3) << k;
    auto v = Diffs(d, 3);
    EXPECT_EQ(v[1], (ShortVector{4, 5, 6}));
    EXPECT_EQ(v[2], (ShortVector{-1, -2, -3}));
    MemFree(d.differences);
}

TEST(DiffRead, CountsAndStartsStayInsideTheirTables) {
    struct Case {
        const char* what;
        uint32_t keys, start, n;
        bool ok;
        int kept;
    } cases[] = {
        {"sixteen keys keep an end mark", 16, 0, 1, true, 16},
        {"more keys than the table: the first sixteen", 40, 0, 1, true, 16},
        {"past the 512 elements: clipped when blended", 1, 500, 13, true, 1},
        {"start far out", 1, 0x10000, 1, true, 1},
        {"more than 8192 differences", 1, 0, 9000, false, 0},
    };
    for (auto c : cases) {
        Bytes f;
        f.U32(c.keys);
        for (uint32_t k = 0; k < std::min(c.keys, 20u); ++k) {
            f.U32(0).U32(c.start).U32(c.n);
            for (uint32_t i = 0; i < c.n; ++i) f.Vec(1, 1, 1);
        }
        DiffEntry d;
        ASSERT_EQ(ReadDiff(f.Data(), d), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(d.first[c.kept], c.kept * c.n) << c.what;
        EXPECT_EQ(d.first[c.kept - 1], (c.kept - 1) * c.n) << c.what;
        // Starts are held to 16 bits: 0x10000 comes back as 65535 and does not wrap to 0, where it
        // would move the first vertices.
        EXPECT_EQ(d.start[0], std::min<uint32_t>(c.start, 0xFFFF)) << c.what;
        MemFree(d.differences);
    }
    // A block cut short by the end of the file ends the reading.
    Bytes cut;
    // The second block announces five vectors but holds one. The read still succeeds, and the
    // partial block adds nothing, so first[2] stays at 1.
    cut.U32(2).U32(0).U32(0).U32(1).Vec(1, 1, 1).U32(0).U32(0).U32(5).Vec(1, 1, 1);
    DiffEntry d;
    ASSERT_TRUE(ReadDiff(cut.Data(), d));
    EXPECT_EQ(d.first[1], 1);
    EXPECT_EQ(d.first[2], 1);
    MemFree(d.differences);
}

// After P the number begins at the fourth character, so P0112 gives 12; after M it begins at the
// second and 100 is added, so M7 gives 107. Reading stops at the first character that is no digit.
// No digits, another letter or a value as large as 99999999 give kNoSound.
TEST(SoundCode, Numbers) {
    struct Case {
        const char* code;
        uint16_t number;
    } cases[] = {{"Pxx12", 12}, {"P0112", 12}, {"M7", 107}, {"M", kNoSound}, {"", kNoSound},
                 {"Pab", kNoSound}, {"Qxx12", kNoSound}, {"M12x", 112}, {"Pxxq5", kNoSound},
                 {"P  99999999", kNoSound}};
    for (auto c : cases) EXPECT_EQ(SoundCodeNumber(c.code), c.number) << c.code;
}

// A descriptor written by hand: K keys of weights w(k, f), the names, two codes, events.
Bytes Mim(uint32_t keys, const char* model, const char* diff, const char* texture,
          int16_t (*weight)(int k, int f)) {
    Bytes m;
    m.U32(keys).U32(2).U32(40).U32(150);
    m.FixedText(model, 16).FixedText(diff, 16).FixedText(texture, 16);
    for (uint32_t k = 0; k < keys; ++k)
        for (int f = 0; f < 256; ++f) m.U16(uint16_t(weight(int(k), f)));
    m.FixedText("Pxx12", 16).FixedText("M7", 16);
    // Events are five rows of 256 bits, 32 bytes a row, lowest bit first. Byte 32 opens row 1,
    // where 0x05 sets frames 0 and 2; in byte 159, the last, 0x80 sets frame 255 of row 4.
    for (int i = 0; i < 160; ++i) m.U8(i == 32 ? 0x05 : i == 159 ? 0x80 : 0);
    return m;
}

int16_t KeyFrameWeight(int k, int f) { return int16_t(k * 1000 + f); }

// Only the last extension is dropped from a name: HERO.TMD becomes HERO, but HERO.X.TIM keeps
// HERO.X.
TEST(MimRead, FieldsWeightsAndEvents) {
    MimEntry e;
    ASSERT_TRUE(ReadMim(Mim(2, "HERO.TMD", "HERO", "HERO.X.TIM", KeyFrameWeight).Data(), e));
    EXPECT_EQ(e.keyCount, 2u);
    EXPECT_EQ(e.loopStart, 2u);
    EXPECT_EQ(e.loopEnd, 40u);
    EXPECT_EQ(e.speed, 150u);
    EXPECT_EQ(e.modelName, "HERO");
    EXPECT_EQ(e.diffName, "HERO");
    EXPECT_EQ(e.textureName, "HERO.X");
    EXPECT_EQ(e.sound1, 12);
    EXPECT_EQ(e.sound2, 107);
    const uint8_t* w = MemLock(e.weights);
    int16_t v;
    // Weights lie key after key, 256 two-byte values each, so key 1, frame 7 starts at byte 526.
    std::memcpy(&v, w + (256 + 7) * 2, 2);
    EXPECT_EQ(v, 1007);
    MemUnlock(e.weights);
    const uint8_t* ev = MemLock(e.events);
    for (int f = 0; f < 8; ++f) EXPECT_EQ(ev[256 + f], f == 0 || f == 2) << f;
    EXPECT_EQ(ev[4 * 256 + 255], 1);
    EXPECT_EQ(ev[4 * 256 + 254], 0);
    MemUnlock(e.events);
    MemFree(e.weights);
    MemFree(e.events);
}

TEST(MimRead, RefusedAndClampedFiles) {
    MimEntry e;
    EXPECT_FALSE(ReadMim(Mim(17, "A", "", "B", KeyFrameWeight).Data(), e));
    auto full = Mim(1, "A", "", "B", KeyFrameWeight).Data();
    EXPECT_FALSE(ReadMim(std::span(full).first(full.size() - 1), e));
    MemFree(e.weights);
    MemFree(e.events);
    // A file without keys is valid: its weight handle stays 0, but the events are still allocated
    // and must be freed.
    MimEntry zero;
    ASSERT_TRUE(ReadMim(Mim(0, "A", "", "B", KeyFrameWeight).Data(), zero));
    EXPECT_EQ(zero.weights, 0u);
    MemFree(zero.events);
    // A loop past the 256 frames is held inside them.
    Bytes far = Mim(0, "A", "", "B", KeyFrameWeight);
    platform::PutU32(far.Data().data() + 4, 900);
    platform::PutU32(far.Data().data() + 8, 1000);
    MimEntry clamped;
    ASSERT_TRUE(ReadMim(far.Data(), clamped));
    EXPECT_EQ(clamped.loopStart, 255u);
    EXPECT_EQ(clamped.loopEnd, 256u);
    MemFree(clamped.events);
}

// The product is shifted right by 12, so 4096 is a weight of one. The shift rounds toward minus
// infinity: -3 * 2048 is -1.5 after it and becomes -2. The sum wraps in 16 bits, so 32767 + 1
// gives -32768.
TEST(Deltas, WeightedShiftRoundsDown) {
    struct Case {
        int16_t start, diff, weight, want;
    } cases[] = {{10, 100, -4096, -90}, {0, 1, 2047, 0}, {0, 1, -1, -1}, {5, 7, 4096, 12},
                 {0, -3, 2048, -2}, {7, 1000, 0, 7}, {32767, 1, 4096, -32768}};
    for (auto c : cases) {
        ShortVector v{c.start, c.start, c.start}, d{c.diff, c.diff, c.diff};
        AddVertexDeltas(&v, &d, 1, c.weight);
        EXPECT_EQ(v, (ShortVector{c.want, c.want, c.want})) << c.diff << " x " << c.weight;
        ShortVector n{c.start, 0, 0};
        AddNormalDeltas(&n, &d, 1, c.weight);
        EXPECT_EQ(n.x, c.want);
    }
}

class CharacterFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path() / "CHR" / "A");
        std::filesystem::create_directories(dir_.path() / "CHR" / "B");
        platform::SetGameFolder(dir_.path());
        TmdCacheInit();
        TimCacheInit();
        VdfCacheInit();
        NdfCacheInit();
        MimCacheInit();
    }
    void TearDown() override {
        // Descriptors point into the other four caches, so theirs is emptied first, while those
        // entries still exist.
        MimCacheFree();
        VdfCacheFree();
        NdfCacheFree();
        TimCacheFree();
        TmdCacheFree();
    }
    // A failed ASSERT leaves only this helper; the calling test runs on, already marked as failed.
    void Write(const std::string& rel, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(gamedata::WriteFileBytes((dir_.path() / "CHR" / rel).string(), bytes));
    }
    // A two-key model: four vertices, key 0 moves vertices 1 and 2, key 1 moves vertex 3.
    void WriteTwoKeyModel(const std::string& folder) {
        gamedata::TmdModel m;
        m.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}};
        m.normals = {{0, 0, 4096}, {4096, 0, 0}};
        m.prims.push_back({gamedata::TmdPrimKind::Flat, {0, 1, 2}, {0, 0, 0}});
        Write(folder + "M.TMD", gamedata::WriteTmd(m));
        gamedata::TimImage t;
        t.height = 16;
        t.texels.assign(256 * 16, 3);
        Write(folder + "M.TIM", gamedata::WriteTim(t));
        // A block is object, first element, differences. Both files carry two keys to match the
        // descriptor; the second normal key is empty, so only key 0 moves a normal.
        Write(folder + "M.VDF", gamedata::WriteDiff({{0, 1, {{40, 0, 0}, {0, 40, 0}}}, {0, 3, {{0, 0, -100}}}}));
        Write(folder + "M.NDF", gamedata::WriteDiff({{0, 0, {{4096, 0, -4096}}}, {0, 1, {}}}));
    }
    qv::test::TempDir dir_;
};

Bytes TwoKeyMim(const char* diff) {
    return Mim(2, "M", diff, "M", [](int k, int f) -> int16_t {
        if (f == 0) return 0;
        if (f == 1) return k == 0 ? 4096 : 2048;
        return k == 0 ? -2048 : 4096;
    });
}

// ApplyKeyBlend adds to the buffers it is given, so the rest shape is copied in afresh for each
// call; blending in the cached arrays would pile one case onto the next.
std::vector<ShortVector> Blend(const MimEntry& mim, uint32_t time, std::vector<ShortVector>& normals) {
    std::vector<ShortVector> v(mim.tmd->vertexCount);
    std::memcpy(v.data(), MemLock(mim.tmd->vertices), v.size() * sizeof(ShortVector));
    MemUnlock(mim.tmd->vertices);
    normals.resize(mim.tmd->normalCount);
    std::memcpy(normals.data(), MemLock(mim.tmd->normals), normals.size() * sizeof(ShortVector));
    MemUnlock(mim.tmd->normals);
    ApplyKeyBlend(mim, time, v.data(), int(v.size()), normals.data(), int(normals.size()));
    return v;
}

TEST_F(CharacterFiles, TwoKeyBlend) {
    WriteTwoKeyModel("");
    Write("M.MIM", TwoKeyMim("M").Data());
    MimEntry* mim = MimLoad("M");
    ASSERT_NE(mim, nullptr);
    ASSERT_TRUE(HasKeyShapes(*mim));
    // Time is in hundredths of a frame, cut to a whole one: 199 is frame 1, with no mixing toward
    // frame 2. There vertex 1 moves by all of 40 to 140, and vertex 3 by half of -100 to 50. At
    // 250 key 0 counts -0.5, so vertex 1 goes to 80.
    struct Case {
        uint32_t time;
        std::vector<ShortVector> vertices;
        ShortVector normal0;
    } cases[] = {
        {50, {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}}, {0, 0, 4096}},
        {199, {{0, 0, 0}, {140, 0, 0}, {0, 140, 0}, {0, 0, 50}}, {4096, 0, 0}},
        {250, {{0, 0, 0}, {80, 0, 0}, {0, 80, 0}, {0, 0, 0}}, {-2048, 0, 6144}},
        {99999, {{0, 0, 0}, {80, 0, 0}, {0, 80, 0}, {0, 0, 0}}, {-2048, 0, 6144}},  // held at frame 255
    };
    for (const auto& c : cases) {
        std::vector<ShortVector> normals;
        EXPECT_EQ(Blend(*mim, c.time, normals), c.vertices) << c.time;
        EXPECT_EQ(normals[0], c.normal0) << c.time;
        EXPECT_EQ(normals[1], (ShortVector{4096, 0, 0})) << c.time;
    }
    EXPECT_EQ(MimRelease(mim), 0);
}

TEST_F(CharacterFiles, KeysReachingPastTheModelLoadAndAreClipped) {
    WriteTwoKeyModel("");
    // Key 0 runs one vertex past the model, key 1 starts far beyond it.
    Write("M.VDF", gamedata::WriteDiff({{0, 3, {{0, 0, -100}, {7, 7, 7}}}, {0, 600, {{1, 1, 1}}}}));
    Write("M.MIM", TwoKeyMim("M").Data());
    MimEntry* mim = MimLoad("M");
    ASSERT_NE(mim, nullptr);
    std::vector<ShortVector> normals;
    // At frame 1 vertex 3 takes the whole -100. The 7s would land on vertex 4 and key 1 on vertex
    // 600; the buffer holds four, so both are dropped.
    EXPECT_EQ(Blend(*mim, 150, normals),
              (std::vector<ShortVector>{{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 0}}));
    EXPECT_EQ(MimRelease(mim), 0);
}

TEST_F(CharacterFiles, PartsAreSharedCountedAndReleased) {
    WriteTwoKeyModel("A/");
    WriteTwoKeyModel("B/");
    Write("A/M.MIM", TwoKeyMim("M").Data());
    Write("A/S.MIM", TwoKeyMim("").Data());  // same model and texture, no key shapes
    Write("B/M.MIM", TwoKeyMim("M").Data());
    MimEntry* a = MimLoad("A\\M");
    MimEntry* s = MimLoad("A\\s");
    MimEntry* b = MimLoad("B\\M");
    ASSERT_TRUE(a && s && b);
    EXPECT_EQ(MimLoad("a\\m"), a);
    EXPECT_EQ(a->refCount, 2);
    EXPECT_NE(a, b);
    EXPECT_NE(a->tmd, b->tmd);  // equal names in two folders are two files
    EXPECT_EQ(a->tmd, s->tmd);
    // Counted per descriptor, not per MimLoad: a has two references but holds the model once, as
    // does s.
    EXPECT_EQ(a->tmd->refCount, 2);
    EXPECT_EQ(s->vdf, nullptr);
    EXPECT_EQ(s->ndf, nullptr);
    EXPECT_FALSE(HasKeyShapes(*s));
    TmdEntry* model = a->tmd;
    TimEntry* texture = a->tim;
    // The first two calls return the references left, and the second lets go of a's parts. One
    // release too many returns 1 and leaves the shared parts' counts alone.
    EXPECT_EQ(MimRelease(a), 0);
    EXPECT_EQ(MimRelease(a), 0);
    EXPECT_EQ(MimRelease(a), 1);
    EXPECT_EQ(model->refCount, 1);
    EXPECT_EQ(texture->refCount, 1);
    EXPECT_EQ(MimRelease(s), 0);
    // s was the last holder, so the buffers go and their handles read 0, while the entry itself
    // can still be read.
    EXPECT_EQ(model->refCount, 0);
    EXPECT_EQ(model->vertices, 0u);
    EXPECT_EQ(texture->pixels, 0u);
    EXPECT_EQ(MimRelease(nullptr), 0);
    EXPECT_EQ(MimRelease(b), 0);
}

TEST_F(CharacterFiles, MissingPartReleasesWhatWasLoaded) {
    WriteTwoKeyModel("");
    std::filesystem::remove(dir_.path() / "CHR" / "M.TIM");
    Write("M.MIM", TwoKeyMim("M").Data());
    Write("N.MIM", TwoKeyMim("NOSUCH").Data());
    // This extra reference keeps the model loaded, so a failed MimLoad that kept its own would
    // show as a count of 2.
    TmdEntry* model = TmdLoad("M");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(MimLoad("M"), nullptr);
    EXPECT_EQ(model->refCount, 1);
    Write("M.TIM", gamedata::WriteTim({256, 16, std::vector<uint8_t>(4096, 1)}));
    EXPECT_EQ(MimLoad("N"), nullptr);  // no such difference files
    EXPECT_EQ(model->refCount, 1);
    EXPECT_EQ(MimLoad("NONE"), nullptr);
    EXPECT_EQ(MimLoad(""), nullptr);
    EXPECT_EQ(TmdRelease(model), 0);
}

}  // namespace
}  // namespace qv
