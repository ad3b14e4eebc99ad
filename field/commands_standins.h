#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace qv {

struct ActorRecord;
struct SceneObject;

// field view (frame/): the caption, the colour scale of the presets and the class cursor.
void FieldViewSetCaption(const std::string& sjis);
void FieldViewSetColorScale(int32_t red, int32_t green, int32_t blue);
void FieldViewSetArrowCursor();

// field/scenario.h
void PlaceWalker(ActorRecord& a, uint32_t cell);
void ReloadActorModel(ActorRecord* actor, SceneObject* instance, int nameIndex, int variant);
void FreeScenarioModels();
struct ShopRecord {
    std::array<int32_t, 4> textOffsets{};
    uint16_t firstItem = 0;
    uint8_t priceRate = 10;
};
extern std::array<ShopRecord, 16> Shops;
extern int ShopCount;
const char* ShopText(int32_t offset);
std::span<const uint16_t> ShopItemList(int s);

// field/triggers.h
inline constexpr uint8_t kTimerOff = 0;
inline constexpr uint8_t kTimerRepeat = 1;
inline constexpr uint8_t kTimerOnce = 2;
int SetEventTimer(int e, int32_t seconds, uint8_t mode);
inline constexpr int kDoorAskedByScript = 0x10000;
void TryOpenDoor(int door);

}  // namespace qv
