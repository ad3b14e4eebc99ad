/*
 * Checks the pack reader, the pack writer and the LZSS codec against packs assembled byte by byte
 * here, so that reader and writer are not merely tested against each other. Tests that open
 * members write their files into a temporary game folder and ask for paths such as chr\abc.tmd,
 * where chr names chr.pak or, when there is no such pack, a plain folder. Open handles, loaded
 * packs and the game folder outlive a single call, so the order in SetUp and TearDown matters, and
 * tests that rewrite a pack release the loaded ones first. The codec tests at the end compare the
 * decoder with the encoder and with a slow ring model.
 */
#include "engine/pak.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "tools/gamedata/lzss.h"
#include "tools/gamedata/pak_writer.h"

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

// A literal turns into a string_view that ends at its first zero byte, so expected data containing
// zeros is written as a byte list instead.
Bytes B(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

// One directory entry as it lies in a pack file, before the name is scrambled.
struct RawEntry {
    std::string name;  // up to 32 bytes; shorter names are zero-padded
    int32_t offset, stored, full, compressed;
};

// Stores v low byte first whatever the host's byte order, so 100 becomes 0x64 0 0 0. Going through
// uint32_t lets the negative counts, offsets and sizes of the malformed packs be written as well.
// The four bytes must already exist in b.
void Put32(Bytes& b, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(uint32_t(v) >> (8 * k));
}

// count, the 48-byte entries with every name byte i of entry j stored as plain + i + j,
// then the members' bytes as given.
Bytes PackBytes(int32_t count, const std::vector<RawEntry>& entries, const Bytes& tail) {
    // The directory is sized by entries.size() while count is written as given, so a test can make
    // the two disagree. One entry ends at 4 + 48 = 52 and two end at 4 + 96 = 100, which is where
    // the first member's offset comes from in the tests below.
    Bytes b(4 + 48 * entries.size(), 0);
    Put32(b, 0, count);
    for (size_t j = 0; j < entries.size(); ++j) {
        size_t at = 4 + 48 * j;
        for (size_t i = 0; i < 32; ++i) {
            uint8_t plain = i < entries[j].name.size() ? uint8_t(entries[j].name[i]) : 0;
            // The sum wraps to a byte. The zero padding is scrambled too, so an unused name byte
            // is not zero in the file: byte 31 of entry 1 is stored as 0 + 31 + 1 = 32.
            b[at + i] = uint8_t(plain + i + j);
        }
        Put32(b, at + 32, entries[j].offset);
        Put32(b, at + 36, entries[j].stored);
        Put32(b, at + 40, entries[j].full);
        Put32(b, at + 44, entries[j].compressed);
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Flags 0x05: literal 'a', a reference to 4078 (where the 'a' went) of length 5 that
// reads back what it writes, literal 'b'.
const Bytes kRingStream = {0x05, 'a', 0xEE, 0xF2, 'b'};

class PakTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The game folder is shared by the whole process, so the old one is kept for TearDown to
        // put back.
        previous_ = platform::GameFolder();
        platform::SetGameFolder(dir_.path());
        PakInit();
        // Counted after PakInit, so that whatever blocks exist at this point are not taken for
        // leaks of the test.
        blocksBefore_ = platform::GlobalBlockCount();
    }
    void TearDown() override {
        // Several tests leave handles open on purpose, so cleaning up starts here. The block count
        // is compared only after PakFreeAll, which makes each test on this fixture a leak check
        // too.
        PakInit();
        PakFreeAll();
        EXPECT_EQ(platform::GlobalBlockCount(), blocksBefore_);
        platform::SetGameFolder(previous_);
    }
    void Write(const std::string& rel, const Bytes& bytes) {
        auto p = dir_.path() / rel;
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary that is closed at the end of this statement, so the bytes are
        // in the file before the caller opens it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // chr.pak: "abc.tmd" stored, "ring.bin" compressed.
    void WriteChrPak() {
        // The two entries end at 100, HELLO takes bytes 100 to 104, and the compressed stream
        // follows at 105 with 5 stored bytes that unpack to 7.
        Write("chr.pak", PackBytes(2, {{"abc.tmd", 100, 5, 5, 0}, {"ring.bin", 105, 5, 7, 1}},
                                   Bytes{'H', 'E', 'L', 'L', 'O', 0x05, 'a', 0xEE, 0xF2, 'b'}));
    }
    // Learns the size by seeking to the end and asking for the position, then reads from the
    // start. A null handle gives nullopt, so a failed open shows up as a mismatch in the caller's
    // comparison. The handle stays open, at its end.
    static std::optional<std::string> ReadAll(PakHandle h) {
        if (!h) return std::nullopt;
        PakSeek(h, 0, 2);
        std::string s(size_t(PakTell(h)), '\0');
        PakRewind(h);
        EXPECT_EQ(PakRead(s.data(), 1, s.size(), h), s.size());
        return s;
    }

    test::TempDir dir_;
    std::filesystem::path previous_;
    size_t blocksBefore_ = 0;
};

TEST_F(PakTest, HandMadePackServesStoredAndCompressedMembers) {
    WriteChrPak();
    // The pack and its entry are lower case on disk, so this also needs the lookup to ignore case.
    PakHandle a = PakOpen("CHR\\ABC.TMD", "rb");
    EXPECT_EQ(ReadAll(a), "HELLO");
    PakHandle ring = PakOpen("chr\\ring.bin", "rb");
    EXPECT_EQ(ReadAll(ring), "aaaaaab");
    EXPECT_NE(a, ring);
    PakClose(a);
    PakClose(ring);
    // Closing null has to be harmless, because callers may pass on the result of a failed open.
    PakClose(nullptr);
}

TEST_F(PakTest, SamePathTwiceIsTheSameHandle) {
    WriteChrPak();
    PakHandle a = PakOpen("chr\\abc.tmd", "rb");
    char c[3] = {};
    ASSERT_EQ(PakRead(c, 1, 2, a), 2u);
    PakHandle b = PakOpen("Chr\\Abc.Tmd", "rb");
    EXPECT_EQ(a, b);
    // The second open does not rewind: the first two bytes are gone, so this read gets positions 2
    // and 3. The third element of c stays zero and ends the string.
    ASSERT_EQ(PakRead(c, 1, 2, b), 2u);
    EXPECT_STREQ(c, "LL");
    // Reading the whole file meanwhile leaves the open handle where it was.
    EXPECT_EQ(PakReadWhole("chr\\abc.tmd"), B("HELLO"));
    EXPECT_EQ(PakTell(a), 4);
    // Opens are not counted, so one close ends the handle for both variables.
    PakClose(b);
    EXPECT_EQ(PakRead(c, 1, 1, a), 0u);  // the first close released it
}

TEST_F(PakTest, ReadAndSeekClampToTheFileFromMembersAndPlainFiles) {
    const std::string ten = "0123456789";
    Write("data.pak", PackBytes(1, {{"ten", 52, 10, 10, 0}}, B(ten)));
    Write("txt/ten", B(ten));
    // Each case seeks to start, then by offset and whence, and expects tell. Whence 2 counts back
    // from the end, so offset 2 gives 10 - 2 = 8 and 11 is clamped to 0. An unknown whence, 7
    // here, leaves the position at 3. With LONG_MAX from the current position, or LONG_MIN from
    // the end, a plain sum would overflow, yet both must stop at 10.
    struct Case {
        long start, offset;
        int whence;
        long tell;
    } cases[] = {
        {3, 0, 2, 10}, {3, 2, 2, 8}, {3, -4, 0, 0}, {3, 99, 0, 10},       {3, 4, 1, 7},
        {3, -9, 1, 0}, {3, 5, 7, 3}, {3, 11, 2, 0}, {3, LONG_MAX, 1, 10}, {3, LONG_MIN, 2, 10},
    };
    for (const char* path : {"data\\ten", "txt\\ten"}) {
        PakHandle h = PakOpen(path, "rb");
        ASSERT_NE(h, nullptr) << path;
        char buf[16];
        // The result counts bytes, not items: 4 * 3 = 12 are asked for and the 10 that exist are
        // returned, although the last item is incomplete.
        EXPECT_EQ(PakRead(buf, 4, 3, h), 10u) << path;
        EXPECT_EQ(PakTell(h), 10);
        EXPECT_EQ(PakRead(buf, 4, 3, h), 0u);
        PakRewind(h);
        // SIZE_MAX * 2 does not fit in size_t; the request must still be cut to the ten bytes
        // there are, which fit in buf.
        EXPECT_EQ(PakRead(buf, SIZE_MAX, 2, h), 10u);

        for (auto c : cases) {
            PakSeek(h, c.start, 0);
            EXPECT_EQ(PakSeek(h, c.offset, c.whence), 0);
            EXPECT_EQ(PakTell(h), c.tell) << path << " " << c.offset << " whence " << c.whence;
            // The next read starts at the position told.
            size_t got = PakRead(buf, 1, 1, h);
            EXPECT_EQ(got, c.tell < 10 ? 1u : 0u) << path;
            if (got) {
                EXPECT_EQ(buf[0], ten[size_t(c.tell)]) << path;
            }
        }
        PakRewind(h);
        EXPECT_EQ(PakTell(h), 0);
        PakClose(h);
    }
    char buf[1];
    EXPECT_EQ(PakRead(buf, 1, 1, nullptr), 0u);
    EXPECT_EQ(PakTell(nullptr), 0);
    EXPECT_EQ(PakSeek(nullptr, 1, 0), 0);
}

// The same line rules from a member and from a plain file.
TEST_F(PakTest, GetsSplitsLinesTheSameWayFromMembersAndPlainFiles) {
    // A call stores at most n + 1 characters, so n = 2 cuts abcdef into abc and def, and n = 0
    // still moves on by one. A carriage return is stored as a newline without ending the line, and
    // a line feed right after it ends the line without being stored again. If the limit falls
    // between the two, the next call gives an empty string, not null. Trailing bytes with no line
    // feed, like ef, are not returned.
    struct Case {
        std::string bytes;
        int n;
        std::vector<std::optional<std::string>> lines;
    } cases[] = {
        {"ab\r\ncd\n", 80, {"ab\n", "cd\n", std::nullopt}},
        {"ab\rcd\n", 80, {"ab\ncd\n", std::nullopt}},
        {"x\nef", 80, {"x\n", std::nullopt}},
        {"abcdef\n", 2, {"abc", "def", "\n", std::nullopt}},
        {"ab\r\n", 2, {"ab\n", "", std::nullopt}},
        {"\n\n", 0, {"\n", "\n", std::nullopt}},
    };
    for (const auto& c : cases) {
        // Every case reuses the name data.pak, so the pack loaded for the previous case has to go
        // before the file is replaced.
        PakInit();
        PakFreeAll();
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        Write("data.pak",
              PackBytes(1, {{"t.txt", 52, int32_t(c.bytes.size()), int32_t(c.bytes.size()), 0}},
                        B(c.bytes)));
        Write("txt/t.txt", B(c.bytes));
        for (const char* path : {"data\\t.txt", "TXT\\T.TXT"}) {
            PakHandle h = PakOpen(path, "rt");
            ASSERT_NE(h, nullptr) << path;
            for (const auto& want : c.lines) {
                char buf[96];
                // Filling the buffer with a letter shows whether PakGets writes the terminator
                // itself.
                std::memset(buf, 'Z', sizeof buf);
                char* got = PakGets(buf, c.n, h);
                if (!want) {
                    EXPECT_EQ(got, nullptr) << path << " " << c.bytes;
                } else {
                    ASSERT_EQ(got, buf) << path << " " << c.bytes;
                    EXPECT_EQ(std::string(buf), *want) << path << " " << c.bytes;
                }
            }
            char buf[4] = {'Z', 'Z', 'Z', 'Z'};
            PakRewind(h);
            // With n = -1 the limit of n + 1 characters is zero, so only the terminator is written
            // and the result is still buf, even though a line is waiting.
            EXPECT_EQ(PakGets(buf, -1, h), buf);
            EXPECT_EQ(buf[0], 0);
            PakClose(h);
        }
    }
}

TEST_F(PakTest, PlainFilesServeFoldersWithoutAPack) {
    WriteChrPak();
    Write("chr/zzz.tmd", B("plain"));
    Write("Map/Town.PTB", B("town"));
    Write("readme", B("r"));
    // A pack file's folder is never looked for as plain files.
    EXPECT_EQ(PakOpen("chr\\zzz.tmd", "rb"), nullptr);
    // The file on disk is Map/Town.PTB, so plain folders and files are matched without regard to
    // case as well.
    PakHandle m = PakOpen("MAP\\TOWN.ptb", "rb");
    EXPECT_EQ(ReadAll(m), "town");
    // One plain file at a time.
    EXPECT_EQ(PakOpen("readme", "rb"), nullptr);
    PakClose(m);
    EXPECT_EQ(ReadAll(PakOpen("readme", "rb")), "r");
    EXPECT_EQ(PakOpen("map\\none", "rb"), nullptr);
}

TEST_F(PakTest, LzssStreams) {
    // Each stream is packed as a compressed member, and want has the full size given in its entry.
    // Where the stream runs out early, the rest of the result must be zeros. In the wrapping case
    // 18 literals fill ring positions 4078 to 4095, then 0xFE 0xF1 refers to position 4094 with
    // length 4: it reads q and r, wraps to 0, and reads the q and r it has just written there.
    struct Case {
        const char* what;
        Bytes stream;
        int32_t full;
        Bytes want;
    } cases[] = {
        {"overlapping reference", kRingStream, 7, B("aaaaaab")},
        {"first reference reads the zero window", {0x00, 0x00, 0x00}, 3, Bytes(3, 0)},
        {"reference before the ring start",
         {0x02, 0x10, 0x00, 'q', 0x00, 0x01},
         5,
         {0, 0, 0, 'q', 0}},
        {"ring wraps",
         {0xFF, 'a', 'b', 'c', 'd', 'e', 'f',  'g', 'h', 0xFF, 'i', 'j',
          'k',  'l', 'm', 'n', 'o', 'p', 0x03, 'q', 'r', 0xFE, 0xF1},
         22,
         B("abcdefghijklmnopqrqrqr")},
        {"stream ends before a flag",
         {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
         10,
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0}},
        {"reference cut short", {0x01, 'a', 0xEE}, 4, {'a', 0, 0, 0}},
        {"output stops at the full size", {0x00, 0xEE, 0xFF}, 2, {0, 0}},
    };
    std::vector<RawEntry> entries;
    Bytes tail;
    int32_t count = int32_t(std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        // The offset is taken before the stream is appended, so the length of tail so far is where
        // this member begins.
        entries.push_back({"m" + std::to_string(k), int32_t(4 + 48 * count + tail.size()),
                           int32_t(cases[k].stream.size()), cases[k].full, 1});
        tail.insert(tail.end(), cases[k].stream.begin(), cases[k].stream.end());
    }
    Write("data.pak", PackBytes(count, entries, tail));
    for (size_t k = 0; k < std::size(cases); ++k) {
        auto got = PakReadWhole("data\\m" + std::to_string(k));
        ASSERT_TRUE(got) << cases[k].what;
        EXPECT_EQ(*got, cases[k].want) << cases[k].what;
    }
}

TEST_F(PakTest, MalformedDirectoriesAreRefused) {
    // Unless stated otherwise the pack is 4 + 48 + 1 = 53 bytes long with its single data byte at
    // 52. A stored size of 2 therefore ends at 54, one past the end, and an offset of 0x7FFFFFFF
    // would overflow 32 bits once the size is added.
    struct Case {
        const char* what;
        Bytes pack;
    } cases[] = {
        {"count larger than the file", PackBytes(3, {{"m", 52, 1, 1, 0}}, B("x"))},
        {"negative count", PackBytes(-1, {{"m", 52, 1, 1, 0}}, B("x"))},
        {"file shorter than the count", {1, 0}},
        {"stored member past the end", PackBytes(1, {{"m", 52, 2, 2, 0}}, B("x"))},
        {"negative offset", PackBytes(1, {{"m", -4, 1, 1, 0}}, B("x"))},
        {"offset past the end", PackBytes(1, {{"m", 0x7FFFFFFF, 1, 1, 0}}, B("x"))},
        {"negative full size", PackBytes(1, {{"m", 52, 1, -1, 0}}, B("x"))},
        {"compressed bytes past the end", PackBytes(1, {{"m", 52, 9, 1, 1}}, B("x"))},
        {"full size no stream could reach", PackBytes(1, {{"m", 52, 1, 0x7FFFFFFF, 1}}, B("x"))},
        {"negative stored size", PackBytes(1, {{"m", 52, -1, 1, 1}}, B("x"))},
    };
    for (const auto& c : cases) {
        PakInit();
        PakFreeAll();
        Write("data.pak", c.pack);
        // A plain file of the requested name exists, so a null result also proves that a refused
        // pack does not fall back to the folder.
        Write("data/m", B("x"));
        EXPECT_EQ(PakOpen("data\\m", "rb"), nullptr) << c.what;
    }
}

TEST_F(PakTest, NameWithoutTerminatorFillsTheEntry) {
    std::string full32(32, 'n');
    Write("data.pak", PackBytes(2, {{full32, 100, 1, 1, 0}, {"ok", 101, 1, 1, 0}}, B("xy")));
    // A run of 26 gives a path of 31 characters, one short of the length refused in
    // LimitsFailWithNull. It must not match the 32-byte name as a prefix, and the unterminated
    // name must not disturb the entry after it.
    EXPECT_EQ(PakOpen("data\\" + std::string(26, 'n'), "rb"), nullptr);
    EXPECT_EQ(ReadAll(PakOpen("data\\ok", "rb")), "y");
}

TEST_F(PakTest, ShiftJisNamesAreNeverSplitOrLoweredInsideACharacter) {
    // 0x83 0x5C has a trail byte that reads as '\'; 0x83 0x41 one that reads as 'A'.
    Write("\x83\x5C.pak", PackBytes(1, {{"\x83\x41.bin", 52, 2, 2, 0}}, B("ok")));
    // The separator is the third byte, not the 0x5C before it. Lowering 0x41 to 0x61 would change
    // the character and miss the entry, while the ASCII extension still has to be lowered.
    EXPECT_EQ(ReadAll(PakOpen("\x83\x5C\\\x83\x41.BIN", "rb")), "ok");
}

TEST_F(PakTest, LimitsFailWithNull) {
    std::vector<RawEntry> entries;
    // The nine entries share one data byte at 436, just behind the directory; members may overlap.
    for (int k = 0; k < 9; ++k) entries.push_back({"m" + std::to_string(k), 4 + 48 * 9, 1, 1, 0});
    Write("data.pak", PackBytes(9, entries, B("x")));
    for (int k = 0; k < 8; ++k) EXPECT_NE(PakOpen("data\\m" + std::to_string(k), "rb"), nullptr);
    EXPECT_EQ(PakOpen("data\\m8", "rb"), nullptr);
    // The eight handles above are never closed, and the opens below rely on their slots being free
    // again.
    PakInit();

    EXPECT_EQ(PakOpen("data\\" + std::string(27, 'a'), "rb"), nullptr);  // 32 characters
    for (int k = 0; k < 17; ++k) {
        std::string folder = "f" + std::to_string(k);
        Write(folder + ".pak", PackBytes(1, {{"m", 52, 1, 1, 0}}, B("x")));
        PakHandle h = PakOpen(folder + "\\m", "rb");
        EXPECT_EQ(h != nullptr, k < 16) << folder;
        // Closing each handle keeps the limit of eight open handles out of play, so the
        // seventeenth folder fails on the number of packs alone. Its null handle is passed here
        // too.
        PakClose(h);
    }
}

TEST_F(PakTest, WriterLaysOutTheDirectoryAsTheReaderExpects) {
    auto pak = gamedata::WritePak(
        {{"AB", B("x"), gamedata::PakStore::Stored}, {"c", B("yz"), gamedata::PakStore::Stored}});
    ASSERT_TRUE(pak);
    EXPECT_EQ(*pak, PackBytes(2, {{"ab", 100, 1, 1, 0}, {"c", 101, 2, 2, 0}}, B("xyz")));
    EXPECT_EQ((*pak)[52], 'c' + 1);  // second entry, first name byte
    EXPECT_EQ((*pak)[52 + 31], 32);  // its 32nd byte, behind the terminator

    std::string error;
    EXPECT_FALSE(gamedata::WritePak({{std::string(32, 'n'), B("x")}}, &error));
    // The names differ only in case and would become the same entry once lowered.
    EXPECT_FALSE(gamedata::WritePak({{"a", B("x")}, {"A", B("y")}}, &error));
    EXPECT_FALSE(gamedata::WritePak({{"", B("x")}}, &error));
}

// Random bytes over alphabets of 1 to 256 letters: from all matches to none.
TEST(Lzss, EncoderAndDecoderRoundTrip) {
    std::mt19937 rng(20261218);
    for (int round = 0; round < 60; ++round) {
        size_t size = rng() % (round < 10 ? 40 : 20000);
        unsigned letters = 1 + rng() % 256;
        Bytes data(size);
        for (auto& b : data) b = uint8_t(rng() % letters);
        Bytes packed = gamedata::LzssEncode(data);
        // In the worst case every byte is a literal and each group of eight costs one flag byte.
        // Nine bytes need two flag bytes, 11 in all, which is exactly 9 + 1 + 1.
        ASSERT_LE(packed.size(), size + size / 8 + 1);
        ASSERT_LE(uint64_t(size), LzssMaxDecodedSize(packed.size()));
        // The filler is not zero, so output the decoder failed to write does not pass for decoded
        // zeros.
        Bytes back(size, 0xCC);
        ASSERT_EQ(LzssDecode(packed, back), size) << round;
        ASSERT_EQ(back, data) << "round " << round << " letters " << letters;
        if (letters <= 4 && size > 1000) {
            EXPECT_LT(packed.size(), size / 2) << round;
        }
    }
}

// The stream as the format describes it: a 4096-byte ring of zeros with writing starting at
// 4078, flag bits low first (1 a literal), a reference 12 bits of ring position and 4 of
// length - 3, read byte by byte through the ring.
size_t RingDecode(const Bytes& in, Bytes& out) {
    std::vector<uint8_t> ring(4096, 0);
    size_t r = 4078, ip = 0, op = 0;
    unsigned flags = 0;
    int bits = 0;
    while (op < out.size()) {
        // A flag byte is fetched only while output is still wanted, and the loop ends quietly if
        // there is none.
        if (bits == 0) {
            if (ip >= in.size()) break;
            flags = in[ip++];
            bits = 8;
        }
        bool literal = flags & 1;
        flags >>= 1;
        --bits;
        if (literal) {
            if (ip >= in.size()) break;
            out[op++] = ring[r] = in[ip++];
            r = (r + 1) & 4095;
            continue;
        }
        // A reference needs both of its bytes; with one left it is dropped whole and nothing is
        // written for it.
        if (ip + 1 >= in.size()) break;
        // The first byte is the low part of the position and the high half of the second byte its
        // top four bits: 0xFE 0xF1 gives 0xFFE = 4094 and length 1 + 3 = 4.
        size_t p = in[ip] | size_t(in[ip + 1] & 0xF0) << 4, len = (in[ip + 1] & 15u) + 3;
        ip += 2;
        for (size_t k = 0; k < len && op < out.size(); ++k) {
            // The ring is updated within the copy, so a reference longer than its distance repeats
            // bytes it has just produced. If p equals r, it reads what was written 4096 bytes ago,
            // or a starting zero.
            out[op++] = ring[r] = ring[(p + k) & 4095];
            r = (r + 1) & 4095;
        }
    }
    return op;
}

// Streams no encoder makes: references into the starting zeros, overlapping runs, positions
// a whole ring back, input that stops inside a group, and outputs shorter or longer than the
// stream. What lies past the decoded bytes stays as it was.
TEST(Lzss, DecoderMatchesTheRingOnAnyStream) {
    std::mt19937 rng(22);
    for (int round = 0; round < 400; ++round) {
        Bytes in(rng() % (round < 100 ? 60 : 6000));
        // The chance of a literal in eighths: 0 plans nothing but references, 8 nothing but
        // literals.
        unsigned literalShare = rng() % 9;
        for (size_t i = 0; i < in.size(); ++i) {
            // Eight references and their flags take 1 + 16 = 17 bytes, so planned flags line up as
            // long as groups hold only references. Literals shorten a group, and later flags then
            // come from random bytes.
            if (i % 17 == 0) {
                uint8_t f = 0;
                for (int b = 0; b < 8; ++b) f = uint8_t(f | (rng() % 8 < literalShare ? 1 : 0) << b);
                in[i] = f;
            } else {
                in[i] = uint8_t(rng());
            }
        }
        // Near references now and then, so that recent bytes and short distances are read.
        for (size_t i = 1; i + 1 < in.size(); i += 2 + rng() % 5) {
            // Setting the high half puts the position in 3840 to 4095, around the place where
            // writing starts.
            if (rng() % 2) in[i + 1] = uint8_t((in[i + 1] & 0x0F) | 0xF0);
        }
        // Two input bytes yield at most 18 output bytes, so nine times the input is more than any
        // stream fills and the input runs out first. A quarter of the rounds use a small buffer,
        // where the output usually ends first.
        size_t cap = rng() % 4 == 0 ? rng() % 200 : in.size() * 9;
        Bytes want(cap, 0xA5), got(cap, 0xA5);
        size_t n = RingDecode(in, want);
        ASSERT_EQ(LzssDecode(in, got), n) << round;
        ASSERT_EQ(got, want) << round;
    }
}

TEST_F(PakTest, WriterAndReaderRoundTrip) {
    std::mt19937 rng(7);
    auto random = [&](size_t n, unsigned letters) {
        Bytes b(n);
        // With 256 letters the sum wraps, so every byte value can occur.
        for (auto& c : b) c = uint8_t('a' + rng() % letters);
        return b;
    };
    std::vector<gamedata::PakMember> members = {
        {"empty.bin", {}, gamedata::PakStore::Smaller},
        {"noise.bin", random(5000, 256), gamedata::PakStore::Smaller},
        {"noise.lz", random(3000, 256), gamedata::PakStore::Compressed},
        {"text.lst", random(70000, 3), gamedata::PakStore::Smaller},
        {"zeros.tbl", Bytes(65536, 0), gamedata::PakStore::Smaller},
        {"Upper.TIM", random(100, 2), gamedata::PakStore::Stored},
    };
    auto pak = gamedata::WritePak(members);
    ASSERT_TRUE(pak);
    Write("data.pak", *pak);
    auto listing = gamedata::ReadPakDirectory(*pak);
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), members.size());
    // Smaller keeps the empty and the noise member stored, since encoding would not shrink them,
    // while Compressed forces it on noise of the same kind.
    const bool compressed[] = {false, false, true, true, true, false};
    for (size_t k = 0; k < members.size(); ++k) {
        EXPECT_EQ((*listing)[k].compressed, compressed[k]) << members[k].name;
        EXPECT_EQ(PakReadWhole("DATA\\" + members[k].name), members[k].bytes) << members[k].name;
    }
    // With the longest reference, 18 bytes, 65536 zeros take 3641 references and 456 flag bytes,
    // 7738 in all. The limit of 8192 thus fails an encoder that settles for much shorter matches.
    EXPECT_LT((*listing)[4].stored, 65536 / 8);
}

}  // namespace
}  // namespace qv
