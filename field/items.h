#pragma once
// Items and spells: the two catalogues every subsystem looks up by id, whether a character may
// cast a spell, and what items and spells do outside battle.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "field/roster.h"

namespace qv {

struct ItemRecord {
    int16_t id = 0;
    std::array<char, 32> name{};
    std::array<char, 64> description{};
    int32_t icon = 0;
    int32_t price = 0;
    char kind = 0;  // 'I' item, 'E' equipment
    char slot = 0;  // equipment: 'A', 'H', 'B', 'L', 'R', 'T'
    char use = 0;   // weapon kind or 'D'/'O' for equipment; 'F', 'A', 'B', 'E' for items
    std::array<int16_t, kCombatStatCount> bonus{};
    std::array<int16_t, kTypeRowSize> attackRow{};   // summed into the type attack row
    std::array<int16_t, kTypeRowSize> defenceRow{};  // summed into the type defence row
    int32_t effectSpell = 0;                         // Magic.lst id used in battle; negative = none
    int32_t flags = 0;                               // ORed into the wearer's flag word
    int32_t equipMask = 0;                           // bit = character id that may equip it

    std::string_view Name() const;
    std::string_view Description() const;
};

struct MagicRecord {
    int32_t id = 0;
    int16_t group = 0;   // 0 for the file's first group
    int16_t level = 0;   // 1 = first of its group
    char use = 0;        // 'B' battle only, 'F' field only
    int16_t target = 0;  // > 0 own side, <= 0 other side; |1| one battler, else the whole side
    int16_t mpCost = 0;
    std::array<char, 32> name{};
    std::array<char, 64> description{};

    std::string_view Name() const;
    std::string_view Description() const;
};

// The loaded catalogues, file order, each ending with its terminator (item id -1, spell group -1).
extern std::vector<ItemRecord> ItemCatalogue;
extern std::vector<MagicRecord> MagicCatalogue;

// Parsers over the files' bytes; false with the file's error text when the file is refused.
bool ParseItemCatalogue(std::span<const uint8_t> bytes, std::vector<ItemRecord>& out,
                        std::string& error);
bool ParseMagicCatalogue(std::span<const uint8_t> bytes, std::vector<MagicRecord>& out,
                         std::string& error);

// Start-up: a missing or malformed file is reported and ends the program.
int LoadItemCatalogue();
void FreeItemCatalogue();
int LoadMagicCatalogue();
void FreeMagicCatalogue();

const ItemRecord& FindItem(int16_t id);
std::string_view GetItemDescription(int16_t id);
const MagicRecord& FindMagicById(int32_t id);
const MagicRecord& LookupMagicById(int32_t id);
const MagicRecord& FindMagicByGroupRank(int16_t group, int16_t level);

int CanUseMagic(const CharacterRecord* c, int32_t spellId);
int HasMagicMp(const CharacterRecord* c, int32_t spellId);

// The caller takes the item from the inventory.
void UseItemOutsideBattle(int characterId, int16_t itemId);
void CastMagicOutsideBattle(int targetId, int casterId, int16_t group, int16_t level);

// Sound numbers of the field effects.
inline constexpr int kSoundHeal = 81;
inline constexpr int kSoundGrow = 93;
inline constexpr int kSoundLevelUp = 79;
inline constexpr int kSoundSkillUp = 96;
inline constexpr int kSoundSkillDown = 92;
inline constexpr int kSoundWard = 15;
inline constexpr int kSoundRevive = 167;

}  // namespace qv
