/*
 * Loads a map's tile pictures, tile grids and cell records, draws the visible window of it into
 * the shared colour and depth buffers, and answers height, step and floor queries per cell. World
 * and projected coordinates are 16.16 fixed point, and one projected unit is one picture tile.
 * StepCamera or SnapCamera chooses a projected point, and DrawBackground splits it into an origin
 * tile and a fraction. Object projection, view tests and background repair work relative to that
 * origin, so the camera has to move before objects are projected for the same frame.
 */
#include "field/map.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/fixed.h"
#include "engine/geometry.h"
#include "engine/memory.h"
#include "engine/pak.h"
#include "engine/scene.h"
#include "field/field_view.h"
#include "field/triggers.h"
#include "platform/byte_reader.h"
#include "platform/global_memory.h"

namespace qv {

namespace {

constexpr int32_t kOne = 65536;
// Room for one tile more than a load ever copies, since LoadMapFiles caps both counts at
// kMaxMapTiles.
constexpr size_t kTileBlockBytes = size_t(kMaxMapTiles + 1) * kTileBytes;  // 655360
// DrawBackground clamps the origin to 215 columns and 230 rows, so this value never equals a real
// origin and its distance from one forces a full redraw.
constexpr uint16_t kNoOrigin = 0xFFFF;

struct MapState {
    // mpb and mpm hold a 16-bit tile number per map tile, for colour and depth; mpz holds one base
    // depth byte per map tile; mph holds the cell records; ptb and ptm hold the tile pixels those
    // numbers select.
    MemBlock mpz, mpb, mpm, mph, ptb, ptm;
    int colorTiles = 0;
    int depthTiles = 0;
    std::vector<uint8_t> repairMarks = std::vector<uint8_t>(kMapTileSpan * kMapTileSpan);
    // The marks set since they were last cleared: a frame clears these, not the whole map's.
    std::vector<uint32_t> repairMarked;

    // The origin is the map tile at the window's top left that the camera asks for; the drawn pair
    // below is the one the buffers actually hold. DrawBackground compares the two to decide what
    // to redraw.
    int originColumn = 0, originRow = 0;
    uint16_t fractionX = 0, fractionY = 0;
    int drawnColumn = kNoOrigin, drawnRow = kNoOrigin;
    bool forceRedraw = true;

