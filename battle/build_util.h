#pragma once
// Small lookups the action builders and the frame update share: a battle model by kind and
// index, an effect actor's model, where a model's attachment point is, and a condition label's
// picture.
#include <cstdint>

#include "engine/scene.h"

namespace qv {

// The model object of kind 0, 1, 4, 10, 11, 14 or 20 at the index; null for other kinds.
SceneObject* FindSceneObject(int kind, int index);
// Effect actor i shows effect model n (data.lst entry 3 with n).
void ReloadEffectModel(int index, int number);
// 1 and the world position of attachment slot 0..7 of the object's model; 0 and the object's
// own position when it has no model or no such slot.
int GetAttachPointPosition(const SceneObject& object, int slot, int32_t& x, int32_t& y, int32_t& z);
// A condition label shows sprite.lst entry n, or a blank texture for n < 0.
void SetLabelTexture(SceneObject& label, int n);

}  // namespace qv
