#pragma once
// Small helpers the sequence builders, the sequence player and the frame update share: the
// model object of a kind, effect models, a model's attachment point in the world and the
// picture on a condition label.
#include <cstdint>

namespace qv {

struct SceneObject;

// The model object of kind 0, 1, 4, 10, 11, 14 or 20 at the index; null for every other kind
// and for an index outside its table.
SceneObject* FindSceneObject(int32_t kind, int32_t index);
// True for the kinds FindSceneObject finds.
bool IsModelKind(int32_t kind);

// Effect actor index gets the effect model of that number (data.lst entry 3 as a format); its
// animation and draw flags start afresh; the old model is released after the new one loads.
void ReloadEffectModel(int effectIndex, int modelNumber);

// World position (16.16) of attachment slot 0..7 of the object's model at its current pose:
// 1 and the point, or 0 and the object's own position when there is no model, the model has
// no shape, or the slot is empty.
int GetAttachPointPosition(const SceneObject& object, int slot, int32_t& x, int32_t& y, int32_t& z);

// A condition label's picture: sprite.lst entry n, or a fresh blank label texture for n < 0.
// The name index becomes n, animation and loop count 0, draw flags 0x8008; the old texture is
// released after the new one loads.
void SetLabelTexture(SceneObject& label, int n);

}  // namespace qv
