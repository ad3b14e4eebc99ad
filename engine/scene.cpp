/*
 * Holds the light, scale and scratch blocks that the renderers share, and draws the objects of one
 * frame. A frame runs from ClearSceneList through one RegisterSceneObject per object to
 * DrawSceneObjects, which sorts the list and draws it. The list holds plain pointers, so a
 * registered object has to stay alive for as long as the list may still be drawn.
 */
#include "engine/scene.h"

#include "engine/geometry.h"

namespace qv {

ShortVector LightVector = kFieldLight;
int32_t ModelScale = 4096;

MemHandle ModelVertexBuffer = 0;
MemHandle ModelNormalBuffer = 0;
MemHandle TriangleBuffer = 0;
MemHandle ModelLoadBuffer = 0;

std::array<SceneObject*, kMaxSceneObjects> SceneObjectList{};
std::array<int32_t, kMaxSceneObjects> SceneObjectKeys{};
int SceneObjectCount = 0;

namespace {
SceneWorld* gWorld = nullptr;
}

void SetSceneWorld(SceneWorld* world) { gWorld = world; }

void AllocModelScratch() {
    if (!ModelVertexBuffer) ModelVertexBuffer = MemAlloc(kMaxModelVertices * sizeof(ShortVector));
    if (!ModelNormalBuffer) ModelNormalBuffer = MemAlloc(kMaxModelNormals * sizeof(ShortVector));
    if (!TriangleBuffer) TriangleBuffer = MemAlloc(kTriangleBufferBytes);
    if (!ModelLoadBuffer) ModelLoadBuffer = MemAlloc(kModelLoadBufferBytes);
}

// Zeroing each handle matters: AllocModelScratch skips a handle that is not 0.
void FreeModelScratch() {
    for (MemHandle* h : {&ModelVertexBuffer, &ModelNormalBuffer, &TriangleBuffer, &ModelLoadBuffer}) {
        MemFree(*h);
        *h = 0;
    }
}

// Clamps instead of refusing: -5 is stored as 0, and the result is 0 either way.
int SetModelScale(int32_t s) {
    ModelScale = s < 0 ? 0 : s > kMaxModelScale ? kMaxModelScale : s;
    return 0;
}
int32_t GetModelScale() { return ModelScale; }
void GetLightVector(ShortVector& out) { out = LightVector; }
void SetLightVector(const ShortVector& in) { LightVector = in; }

void ClearSceneList() {
    if (gWorld) gWorld->ClearRepairMarks();
    SceneObjectCount = 0;
}

// An object outside the draw area also returns 0, so drawn, not the result, tells whether it was
// listed.
int RegisterSceneObject(SceneObject* object) {
    if (!object->descriptor || SceneObjectCount >= kMaxSceneObjects) {
        object->drawn = 0;
        return -1;
    }
    if (gWorld && gWorld->IsOutsideDrawArea(object->x, object->y, object->z)) {
        object->drawn = 0;
        return 0;
    }
    object->drawn = 1;
    SceneObjectList[SceneObjectCount++] = object;
    return 0;
}

void RepairUnderObject(SceneObject* object) {
    if (gWorld) gWorld->RepairBackground(object);
}

// Drawing leaves the sorted list in place; only ClearSceneList empties it.
int DrawSceneObjects() {
    int n = SceneObjectCount;
    for (int i = 0; i < n; ++i)
        SceneObjectKeys[i] = FixedLengthSquared2D(SceneObjectList[i]->x, SceneObjectList[i]->y);
    // Far to near; equal keys keep the order they were registered in.
    InsertionSortByKey(SceneObjectKeys.data(), SceneObjectList.data(), n);
    for (int i = 0; i < n; ++i) {
        if (gWorld) gWorld->ProjectObject(SceneObjectList[i]);
        DrawFieldModel(SceneObjectList[i]);
    }
    return n;
}

}  // namespace qv
