#pragma once
// The game's progress: scenario flags, owned item counts, opened treasure boxes, gold and the
// modes a save carries. Scripts, the field, the battle and the windows share these tables.
// Numbers come from scripts and files, so every access by number goes through the checked
// helpers below; an index outside a table reads 0 and writes nothing.
#include <array>
#include <cstdint>
#include <span>

namespace qv {

inline constexpr int kVariableTableSize = 8192;
using VariableTable = std::array<uint8_t, kVariableTableSize>;

extern VariableTable FlagArray;        // scenario flags; 8169..8190 are system flags
extern VariableTable InventoryCounts;  // owned count per item id
extern VariableTable TreasureFlags;    // 1 = box b of map m opened, at m * 32 + b
extern int32_t Gold;
extern int32_t FieldMode;        // walking at 3/4 speed with the field mode's model scale
extern int32_t CurrentMapIndex;  // map.lst index of the loaded map
extern int32_t LastChoice;       // 1 first answer, 0 second
extern uint16_t SaveReservedWord;

// System flags: bytes of FlagArray the program itself reads or writes.
inline constexpr int kFlagGameCleared = 8169;
inline constexpr int kFlagLightDirection = 8170;  // six bytes: three int16
inline constexpr int kFlagLightPreset = 8179;
inline constexpr int kFlagEncounterFreeSteps = 8180;
inline constexpr int kFlagCollectPosition = 8181;
inline constexpr int kFlagSaveLoadResult = 8182;
inline constexpr int kFlagPartySize = 8183;
inline constexpr int kFlagEncounterArea = 8184;
inline constexpr int kFlagPartyRefreshPending = 8185;
inline constexpr int kFlagRandomByte = 8186;
inline constexpr int kFlagLeaderId = 8187;
inline constexpr int kFlagTriggerInDrawArea = 8188;
inline constexpr int kFlagBattleOutcome = 8189;
inline constexpr int kFlagLastChoice = 8190;

inline constexpr int kBoxesPerMap = 32;

// Checked access by number. Out of range: reads 0, writes are dropped (returns false).
uint8_t GetTableByte(const VariableTable& t, int index);
bool SetTableByte(VariableTable& t, int index, uint8_t value);
inline uint8_t GetFlag(int n) {
    return GetTableByte(FlagArray, n);
}
inline bool SetFlag(int n, uint8_t v) {
    return SetTableByte(FlagArray, n, v);
}
inline uint8_t GetItemCount(int id) {
    return GetTableByte(InventoryCounts, id);
}
inline bool SetItemCount(int id, uint8_t v) {
    return SetTableByte(InventoryCounts, id, v);
}
// A box outside 0..31 or a map whose boxes lie past the table reads 0 and writes nothing.
uint8_t GetTreasureFlag(int map, int box);
bool SetTreasureFlag(int map, int box, uint8_t value);

// Zeroes the three tables (start-up).
void ClearScriptVariables();
void FreeScriptVariables();

// The inventory count plus the equipment slots of the party members holding the id.
int CountItemOwned(uint16_t id);

inline constexpr size_t kSaveBodySize = 26266;
inline constexpr size_t kSaveBodyFixedSize = 24598;  // everything before the party block
size_t GetSaveBodySize();
// Fills the body from the globals; returns the party block size.
size_t WriteSaveBody(std::span<uint8_t, kSaveBodySize> body);
// 1 when restored, 0 when the length word is wrong or the party block is refused.
int ReadSaveBody(std::span<const uint8_t> body);
void MarkSaveBodyCleared(std::span<uint8_t, kSaveBodySize> body);

// XOR with a byte stream that depends only on the seed; the same call undoes it.
void ScrambleSaveBody(std::span<uint8_t> body, int32_t seed);
void UnscrambleSaveBody(std::span<uint8_t> body, int32_t seed);

}  // namespace qv
