#include "engine/scene.h"

namespace qv {

// The drawing itself arrives with the rasterisers; until then the field shows no models.
void InitFieldRenderer() {
    LightVector = kFieldLight;
    ModelScale = 4096;
}
void SetLightDirection(int32_t, int32_t, int32_t) {}
int DrawFieldModel(SceneObject*) { return 0; }
void SortTriangles(TriangleRecord*, int) {}

}  // namespace qv
