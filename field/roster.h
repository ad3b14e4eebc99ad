#pragma once
// The six player characters, their field walkers and the party order. Battle enemies use the
// same character record. The records are kept as plain values in memory and turned into their
// file bytes field by field (saves, battle copies, script field codes).
#include <array>
#include <cstdint>
#include <span>

#include "engine/scene.h"
#include "platform/byte_reader.h"

namespace qv {

inline constexpr int kCharacterCount = 6;
inline constexpr int kMaxPartySize = 6;
inline constexpr size_t kCharacterRecordSize = 128;
inline constexpr size_t kActorRecordSize = 40;

// Base values, in order; the combat values follow the same order (ATK from STR, DEF from VIT...).
enum BaseStat { kStr, kVit, kDex, kRef, kWil, kInt, kBaseStatCount };
enum CombatStat { kAtk, kDef, kArt, kSpd, kMgc, kMgr, kCombatStatCount };
enum WeaponSkill { kSword, kAxe, kSpear, kHammer, kArrow, kHand, kWeaponSkillCount };
enum MagicSkill { kMars, kMercury, kJupiter, kVenus, kSaturn, kMagicSkillCount };
enum EquipSlot { kSlotAcc, kSlotHead, kSlotBody, kSlotLeft, kSlotRight, kEquipSlotCount };
inline constexpr int kTypeRowSize = 8;

struct CharacterRecord {
    uint16_t id = 0;      // character id 0..5, or the monster id of an enemy
    uint16_t status = 0;  // status word
    uint16_t spare = 0;   // spare word
    int16_t hp = 0;
    int16_t maxHp = 0;
    int16_t mp = 0;
    int16_t maxMp = 0;
    uint16_t level = 0;  // 1..99; 0 only while the initial values are built
    int32_t exp = 0;
    int32_t expLevelStart = 0;  // experience at which the current level began
    int32_t expNext = 0;        // experience needed for the next level
    uint32_t flags = 0;         // OR of the equipped items' flag words; bit g-1 = spell group g
    std::array<int16_t, kBaseStatCount> base{};
    std::array<int16_t, kCombatStatCount> combat{};
    std::array<int16_t, kWeaponSkillCount> weapon{};  // hundredths of a level
    std::array<int16_t, kMagicSkillCount> magic{};    // hundredths of a level
    std::array<uint16_t, kEquipSlotCount> equip{};    // item ids, 0 = empty
    std::array<int16_t, kTypeRowSize> typeDefence{};
    std::array<int16_t, kTypeRowSize> typeAttack{};
    int32_t frontRow = 0;   // 1 = front row in battle
    int32_t enemyMark = 0;  // 1 for a monster with a mark word (flies)

    bool operator==(const CharacterRecord&) const = default;
};

// The 128 file bytes of a record, and back. Reading fails (returns false, record unchanged)
// when fewer than 128 bytes remain.
void WriteCharacterRecord(const CharacterRecord& r, std::span<uint8_t, kCharacterRecordSize> out);
bool ReadCharacterRecord(platform::ByteReader& in, CharacterRecord& r);

// Scripts address a record by byte offset and width (2 or 4). Anything that does not lie
// inside the 128 bytes reads 0 and is not written.
uint32_t ReadCharacterField(const CharacterRecord& r, int offset, int width);
void WriteCharacterField(CharacterRecord& r, int offset, int width, uint32_t value);

// A field walker: party characters, doors, treasure boxes, talkers and objects.
struct ActorRecord {
    SceneObject* object = nullptr;  // the walker's model instance
    std::array<uint8_t, 3> cell{};  // x, y, z
    uint8_t walkMode = 0;
    uint8_t facing = 0;     // sector 0..7
    uint8_t modelName = 0;  // model name index (user.lst for party walkers)
    uint8_t variant = 0;    // animation number
    uint8_t conditionType = 0;
    uint16_t operandA = 0;
    uint16_t operandB = 0;
    std::array<uint8_t, 3> targetCell{};
    uint8_t targetYaw = 0;
    uint16_t speedClass = 0;  // 0 normal, 1 half, 2 double
    uint16_t glide = 0;       // non-zero while gliding straight to the target cell
    int32_t hidden = 0;
    int32_t walkState = 0;
    int32_t moveRequest = 0;  // 0 none, 1 walk to the target cell, 2 turn to the target yaw
    int32_t firstMessage = 0;

    bool operator==(const ActorRecord&) const = default;
};

// The 40-byte image: the pointer field is written as 0 and never read back.
void WriteActorRecord(const ActorRecord& a, std::span<uint8_t, kActorRecordSize> out);
// Leaves a.object alone.
bool ReadActorRecord(platform::ByteReader& in, ActorRecord& a);

extern std::array<CharacterRecord, kCharacterCount> CharacterRoster;
extern std::array<ActorRecord, kCharacterCount> PartyActors;
// The walkers' model instances and their shadows, by character id.
extern std::array<SceneObject, kCharacterCount> PartyMotion;
extern std::array<SceneObject, kCharacterCount> PartyShadows;
inline constexpr size_t kBlendBlockSize = 3072;
extern std::array<int32_t, kMaxPartySize> PartyIds;  // marching order; [0] is the leader
extern int32_t PartyCount;                           // 1..6

// The roster record of a character id, or null for an id outside 0..5.
CharacterRecord* RosterRecord(int id);
// The character id at a party position, or -1 outside 0..PartyCount-1.
int PartyMember(int position);

// Set when the leader enters a new cell; returns it and clears it.
int TakeStepFlag();
void SetStepFlag();

// Combat values, type rows and flag word from the base values and the equipped items.
void RecomputeCharacterTotals(int id);
// The new leader takes over the old one's place on the map.
void TransferLeaderPosition(int newLeader, int oldLeader);

// Start-up: walkers, instances, blend blocks, shadows and the six characters.
int InitPartyActors();
// Builds the six characters anew (new game).
void ResetCharacterRoster();
// Shut-down: the blend blocks and the shadow and attachment models.
void FreePartyActors();
// Before a load or a new game: the walkers' models are released and their pointers cleared.
void ReleasePartyModels();

inline constexpr size_t kPartyBlockSize = 1668;
inline constexpr size_t kSceneObjectImageSize = 104;
size_t GetPartyBlockSize();
void WritePartyBlock(std::span<uint8_t, kPartyBlockSize> out);
// True when the block can be taken over: its length, the party count and ids, and every
// walker's model name, facing and height layer are in range.
bool IsPartyBlockValid(std::span<const uint8_t> block);
// 1 when taken over, 0 when refused; a refused block changes nothing.
int ReadPartyBlock(std::span<const uint8_t> block);

}  // namespace qv
