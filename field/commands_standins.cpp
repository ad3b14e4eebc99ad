#include "field/commands_standins.h"

#include "field/map.h"
#include "field/roster.h"

namespace qv {

void FieldViewSetCaption(const std::string&) {}
void FieldViewSetColorScale(int32_t, int32_t, int32_t) {}
void FieldViewSetArrowCursor() {}

void PlaceWalker(ActorRecord& a, uint32_t cell) {
    a.cell = {uint8_t(cell >> 16), uint8_t(cell >> 8), uint8_t(cell)};
    a.moveRequest = 0;
    if (!a.object) return;
    SceneObject& o = *a.object;
    o.x = int32_t(uint32_t(a.cell[0]) << 16) + kCellCentre;
    o.y = int32_t(uint32_t(a.cell[1]) << 16) + kCellCentre;
    o.z = int32_t(uint32_t(a.cell[2]) << 16);
    o.yaw = a.targetYaw;
}
void ReloadActorModel(ActorRecord* actor, SceneObject*, int nameIndex, int variant) {
    if (!actor) return;
    actor->modelName = uint8_t(nameIndex);
    actor->variant = uint8_t(variant);
}
void FreeScenarioModels() {}
std::array<ShopRecord, 16> Shops{};
int ShopCount = 0;
const char* ShopText(int32_t) { return nullptr; }
std::span<const uint16_t> ShopItemList(int) { return {}; }

int SetEventTimer(int, int32_t, uint8_t) { return 0; }
void TryOpenDoor(int) {}

}  // namespace qv
