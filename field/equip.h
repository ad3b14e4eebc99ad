#pragma once
// What the party window lets the player do to the party, on the game's own tables: wear and
// take off equipment, pass it on, throw it away, use items and cast spells outside battle, and
// change the marching order. Windows decide what was dragged where; the rules live here.
#include <cstdint>

namespace qv {

// Items from this id on are keepsakes: they can never be thrown away.
inline constexpr int kFirstKeepsakeItem = 4900;
// A count taken back into the inventory by Unequip is held below this.
inline constexpr int kUnequipCountLimit = 250;

// The slot mask of a slot letter ('A' 1, 'H' 2, 'B' 4, 'L' 8, 'R' 16, 'T' both hands 24), 0 for
// any other letter.
int SlotMaskForLetter(char letter);

// True when character id may wear the item (its own record id picks the bit of the item's
// equip mask). With slotMask, the item must also name a known slot, whose mask is stored there.
bool CanEquip(int characterId, int16_t itemId, int* slotMask = nullptr);

// Puts one listed item on the character: what it displaces (both hands for a two-handed item, a
// two-handed weapon for a left-hand item) goes back into the inventory. False changes nothing.
bool EquipItem(int characterId, int16_t itemId);
// Takes the item in a slot off into the inventory; the item id, 0 when the slot was empty.
int UnequipItem(int characterId, int slot);
// Moves the item in the source's slot onto the target (who may be the source itself).
bool TransferEquipment(int targetId, int sourceId, int slot);
// Whether the item in a slot may be thrown away at all (asked before the confirmation).
bool CanDiscardEquipped(int characterId, int slot);
// Destroys the item in the slot; it does not return to the inventory.
bool DiscardEquipped(int characterId, int slot);
// Whether one unit of a listed item may be thrown away.
bool CanDiscardListed(int16_t itemId);
// Throws one unit of a listed item away; false when none is owned or it may not be.
bool DiscardListed(int16_t itemId);

// Uses one unit of an item on the character; the unit is gone whatever the effect.
bool UseItemOn(int characterId, int itemId);
// The caster pays and the target takes the effect; the two may be the same character.
bool CastMagicOn(int targetId, int casterId, int16_t group, int16_t level);

// Moves the dragged member in front of the target member in the marching order. A leader change
// hands the old leader's place on the map to the new one. Same ids: success, nothing changes.
bool ChangeFormation(int targetId, int draggedId);

}  // namespace qv
