/*
 * Tests the drag and drop rules of the item list without any window. FeedbackFor is asked what a
 * drag would show over a place, and PerformDrop carries the drop out, reporting to a DropHost. The
 * host here writes its calls into a string, so the tests can compare which calls came and in what
 * order. Drags are built by small helpers from the item and equipment tables that SetUp fills.
 * Later tests read those tables back to see what a drop changed in equipment, counts, hp, mp and
 * party order.
 */
#include "party/item_drag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/equip.h"
#include "support/party_fixture.h"

namespace qv {
namespace {

// Host that logs instead of acting. Each callback adds one word and a space, so a whole drop reads
// as one string such as "confirm items " and a missing, doubled or reordered call fails the
// comparison.
class RecordingHost : public DropHost {
public:
    // Logs before it answers, so a cancelled question still leaves "confirm " in the string.
    bool ConfirmDiscard() override {
        calls += "confirm ";
        return answer;
    }
    void RefreshParty() override { calls += "party "; }
    void RebuildItemList() override { calls += "items "; }
    void RebuildMagicList() override { calls += "magic "; }
    void MarkTreeStale() override { calls += "stale "; }
    // The id is joined to the word without a space: member 0 gives "select0 ".
    void SelectMember(int id) override { calls += "select" + std::to_string(id) + " "; }
    void Refuse() override { calls += "refuse "; }
    bool answer = true;
    std::string calls;
};

class ItemDragTest : public test::PartyFixture {
protected:
    // The base fixture goes first, then the items are laid on top of it.
    // DropsByDraggedKindAndPlace calls this again between its cases, so it has to give the same
    // state when run repeatedly.
    void SetUp() override {
        PartyFixture::SetUp();
        SetItemCount(1000, 3);
        SetItemCount(1050, 1);
        SetItemCount(1060, 1);
        SetItemCount(1201, 2);
        SetItemCount(1202, 1);
        SetItemCount(1210, 1);
        SetItemCount(4900, 1);
        // Member 1 wears 1301, which is not set as carried above, and 1202, which is carried as
        // well. That lets the staff be tried both from the list and off a member's hand.
        C(1).equip[kSlotHead] = 1301;
        C(1).equip[kSlotRight] = 1202;
    }
    // The kind is derived from the catalogue entry, as opposed to the helpers below, which set it
    // outright.
    static DragSubject Listed(int item) {
        DragSubject d;
        d.itemId = item;
        d.kind = DragKindForItem(FindItem(int16_t(item)));
        return d;
    }
    static DragSubject Member(int id) {
        DragSubject d;
        d.kind = kDragMember;
        d.memberId = id;
        return d;
    }
    // Copies the item out of the equipment table at the time of the call, so the slot must already
    // be filled. A subject built earlier does not follow later changes to the table.
    static DragSubject Equipped(int owner, int slot) {
        DragSubject d;
        d.kind = kDragEquipped;
        d.memberId = owner;
        d.slot = slot;
        d.itemId = C(owner).equip[size_t(slot)];
        return d;
    }
    // The group goes into the high 16 bits and the level into the low ones; the shift binds
    // tighter than the or. Spell(1, 2, 0) gives 65536 + 2 = 65538.
    static DragSubject Spell(int group, int level, int caster) {
        DragSubject d;
        d.kind = kDragSpell;
        d.spellParam = group << 16 | level;
        d.casterId = caster;
        return d;
    }
    // A new host for each drop keeps the returned string to the calls of that drop alone. The
    // answer only matters where the drop asks for confirmation.
    std::string Drop(const DragSubject& d, DropSpot spot, bool answer = true) {
        RecordingHost host;
        host.answer = answer;
        PerformDrop(d, spot, host);
        return host.calls;
    }
    // Only a drop on a member carries an id; the other places hold -1.
    static constexpr DropSpot kTrash{DropPlace::Trash, -1};
    static constexpr DropSpot kList{DropPlace::List, -1};
    static constexpr DropSpot kAway{DropPlace::Elsewhere, -1};
    static DropSpot On(int id) { return {DropPlace::Member, id}; }
};

// The kind does not say whether an item can be used on a member: 1050 is a tool like 1000, yet the
// tables below refuse it there.
TEST_F(ItemDragTest, ListedItemsHaveTheirKind) {
    EXPECT_EQ(DragKindForItem(FindItem(1201)), kDragEquipment);
    EXPECT_EQ(DragKindForItem(FindItem(1000)), kDragTool);
    EXPECT_EQ(DragKindForItem(FindItem(1050)), kDragTool);
    EXPECT_EQ(DragKindForItem(FindItem(1060)), kDragInert);
}

// Checks cursor, text and count flag for each kind over each sort of place. Cursor and text are
// independent: a listed sword away from everything is not allowed but still shows its description.
// In these cases the count goes with the description and with no other text.
TEST_F(ItemDragTest, FeedbackByDraggedKindAndPlace) {
    struct Case {
        const char* what;
        DragSubject drag;
        DropSpot spot;
        bool allowed;
        DragText text;
        bool count;
    } cases[] = {
        {"sword on trash", Listed(1201), kTrash, true, DragText::Discard, false},
        {"sword on member", Listed(1201), On(0), true, DragText::Equip, false},
        {"staff on 0", Listed(1202), On(0), false, DragText::None, false},
        {"sword over list", Listed(1201), kList, true, DragText::Description, true},
        {"sword away", Listed(1201), kAway, false, DragText::Description, true},
        {"herb on trash", Listed(1000), kTrash, true, DragText::Discard, false},
        {"herb on member", Listed(1000), On(2), true, DragText::Use, false},
        {"battle tool on member", Listed(1050), On(2), false, DragText::None, false},
        {"herb over list", Listed(1000), kList, true, DragText::Description, true},
        {"member on trash", Member(1), kTrash, false, DragText::None, false},
        {"member on other", Member(1), On(3), true, DragText::Formation, false},
        {"member on itself", Member(1), On(1), false, DragText::None, false},
        {"member over list", Member(1), kList, false, DragText::None, false},
        {"worn on trash", Equipped(1, kSlotHead), kTrash, true, DragText::Discard, false},
        {"worn on other", Equipped(1, kSlotHead), On(0), true, DragText::Transfer, false},
        {"worn on owner", Equipped(1, kSlotHead), On(1), false, DragText::None, false},
        {"staff to 0", Equipped(1, kSlotRight), On(0), false, DragText::None, false},
        {"worn over list", Equipped(1, kSlotHead), kList, true, DragText::Unequip, false},
        {"worn away", Equipped(1, kSlotHead), kAway, false, DragText::None, false},
        {"spell on member", Spell(1, 1, 0), On(2), true, DragText::Use, false},
        {"battle spell", Spell(1, 2, 0), On(2), false, DragText::None, false},
        {"unreadable spell", DragSubject{kDragSpell, 0, -1, -1, -1, 0}, On(2), false,
         DragText::None, false},
        {"spell over list", Spell(1, 1, 0), kList, true, DragText::None, false},
        {"spell on trash", Spell(1, 1, 0), kTrash, false, DragText::None, false},
        {"never used up", Listed(1060), On(0), false, DragText::None, false},
        {"never used up, trash", Listed(1060), kTrash, false, DragText::None, false},
        {"never used up, list", Listed(1060), kList, false, DragText::None, false},
    };
    for (const Case& c : cases) {
        DragFeedback f = FeedbackFor(c.drag, c.spot);
        // Unchanged would mean that the window leaves its cursor and panes alone, so the other
        // three values are only worth checking when it is false.
        EXPECT_FALSE(f.unchanged) << c.what;
        EXPECT_EQ(f.allowed, c.allowed) << c.what;
        EXPECT_EQ(f.text, c.text) << c.what;
        EXPECT_EQ(f.showCount, c.count) << c.what;
    }
    // With no member selected as the caster the cursor and panes stay as they were.
    EXPECT_TRUE(FeedbackFor(Spell(1, 1, -1), On(2)).unchanged);
    EXPECT_STREQ(DragTextString(DragText::Transfer), "装備譲渡");
}

// An empty string means that the drop did nothing at all, not even refuse. This is not the same as
// the feedback: a member over itself shows a forbidden cursor but drops silently, while a spell
// over the list shows an allowed cursor and is then refused.
TEST_F(ItemDragTest, DropsByDraggedKindAndPlace) {
    struct Case {
        const char* what;
        DragSubject drag;
        DropSpot spot;
        const char* calls;
    } cases[] = {
        {"sword on member", Listed(1201), On(0), "party items "},
        {"staff on 0", Listed(1202), On(0), "refuse "},
        {"sword on list", Listed(1201), kList, ""},
        {"sword away", Listed(1201), kAway, "refuse "},
        {"sword on trash", Listed(1201), kTrash, "confirm items "},
        {"keepsake on trash", Listed(4900), kTrash, "refuse "},
        {"herb on member", Listed(1000), On(2), "stale party items "},
        {"battle tool on member", Listed(1050), On(2), "refuse "},
        {"herb on list", Listed(1000), kList, ""},
        {"herb on trash", Listed(1000), kTrash, "confirm items "},
        {"member on other", Member(0), On(2), "stale party "},
        {"member on itself", Member(1), On(1), ""},
        {"member on trash", Member(1), kTrash, "refuse "},
        {"member on list", Member(1), kList, "refuse "},
        {"member not in party", Member(1), On(5), "refuse "},
        {"worn on trash", Equipped(1, kSlotHead), kTrash, "confirm party "},
        {"worn on other", Equipped(1, kSlotHead), On(0), "party items "},
        {"staff to 0", Equipped(1, kSlotRight), On(0), "refuse "},
        {"worn on list", Equipped(1, kSlotHead), kList, "party items "},
        {"worn away", Equipped(1, kSlotHead), kAway, "refuse "},
        {"spell on member", Spell(1, 1, 0), On(2), "party items magic "},
        {"battle spell", Spell(1, 2, 0), On(2), "refuse select0 "},
        {"spell, no caster", Spell(1, 1, -1), On(2), ""},
        {"spell on list", Spell(1, 1, 0), kList, "refuse "},
        {"never used up", Listed(1060), On(0), "refuse "},
        {"never used up, trash", Listed(1060), kTrash, "refuse "},
        {"never used up, list", Listed(1060), kList, "refuse "},
    };
    for (const Case& c : cases) {
        // Drops change the tables, so each case starts from fresh ones. Otherwise the cap thrown
        // away in "worn on trash" would be missing from member 1 in "worn on other". The subjects
        // were built before the loop and stay valid because the same items are put back.
        SetUp();
        EXPECT_EQ(Drop(c.drag, c.spot), c.calls) << c.what;
    }
}

// The steps build on each other, so counts carry over from one to the next and the order matters.
TEST_F(ItemDragTest, DropsChangeTheTables) {
    Drop(Listed(1201), On(0));
    EXPECT_EQ(C(0).equip[kSlotRight], 1201);
    // Two were carried and one is now worn.
    EXPECT_EQ(GetItemCount(1201), 1);
    Drop(Equipped(1, kSlotHead), On(2));
    EXPECT_EQ(C(1).equip[kSlotHead], 0);
    EXPECT_EQ(C(2).equip[kSlotHead], 1301);
    Drop(Equipped(2, kSlotHead), kList);
    EXPECT_EQ(C(2).equip[kSlotHead], 0);
    // The cap was only worn at the start. A count of 1 shows that the transfer passed it straight
    // on without leaving a copy, and that taking it off added exactly one.
    EXPECT_EQ(GetItemCount(1301), 1);
    // Each discard drop throws away one unit after the question; Cancel keeps it quietly.
    EXPECT_EQ(Drop(Listed(1000), kTrash, false), "confirm ");
    EXPECT_EQ(GetItemCount(1000), 3);
    Drop(Listed(1000), kTrash);
    EXPECT_EQ(GetItemCount(1000), 2);
    // A cancelled discard of worn equipment is refused aloud and keeps the item on.
    EXPECT_EQ(Drop(Equipped(1, kSlotRight), kTrash, false), "confirm refuse ");
    EXPECT_EQ(C(1).equip[kSlotRight], 1202);
    // Put on directly, past the rules for equipping. The drop below is refused without "confirm ",
    // so the check for items that cannot be discarded comes before the question.
    C(1).equip[kSlotRight] = 4900;
    EXPECT_EQ(Drop(Equipped(1, kSlotRight), kTrash), "refuse ");
    EXPECT_EQ(C(1).equip[kSlotRight], 4900);
    // Two hands from the list empty both into the inventory.
    C(3).equip[kSlotLeft] = 1501;
    // Written straight into the table, so the count of 1201 is still 1 from the first step and
    // rises to 2 when the sword is displaced.
    C(3).equip[kSlotRight] = 1201;
    Drop(Listed(1210), On(3));
    EXPECT_EQ(C(3).equip[kSlotLeft], 0);
    EXPECT_EQ(C(3).equip[kSlotRight], 1210);
    EXPECT_EQ(GetItemCount(1501), 1);
    EXPECT_EQ(GetItemCount(1201), 2);
}

// The heal costs 4 mp: 3 is refused with nothing spent on the target, and 4 is just enough and
// leaves 0. A refusal also selects the caster again.
TEST_F(ItemDragTest, CastingNeedsTheCastersMp) {
    C(0).magic[kMars] = 0;  // no random bonus on the heal
    C(0).mp = 3;
    EXPECT_EQ(Drop(Spell(1, 1, 0), On(2)), "refuse select0 ");
    EXPECT_EQ(C(2).hp, 10);
    C(0).mp = 4;
    EXPECT_EQ(Drop(Spell(1, 1, 0), On(2)), "party items magic ");
    EXPECT_EQ(C(0).mp, 0);
    // The target started with 10 hp, so the heal without a bonus is 50.
    EXPECT_EQ(C(2).hp, 60);
    // Caster and target may be the same member.
    C(0).mp = 40;
    // This level costs 20, taking the caster from 40 mp to 20 while the same record is healed.
    Drop(Spell(1, 3, 0), On(0));
    EXPECT_EQ(C(0).hp, 200);
    EXPECT_EQ(C(0).mp, 20);
}

// The dragged member is put in just before the one it lands on; the two do not swap. From 0, 1, 2
// the drop of 0 on 2 gives 1, 0, 2, where a swap would give 2, 1, 0.
TEST_F(ItemDragTest, FormationDropReorders) {
    Drop(Member(0), On(2));
    EXPECT_EQ(PartyIds[0], 1);
    EXPECT_EQ(PartyIds[1], 0);
    EXPECT_EQ(PartyIds[2], 2);
}

}  // namespace
}  // namespace qv
