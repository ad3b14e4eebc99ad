/*
 * Holds the game's progress in global tables and copies it to and from a save body of fixed
 * layout. Access by number funnels through GetTableByte and SetTableByte, and treasure boxes first
 * turn map and box into one index. WriteSaveBody and ReadSaveBody share the offsets below, so a
 * field moved in one must move in the other. Scrambling is a separate pass: a body has to be
 * unscrambled before ReadSaveBody can recognise its length word.
 */
#include "field/variables.h"

#include <cstring>

#include "field/roster.h"
#include "platform/byte_reader.h"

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
    // The box is checked on its own because box 32 of map 0 would otherwise land on box 0 of map
    // 1. Map 3, box 5 gives 3 * 32 + 5 = 101; the -1 for a bad pair is turned away by the table
    // helpers.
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

// Gold, FieldMode, CurrentMapIndex and LastChoice keep their values.
void ClearScriptVariables() {
    FlagArray.fill(0);
    InventoryCounts.fill(0);
    TreasureFlags.fill(0);
}

void FreeScriptVariables() {}

// An id worn in two slots counts twice, and the int total may pass the 255 that one inventory byte
// can hold.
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
    // The stream never depends on the data, which is why a second pass with the same seed restores
    // it. With seed 0 the first state is 12345 (0x3039), so the first byte is XORed with 0x39.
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

namespace {
// Four 32-bit words fill bytes 0 to 15. The three tables end at 16 + 3 * 8192 = 24592, the last
// choice takes four bytes and the reserved word two, which makes 24598.
constexpr size_t kFlagsOffset = 16;
constexpr size_t kInventoryOffset = kFlagsOffset + kVariableTableSize;
constexpr size_t kTreasureOffset = kInventoryOffset + kVariableTableSize;
constexpr size_t kLastChoiceOffset = kTreasureOffset + kVariableTableSize;
constexpr size_t kReservedOffset = kLastChoiceOffset + 4;
static_assert(kReservedOffset + 2 == kSaveBodyFixedSize);
static_assert(kSaveBodyFixedSize + kPartyBlockSize == kSaveBodySize);
}  // namespace

size_t WriteSaveBody(std::span<uint8_t, kSaveBodySize> body) {
    using platform::PutU16;
    using platform::PutU32;
    PutU32(&body[0], uint32_t(kSaveBodySize));
    PutU32(&body[4], uint32_t(FieldMode));
    PutU32(&body[8], uint32_t(CurrentMapIndex));
    PutU32(&body[12], uint32_t(Gold));
    std::memcpy(&body[kFlagsOffset], FlagArray.data(), kVariableTableSize);
    std::memcpy(&body[kInventoryOffset], InventoryCounts.data(), kVariableTableSize);
    std::memcpy(&body[kTreasureOffset], TreasureFlags.data(), kVariableTableSize);
    PutU32(&body[kLastChoiceOffset], uint32_t(LastChoice));
    PutU16(&body[kReservedOffset], SaveReservedWord);
    WritePartyBlock(std::span<uint8_t>(body).subspan(kSaveBodyFixedSize).first<kPartyBlockSize>());
    return kPartyBlockSize;
}

int ReadSaveBody(std::span<const uint8_t> body) {
    // The size test has to come first, since the length word is read straight from the span.
    if (body.size() < kSaveBodySize || platform::GetU32(&body[0]) != kSaveBodySize) return 0;
    // The party block is checked before anything changes, so a refused save leaves the
    // running game whole.
    auto party = body.subspan(kSaveBodyFixedSize, kPartyBlockSize);
    if (!IsPartyBlockValid(party)) return 0;
    FieldMode = int32_t(platform::GetU32(&body[4]));
    CurrentMapIndex = int32_t(platform::GetU32(&body[8]));
    Gold = int32_t(platform::GetU32(&body[12]));
    std::memcpy(FlagArray.data(), &body[kFlagsOffset], kVariableTableSize);
    std::memcpy(InventoryCounts.data(), &body[kInventoryOffset], kVariableTableSize);
    std::memcpy(TreasureFlags.data(), &body[kTreasureOffset], kVariableTableSize);
    LastChoice = int32_t(platform::GetU32(&body[kLastChoiceOffset]));
    SaveReservedWord = platform::GetU16(&body[kReservedOffset]);
    return ReadPartyBlock(party);
}

// Changes only the body, not FlagArray, and writes a plain 1, so it belongs before scrambling.
void MarkSaveBodyCleared(std::span<uint8_t, kSaveBodySize> body) {
    body[kFlagsOffset + kFlagGameCleared] = 1;
}

size_t GetSaveBodySize() {
    return kSaveBodySize;
}

}  // namespace qv
