#pragma once
// The loaded map's scenario: doors, treasure boxes, talkers, objects, location triggers,
// numbered events, their byte code, and shops, in fixed tables filled by LoadScenario.
#include <array>
#include <cstdint>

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

using CodeBlock = std::array<uint8_t, kCodeBlockSize>;
extern CodeBlock EventCode;
extern CodeBlock ObjectInitCode;
extern CodeBlock ObjectCheckCode;

extern std::array<ActorRecord, kMaxDoors> Doors;
extern std::array<ActorRecord, kMaxBoxes> TreasureBoxes;
extern std::array<ActorRecord, kMaxTalkers> Talkers;
extern std::array<ActorRecord, kMaxObjects> Objects;
extern int DoorCount;
extern int BoxCount;
extern int TalkerCount;
extern int ObjectCount;

}  // namespace qv
