#include "field/equip.h"

#include <gtest/gtest.h>

#include "support/party_fixture.h"

namespace qv {
namespace {

using EquipTest = test::PartyFixture;

TEST_F(EquipTest, CanEquipFollowsTheRecordIdAndTheSlotLetter) {
    struct Case {
        int character;
        int16_t item;
        bool wear;  // without the mask
        int mask;   // with the mask; 0 refused
    } cases[] = {
        {0, 1201, true, 16}, {0, 1202, false, 0},  // the staff's mask leaves character 0 out
        {1, 1202, true, 16}, {2, 1210, true, 24}, {2, 1301, true, 2},  {2, 1501, true, 8},
        {2, 1601, true, 1},  {2, 1700, true, 0},  // an odd slot letter: wearable, no slot
        {2, 1000, false, 0}, {2, 9999, false, 0}, {6, 1201, false, 0}, {-1, 1201, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.character << " " << c.item);
        EXPECT_EQ(CanEquip(c.character, c.item), c.wear);
        int mask = -1;
        EXPECT_EQ(CanEquip(c.character, c.item, &mask), c.mask != 0);
        if (c.mask) {
            EXPECT_EQ(mask, c.mask);
        }
    }
    // The bit is the id the record carries, not the roster position; an id past the mask's
    // width matches nothing instead of shifting out of range.
    C(0).id = 1;
    EXPECT_TRUE(CanEquip(0, 1202));
    for (uint16_t id : {32, 40, 255, 0x1FF}) {
        C(0).id = id;
        EXPECT_FALSE(CanEquip(0, 1201)) << id;
    }
}

TEST_F(EquipTest, EquipDisplacesIntoTheInventory) {
    SetItemCount(1201, 1);
    SetItemCount(1210, 1);
    SetItemCount(1501, 2);
    ASSERT_TRUE(EquipItem(0, 1201));
    EXPECT_EQ(C(0).equip[kSlotRight], 1201);
    EXPECT_EQ(GetItemCount(1201), 0);
    ASSERT_TRUE(EquipItem(0, 1501));
    // Two hands: both come back, the weapon sits in Right.
    ASSERT_TRUE(EquipItem(0, 1210));
    EXPECT_EQ(C(0).equip[kSlotLeft], 0);
    EXPECT_EQ(C(0).equip[kSlotRight], 1210);
    EXPECT_EQ(GetItemCount(1201), 1);
    EXPECT_EQ(GetItemCount(1501), 2);
    EXPECT_EQ(GetItemCount(1210), 0);
    // A shield on a two-handed wielder puts the two-handed weapon away.
    ASSERT_TRUE(EquipItem(0, 1501));
    EXPECT_EQ(C(0).equip[kSlotLeft], 1501);
    EXPECT_EQ(C(0).equip[kSlotRight], 0);
    EXPECT_EQ(GetItemCount(1210), 1);
    EXPECT_EQ(GetItemCount(1501), 1);
    // Refusals change nothing: wrong character, odd slot letter, none carried.
    SetItemCount(1202, 1);
    SetItemCount(1700, 1);
    auto before = C(0);
    EXPECT_FALSE(EquipItem(0, 1202));
    EXPECT_FALSE(EquipItem(0, 1700));
    EXPECT_FALSE(EquipItem(0, 1301));
    EXPECT_EQ(C(0), before);
    EXPECT_EQ(GetItemCount(1202), 1);
    EXPECT_EQ(GetItemCount(1301), 0);
}

TEST_F(EquipTest, DisplacedItemsNeverWrapTheirCount) {
    SetItemCount(1301, 255);
    C(0).equip[kSlotHead] = 1301;
    // The same cap again: one comes out, the displaced one goes back.
    ASSERT_TRUE(EquipItem(0, 1301));
    EXPECT_EQ(GetItemCount(1301), 255);
    SetItemCount(1501, 255);
    SetItemCount(1210, 1);
    C(0).equip[kSlotLeft] = 1501;
    ASSERT_TRUE(EquipItem(0, 1210));
    EXPECT_EQ(GetItemCount(1501), 255);
}

TEST_F(EquipTest, UnequipKeepsTheCountBelowItsLimit) {
    struct Case {
        uint8_t before, after;
    } cases[] = {{0, 1}, {249, 250}, {250, 249}, {255, 249}};
    for (const Case& c : cases) {
        C(1).equip[kSlotHead] = 1301;
        SetItemCount(1301, c.before);
        EXPECT_EQ(UnequipItem(1, kSlotHead), 1301);
        EXPECT_EQ(C(1).equip[kSlotHead], 0);
        EXPECT_EQ(GetItemCount(1301), c.after) << int(c.before);
    }
    EXPECT_EQ(UnequipItem(1, kSlotHead), 0);
    EXPECT_EQ(UnequipItem(1, 5), 0);
    EXPECT_EQ(UnequipItem(7, 0), 0);
}

TEST_F(EquipTest, TransferMovesFromHandToHand) {
    // Character 0 may not hold the staff: nothing moves.
    C(1).equip[kSlotRight] = 1202;
    C(0).equip[kSlotRight] = 1201;
    EXPECT_FALSE(TransferEquipment(0, 1, kSlotRight));
    EXPECT_EQ(C(1).equip[kSlotRight], 1202);
    // Character 2 takes the sword; what it held goes into the inventory, and a full count of
    // the moved item loses nothing on the way.
    C(2).equip[kSlotRight] = 1202;
    SetItemCount(1201, 250);
    ASSERT_TRUE(TransferEquipment(2, 0, kSlotRight));
    EXPECT_EQ(C(0).equip[kSlotRight], 0);
    EXPECT_EQ(C(2).equip[kSlotRight], 1201);
    EXPECT_EQ(GetItemCount(1201), 250);
    EXPECT_EQ(GetItemCount(1202), 1);
    // Back onto its own wearer: it stays where it was.
    ASSERT_TRUE(TransferEquipment(2, 2, kSlotRight));
    EXPECT_EQ(C(2).equip[kSlotRight], 1201);
    EXPECT_FALSE(TransferEquipment(2, 3, kSlotHead));  // an empty slot
}

TEST_F(EquipTest, DiscardsSpareKeepsakes) {
    C(0).equip[kSlotRight] = 4900;
    C(0).equip[kSlotHead] = 1301;
    C(0).equip[kSlotBody] = 4000;  // no catalogue entry
    EXPECT_FALSE(DiscardEquipped(0, kSlotRight));
    EXPECT_FALSE(DiscardEquipped(0, kSlotBody));
    EXPECT_TRUE(DiscardEquipped(0, kSlotHead));
    EXPECT_EQ(C(0).equip[kSlotHead], 0);
    EXPECT_EQ(GetItemCount(1301), 0);  // gone, not returned
    SetItemCount(4900, 1);
    SetItemCount(1000, 2);
    EXPECT_FALSE(DiscardListed(4900));
    EXPECT_TRUE(DiscardListed(1000));
    EXPECT_EQ(GetItemCount(1000), 1);
    EXPECT_FALSE(DiscardListed(1050));  // none carried
}

TEST_F(EquipTest, UseAndCastOnTheParty) {
    SetItemCount(1000, 1);
    EXPECT_FALSE(UseItemOn(6, 1000));
    EXPECT_TRUE(UseItemOn(1, 1000));
    EXPECT_EQ(C(1).hp, 60);
    EXPECT_EQ(GetItemCount(1000), 0);
    EXPECT_FALSE(UseItemOn(1, 1000));  // none left
    EXPECT_FALSE(UseItemOn(1, 8192));
    // The caster pays, the target heals (no MARS proficiency: no random bonus).
    C(0).magic[kMars] = 0;
    C(0).mp = 10;
    C(2).hp = 10;
    EXPECT_TRUE(CastMagicOn(2, 0, 1, 1));
    EXPECT_EQ(C(0).mp, 6);
    EXPECT_EQ(C(0).hp, 10);
    EXPECT_EQ(C(2).hp, 60);
    EXPECT_FALSE(CastMagicOn(2, 6, 1, 1));
}

TEST_F(EquipTest, FormationMovesTheDraggedMemberInFrontOfTheTarget) {
    struct Case {
        int target, dragged;
        std::array<int32_t, 4> order;
        bool ok;
    } cases[] = {
        {2, 0, {1, 0, 2, 3}, true},  // the leader onto the third of four
        {0, 3, {3, 0, 1, 2}, true},  {1, 2, {0, 2, 1, 3}, true},  {3, 1, {0, 2, 1, 3}, true},
        {1, 1, {0, 1, 2, 3}, true},  // onto itself: nothing changes
        {5, 1, {0, 1, 2, 3}, false},  // not in the party
        {1, 6, {0, 1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        PartyIds = {0, 1, 2, 3, 4, 5};
        EXPECT_EQ(ChangeFormation(c.target, c.dragged), c.ok) << c.target << " " << c.dragged;
        EXPECT_EQ((std::array<int32_t, 4>{PartyIds[0], PartyIds[1], PartyIds[2], PartyIds[3]}),
                  c.order);
    }
}

TEST_F(EquipTest, ANewLeaderStandsWhereTheOldOneStood) {
    PartyActors[0].cell = {5, 6, 1};
    PartyActors[0].facing = 3;
    PartyActors[1].cell = {9, 9, 0};
    PartyActors[1].hidden = 1;
    PartyMotion[0].x = 0x51234;
    ASSERT_TRUE(ChangeFormation(0, 1));
    EXPECT_EQ(PartyIds[0], 1);
    EXPECT_EQ(PartyActors[1].cell, (std::array<uint8_t, 3>{5, 6, 1}));
    EXPECT_EQ(PartyActors[1].facing, 3);
    EXPECT_EQ(PartyActors[1].hidden, 0);
    EXPECT_EQ(PartyActors[0].hidden, 1);
    EXPECT_EQ(PartyMotion[1].x, 0x51234);
}

}  // namespace
}  // namespace qv
