#pragma once
// Stand-ins for functions and types other modules own; each owner deletes its lines when it
// lands (the fixed-point module engine/fixed.h, the field map field/map.h and
// field/geometry.h).
#include <cstdint>

namespace qv {

// engine/fixed.h
struct ShortVector {
    int16_t x = 0;
    int16_t y = 0;
    int16_t z = 0;
    friend bool operator==(const ShortVector&, const ShortVector&) = default;
};
struct AttachTriangle {
    uint16_t apex = 0;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t normal = 0xFFFF;
};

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
