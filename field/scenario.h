#pragma once
// The loaded map's scenario: doors, treasure boxes, talkers, objects, location triggers,
// numbered events, their byte code, and shops, in fixed tables filled by LoadScenario.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/scene.h"
#include "field/roster.h"

namespace qv {

inline constexpr int kMaxDoors = 128;
inline constexpr int kMaxBoxes = 32;
inline constexpr int kMaxTalkers = 32;
inline constexpr int kMaxObjects = 128;
inline constexpr int kMaxObjectScripts = 128;
inline constexpr int kMaxLocationTriggers = 128;
inline constexpr int kMaxEvents = 128;
inline constexpr int kMaxCodeOffsets = 256;
inline constexpr size_t kCodeBlockSize = 65536;
inline constexpr size_t kMessageBlockSize = 16384;
inline constexpr int kMaxShops = 16;
inline constexpr int kMaxShopItems = 256;
inline constexpr size_t kShopTextPoolSize = 4096;
inline constexpr uint16_t kShopListEnd = 0xFFFF;
inline constexpr int kMaxInitScriptNodes = 4096;

// Door and box states.
inline constexpr int32_t kClosed = 0;
inline constexpr int32_t kOpening = 1;
inline constexpr int32_t kOpen = 2;

using CodeBlock = std::array<uint8_t, kCodeBlockSize>;
extern CodeBlock EventCode;
extern CodeBlock ObjectInitCode;
extern CodeBlock ObjectCheckCode;

// Doors keep their state in walkState; boxes keep theirs in walkState and their content item in
// moveRequest; objects keep their script entry index in operandA; talkers their message selector
// in conditionType (operand type), operandA and operandB.
extern std::array<ActorRecord, kMaxDoors> Doors;
extern std::array<ActorRecord, kMaxBoxes> TreasureBoxes;
extern std::array<ActorRecord, kMaxTalkers> Talkers;
extern std::array<ActorRecord, kMaxObjects> Objects;
extern std::array<SceneObject, kMaxDoors> DoorInstances;
extern std::array<SceneObject, kMaxBoxes> BoxInstances;
extern std::array<SceneObject, kMaxTalkers> TalkerInstances;
extern std::array<SceneObject, kMaxObjects> ObjectInstances;
extern std::array<SceneObject, kMaxTalkers> TalkerShadows;
extern std::array<SceneObject, kMaxObjects> ObjectShadows;
extern int DoorCount;
extern int BoxCount;
extern int TalkerCount;
extern int ObjectCount;

struct ObjectScriptEntry {
    int32_t initOffset = 0;
    int32_t checkOffset = 0;
};
extern std::array<ObjectScriptEntry, kMaxObjectScripts> ObjectScripts;
extern int ObjectScriptCount;

struct LocationTrigger {
    uint8_t x = 0, y = 0, z = 0;
    uint8_t kind = 0;
    uint16_t codeIndex = 0;
};
struct EventEntry {
    uint8_t x = 0, y = 0, z = 0;
    uint8_t number = 0;
    uint16_t codeIndex = 0;
};
extern std::array<LocationTrigger, kMaxLocationTriggers> LocationTriggers;
extern std::array<EventEntry, kMaxEvents> Events;
extern std::array<int32_t, kMaxCodeOffsets> EventCodeOffsets;
extern int LocationTriggerCount;
extern int EventCount;
extern int CodeOffsetCount;
extern uint32_t EventCodeLength;
extern uint32_t ObjectInitCodeLength;
extern uint32_t ObjectCheckCodeLength;

// Talker messages: each a uint16 offset of the talker's next message, then its text.
extern std::array<uint8_t, kMessageBlockSize> TalkerMessages;
extern uint32_t TalkerMessagesLength;

struct ShopRecord {
    std::array<int32_t, 4> textOffsets{};  // greeting, farewell, after buying, after selling
    uint16_t firstItem = 0;
    uint8_t priceRate = 10;  // tenths of the list price
};
extern std::array<ShopRecord, kMaxShops> Shops;
extern std::array<uint16_t, kMaxShopItems> ShopItems;
extern std::array<char, kShopTextPoolSize> ShopTextPool;
extern int ShopCount;
extern int ShopItemCount;

// Result codes of LoadScenario: the last file that was missing or refused.
inline constexpr int kScenarioNoDoors = -1;
inline constexpr int kScenarioNoBoxes = -2;
inline constexpr int kScenarioNoTalkers = -3;
inline constexpr int kScenarioNoObjects = -4;
inline constexpr int kScenarioNoEvents = -5;
inline constexpr int kScenarioNoShops = -6;

void ResetScenarioTables();
void FreeScenarioTables();
int LoadScenario(std::string_view mapName);
// The same from the six files' bytes, in the order of kScenarioExtensions (a missing file has
// no bytes).
inline constexpr std::array<const char*, 6> kScenarioExtensions = {".DR", ".TR", ".TK",
                                                                   ".OB", ".EV", ".SP"};
struct ScenarioFileBytes {
    std::array<std::optional<std::vector<uint8_t>>, 6> files;
};
int LoadScenarioFiles(const ScenarioFileBytes& bytes);
void FreeScenarioModels();
void RunObjectInitScripts();
void ReloadActorModel(ActorRecord* actor, SceneObject* instance, int nameIndex, int variant);
void AnimateMapObjects(uint32_t units);

// Text k of a talker, following the chain k times from its first message; null when the chain
// leaves the block or a text has no terminator inside it.
const char* TalkerMessage(const ActorRecord& talker, int32_t k);
// A shop text from the pool; null when the offset is outside it or the text is not terminated.
const char* ShopText(int32_t offset);
// The ids of shop s up to its end mark; empty for a shop out of range or without an end mark.
std::span<const uint16_t> ShopItemList(int s);

// Puts a walker on a cell, as the placing commands do: centre line, height, yaw, nearer layer.
void PlaceWalker(ActorRecord& a, uint32_t cell);

// Advances a model instance's animation time and loop count by `units`, as every field
// animator does; returns the event bits that rose this frame.
int AdvanceModelAnimation(SceneObject& o, uint32_t units);

}  // namespace qv
