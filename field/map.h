#pragma once
// The field map: a pre-drawn isometric background of 256 x 256 tiles (16 x 16 pixels each) with
// a depth byte per pixel, and 8192 world cells of corner heights, passability and floor types.
// The 41 x 26-tile window around the camera lives in the field view's buffers (gFieldBuffers).
//
// World positions are 16.16 cells; a point projects to screen tiles (16.16)
//   sx = ((X - Y + 64.0) mod 128.0) * 2,  sy = (X + Y - 2Z + 62.0) mod 256.0.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/fixed.h"
#include "platform/rect.h"

namespace qv {

struct SceneObject;
class SceneWorld;

inline constexpr int kMapTileSpan = 256;        // tiles across and down the whole picture
inline constexpr int kTilePixels = 16;
inline constexpr int kTileBytes = 256;
inline constexpr int kViewTilesX = 41;
inline constexpr int kViewTilesY = 26;
inline constexpr int kMaxMapTiles = 2559;       // colour or depth tiles a map may hold
inline constexpr int kMapCellCount = 8192;
inline constexpr int kMapCellBytes = 16;
inline constexpr size_t kTileMapBytes = 131072;  // .MPB, .MPM: uint16 per screen tile
inline constexpr size_t kBaseDepthBytes = 65536; // .MPZ
inline constexpr size_t kCellFileBytes = 131072; // .MPH
inline constexpr size_t kMapPaletteBytes = 768;  // .PAL
inline constexpr int32_t kCellCentre = 0x7FBE;   // where walkers stop before a blocked side

// LoadMap results.
enum MapLoadResult : int {
    kMapOk = 0,
    kMapNoMpb = -1,
    kMapNoMpm = -2,
    kMapNoMpz = -3,
    kMapNoMph = -4,
    kMapNoPtb = -5,
    kMapNoPtm = -6,
    kMapNoPal = -7,
    kMapNoPtbCount = -10,
    kMapNoPtmCount = -11,
    kMapTooManyColorTiles = -20,
    kMapTooManyDepthTiles = -21,
};

// The seven files of one map as read from disk; nullopt = missing.
struct MapFiles {
    std::optional<std::vector<uint8_t>> ptb, ptm, mpb, mpm, mpz, mph, pal;
};

void InitMapBuffers();
void FreeMapBuffers();

// Loads "MAP\<name>.*" (name cut at its last '.'). A map with a missing or short file is
// refused whole: the previous map stays as it was, and the code says which file failed.
int LoadMap(std::string_view name);
int LoadMapFiles(const MapFiles& files);
int GetColorTileCount();
int GetDepthTileCount();

// Screen tiles (16.16) of a world point.
struct ScreenTilePoint {
    int32_t sx;
    int32_t sy;
};
ScreenTilePoint ProjectWorldPoint(int32_t x, int32_t y, int32_t z);
// Whole-pixel position relative to the view origin and the depth key X + Y - 64.0.
struct ProjectedPoint {
    int16_t screenX;
    int16_t screenY;
    int32_t depthKey;
};
ProjectedPoint ProjectToView(int32_t x, int32_t y, int32_t z);

// The field renderer aimed at the field view's buffers, its scene list lying on this map.
void InitFieldRenderer();
// The map as the world of the scene list (installed by InitMapBuffers and InitFieldRenderer).
SceneWorld& MapSceneWorld();

void ProjectSceneObject(SceneObject* object);
void ClearRepairMarks();
void RepairBackground(SceneObject* object);
// Restores the colour tiles under a box of view pixels, each tile once per frame.
void RepairBackgroundBox(int left, int top, int right, int bottom);

// Places the view window for a camera point (16.16 screen tiles) and brings both buffers up to date.
void DrawBackground(int32_t sx, int32_t sy);
// Draws absolute tile (column, row) at the given pixels (colour and/or depth may be null).
void DrawMapTile(int column, int row, uint8_t* color, uint8_t* depth, int pitch);

void SnapCamera();
void StepCamera();
void SetCameraPoint(int32_t x, int32_t y, int32_t z);
void SetCameraFollow(int32_t* x, int32_t* y, int32_t* z);
void ForceBackgroundRedraw();
bool IsCameraFollowing();
ScreenTilePoint GetCameraPoint();
ScreenTilePoint GetCameraTarget();
// The absolute tile (x column, y row) at the view's top left.
Point GetViewOrigin();

// The pixels the view is scrolled past its origin tile.
Point GetScrollPixelOffset();
int IsOutsideInnerView(int32_t x, int32_t y, int32_t z);
int IsOutsideDrawArea(int32_t x, int32_t y, int32_t z);

// Record number of the world cell holding (X, Y).
int MapCellIndex(int32_t x, int32_t y);
int32_t GetGroundHeight(int32_t x, int32_t y, int layer);
// 0..15 for leaving toward direction 0 +X, 1 +Y, 2 -X, 3 -Y; 15 = blocked.
int TestStep(int32_t x, int32_t y, int direction, int layer);
uint16_t GetFloorType(int32_t x, int32_t y, int layer);
// column, row: whole tiles of the view; the world point at height z under them.
FixedVector ScreenToWorld(int column, int row, int32_t z);

}  // namespace qv
