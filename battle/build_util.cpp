// Stand-in until the sequence player brings its own.
#include "battle/build_util.h"

#include "battle/records.h"
#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/model_cache.h"

namespace qv {

SceneObject* FindSceneObject(int kind, int index) {
    switch (kind) {
        case 0: case 1: case 4: case 10: case 11: case 14: case 20: return BattleObject(kind, index);
        default: return nullptr;
    }
}

void ReloadEffectModel(int index, int number) {
    SceneObject* o = FindSceneObject(kKindEffectModel, index);
    if (!o) return;
    MimEntry* old = o->descriptor;
    auto name = EffectModelName(number);
    o->descriptor = name ? MimLoad(*name) : nullptr;
    o->animTime = 0;
    o->loopCount = 0;
    o->drawFlags = 0;
    if (old) MimRelease(old);
}

int GetAttachPointPosition(const SceneObject& object, int slot, int32_t& x, int32_t& y, int32_t& z) {
    x = object.x;
    y = object.y;
    z = object.z;
    if (slot < 0 || slot >= kAttachSlots || !object.descriptor || !object.descriptor->tmd) return 0;
    const TmdEntry& tmd = *object.descriptor->tmd;
    const AttachTriangle& t = tmd.attach[size_t(slot)];
    if (t.normal == 0xFFFF || t.a >= tmd.vertexCount || t.b >= tmd.vertexCount) return 0;
    return 0;
}

void SetLabelTexture(SceneObject& label, int n) {
    TimEntry* old = label.sprite;
    if (n >= 0) {
        label.sprite = TimLoad(SpriteList.Name(n));
    } else {
        label.sprite = nullptr;
    }
    label.transitionWeight = int16_t(n);
    label.animTime = 0;
    label.loopCount = 0;
    label.drawFlags = kLabelDrawFlags;
    if (old) TimRelease(old);
}

}  // namespace qv