    // point is where the camera is now, target where it is heading; both are projected points, not
    // world ones.
    ScreenTilePoint point{0, 0};
    ScreenTilePoint target{0, 0};
    bool following = false;
    // A resting place for the follow pointers, so they are never null even before anything is
    // followed.
    int32_t zeroPoint[3] = {0, 0, 0};
    int32_t* followX = &zeroPoint[0];
    int32_t* followY = &zeroPoint[1];
    int32_t* followZ = &zeroPoint[2];
};

// Function statics are destroyed in reverse order of construction, so calling into the block table
// first makes it go after the state.
MapState& State() {
    // The block table must outlive the blocks held here.
    [[maybe_unused]] static const size_t tableFirst = platform::GlobalBlockCount();
    static MapState s;
    return s;
}

// One block stands for all six: InitMapBuffers allocates them together and FreeMapBuffers resets
// them together.
bool Ready() { return bool(State().mph); }

uint16_t TileNumber(const MemBlock& block, int index) {
    return platform::GetU16(block.Data() + size_t(index) * 2);
}

const uint8_t* CellRecord(int32_t x, int32_t y) {
    return State().mph.Data() + size_t(MapCellIndex(x, y)) * kMapCellBytes;
}

// Larger buffers are accepted, but both must have the same pitch, because the drawing and shifting
// code computes one offset from the colour pitch and applies it to the depth buffer too.
bool BuffersUsable() {
    const auto& c = gFieldBuffers.color;
    const auto& d = gFieldBuffers.depth;
    return c.pixels && d.pixels && c.width >= kFieldBufferWidth && c.height >= kFieldBufferHeight &&
           d.width >= kFieldBufferWidth && d.height >= kFieldBufferHeight && c.pitch >= c.width &&
           d.pitch >= d.width && c.pitch == d.pitch;
}

void DrawWindowTile(int tc, int tr) {
    const auto& s = State();
    const int pitch = gFieldBuffers.color.pitch;
    size_t off = size_t(tr) * kTilePixels * pitch + size_t(tc) * kTilePixels;
    DrawMapTile(s.originColumn + tc, s.originRow + tr, gFieldBuffers.color.pixels + off,
                gFieldBuffers.depth.pixels + off, pitch);
}

// Moves both buffers so that old pixel (x + dx, y + dy) lands at (x, y).
void ShiftBuffers(int dx, int dy) {
    const int pitch = gFieldBuffers.color.pitch;
    const int w = kFieldBufferWidth, h = kFieldBufferHeight;
    // Limits the target columns to those whose source column x + dx lies in the buffer: dx = 16
    // gives 0 to w - 16, dx = -16 gives 16 to w. The uncovered strip keeps old pixels until
    // DrawBackground draws its tiles.
    const int x0 = std::max(0, -dx), x1 = std::min(w, w - dx);
    if (x1 <= x0) return;
    for (uint8_t* base : {gFieldBuffers.color.pixels, gFieldBuffers.depth.pixels}) {
        auto copyRow = [&](int y) {
            int sy = y + dy;
            if (sy < 0 || sy >= h) return;
            std::memmove(base + size_t(y) * pitch + x0, base + size_t(sy) * pitch + x0 + dx, size_t(x1 - x0));
        };
        // The source rows lie below the target for positive dy and above it for negative dy.
        // Walking in this direction reads each row before it is overwritten; memmove covers the
        // overlap within a row when dy is 0.
        if (dy >= 0)
            for (int y = 0; y < h; ++y) copyRow(y);
        else
            for (int y = h - 1; y >= 0; --y) copyRow(y);
    }
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// A fixed-size file must be there in full; extra bytes are ignored.
bool Whole(const std::optional<std::vector<uint8_t>>& f, size_t n) { return f && f->size() >= n; }

}  // namespace

namespace {

// Lets the scene code call back into the map through the SceneWorld interface. The qv:: qualifiers
// are needed, since an unqualified call would find the member of the same name and recurse.
class MapWorld : public SceneWorld {
public:
    bool IsOutsideDrawArea(int32_t x, int32_t y, int32_t z) override { return qv::IsOutsideDrawArea(x, y, z) != 0; }
    void ProjectObject(SceneObject* object) override { ProjectSceneObject(object); }
    void ClearRepairMarks() override { qv::ClearRepairMarks(); }
    void RepairBackground(SceneObject* object) override { qv::RepairBackground(object); }
};

}  // namespace

SceneWorld& MapSceneWorld() {
    static MapWorld world;
    return world;
}

void InitFieldRenderer() {
    SetSceneWorld(&MapSceneWorld());
    InitFieldRenderer(gFieldBuffers.color, gFieldBuffers.depth);
}

// Also runs on demand from LoadMapFiles, DrawMapTile and DrawBackground when no blocks exist. It
// drops any followed object and resets the tile counts, but leaves the camera's point and target
// as they were.
void InitMapBuffers() {
    SetSceneWorld(&MapSceneWorld());
    auto& s = State();
    s.mpz = MemBlock(kBaseDepthBytes);
    s.mpb = MemBlock(kTileMapBytes);
    s.mpm = MemBlock(kTileMapBytes);
    s.mph = MemBlock(kCellFileBytes);
    s.ptb = MemBlock(kTileBlockBytes);
    s.ptm = MemBlock(kTileBlockBytes);
    s.colorTiles = s.depthTiles = 0;
    std::fill(s.repairMarks.begin(), s.repairMarks.end(), 0);
    s.repairMarked.clear();
    s.followX = &s.zeroPoint[0];
    s.followY = &s.zeroPoint[1];
    s.followZ = &s.zeroPoint[2];
    s.following = false;
    s.drawnColumn = s.drawnRow = kNoOrigin;
    s.forceRedraw = true;
}

void FreeMapBuffers() {
    auto& s = State();
    for (MemBlock* b : {&s.mpz, &s.mpb, &s.mpm, &s.mph, &s.ptb, &s.ptm}) b->Reset();
    s.colorTiles = s.depthTiles = 0;
}

// Returns a single code: a later problem overwrites an earlier one, and a short or missing palette
// outranks them all. The drawn origin is left alone when the blocks already exist, so a map loaded
// at an unchanged origin appears only after ForceBackgroundRedraw.
int LoadMapFiles(const MapFiles& f) {
    if (!Ready()) InitMapBuffers();
    auto& s = State();
    int result = kMapOk;
    auto tileCount = [&result](const std::optional<std::vector<uint8_t>>& file, int missing,
                               int tooMany) {
        if (!file) {
            result = missing;
            return -1;
        }
        // A trailing partial tile is dropped by the division. A count over the limit is cut to the
        // limit and the load goes on; a missing file gives -1, which makes every tile number fail
        // the range test in DrawMapTile.
        size_t n = file->size() / kTileBytes;
        if (n > size_t(kMaxMapTiles)) {
            result = tooMany;
            return kMaxMapTiles;
        }
        return int(n);
    };
    s.colorTiles = tileCount(f.ptb, kMapNoPtbCount, kMapTooManyColorTiles);
    s.depthTiles = tileCount(f.ptm, kMapNoPtmCount, kMapTooManyDepthTiles);
    // Each file stands alone: one that is missing (or too short to fill its block) leaves the
    // previous map's contents there and the rest of the map still loads.
    auto block = [&result](const std::optional<std::vector<uint8_t>>& file, MemBlock& to,
                           size_t n, int missing) {
        if (Whole(file, n))
            std::memcpy(to.Data(), file->data(), n);
        else
            result = missing;
    };
    block(f.mpb, s.mpb, kTileMapBytes, kMapNoMpb);
    block(f.mpm, s.mpm, kTileMapBytes, kMapNoMpm);
    block(f.mpz, s.mpz, kBaseDepthBytes, kMapNoMpz);
    block(f.mph, s.mph, kCellFileBytes, kMapNoMph);
    if (f.ptb) {
        // Background colours have no transparent value: every byte moves past the system colours.
        uint8_t* ptb = s.ptb.Data();
        for (size_t i = 0; i < size_t(s.colorTiles) * kTileBytes; ++i)
            ptb[i] = uint8_t((*f.ptb)[i] + 10);
    } else {
        result = kMapNoPtb;
    }
    if (f.ptm)  // an empty file has no bytes to copy from (and no address)
        std::copy_n(f.ptm->begin(), size_t(s.depthTiles) * kTileBytes, s.ptm.Data());
    else
        result = kMapNoPtm;
    if (!Whole(f.pal, kMapPaletteBytes)) return kMapNoPal;
    SetBasePalette(f.pal->data());
    return result;
}

int LoadMap(std::string_view name) {
    std::string base(name);
    // Any extension is replaced, so "TOWN.X" reads MAP\TOWN.PTB and its siblings.
    if (auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    base = "MAP\\" + base;
    MapFiles f;
    f.ptb = PakReadWhole(base + ".PTB");
    f.ptm = PakReadWhole(base + ".PTM");
    f.mpb = PakReadWhole(base + ".MPB");
    f.mpm = PakReadWhole(base + ".MPM");
    f.mpz = PakReadWhole(base + ".MPZ");
    f.mph = PakReadWhole(base + ".MPH");
    f.pal = PakReadWhole(base + ".PAL");
    return LoadMapFiles(f);
}

// Both counts are 0 before a load and after FreeMapBuffers, and -1 when the last load lacked that
// file.
int GetColorTileCount() { return State().colorTiles; }
int GetDepthTileCount() { return State().depthTiles; }

// Either target may be null to leave that buffer untouched; RepairBackgroundBox uses this to
// restore colour only. The mask keeps the index within 65536 tiles, so positions off the map wrap
// instead of reading outside the grids.
void DrawMapTile(int column, int row, uint8_t* color, uint8_t* depth, int pitch) {
    if (!Ready()) InitMapBuffers();
    const auto& s = State();
    int i = (row * kMapTileSpan + column) & 0xFFFF;
    if (color) {
        uint16_t t = TileNumber(s.mpb, i);
        // A tile the map did not load shows colour 0: never read past the loaded tiles.
        const uint8_t* src = t < s.colorTiles ? s.ptb.Data() + size_t(t) * kTileBytes : nullptr;
        for (int y = 0; y < kTilePixels; ++y) {
            uint8_t* d = color + size_t(y) * pitch;
            if (src)
                std::memcpy(d, src + y * kTilePixels, kTilePixels);
            else
                std::memset(d, 0, kTilePixels);
        }
    }
    if (depth) {
        uint8_t base = s.mpz.Data()[i];
        uint16_t t = TileNumber(s.mpm, i);
        const uint8_t* src = t < s.depthTiles ? s.ptm.Data() + size_t(t) * kTileBytes : nullptr;
        for (int y = 0; y < kTilePixels; ++y) {
            uint8_t* d = depth + size_t(y) * pitch;
            // Each depth pixel is the map tile's base plus the picture's offset, modulo 256.
            // Without a loaded picture the tile is flat at its base depth.
            if (src)
                for (int x = 0; x < kTilePixels; ++x) d[x] = uint8_t(base + src[y * kTilePixels + x]);
            else
                std::memset(d, base, kTilePixels);
        }
    }
}

// Unsigned arithmetic makes the wrap well defined: across repeats every 128 units, down every 256.
// World (10, 4, 1) gives across = 10 - 4 + 64 = 70, doubled to column 140, and down = 10 + 4 - 2 +
// 62 = row 74.
ScreenTilePoint ProjectWorldPoint(int32_t x, int32_t y, int32_t z) {
    uint32_t ux = uint32_t(x), uy = uint32_t(y), uz = uint32_t(z);
    uint32_t across = (ux - uy + 64u * kOne) & (128u * kOne - 1);
    uint32_t down = (ux + uy - 2u * uz + 62u * kOne) & (256u * kOne - 1);
    return {int32_t(across * 2), int32_t(down)};
}

// Same projection as ProjectWorldPoint, but in pixels from the window's origin tile. The masks
// clear everything below a sixteenth of a tile, so the shift by 12 yields whole pixels. The
// fraction of the camera's tile is not subtracted here.
ProjectedPoint ProjectToView(int32_t x, int32_t y, int32_t z) {
    const auto& s = State();
    uint32_t ux = uint32_t(x), uy = uint32_t(y), uz = uint32_t(z);
    uint32_t across = (ux - uy + 64u * kOne) & (128u * kOne - 1) & ~0x7FFu;
    uint32_t down = (ux + uy - 2u * uz + 62u * kOne) & (256u * kOne - 1) & ~0xFFFu;
    int32_t px = (int32_t(across * 2) - s.originColumn * kOne) >> 12;
    int32_t py = (int32_t(down) - s.originRow * kOne) >> 12;
    return {int16_t(px), int16_t(py), int32_t(ux + uy - 64u * kOne)};
}

void ProjectSceneObject(SceneObject* object) {
    if (!object) return;
    ProjectedPoint p = ProjectToView(object->x, object->y, object->z);
    object->screenX = p.screenX;
    object->screenY = p.screenY;
    object->depthKey = p.depthKey;
}

void RepairBackground(SceneObject* object) {
    if (object) RepairBackgroundBox(object->boxLeft, object->boxTop, object->boxRight, object->boxBottom);
}

void ClearRepairMarks() {
    auto& s = State();
    for (uint32_t i : s.repairMarked) s.repairMarks[i] = 0;
    s.repairMarked.clear();
}

// Coordinates are buffer pixels, widened by 8 on each side: left 100 and right 130 cover columns
// 92 >> 4 = 5 to 138 >> 4 = 8. Marks are kept per map tile, so overlapping boxes redraw a shared
// tile once, until ClearRepairMarks allows it again.
void RepairBackgroundBox(int left, int top, int right, int bottom) {
    if (!Ready() || !BuffersUsable()) return;
    auto& s = State();
    // Only the tiles inside the window are restored; the window never leaves the picture.
    int c0 = std::max((left - 8) >> 4, 0), c1 = std::min((right + 8) >> 4, kViewTilesX - 1);
    int r0 = std::max((top - 8) >> 4, 0), r1 = std::min((bottom + 8) >> 4, kViewTilesY - 1);
    const int pitch = gFieldBuffers.color.pitch;
    for (int tr = r0; tr <= r1; ++tr) {
        for (int tc = c0; tc <= c1; ++tc) {
            int column = s.originColumn + tc, row = s.originRow + tr;
            if (column > 255 || row > 255) continue;
            const uint32_t at = uint32_t(row) * kMapTileSpan + uint32_t(column);
            uint8_t& mark = s.repairMarks[at];
            if (mark) continue;
            mark = 1;
            s.repairMarked.push_back(at);
            size_t off = size_t(tr) * kTilePixels * pitch + size_t(tc) * kTilePixels;
            DrawMapTile(column, row, gFieldBuffers.color.pixels + off, nullptr, pitch);
        }
    }
}

void DrawBackground(int32_t sx, int32_t sy) {
    if (!Ready()) InitMapBuffers();
    auto& s = State();
    // Puts the camera point 20 columns and 13 rows into the window, except near the map's edges,
    // where the clamp holds the window still. A point at column 140.5 gives origin column 120 and
    // fraction 0x8000, which GetScrollPixelOffset reports as 8 pixels.
    int32_t ox = Clamp(int32_t(int64_t(sx) - 20 * kOne), 0, 215 * kOne);
    int32_t oy = Clamp(int32_t(int64_t(sy) - 13 * kOne), 0, 230 * kOne);
    s.originColumn = ox >> 16;
    s.originRow = oy >> 16;
    s.fractionX = uint16_t(ox);
    s.fractionY = uint16_t(oy);
    // Movement within one tile changes only the fractions, so the buffers can stay. This test
    // comes before the forceRedraw test, which is why ForceBackgroundRedraw also invalidates the
    // drawn origin.
    if (s.originColumn == s.drawnColumn && s.originRow == s.drawnRow) return;
    if (!BuffersUsable()) {
        // The drawn origin stays unchanged too, so the next call with usable buffers gets past the
        // test above and redraws everything.
        s.forceRedraw = true;
        return;
    }
    int dc = s.originColumn - s.drawnColumn, dr = s.originRow - s.drawnRow;
    if (s.forceRedraw || std::abs(dc) > kViewTilesX - 1 || std::abs(dr) > kViewTilesY - 1) {
        s.forceRedraw = false;
        for (int tr = 0; tr < kViewTilesY; ++tr)
            for (int tc = 0; tc < kViewTilesX; ++tc) DrawWindowTile(tc, tr);
    } else {
        ShiftBuffers(dc * kTilePixels, dr * kTilePixels);
        for (int tr = 0; tr < kViewTilesY; ++tr) {
            bool rowKept = tr + dr >= 0 && tr + dr < kViewTilesY;
            for (int tc = 0; tc < kViewTilesX; ++tc) {
                // A tile is kept if its old place was inside the window. With dc = 1 and dr = 0,
                // only the last column is drawn anew.
                bool kept = rowKept && tc + dc >= 0 && tc + dc < kViewTilesX;
                if (!kept) DrawWindowTile(tc, tr);
            }
        }
    }
    s.drawnColumn = s.originColumn;
    s.drawnRow = s.originRow;
}

void SetCameraPoint(int32_t x, int32_t y, int32_t z) {
    auto& s = State();
    s.target = ProjectWorldPoint(x, y, z);
    s.following = false;
}

// The pointers are kept and read on every StepCamera, so the three values must outlive the
// following. SetCameraPoint, SnapCamera or InitMapBuffers ends it; a call with any null pointer
// changes nothing.
void SetCameraFollow(int32_t* x, int32_t* y, int32_t* z) {
    auto& s = State();
    if (!x || !y || !z) return;
    s.followX = x;
    s.followY = y;
    s.followZ = z;
    s.following = true;
}

// Jumps straight to the target and ends following; a caller that wants the camera to keep tracking
// must call SetCameraFollow again.
void SnapCamera() {
    auto& s = State();
    if (s.following) {
        s.target = ProjectWorldPoint(*s.followX, *s.followY, *s.followZ);
        s.following = false;
    }
    s.point = s.target;
    s.forceRedraw = true;
    DrawBackground(s.point.sx, s.point.sy);
}

void StepCamera() {
    auto& s = State();
    if (s.following) s.target = ProjectWorldPoint(*s.followX, *s.followY, *s.followZ);
    // The squared distance of a long glide leaves 32 bits; taken whole it never wraps to a stop.
    const int64_t dx = int64_t(s.point.sx) - s.target.sx, dy = int64_t(s.point.sy) - s.target.sy;
    const int64_t squared = ((dx * dx) >> 16) + ((dy * dy) >> 16);
    // Back to a 16.16 distance: offsets of 3 and 4 tiles give 5.0, so the step is 1.25 tiles.
    // Taking a quarter of what remains slows the camera as it nears the target. z is only a
    // placeholder for MoveToward's third axis.
    int32_t d = int32_t(std::sqrt(double(squared) / 65536.0) * 65536.0);
    int32_t z = 0;
    MoveToward(s.point.sx, s.point.sy, z, s.target.sx, s.target.sy, 0, d / 4);
    DrawBackground(s.point.sx, s.point.sy);
}

void ForceBackgroundRedraw() {
    auto& s = State();
    s.forceRedraw = true;
    s.drawnColumn = s.drawnRow = kNoOrigin;
}

bool IsCameraFollowing() { return State().following; }
ScreenTilePoint GetCameraPoint() { return State().point; }
ScreenTilePoint GetCameraTarget() { return State().target; }

Point GetViewOrigin() { return {State().originColumn, State().originRow}; }

Point GetScrollPixelOffset() { return {State().fractionX >> 12, State().fractionY >> 12}; }

int IsOutsideInnerView(int32_t x, int32_t y, int32_t z) {
    const auto& s = State();
    auto p = ProjectWorldPoint(x, y, z);
    int64_t c = s.originColumn, r = s.originRow;
    return p.sx < (c + 4) * kOne || p.sx > (c + 35) * kOne || p.sy < (r + 6) * kOne || p.sy > (r + 20) * kOne;
}

// Allows a margin of 6 tiles before the origin: with origin column 120, columns 114 to 165 count
// as inside, both ends included.
int IsOutsideDrawArea(int32_t x, int32_t y, int32_t z) {
    const auto& s = State();
    auto p = ProjectWorldPoint(x, y, z);
    int64_t c = s.originColumn, r = s.originRow;
    return p.sx < (c - 6) * kOne || p.sx > (c + 45) * kOne || p.sy < (r - 6) * kOne || p.sy > (r + 29) * kOne;
}

// Rows follow cx + cy and columns half of cx - cy. Both have the same parity, so halving loses
// nothing within a row. Cell (10, 4) gives 78 * 64 + 35 = 5027; the masks wrap positions outside
// the map.
int MapCellIndex(int32_t x, int32_t y) {
    int cx = x >> 16, cy = y >> 16;
    return ((cx + cy + 64) & 127) * 64 + (((cx - cy + 64) / 2) & 63);
}

// Blends the cell's four corner heights, stored in quarter units: first along y on both sides,
// then along x. Corners 4, 4, 8, 8 halfway along x give 1.5 units. The products exceed 32 bits,
// hence the wide integers.
int32_t GetGroundHeight(int32_t x, int32_t y, int layer) {
    if (!Ready()) return 0;
    const uint8_t* h = CellRecord(x, y) + (layer == 1 ? 4 : 0);
    int64_t h0 = h[0] * 0x4000, h1 = h[1] * 0x4000, h2 = h[2] * 0x4000, h3 = h[3] * 0x4000;
    int64_t fx = x & 0xFFFF, fy = y & 0xFFFF;
    int64_t a = h0 + (((h1 - h0) * fy) >> 16);
    int64_t b = h2 + (((h3 - h2) * fy) >> 16);
    return int32_t(a + (((b - a) * fx) >> 16));
}

// Returns the direction's four bits of the pass word, or 15 for a bad direction, no map or an
// occupied neighbour. Directions 0 to 3 are +x, +y, -x, -y; a word of 0x0F20 gives 2 for direction
// 1. Occupancy is tested at the height of the cell being left.
int TestStep(int32_t x, int32_t y, int direction, int layer) {
    if (direction < 0 || direction > 3 || !Ready()) return 15;
    uint16_t pass = platform::GetU16(CellRecord(x, y) + (layer == 0 ? 8 : 10));
    int value = (pass >> (4 * direction)) & 15;
    int cx = x >> 16, cy = y >> 16;
    static constexpr int kStepX[4] = {1, 0, -1, 0};
    static constexpr int kStepY[4] = {0, 1, 0, -1};
    if (IsCellOccupied(cx + kStepX[direction], cy + kStepY[direction], GetGroundHeight(x, y, layer) >> 16))
        return 15;
    return value;
}

uint16_t GetFloorType(int32_t x, int32_t y, int layer) {
    if (!Ready()) return 0;
    return platform::GetU16(CellRecord(x, y) + (layer == 0 ? 12 : 14));
}

// Inverts ProjectWorldPoint for a known height, taking a window tile. Map column 140, row 74 and z
// = 1 give d = -100 and e = 140, hence x = 10 and y = 4, the point projected there.
FixedVector ScreenToWorld(int column, int row, int32_t z) {
    const auto& s = State();
    int64_t c = int64_t(column) + s.originColumn;
    int64_t r = int64_t(row) + s.originRow;
    int64_t d = ((r - 126) * 0x8000 + z) * 4;
    int64_t e = c * kOne;
    return {int32_t((e + d) / 4), int32_t((d - e) / 4 + 64 * int64_t(kOne)), z};
}

}  // namespace qv
