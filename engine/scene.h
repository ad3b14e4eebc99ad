#pragma once
// Drawable model instances, the per-frame scene list and the field view's model renderer.
// The battle renderer shares the record, the light, the scale, the scratch blocks, the list
// and the triangle sort.
#include <array>
#include <cstdint>

#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/fixed.h"
#include "platform/surface8.h"

namespace qv {

struct MimEntry;
struct TimEntry;
struct TriangleRecord;

struct SceneObject {
    int32_t x = 0;  // 16.16 map cells
    int32_t y = 0;
    int32_t z = 0;  // height
    uint8_t heightLayer = 0;  // 0 or 1
    int16_t screenX = 0;  // origin in field view pixels
    int16_t screenY = 0;
    int16_t boxLeft = 0;  // pixels covered by the last draw
    int16_t boxTop = 0;
    int16_t boxRight = 0;
    int16_t boxBottom = 0;
    int32_t drawn = 0;  // 1 while in this frame's scene list
    int32_t depthKey = 0;  // 16.16; integer part = mask level (battle: perspective key)
    uint16_t yaw = 0;  // 256 units per turn
    uint32_t animTime = 0;  // hundredths of a frame (battle sprite: the frame)
    int32_t eventHistory = 0;  // event bits of the previous steps, newest in the low byte
    uint16_t loopCount = 0;
    MemHandle transitionVertices = 0;  // previous pose minus current, per vertex
    MemHandle transitionNormals = 0;
    int16_t transitionWeight = 0;  // 4.12, 0 = none (battle objects: a name index)
    MimEntry* descriptor = nullptr;  // null = nothing to draw
    TimEntry* sprite = nullptr;  // battle sprites draw this texture instead of a model
    std::array<MimEntry*, 8> attachments{};  // per attachment slot, battle only
    int32_t drawFlags = 0;  // battle: 0 = model, else sprite half-size (bit 15: in pixels)
    int32_t visible = 0;    // battle objects are drawn only while set
};

// Light direction in view space, 4.12.
extern ShortVector LightVector;
inline constexpr ShortVector kFieldLight{0, 3663, 1831};
// Model units to view units, 16.16.
extern int32_t ModelScale;
inline constexpr int32_t kMaxModelScale = 0x4000000;

// Scratch blocks shared by the model loader and both renderers.
inline constexpr int kMaxTriangles = 853;
inline constexpr size_t kTriangleBufferBytes = 40960;
inline constexpr size_t kModelLoadBufferBytes = 10240;
extern MemHandle ModelVertexBuffer;
extern MemHandle ModelNormalBuffer;
extern MemHandle TriangleBuffer;
extern MemHandle ModelLoadBuffer;
// Allocates the four blocks when they are not there yet; frees them.
void AllocModelScratch();
void FreeModelScratch();

// The scene list of one frame (the battle's draw list uses the same three).
inline constexpr int kMaxSceneObjects = 64;
extern std::array<SceneObject*, kMaxSceneObjects> SceneObjectList;
extern std::array<int32_t, kMaxSceneObjects> SceneObjectKeys;
extern int SceneObjectCount;

// The world a scene list lies in: which positions fall outside the drawn area, where an
// object lands on screen, and the background repaired under the objects between frames.
// The field's map is one; without a world nothing is outside, projected or repaired.
class SceneWorld {
public:
    virtual ~SceneWorld() = default;
    virtual bool IsOutsideDrawArea(int32_t x, int32_t y, int32_t z) = 0;
    virtual void ProjectObject(SceneObject* object) = 0;
    virtual void ClearRepairMarks() = 0;
    virtual void RepairBackground(SceneObject* object) = 0;
};
void SetSceneWorld(SceneWorld* world);

// Aims the renderer at a colour buffer and its depth mask (clipped to the colour buffer).
void InitFieldRenderer(platform::Surface8 color, platform::Surface8 depth);
int SetModelScale(int32_t s);
int32_t GetModelScale();
void GetLightVector(ShortVector& out);
void SetLightVector(const ShortVector& in);
// Light from a world direction (16.16).
void SetLightDirection(int32_t x, int32_t y, int32_t z);

void ClearSceneList();
// 0, or -1 for an object without a descriptor or when the list is full.
int RegisterSceneObject(SceneObject* object);
void RepairUnderObject(SceneObject* object);
// Sorts the list far to near and draws it; returns how many objects were drawn.
int DrawSceneObjects();
int DrawFieldModel(SceneObject* object);

// Stable insertion sort of keys[0..count) ascending, each value moving with its key.
template <class Key, class Value>
void InsertionSortByKey(Key* keys, Value* values, int count) {
    for (int i = 1; i < count; ++i) {
        const Key k = keys[i];
        const Value v = values[i];
        int j = i;
        for (; j > 0 && keys[j - 1] > k; --j) {
            keys[j] = keys[j - 1];
            values[j] = values[j - 1];
        }
        keys[j] = k;
        values[j] = v;
    }
}

// Sorts triangle records ascending by the first corner's depth key.
void SortTriangles(TriangleRecord* records, int count);
// The same order without moving the records: order[0..count) gets the records' indexes in the
// order SortTriangles puts the records in. count is at most 65536.
void SortTriangleOrder(const TriangleRecord* records, int count, uint16_t* order);

}  // namespace qv
