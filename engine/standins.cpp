#include "engine/standins.h"

#include "engine/scene.h"

namespace qv {

// field/map.cpp: only the depth key until the map module lands.
void ProjectSceneObject(SceneObject* object) { object->depthKey = object->x + object->y - (64 << 16); }
int IsOutsideDrawArea(int32_t, int32_t, int32_t) { return 0; }
void RepairBackground(SceneObject*) {}
void ClearRepairMarks() {}
// field/geometry.cpp
int32_t FixedLengthSquared2D(int32_t x, int32_t y) {
    return int32_t(uint32_t((int64_t(x) * x) >> 16) + uint32_t((int64_t(y) * y) >> 16));
}

}  // namespace qv
