#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands
// (the field map field/map.h and field/geometry.h).
#include <cstdint>

namespace qv {

struct SceneObject;
// field/map.h: screen position and depth key of an object.
void ProjectSceneObject(SceneObject* object);
// field/map.h
int IsOutsideDrawArea(int32_t x, int32_t y, int32_t z);
void RepairBackground(SceneObject* object);
void ClearRepairMarks();
// field/geometry.h
int32_t FixedLengthSquared2D(int32_t x, int32_t y);

}  // namespace qv
