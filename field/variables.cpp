#include "field/variables.h"

#include "field/roster.h"

namespace qv {

VariableTable FlagArray{};
VariableTable InventoryCounts{};
VariableTable TreasureFlags{};
int32_t Gold = 0;
int32_t FieldMode = 0;
int32_t CurrentMapIndex = 0;
int32_t LastChoice = 0;
uint16_t SaveReservedWord = 0;

uint8_t GetTableByte(const VariableTable& t, int index) {
    if (index < 0 || index >= kVariableTableSize) return 0;
    return t[size_t(index)];
}

bool SetTableByte(VariableTable& t, int index, uint8_t value) {
    if (index < 0 || index >= kVariableTableSize) return false;
    t[size_t(index)] = value;
    return true;
}

namespace {
int TreasureIndex(int map, int box) {
    if (box < 0 || box >= kBoxesPerMap || map < 0 || map >= kVariableTableSize / kBoxesPerMap)
        return -1;
    return map * kBoxesPerMap + box;
}
}  // namespace

uint8_t GetTreasureFlag(int map, int box) {
    return GetTableByte(TreasureFlags, TreasureIndex(map, box));
}

bool SetTreasureFlag(int map, int box, uint8_t value) {
    return SetTableByte(TreasureFlags, TreasureIndex(map, box), value);
}

void ClearScriptVariables() {
    FlagArray.fill(0);
    InventoryCounts.fill(0);
    TreasureFlags.fill(0);
}

void FreeScriptVariables() {}

int CountItemOwned(uint16_t id) {
    int n = GetItemCount(id);
    for (int p = 0; p < PartyCount && p < kMaxPartySize; ++p) {
        const CharacterRecord* r = RosterRecord(PartyIds[size_t(p)]);
        if (!r) continue;
        for (auto e : r->equip)
            if (e == id) ++n;
    }
    return n;
}

namespace {
// Any fixed values do; saves only need to read back what this build wrote.
constexpr uint32_t kScrambleMultiplier = 1103515245;
constexpr uint32_t kScrambleIncrement = 12345;
constexpr int32_t kScrambleModulus = 2147483647;
}  // namespace

void ScrambleSaveBody(std::span<uint8_t> body, int32_t seed) {
    int32_t state = seed;
    for (auto& b : body) {
        // 32-bit wrap-around done in unsigned arithmetic; % keeps the dividend's sign.
        int32_t next = int32_t(uint32_t(state) * kScrambleMultiplier + kScrambleIncrement);
        state = next % kScrambleModulus;
        b ^= uint8_t(uint32_t(state) & 0xFF);
    }
}

void UnscrambleSaveBody(std::span<uint8_t> body, int32_t seed) {
    ScrambleSaveBody(body, seed);
}

size_t GetSaveBodySize() {
    return kSaveBodySize;
}

}  // namespace qv
