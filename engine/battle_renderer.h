#pragma once
// The battle view's perspective scene: a rippling sky, the stage platform, battlers, effect
// models and sprites drawn far to near, and a foreground frame over the edges. It draws into
// the surface the battle view lends and shares the field's scene record, light, scale,
// scratch blocks, list and triangle sort. No depth mask: painter's order only.
#include <array>
#include <cstdint>
#include <span>

#include "engine/fixed.h"
#include "platform/surface8.h"

namespace qv {

struct SceneObject;

// Where the camera looks from. Look-at x, y, z and distance and focal are 16.16 world units;
// yaw 0..255 (256 per turn), pitch 0..64.
struct BattleCamera {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t yaw = 0;
    int32_t pitch = 0;
    int32_t distance = 0;
    int32_t focal = 0;
    friend bool operator==(const BattleCamera&, const BattleCamera&) = default;
};

inline constexpr int kBattleWideWidth = 640;
inline constexpr int kBattleWideHeight = 400;
inline constexpr int kBattleNarrowWidth = 320;
inline constexpr int kBattleNarrowHeight = 200;

inline constexpr size_t kFloorTextureBytes = 256 * 256;  // size class 8
inline constexpr size_t kSideTextureBytes = 256 * 64;    // size class 6
inline constexpr size_t kSkyBytes = size_t(kBattleWideWidth) * kBattleWideHeight;
inline constexpr size_t kForegroundWideBytes = kSkyBytes;
inline constexpr size_t kForegroundNarrowBytes = size_t(kBattleNarrowWidth) * kBattleNarrowHeight;

inline constexpr int kRippleEntries = 200;
inline constexpr ShortVector kBattleLight{1986, 1986, 2980};
inline constexpr int32_t kBattleModelScale = 1489;

// Sets the render state up for the battle view (tables, clip, colour target, no mask), the
// battle light and scale, and the ripple table. The view is 640 x 400 or 320 x 200.
void InitBattleRenderer(const platform::Surface8& view);
// Stores the camera and turns the light with its yaw. Returns 0.
int SetBattleCamera(int32_t cx, int32_t cy, int32_t cz, int32_t yaw, int32_t pitch, int32_t distance, int32_t focal);
int SetBattleCamera(const BattleCamera& camera);
const BattleCamera& GetBattleCameraDrawn();
// Replaces x and z by the 16.16 screen x and y and y by the depth (at least 1.0).
void ProjectBattlePoint(int32_t& x, int32_t& y, int32_t& z);

// Copies the stage's five pictures: the sky gets 10 added to every byte, the foregrounds to
// every non-zero byte. A picture shorter than its size is taken as far as it goes, the rest 0.
void LoadBattleStage(std::span<const uint8_t> floor, std::span<const uint8_t> side, std::span<const uint8_t> sky,
                     std::span<const uint8_t> foreground640, std::span<const uint8_t> foreground320);
// Exchanges the floor texture only (effects swap it and restore it).
void SetFloorTexture(std::span<const uint8_t> floor);

void ClearBattleDrawList();
// 0, or -1 when the list is full or the object has nothing to draw. Objects at a depth below
// 1.0 are not listed (still 0).
int AddBattleDrawItem(SceneObject* object);
// As AddBattleDrawItem, but drawn before everything else (shadows).
int AddBattleDrawItemBehind(SceneObject* object);
// Sorts far to near and draws; returns how many objects were listed.
int DrawBattleDrawList();
int DrawBattleModel(SceneObject* object);
// Sky, side walls and floor; frameDelta moves the ripple on.
void DrawBattleBackdrop(uint32_t frameDelta);
void DrawBattleForeground();

const std::array<int32_t, kRippleEntries>& BattleRippleTable();

// Model units to the world for a battle object: y flipped, scaled by ModelScale, turned by the
// object's yaw and moved to its position.
Matrix34 BattleModelMatrix(const SceneObject& o);

}  // namespace qv
