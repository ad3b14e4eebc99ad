/*
 * Turns a drag and the spot under the pointer into two answers: what the cursor and panes should
 * show, and what a drop does. FeedbackFor is asked while the pointer moves and changes nothing;
 * PerformDrop acts on the game's tables and tells the window what to redraw through DropHost. Both
 * switch on the kind of drag first and on the place second. The drop makes its own checks and does
 * not rely on the feedback having allowed it, so a changed rule usually has to be changed in both
 * switches.
 */
#include "party/item_drag.h"

#include "field/equip.h"
#include "field/items.h"
#include "field/roster.h"
#include "field/variables.h"

namespace qv {
namespace {

bool IsMember(int id) {
    return RosterRecord(id) != nullptr;
}

DragFeedback Yes(DragText t) {
    return {false, true, t, false};
}
DragFeedback No() {
    return {};
}

// Listed items away from the tree: their description and count.
DragFeedback Described(bool allowed) {
    return {false, allowed, DragText::Description, true};
}

// Splits a list row's parameter back into its halves: 131077 is 2 << 16 | 5, so it looks up group
// 2, level 5. A parameter of -1 splits into -1 and -1.
const MagicRecord& SpellOf(int32_t param) {
    return FindMagicByGroupRank(int16_t(param >> 16), int16_t(param & 0xFFFF));
}

bool Usable(char use) {
    return use == 'F' || use == 'A';
}

// The checks run from the rule to the question, so the player is not asked about an item that may
// not be thrown away or is no longer held.
void DiscardOneListed(int itemId, DropHost& host) {
    if (!CanDiscardListed(int16_t(itemId))) {
        host.Refuse();
        return;
    }
    if (GetItemCount(itemId) == 0) return;
    // Thinking better of it costs nothing, not even a sound.
    if (!host.ConfirmDiscard()) return;
    DiscardListed(int16_t(itemId));
    host.RebuildItemList();
}

void Cast(const DragSubject& drag, int targetId, DropHost& host) {
    if (!IsMember(drag.casterId)) return;
    const bool readable = drag.spellParam >= 0;
    // An unreadable row is looked up as -1 so that the reference has something to bind to; the
    // readable test below rejects it whatever record comes back.
    const MagicRecord& spell = SpellOf(readable ? drag.spellParam : -1);
    if (!readable || spell.group < 0 || spell.use == 'B' ||
        !HasMagicMp(RosterRecord(drag.casterId), spell.id)) {
        host.Refuse();
        // Puts the selection back on the caster after a refusal, so the next attempt still has the
        // same caster.
        host.SelectMember(drag.casterId);
        return;
    }
    // A cast that reports false ends here without the refusal sound and without redrawing
    // anything.
    if (!CastMagicOn(targetId, drag.casterId, spell.group, spell.level)) return;
    host.RefreshParty();
    // In magic mode the window's RebuildItemList just empties the list, so it has to come before
    // RebuildMagicList, which fills it again with what the remaining MP allows.
    host.RebuildItemList();
    host.RebuildMagicList();
}

}  // namespace

int DragKindForItem(const ItemRecord& item) {
    // The kind is tested before the use, so equipment whose use is also 'E' can still be dragged
    // as equipment.
    if (item.kind == 'E') return kDragEquipment;
    if (item.use == 'E') return kDragInert;
    return kDragTool;
}

const char* DragTextString(DragText t) {
    switch (t) {
        case DragText::Discard: return "破棄";
        case DragText::Equip: return "装備";
        case DragText::Use: return "使用";
        case DragText::Formation: return "隊列変更";
        case DragText::Transfer: return "装備譲渡";
        case DragText::Unequip: return "装備解除";
        default: return "";
    }
}

DragFeedback FeedbackFor(const DragSubject& drag, const DropSpot& spot) {
    const ItemRecord& item = FindItem(int16_t(drag.itemId));
    switch (drag.kind) {
        case kDragEquipment:
        case kDragTool:
            switch (spot.place) {
                case DropPlace::Trash:
                    // Applies to tools alone: equipment shows the discard text even with use 'E'.
                    if (drag.kind == kDragTool && item.use == 'E') return No();
                    return Yes(DragText::Discard);
                case DropPlace::Member:
                    if (drag.kind == kDragEquipment)
                        return CanEquip(spot.memberId, int16_t(drag.itemId)) ? Yes(DragText::Equip)
                                                                             : No();
                    return Usable(item.use) ? Yes(DragText::Use) : No();
                case DropPlace::List: return Described(true);
                case DropPlace::Elsewhere: return Described(false);
            }
            break;
        case kDragMember:
            if (spot.place == DropPlace::Member && spot.memberId != drag.memberId)
                return Yes(DragText::Formation);
            return No();
        case kDragEquipped:
            switch (spot.place) {
                case DropPlace::Trash: return Yes(DragText::Discard);
                case DropPlace::Member:
                    if (spot.memberId != drag.memberId &&
                        CanEquip(spot.memberId, int16_t(drag.itemId)))
                        return Yes(DragText::Transfer);
                    return No();
                case DropPlace::List: return Yes(DragText::Unequip);
                case DropPlace::Elsewhere: return No();
            }
            break;
        case kDragSpell:
            // Over the list a spell gets the arrow with an empty message, since that is where the
            // drag began.
            if (spot.place == DropPlace::List) return Yes(DragText::None);
            if (spot.place != DropPlace::Member) return No();
            if (drag.spellParam < 0) return No();
            // Without a valid caster the display is left as it was, rather than switched to the
            // "no" cursor.
            if (!IsMember(drag.casterId)) return {true, false, DragText::None, false};
            return SpellOf(drag.spellParam).use == 'B' ? No() : Yes(DragText::Use);
        default: break;
    }
    return No();
}

// In the switches below, break means refused and leads to the Refuse call at the end, while return
// means done or deliberately silent. A new case has to pick the right one of the two.
void PerformDrop(const DragSubject& drag, const DropSpot& spot, DropHost& host) {
    const int target = spot.memberId;
    switch (drag.kind) {
        case kDragEquipment:
            switch (spot.place) {
                case DropPlace::Trash: DiscardOneListed(drag.itemId, host); return;
                case DropPlace::Member:
                    // Equipping can change both the member's slots and the held counts, so the
                    // tree and the list are both redrawn.
                    if (!EquipItem(target, int16_t(drag.itemId))) break;
                    host.RefreshParty();
                    host.RebuildItemList();
                    return;
                case DropPlace::List: return;
                case DropPlace::Elsewhere: break;
            }
            break;
        case kDragTool: {
            const ItemRecord& item = FindItem(int16_t(drag.itemId));
            switch (spot.place) {
                case DropPlace::Trash:
                    if (item.use == 'E') break;
                    DiscardOneListed(drag.itemId, host);
                    return;
                case DropPlace::Member:
                    if (!Usable(item.use)) break;
                    // Whatever the item turns out to do, the drop itself is not refused.
                    if (UseItemOn(target, drag.itemId)) {
                        // Marked before the refresh, because a tree rebuild in magic mode reads
                        // the mark to forget the selected member.
                        host.MarkTreeStale();
                        host.RefreshParty();
                        host.RebuildItemList();
                    }
                    return;
                case DropPlace::List: return;
                case DropPlace::Elsewhere: break;
            }
            break;
        }
        case kDragMember:
            if (spot.place != DropPlace::Member) break;
            if (!ChangeFormation(target, drag.memberId)) break;
            // A member dropped on itself leaves the order as it was, so nothing is redrawn.
            if (target != drag.memberId) {
                host.MarkTreeStale();
                host.RefreshParty();
            }
            return;
        case kDragEquipped:
            switch (spot.place) {
                case DropPlace::Trash:
                    if (!CanDiscardEquipped(drag.memberId, drag.slot)) break;
                    if (!host.ConfirmDiscard()) break;
                    DiscardEquipped(drag.memberId, drag.slot);
                    host.RefreshParty();
                    return;
                case DropPlace::Member:
                    // The transfer is tried first; the test for the item's own wearer only decides
                    // whether a failed transfer is refused aloud.
                    if (TransferEquipment(target, drag.memberId, drag.slot)) {
                        host.RefreshParty();
                        host.RebuildItemList();
                        return;
                    }
                    // Dropping an item back on its own wearer is no mistake.
                    if (target == drag.memberId) return;
                    break;
                case DropPlace::List:
                    // Zero means nothing was taken off; that passes without a sound.
                    if (UnequipItem(drag.memberId, drag.slot) != 0) {
                        host.RefreshParty();
                        host.RebuildItemList();
                    }
                    return;
                case DropPlace::Elsewhere: break;
            }
            break;
        case kDragSpell:
            if (spot.place != DropPlace::Member) break;
            Cast(drag, target, host);
            return;
        default: break;
    }
    host.Refuse();
}

}  // namespace qv
