/*
 * Checks the fixed byte layouts in which characters, actors and the whole party are stored, and
 * the party functions that work on the same data. The test bytes are placed by hand at literal
 * offsets, so a mistake made alike in reader and writer still shows, which a plain round trip
 * would miss. PartyTest sets up what the block reader and the equipment and leader functions
 * share: the item catalogue, the user model list, and the arrays PartyActors, PartyMotion and
 * CharacterRoster, which are indexed by character id.
 */
#include "field/roster.h"

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <string>

#include "engine/lists.h"
#include "field/items.h"
#include "platform/byte_reader.h"

namespace qv {
namespace {

using platform::ByteReader;

// A record laid out by hand: each field gets a value that names its offset.
std::vector<uint8_t> HandMadeCharacter() {
    std::vector<uint8_t> b(128, 0);
    auto u16 = [&](size_t off, uint16_t v) { platform::PutU16(&b[off], v); };
    auto u32 = [&](size_t off, uint32_t v) { platform::PutU32(&b[off], v); };
    u16(0, 3);
    u16(2, 0x0102);
    u16(4, 0x0304);
    u16(6, 55);
    u16(8, 60);
    u16(10, 7);
    u16(12, 9);
    u16(14, 12);
    u32(16, 1000);
    u32(20, 900);
    u32(24, 1300);
    u32(28, 0x80000001u);
    for (int k = 0; k < 6; ++k) u16(32 + 2 * k, uint16_t(10 + k));
    for (int k = 0; k < 6; ++k) u16(44 + 2 * k, uint16_t(20 + k));
    for (int k = 0; k < 6; ++k) u16(56 + 2 * k, uint16_t(30 + k));
    for (int k = 0; k < 5; ++k) u16(68 + 2 * k, uint16_t(40 + k));
    for (int k = 0; k < 5; ++k) u16(78 + 2 * k, uint16_t(500 + k));
    // 0xFFF0 is -16 as a signed 16-bit value. Defence stands before attack in this record, the
    // reverse of the row order in the item file.
    for (int k = 0; k < 8; ++k) u16(88 + 2 * k, uint16_t(0xFFF0 + k));  // negative defence
    for (int k = 0; k < 8; ++k) u16(104 + 2 * k, uint16_t(60 + k));
    u32(120, 1);
    u32(124, 1);
    return b;
}

TEST(CharacterRecordTest, ReadsEveryFieldAtItsOffsetAndWritesTheSameBytes) {
    auto bytes = HandMadeCharacter();
    ByteReader in(bytes);
    CharacterRecord r;
    ASSERT_TRUE(ReadCharacterRecord(in, r));
    EXPECT_EQ(r.id, 3);
    EXPECT_EQ(r.status, 0x0102);
    EXPECT_EQ(r.spare, 0x0304);
    EXPECT_EQ(r.hp, 55);
    EXPECT_EQ(r.maxHp, 60);
    EXPECT_EQ(r.mp, 7);
    EXPECT_EQ(r.maxMp, 9);
    EXPECT_EQ(r.level, 12);
    EXPECT_EQ(r.exp, 1000);
    EXPECT_EQ(r.expLevelStart, 900);
    EXPECT_EQ(r.expNext, 1300);
    EXPECT_EQ(r.flags, 0x80000001u);
    EXPECT_EQ(r.base[kInt], 15);
    EXPECT_EQ(r.combat[kMgr], 25);
    EXPECT_EQ(r.weapon[kHand], 35);
    EXPECT_EQ(r.magic[kSaturn], 44);
    EXPECT_EQ(r.equip[kSlotRight], 504);
    EXPECT_EQ(r.typeDefence[0], -16);
    EXPECT_EQ(r.typeAttack[7], 67);
    EXPECT_EQ(r.frontRow, 1);
    EXPECT_EQ(r.enemyMark, 1);

    std::array<uint8_t, 128> out{};
    WriteCharacterRecord(r, out);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bytes);
}

TEST(CharacterRecordTest, ShortInputIsRefusedAndLeavesTheRecord) {
    auto bytes = HandMadeCharacter();
    bytes.pop_back();
    ByteReader in(bytes);
    CharacterRecord r;
    // The marker 77 shows that a failed read leaves the record alone, even when only the last of
    // the 128 bytes is missing.
    r.hp = 77;
    EXPECT_FALSE(ReadCharacterRecord(in, r));
    EXPECT_EQ(r.hp, 77);
}

TEST(CharacterRecordTest, FieldAccessByOffset) {
    auto bytes = HandMadeCharacter();
    ByteReader in(bytes);
    CharacterRecord r;
    ASSERT_TRUE(ReadCharacterRecord(in, r));
    // A field has to end within the 128 bytes: (124, 4) just fits, while (125, 4) and (127, 2) run
    // over and read as 0, as does the odd width 3. (122, 2) is 0 for another reason: it is the
    // high half of the little-endian 1 stored at 120.
    struct Case {
        int offset, width;
        uint32_t value;
    } cases[] = {
        {6, 2, 55},  {16, 4, 1000}, {122, 2, 0}, {124, 4, 1}, {126, 2, 0},
        {127, 2, 0}, {128, 2, 0},   {-2, 2, 0},  {125, 4, 0}, {6, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadCharacterField(r, c.offset, c.width), c.value) << c.offset << "," << c.width;

    CharacterRecord before = r;
    // A write that would pass the end is dropped whole: 126 + 4 = 130, so not even the two bytes
    // that fit are changed.
    WriteCharacterField(r, 127, 2, 0xFFFF);
    WriteCharacterField(r, 126, 4, 0xFFFF);
    EXPECT_EQ(r, before);
    // mp is a signed 16-bit field, so 0xFFFF reads back as -1.
    WriteCharacterField(r, 10, 2, 0xFFFF);
    EXPECT_EQ(r.mp, -1);
}

TEST(ActorRecordTest, ImageLayoutAndPointerNeverRead) {
    std::vector<uint8_t> b(40, 0);
    // The first four bytes are the slot of a pointer. Reading ignores the stored value and keeps
    // the live pointer; writing puts zero there, so the expected bytes are cleared in that place
    // before the comparison.
    platform::PutU32(&b[0], 0xDEADBEEF);
    b[4] = 1, b[5] = 2, b[6] = 3, b[7] = 4, b[8] = 5, b[9] = 6, b[10] = 7, b[11] = 8;
    platform::PutU16(&b[12], 0x1234);
    platform::PutU16(&b[14], 0x5678);
    b[16] = 9, b[17] = 10, b[18] = 11, b[19] = 12;
    platform::PutU16(&b[20], 2);
    platform::PutU16(&b[22], 1);
    platform::PutU32(&b[24], 1);
    platform::PutU32(&b[28], 3);
    platform::PutU32(&b[32], 2);
    platform::PutU32(&b[36], 0xFFFFFFFF);

    ActorRecord a;
    a.object = reinterpret_cast<SceneObject*>(&b);  // only compared, never used
    SceneObject* live = a.object;
    ByteReader in(b);
    ASSERT_TRUE(ReadActorRecord(in, a));
    EXPECT_EQ(a.object, live);
    EXPECT_EQ(a.cell, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(a.walkMode, 4);
    EXPECT_EQ(a.facing, 5);
    EXPECT_EQ(a.modelName, 6);
    EXPECT_EQ(a.variant, 7);
    EXPECT_EQ(a.conditionType, 8);
    EXPECT_EQ(a.operandA, 0x1234);
    EXPECT_EQ(a.operandB, 0x5678);
    EXPECT_EQ(a.targetCell, (std::array<uint8_t, 3>{9, 10, 11}));
    EXPECT_EQ(a.targetYaw, 12);
    EXPECT_EQ(a.speedClass, 2);
    EXPECT_EQ(a.glide, 1);
    EXPECT_EQ(a.hidden, 1);
    EXPECT_EQ(a.walkState, 3);
    EXPECT_EQ(a.moveRequest, 2);
    EXPECT_EQ(a.firstMessage, -1);

    std::array<uint8_t, 40> out{};
    WriteActorRecord(a, out);
    platform::PutU32(&b[0], 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), b);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

std::vector<uint8_t> TextBytes(std::string_view s) {
    return {s.begin(), s.end()};
}

class PartyTest : public ::testing::Test {
protected:
    // Three user names make 0 to 2 the valid model indexes. Each actor points at the motion entry
    // with its own id, and character 2 leads the party. RefusedBlocksChangeNothing calls this
    // again for each case to get the party state back.
    void SetUp() override {
        std::string error;
        auto items = TextBytes(
            "@7\n*\n1201\nSword\nx\n0\n0\nE\nR\nS\n1 2 3 4 5 6\n1 0 0 0 0 0 0 9\n"
            "2 0 0 0 0 0 0 0\n-1\n10\n3f\n"
            "*\n1300\nCap\nx\n0\n0\nE\nH\nD\n0 5 0 0 0 -1\n0 0 0 0 0 0 0 0\n"
            "0 0 0 0 0 0 0 3\n-1\n4\n3f\n");
        ASSERT_TRUE(ParseItemCatalogue(items, ItemCatalogue, error));
        auto users = TextBytes("hero\nmage\nthief\n");
        UserModelList.Assign(ParseListFile(users));
        for (int id = 0; id < kCharacterCount; ++id) {
            PartyActors[size_t(id)] = ActorRecord{};
            PartyMotion[size_t(id)] = SceneObject{};
            PartyActors[size_t(id)].object = &PartyMotion[size_t(id)];
            CharacterRoster[size_t(id)] = CharacterRecord{};
        }
        PartyCount = 3;
        PartyIds = {2, 0, 1, 3, 4, 5};
    }
    void TearDown() override {
        FreeItemCatalogue();
        UserModelList.Clear();
    }
};

TEST_F(PartyTest, EquipmentTotals) {
    CharacterRecord& r = CharacterRoster[1];
    r.base = {10, 11, 12, 13, 14, 15};
    // With nothing equipped the combat values equal the base values. Each call starts again from
    // base; if it added to the last result, the second call for this character would count base
    // twice.
    RecomputeCharacterTotals(1);
    EXPECT_EQ(r.combat, r.base);
    EXPECT_EQ(r.typeAttack, (std::array<int16_t, 8>{}));
    EXPECT_EQ(r.flags, 0u);
    RecomputeCharacterTotals(3);
    // Character 3 has bit 0 without equipment, while character 1 has no bit set. The id is filled
    // in as well, since SetUp left a blank record.
    EXPECT_EQ(CharacterRoster[3].flags, 1u);
    EXPECT_EQ(CharacterRoster[3].id, 3);

    r.equip = {0, 1300, 4444, 0, 1201};  // 4444 is no item: adds nothing
    RecomputeCharacterTotals(1);
    // Base, sword and cap are added column by column: 11 + 2 + 5 = 18 in the second, 15 + 6 - 1 =
    // 20 in the last. The item flags combine to 0x10 | 0x4 = 0x14.
    EXPECT_EQ(r.combat, (std::array<int16_t, 6>{11, 18, 15, 17, 19, 20}));
    EXPECT_EQ(r.typeAttack[0], 1);
    EXPECT_EQ(r.typeAttack[7], 9);
    EXPECT_EQ(r.typeDefence[0], 2);
    EXPECT_EQ(r.typeDefence[7], 3);
    EXPECT_EQ(r.flags, 0x14u);
    RecomputeCharacterTotals(6);  // no such character
}

TEST_F(PartyTest, LeaderHandOver) {
    PartyActors[2].cell = {4, 5, 1};
    PartyActors[2].facing = 6;
    PartyActors[2].targetCell = {4, 6, 1};
    PartyActors[2].targetYaw = 64;
    PartyMotion[2].x = 0x48000;
    PartyMotion[2].heightLayer = 1;
    PartyMotion[2].yaw = 192;
    PartyMotion[2].boxRight = 77;
    PartyActors[0].hidden = 1;
    PartyActors[0].walkState = 3;
    // The first argument takes over from the second: character 0 gets the place, facing and motion
    // of 2, becomes visible and stands still, and 2 is hidden. The hidden and walkState values set
    // above make both resets show.
    TransferLeaderPosition(0, 2);
    EXPECT_EQ(PartyActors[2].hidden, 1);
    EXPECT_EQ(PartyActors[0].hidden, 0);
    EXPECT_EQ(PartyActors[0].walkState, 0);
    EXPECT_EQ(PartyActors[0].cell, PartyActors[2].cell);
    EXPECT_EQ(PartyActors[0].facing, 6);
    EXPECT_EQ(PartyActors[0].targetYaw, 64);
    EXPECT_EQ(PartyMotion[0].x, 0x48000);
    EXPECT_EQ(PartyMotion[0].heightLayer, 1);
    EXPECT_EQ(PartyMotion[0].yaw, 192);
    EXPECT_EQ(PartyMotion[0].boxRight, 77);
}

// A block laid out by hand at the offsets of the save format.
std::vector<uint8_t> HandMadeBlock() {
    // A four-byte length, then six motion images of 104 bytes from 4, six actor records of 40 from
    // 628, six character records of 128 from 868, the party count at 1636, six ids from 1640 and
    // the step flag at 1664. The parts join without gaps: 868 + 6 * 128 = 1636.
    std::vector<uint8_t> b(1668, 0);
    platform::PutU32(&b[0], 1668);
    for (int id = 0; id < 6; ++id) {
        size_t img = 4 + 104 * size_t(id);
        platform::PutU32(&b[img + 0], uint32_t(0x10000 * (id + 1)));
        b[img + 12] = 1;
        platform::PutU16(&b[img + 36], 128);
        platform::PutU32(&b[img + 52], 0xAAAAAAAA);  // stored handles and pointers
        platform::PutU32(&b[img + 64], 0xBBBBBBBB);
        platform::PutU32(&b[img + 68], 0xCCCCCCCC);
        size_t walker = 628 + 40 * size_t(id);
        platform::PutU32(&b[walker], 0xDDDDDDDD);
        b[walker + 4] = uint8_t(10 + id);
        b[walker + 8] = 3;
        b[walker + 9] = 2;
        b[walker + 10] = 1;
        size_t rec = 868 + 128 * size_t(id);
        platform::PutU16(&b[rec], uint16_t(id));
        platform::PutU16(&b[rec + 6], uint16_t(100 + id));
    }
    platform::PutU32(&b[1636], 2);
    platform::PutU32(&b[1640], 4);
    platform::PutU32(&b[1644], 1);
    platform::PutU32(&b[1664], 1);
    return b;
}

TEST_F(PartyTest, HandMadeBlockIsTakenOverWithLiveHandlesAndFreshModels) {
    // A live handle that has to survive the load, because a handle stored in the block means
    // nothing in this run.
    PartyMotion[1].transitionVertices = 1234;
    auto b = HandMadeBlock();
    ASSERT_EQ(ReadPartyBlock(b), 1);
    EXPECT_EQ(PartyCount, 2);
    EXPECT_EQ(PartyIds[0], 4);
    EXPECT_EQ(PartyIds[1], 1);
    // Taking the flag also clears it, so one stored step is reported once.
    EXPECT_EQ(TakeStepFlag(), 1);
    EXPECT_EQ(TakeStepFlag(), 0);
    EXPECT_EQ(PartyMotion[2].x, 0x30000);
    EXPECT_EQ(PartyMotion[2].heightLayer, 1);
    EXPECT_EQ(PartyMotion[2].yaw, 128);
    EXPECT_EQ(PartyMotion[1].transitionVertices, 1234u);
    for (int id = 0; id < 6; ++id) {
        EXPECT_EQ(PartyActors[size_t(id)].object, &PartyMotion[size_t(id)]);
        EXPECT_EQ(PartyMotion[size_t(id)].descriptor, nullptr);  // no CHR files here
        EXPECT_EQ(PartyMotion[size_t(id)].attachments[0], nullptr);
    }
    // The first cell byte was written as 10 + id, so 15 proves that the sixth actor record was
    // read from its own place.
    EXPECT_EQ(PartyActors[5].cell[0], 15);
    EXPECT_EQ(PartyActors[5].modelName, 2);
    EXPECT_EQ(CharacterRoster[5].hp, 105);
}

TEST_F(PartyTest, RoundTrip) {
    auto b = HandMadeBlock();
    ASSERT_EQ(ReadPartyBlock(b), 1);
    std::array<uint8_t, 1668> out{};
    WritePartyBlock(out);
    // The same bytes except the stored handles and pointers, which are written as zero.
    for (int id = 0; id < 6; ++id) {
        size_t img = 4 + 104 * size_t(id);
        // Cleared in the expected copy are bytes 52 to 59 and 64 to 99 of a motion image and the
        // first four of an actor record. Bytes 60 to 63 and 100 to 103 still have to come back as
        // they were.
        std::fill(b.begin() + long(img + 52), b.begin() + long(img + 60), 0);
        std::fill(b.begin() + long(img + 64), b.begin() + long(img + 100), 0);
        std::fill(b.begin() + long(628 + 40 * id), b.begin() + long(628 + 40 * id + 4), 0);
    }
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), b);
}

TEST_F(PartyTest, RefusedBlocksChangeNothing) {
    // Each case spoils one value of a good block. Ids are range-checked even past the count: -1 in
    // the last slot is refused with only two members. Repeats matter only among members, as the
    // good block has several zeros in its spare slots. Name index 3 fails because the user list
    // holds three names.
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        int width;
    } cases[] = {
        {"length 1667", 0, 1667, 4},
        {"length 1669", 0, 1669, 4},
        {"party count 0", 1636, 0, 4},
        {"party count 7", 1636, 7, 4},
        {"party count negative", 1636, 0xFFFFFFFF, 4},
        {"party id 6", 1640, 6, 4},
        {"party id -1 beyond the count", 1660, 0xFFFFFFFF, 4},
        {"same character twice", 1644, 4, 4},
        {"name index past user.lst", 628 + 40 * 3 + 9, 3, 1},
        {"facing sector 8", 628 + 8, 8, 1},
        {"height layer 2", 4 + 104 * 5 + 12, 2, 1},
    };
    for (const auto& c : cases) {
        SetUp();
        // 55 and 99 mark the state before the load; the block would bring 100 and 0x10000. One
        // case is bad only in the last motion image, so the checks have to be finished before
        // anything is stored.
        CharacterRoster[0].hp = 55;
        PartyMotion[0].x = 99;
        auto b = HandMadeBlock();
        if (c.width == 4)
            platform::PutU32(&b[c.offset], c.value);
        else
            b[c.offset] = uint8_t(c.value);
        EXPECT_EQ(ReadPartyBlock(b), 0) << c.what;
        EXPECT_EQ(PartyCount, 3) << c.what;
        EXPECT_EQ(PartyIds[0], 2) << c.what;
        EXPECT_EQ(CharacterRoster[0].hp, 55) << c.what;
        EXPECT_EQ(PartyMotion[0].x, 99) << c.what;
    }
    auto shortBlock = HandMadeBlock();
    // The length field still says 1668, so the real size has to be compared too.
    shortBlock.resize(1000);
    EXPECT_EQ(ReadPartyBlock(shortBlock), 0);
}

}  // namespace
}  // namespace qv
