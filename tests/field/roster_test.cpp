#include "field/roster.h"

#include <gtest/gtest.h>

#include <vector>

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
    r.hp = 77;
    EXPECT_FALSE(ReadCharacterRecord(in, r));
    EXPECT_EQ(r.hp, 77);
}

TEST(CharacterRecordTest, FieldAccessByOffset) {
    auto bytes = HandMadeCharacter();
    ByteReader in(bytes);
    CharacterRecord r;
    ASSERT_TRUE(ReadCharacterRecord(in, r));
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
    WriteCharacterField(r, 127, 2, 0xFFFF);
    WriteCharacterField(r, 126, 4, 0xFFFF);
    EXPECT_EQ(r, before);
    WriteCharacterField(r, 10, 2, 0xFFFF);
    EXPECT_EQ(r.mp, -1);
}

TEST(ActorRecordTest, ImageLayoutAndPointerNeverRead) {
    std::vector<uint8_t> b(40, 0);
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
