/*
 * Looks up battle objects, swaps the model or texture they hold, and works out where an attachment
 * point lies in the world. Both swapping functions also set the animation time and loop count back
 * to zero, so the new model or picture does not inherit the old one's progress. The position
 * lookup uses that same animation time to pose the model before measuring, and leaves the object
 * unchanged.
 */
#include "battle/build_util.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "battle/records.h"
#include "engine/anim_cache.h"
#include "engine/battle_renderer.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "engine/model_triangles.h"

namespace qv {

bool IsModelKind(int32_t kind) {
    switch (kind) {
    case 0: case 1: case 4: case 10: case 11: case 14: case 20: return true;
    default: return false;
    }
}

SceneObject* FindSceneObject(int32_t kind, int32_t index) {
    return IsModelKind(kind) ? BattleObject(kind, index) : nullptr;
}

void ReloadEffectModel(int effectIndex, int modelNumber) {
    SceneObject* o = BattleObject(kKindEffectModel, effectIndex);
    if (!o) return;
    MimEntry* old = o->descriptor;
    auto name = EffectModelName(modelNumber);
    // Without a usable name the object is left with no model, and GetAttachPointPosition then
    // answers with the object's own position.
    o->descriptor = name && !name->empty() ? MimLoad(*name) : nullptr;
    o->animTime = 0;
    o->loopCount = 0;
    o->drawFlags = 0;
    if (old) MimRelease(old);
}

int GetAttachPointPosition(const SceneObject& object, int slot, int32_t& x, int32_t& y, int32_t& z) {
    x = object.x;
    y = object.y;
    z = object.z;
    const MimEntry* mim = object.descriptor;
    if (!mim || !mim->tmd || slot < 0 || slot >= kAttachSlots) return 0;
    const TmdEntry& model = *mim->tmd;
    const AttachTriangle& t = model.attach[size_t(slot)];
    if (t.normal == 0xFFFF) return 0;

    // Blending writes into this copy, so the model's shared vertices keep their values and the
    // lock is held only while copying.
    std::array<ShortVector, kMaxModelVertices> verts{};
    int nv = 0;
    {
        ScopedLock mv(model.vertices);
        nv = mv.p ? std::min<int>(model.vertexCount, kMaxModelVertices) : 0;
        if (nv) std::memcpy(verts.data(), mv.p, size_t(nv) * sizeof(ShortVector));
    }
    // The pose the battle draw shows: key shapes blended at the current frame, vertices only.
    if (HasKeyShapes(*mim)) ApplyKeyBlend(*mim, object.animTime, verts.data(), nv, nullptr, 0);
    auto at = [&](uint16_t i) { return i < nv ? verts[i] : ShortVector{}; };
    const ShortVector a = at(t.a), b = at(t.b);
    // Midpoint in 16.16: 3 and 4 give 7 * 65536 / 2 = 229376, which is 3.5. The product needs 64
    // bits, since two coordinates of 32767 would overflow 32.
    auto mid = [](int16_t p, int16_t q) { return int32_t((int64_t(p) + q) * 65536 / 2); };
    int32_t px = mid(a.x, b.x), py = mid(a.y, b.y), pz = mid(a.z, b.z);
    MatApplyToPoint(px, py, pz, BattleModelMatrix(object));
    x = px;
    y = py;
    z = pz;
    return 1;
}

void SetLabelTexture(SceneObject& label, int n) {
    if (n < 0) {
        MakeBlankLabel(label);
    } else {
        TimEntry* old = label.sprite;
        std::string_view name = SpriteList.Name(n);
        label.sprite = name.empty() ? nullptr : TimLoad(name);
        if (old) TimRelease(old);
        label.drawFlags = kLabelDrawFlags;
    }
    label.transitionWeight = int16_t(n);
    label.animTime = 0;
    label.loopCount = 0;
}

}  // namespace qv
