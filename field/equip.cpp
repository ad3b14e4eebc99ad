#include "field/equip.h"

#include <algorithm>
#include <array>

#include "field/battle_port.h"
#include "field/items.h"
#include "field/roster.h"
#include "field/variables.h"

namespace qv {
namespace {

constexpr int kMaxCount = 255;  // what a count byte holds

// Slot index by mask bit, in the record's slot order.
constexpr std::array<int, kEquipSlotCount> kSlotBit = {1, 2, 4, 8, 16};

// An item going back into the inventory; a full count stays full rather than wrapping.
void ReturnToInventory(int itemId) {
    if (itemId <= 0) return;
    SetItemCount(itemId, uint8_t(std::min(GetItemCount(itemId) + 1, kMaxCount)));
}

bool HasRecord(int itemId) {
    return itemId > 0 && itemId < 0x8000 && FindItem(int16_t(itemId)).id >= 0;
}

// Steps that make room for an item of the given mask and put it on; the caller has checked it.
void PutOn(CharacterRecord& c, const ItemRecord& item, int mask) {
    auto& eq = c.equip;
    if (item.slot == 'L' && eq[kSlotRight] != 0 && FindItem(int16_t(eq[kSlotRight])).slot == 'T') {
        ReturnToInventory(eq[kSlotRight]);
        eq[kSlotRight] = 0;
    }
    int highest = -1;
    for (int s = 0; s < kEquipSlotCount; ++s) {
        if (!(mask & kSlotBit[size_t(s)])) continue;
        highest = s;
        if (eq[size_t(s)] != 0) {
            ReturnToInventory(eq[size_t(s)]);
            eq[size_t(s)] = 0;
        }
    }
    if (highest >= 0) eq[size_t(highest)] = uint16_t(item.id);
}

bool ValidSlot(int slot) {
    return slot >= 0 && slot < kEquipSlotCount;
}

}  // namespace

int SlotMaskForLetter(char letter) {
    switch (letter) {
        case 'A': return 1;
        case 'H': return 2;
        case 'B': return 4;
        case 'L': return 8;
        case 'R': return 16;
        case 'T': return 24;
        default: return 0;
    }
}

bool CanEquip(int characterId, int16_t itemId, int* slotMask) {
    const CharacterRecord* c = RosterRecord(characterId);
    if (!c) return false;
    // The bit is the record's own id; a stray id past the mask's width matches nothing.
    const unsigned bit = c->id & 0xFFu;
    if (bit >= 32) return false;
    const ItemRecord& item = FindItem(itemId);
    if (item.id < 0 || !(uint32_t(item.equipMask) & (1u << bit))) return false;
    if (!slotMask) return true;
    const int mask = SlotMaskForLetter(item.slot);
    if (mask == 0) return false;
    *slotMask = mask;
    return true;
}

bool EquipItem(int characterId, int16_t itemId) {
    int mask = 0;
    if (!CanEquip(characterId, itemId, &mask)) return false;
    // Only what the party carries can be put on.
    if (GetItemCount(itemId) == 0) return false;
    // Taken out first, so that a displaced copy of the same item cannot overflow the count.
    SetItemCount(itemId, uint8_t(GetItemCount(itemId) - 1));
    PutOn(*RosterRecord(characterId), FindItem(itemId), mask);
    return true;
}

int UnequipItem(int characterId, int slot) {
    CharacterRecord* c = RosterRecord(characterId);
    if (!c || !ValidSlot(slot)) return 0;
    const int id = c->equip[size_t(slot)];
    if (id == 0) return 0;
    c->equip[size_t(slot)] = 0;
    int n = GetItemCount(id) + 1;
    if (n > kUnequipCountLimit) n = kUnequipCountLimit - 1;
    SetItemCount(id, uint8_t(n));
    return id;
}

bool TransferEquipment(int targetId, int sourceId, int slot) {
    CharacterRecord* source = RosterRecord(sourceId);
    CharacterRecord* target = RosterRecord(targetId);
    if (!source || !target || !ValidSlot(slot)) return false;
    const int id = source->equip[size_t(slot)];
    int mask = 0;
    if (id == 0 || !CanEquip(targetId, int16_t(id), &mask)) return false;
    // The item goes straight from hand to hand: it never passes through the inventory count,
    // so a nearly full count loses nothing on the way.
    source->equip[size_t(slot)] = 0;
    PutOn(*target, FindItem(int16_t(id)), mask);
    return true;
}

bool CanDiscardEquipped(int characterId, int slot) {
    const CharacterRecord* c = RosterRecord(characterId);
    if (!c || !ValidSlot(slot)) return false;
    const int id = c->equip[size_t(slot)];
    return id < kFirstKeepsakeItem && HasRecord(id);
}

bool DiscardEquipped(int characterId, int slot) {
    if (!CanDiscardEquipped(characterId, slot)) return false;
    RosterRecord(characterId)->equip[size_t(slot)] = 0;
    return true;
}

bool CanDiscardListed(int16_t itemId) {
    return itemId < kFirstKeepsakeItem;
}

bool DiscardListed(int16_t itemId) {
    if (!CanDiscardListed(itemId) || GetItemCount(itemId) == 0) return false;
    SetItemCount(itemId, uint8_t(GetItemCount(itemId) - 1));
    return true;
}

bool UseItemOn(int characterId, int itemId) {
    if (itemId < 0 || itemId >= kVariableTableSize || GetItemCount(itemId) == 0) return false;
    if (!RosterRecord(characterId)) return false;
    SetItemCount(itemId, uint8_t(GetItemCount(itemId) - 1));
    UseItemOutsideBattle(characterId, int16_t(itemId));
    return true;
}

bool CastMagicOn(int targetId, int casterId, int16_t group, int16_t level) {
    if (!RosterRecord(targetId) || !RosterRecord(casterId)) return false;
    CastMagicOutsideBattle(targetId, casterId, group, level);
    return true;
}

bool ChangeFormation(int targetId, int draggedId) {
    if (targetId == draggedId) return true;
    if (!RosterRecord(targetId) || !RosterRecord(draggedId)) return false;
    const int count = std::clamp<int>(PartyCount, 0, kMaxPartySize);
    auto first = PartyIds.begin();
    auto last = first + count;
    auto dragged = std::find(first, last, draggedId);
    auto target = std::find(first, last, targetId);
    if (dragged == last || target == last) return false;
    const int oldLeader = PartyIds[0];
    // Take the dragged member out and put it back directly in front of the target.
    if (dragged < target)
        std::rotate(dragged, dragged + 1, target);
    else
        std::rotate(target, dragged, dragged + 1);
    if (PartyIds[0] != oldLeader) TransferLeaderPosition(PartyIds[0], oldLeader);
    ClearRememberedCommands();
    return true;
}

}  // namespace qv
