/*
 * Draws the battle view into one 8-bit surface by painting from back to front. InitBattleRenderer
 * sets the surface and tables, and SetBattleCamera then stores the sines that ToCamera uses for
 * stage, models and sprites alike. A frame is the backdrop, then the objects queued by
 * AddBattleDrawItem and painted by DrawBattleDrawList, then the foreground over them. Queuing
 * needs the frame's camera already set, because the sort key is computed at that moment. Surface,
 * camera and pictures are held at file level, so there is one battle view at a time.
 */
#include "engine/battle_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/anim_cache.h"
#include "engine/model_cache.h"
#include "engine/model_triangles.h"
#include "engine/raster.h"
#include "engine/render_state.h"
#include "engine/scene.h"

namespace qv {
namespace {

// Row length of the sky picture as it is loaded, also when the narrow sky is sampled from it.
constexpr int kSkyPitch = kBattleWideWidth;
// Both skies carry a copy of their first and last row above and below, so the rippled rows
// that read before the first or past the last byte stay inside the picture.
std::array<uint8_t, size_t(kBattleWideWidth) * (kBattleWideHeight + 2)> Sky640{};
std::array<uint8_t, size_t(kBattleNarrowWidth) * (kBattleNarrowHeight + 2)> Sky320{};
std::array<uint8_t, kForegroundWideBytes> Foreground640{};
std::array<uint8_t, kForegroundNarrowBytes> Foreground320{};
std::array<uint8_t, kFloorTextureBytes> FloorTexture{};
std::array<uint8_t, kSideTextureBytes> SideTexture{};
std::array<int32_t, kRippleEntries> Ripple{};

platform::Surface8 View;
BattleCamera Camera;
int32_t CamA = 0, CamB = 0;      // -cos yaw, -sin yaw
int32_t CamCos = 0, CamSin = 0;  // of the pitch
uint32_t RipplePhase = 0;        // running total of frame deltas, never reset

int ViewWidth() { return View.width; }
int ViewHeight() { return View.height; }
bool WideView() { return View.width == kBattleWideWidth; }

struct CameraPoint {
    int32_t across;
    int32_t up;
    int32_t depth;  // distance included
};

// Turns the offset from the camera's target by the yaw, tilts it by the pitch and adds the
// distance, so the target itself comes out at across 0, up 0 and depth equal to the distance. At
// yaw 0 and pitch 0 a point 10 units toward negative x lies 10 units deeper.
CameraPoint ToCamera(int32_t x, int32_t y, int32_t z) {
    int32_t dx = WrapSub(x, Camera.x), dy = WrapSub(y, Camera.y), dz = WrapSub(z, Camera.z);
    int32_t across = WrapAdd(FixedMul(dx, CamB), FixedMul(dy, CamA));
    int32_t forward = WrapSub(FixedMul(dx, CamA), FixedMul(dy, CamB));
    int32_t up = WrapAdd(FixedMul(CamCos, dz), FixedMul(CamSin, forward));
    int32_t depth = WrapAdd(WrapSub(FixedMul(CamCos, forward), FixedMul(CamSin, dz)), Camera.distance);
    return {across, up, depth};
}

// The perspective factor at a depth of at least 1.0, doubled on the wide view.
int32_t Perspective(int32_t depth) {
    // Focal length over depth in 16.16: focal 200.0 at depth 50.0 gives 4.0, so 10 units across
    // cover 40 pixels, or 80 on the wide view. The caller must keep the depth at 1.0 or more,
    // which also rules out a division by zero.
    int64_t k = (int64_t(Camera.focal) * kFixedOne) / depth;
    if (WideView()) k *= 2;
    return int32_t(std::clamp<int64_t>(k, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Measures from the middle of the view; up is subtracted because rows count downward. The depth is
// passed on its own so that ProjectBattlePoint can hand in a clamped one.
void ScreenOf(const CameraPoint& p, int32_t depth, int32_t& sx, int32_t& sy) {
    int32_t k = Perspective(depth);
    sx = WrapAdd(int32_t(uint32_t(ViewWidth() / 2) << 16), FixedMul(p.across, k));
    sy = WrapSub(int32_t(uint32_t(ViewHeight() / 2) << 16), FixedMul(p.up, k));
}

// A 16.16 screen value as a whole pixel that fits a triangle corner; far-off points saturate
// instead of wrapping back onto the screen.
int16_t Pixel(int32_t v) {
    return int16_t(std::clamp<int32_t>(v >> 16, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A full turn is 256 steps and the cosine is the sine 64 steps on; the masks let negative and
// larger angles wrap.
Matrix34 YawMatrix(int yaw) {
    int32_t c = SineTable[size_t((yaw + 64) & 255)], s = SineTable[size_t(yaw & 255)];
    Matrix34 m;
    m.m = {c, s, 0, -s, c, 0, 0, 0, kFixedOne, 0, 0, 0};
    return m;
}

}  // namespace

// Scales the model and mirrors its y axis, then turns it by its yaw. The position is added to the
// finished matrix, so it is neither scaled nor turned.
Matrix34 BattleModelMatrix(const SceneObject& o) {
    Matrix34 a;
    a.m[0] = ModelScale;
    a.m[4] = -ModelScale;
    a.m[8] = ModelScale;
    MatConcat(a, YawMatrix(o.yaw));
    a.m[9] = WrapAdd(a.m[9], o.x);
    a.m[10] = WrapAdd(a.m[10], o.y);
    a.m[11] = WrapAdd(a.m[11], o.z);
    return a;
}

namespace {

// Transforms and projects a model's working copy in place: vertices to (pixel x, depth,
// pixel y), normals to camera axes (across, depth, up).
void ProjectModel(ShortVector* verts, int nv, ShortVector* norms, int nn, const Matrix34& vertexMatrix,
                  const Matrix34& normalMatrix) {
    for (int i = 0; i < nv; ++i) {
        // Whole model units become 16.16; the shift goes through an unsigned type because
        // coordinates can be negative.
        int32_t x = int32_t(uint32_t(verts[i].x) << 16), y = int32_t(uint32_t(verts[i].y) << 16),
                z = int32_t(uint32_t(verts[i].z) << 16);
        MatApplyToPoint(x, y, z, vertexMatrix);
        CameraPoint p = ToCamera(x, y, z);
        int32_t sx, sy;
        if (p.depth < kFixedOne) {
            // Behind the camera: its faces are dropped for the depth anyway.
            sx = int32_t(uint32_t(ViewWidth() / 2) << 16);
            sy = int32_t(uint32_t(ViewHeight() + 80) << 16);
        } else {
            ScreenOf(p, p.depth, sx, sy);
        }
        // The depth takes the y slot in whole units, so a point nearer than 1.0 carries 0 or less.
        verts[i] = {Pixel(sx), Pixel(p.depth), Pixel(sy)};
    }
    for (int i = 0; i < nn; ++i) {
        int32_t x = int32_t(uint32_t(norms[i].x) << 16), y = int32_t(uint32_t(norms[i].y) << 16),
                z = int32_t(uint32_t(norms[i].z) << 16);
        // Normals are directions: they get the same yaw and pitch as ToCamera applies, but no
        // position and no camera distance.
        MatRotatePoint(x, y, z, normalMatrix);
        int32_t across = WrapAdd(FixedMul(x, CamB), FixedMul(y, CamA));
        int32_t forward = WrapSub(FixedMul(x, CamA), FixedMul(y, CamB));
        int32_t up = WrapAdd(FixedMul(CamCos, z), FixedMul(CamSin, forward));
        int32_t depth = WrapSub(FixedMul(CamCos, forward), FixedMul(CamSin, z));
        norms[i] = {int16_t(across >> 16), int16_t(depth >> 16), int16_t(up >> 16)};
    }
}

// drawFlags carries the sprite's size, with the top bit choosing pixels instead of world units.
// The value is half the side, so the square reaches h to each side of its centre.
int DrawSprite(SceneObject& o) {
    const TimEntry* tim = o.sprite;
    if (!tim || !tim->pixels) return 0;
    // The fraction of the position is dropped, so a sprite moves in whole world units.
    int32_t px = int32_t(uint32_t(o.x >> 16) << 16), py = int32_t(uint32_t(o.y >> 16) << 16),
            pz = int32_t(uint32_t(o.z >> 16) << 16);
    CameraPoint p = ToCamera(px, py, pz);
    bool fixedSize = o.drawFlags & 0x8000;
    int32_t h;
    if (fixedSize) {
        // Pixels at the narrow view, so twice as many on the wide one.
        h = o.drawFlags & 0x7FFF;
        if (WideView()) h *= 2;
    } else {
        // World units: the perspective factor already carries the wide view's doubling.
        int32_t k = p.depth < kFixedOne ? 0 : Perspective(p.depth);
        // A size of 8 at a factor of 4.0 gives 32 pixels each way. A sprite nearer than 1.0 gets
        // factor 0 and shrinks to a point below the view.
        h = int32_t((int64_t(o.drawFlags) * k) >> 16);
    }
    int32_t sx, sy;
    if (p.depth < kFixedOne) {
        sx = ViewWidth() / 2;
        sy = ViewHeight() + 80;
    } else {
        ScreenOf(p, p.depth, sx, sy);
        sx >>= 16;
        sy >>= 16;
    }
    // With these limits two corners differ by at most 32767, which still fits 16 bits.
    auto clampPx = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, -16384, 16383)); };
    int16_t left = clampPx(int64_t(sx) - h), right = clampPx(int64_t(sx) + h);
    int16_t top = clampPx(int64_t(sy) - h), bottom = clampPx(int64_t(sy) + h);
    // The texture row holds eight pictures, each 32 texels wide: animTime 3 starts at column 96
    // and animTime 8 is back at column 0.
    uint8_t u0 = uint8_t((o.animTime * 32) & 255);
    auto corner = [](int16_t x, int16_t y, int u, int v) {
        TriangleVertex c;
        c.x = x;
        c.y = y;
        c.shade = 15;
        c.u = uint8_t(u);
        c.v = uint8_t(v);
        return c;
    };
    std::array<TriangleVertex, 6> tris = {
        corner(left, top, u0, 0),          corner(right, top, u0 + 31, 0),  corner(right, bottom, u0 + 31, 31),
        corner(right, bottom, u0 + 31, 31), corner(left, bottom, u0, 31),   corner(left, top, u0, 0),
    };
    // The raster is given the locked memory itself, so the lock has to last until both triangles
    // are drawn.
    ScopedLock texels(tim->pixels);
    RasterSetTexture(std::span<const uint8_t>(texels.p, MemSize(tim->pixels)), tim->sizeClass);
    for (int t = 0; t < 2; ++t) {
        std::span<const TriangleVertex, 3> tri(tris.data() + 3 * t, 3);
        if (fixedSize)
            DrawTri(tri);
        else
            DrawTriBlend(tri);
    }
    return 0;
}

// Builds the body and its carried models in one shared set of scratch buffers, collects all their
// triangles in one list and sorts that list as a whole, so a carried model can lie partly in front
// of the body and partly behind it.
int DrawModel(SceneObject& o) {
    MimEntry* mim = o.descriptor;
    if (!mim || !mim->tmd) return 0;
    const TmdEntry& model = *mim->tmd;
    // Comes before the locks, which need the scratch buffers to exist.
    AllocModelScratch();
    ScopedLock vb(ModelVertexBuffer), nb(ModelNormalBuffer), tb(TriangleBuffer);
    auto* verts = vb.As<ShortVector>();
    auto* norms = nb.As<ShortVector>();
    auto* tris = tb.As<TriangleRecord>();

    // Copies a model into the scratch, so that blending and projection in place leave the cached
    // model unchanged. Counts are cut to the scratch size, and a model without a block counts 0.
    auto load = [&](const TmdEntry& m, int& nv, int& nn) {
        ScopedLock mv(m.vertices), mn(m.normals);
        nv = mv.p ? std::min<int>(m.vertexCount, kMaxModelVertices) : 0;
        nn = mn.p ? std::min<int>(m.normalCount, kMaxModelNormals) : 0;
        if (nv) std::memcpy(verts, mv.p, size_t(nv) * sizeof(ShortVector));
        if (nn) std::memcpy(norms, mn.p, size_t(nn) * sizeof(ShortVector));
    };
    int nv = 0, nn = 0;
    load(model, nv, nn);
    if (HasKeyShapes(*mim)) ApplyKeyBlend(*mim, o.animTime, verts, nv, norms, nn);

    // The carried models' frames come from the blended pose, before it is transformed.
    std::array<Matrix34, kAttachSlots> frames{};
    std::array<bool, kAttachSlots> carried{};
    for (int s = 0; s < kAttachSlots; ++s) {
        const MimEntry* att = o.attachments[size_t(s)];
        // Normal 0xFFFF marks a slot at which the body model can carry nothing.
        if (!att || !att->tmd || model.attach[size_t(s)].normal == 0xFFFF) continue;
        MatFromAttachTriangle(frames[size_t(s)], model.attach[size_t(s)], std::span<const ShortVector>(verts, size_t(nv)),
                              std::span<const ShortVector>(norms, size_t(nn)));
        carried[size_t(s)] = true;
    }

    // Vertices get scale, yaw and position; normals get the yaw alone, which keeps their length.
    const Matrix34 a = BattleModelMatrix(o), r = YawMatrix(o.yaw);
    ProjectModel(verts, nv, norms, nn, a, r);
    int count = 0;
    {
        ScopedLock mp(model.prims);
        // Takes the number of triangles so far and returns the new total, so the carried models
        // below append to the body's list.
        count = EmitModelTriangles(mp.As<const TmdPrim>(), mp.p ? model.primCount : 0, verts, nv, norms, nn, mim->tim,
                                   true, 0, tris, count, kMaxTriangles);
    }
    for (int s = 0; s < kAttachSlots && count < kMaxTriangles; ++s) {
        if (!carried[size_t(s)]) continue;
        const MimEntry& att = *o.attachments[size_t(s)];
        const TmdEntry& am = *att.tmd;
        // Overwrites the body's points in the scratch, which is why all the frames had to be
        // computed beforehand.
        load(am, nv, nn);
        Matrix34 vm = frames[size_t(s)];
        // The frame places the carried model on the body, and the body's own matrix then takes
        // both into the world, so scale, yaw and position carry over.
        MatConcat(vm, a);
        Matrix34 nm = frames[size_t(s)];
        // The frame's offset is cleared, because a direction must not be moved.
        nm.m[9] = nm.m[10] = nm.m[11] = 0;
        MatConcat(nm, r);
        ProjectModel(verts, nv, norms, nn, vm, nm);
        ScopedLock mp(am.prims);
        count = EmitModelTriangles(mp.As<const TmdPrim>(), mp.p ? am.primCount : 0, verts, nv, norms, nn, att.tim, true,
                                   0, tris, count, kMaxTriangles);
    }
    SortTriangles(tris, count);
    // Largest depth first: the far side of the model is painted over by the near side.
    DrawTriangleRun(tris, count, true, DrawTri, DrawTriBlend);
    return 0;
}

// Fills rows 1 to height and then copies the first and last of them into rows 0 and height + 1.
// The buffer must therefore hold height + 2 rows.
void CopyPadded(std::span<uint8_t> padded, int width, int height, auto&& pixelAt) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) padded[size_t(y + 1) * size_t(width) + size_t(x)] = pixelAt(x, y);
    std::memcpy(padded.data(), padded.data() + width, size_t(width));
    std::memcpy(padded.data() + size_t(height + 1) * size_t(width), padded.data() + size_t(height) * size_t(width),
                size_t(width));
}

// One quad of the stage: corners 1, 2, 3, 4 in world units, drawn as the triangles 1-2-3 and
// 2-3-4 when its screen winding has the sign the wall wants.
void DrawStageQuad(const std::array<FixedVector, 4>& world, const std::array<std::array<uint8_t, 2>, 4>& uv,
                   int wantSign) {
    std::array<TriangleVertex, 4> c{};
    std::array<int32_t, 4> sx{}, sy{};
    for (int i = 0; i < 4; ++i) {
        int32_t x = world[size_t(i)].x, y = world[size_t(i)].y, z = world[size_t(i)].z;
        ProjectBattlePoint(x, y, z);
        // Dropping two bits keeps the edge lengths within about 2^30, so their products below fit
        // 64 bits with room to spare.
        sx[size_t(i)] = x >> 2;
        sy[size_t(i)] = z >> 2;
        c[size_t(i)].x = Pixel(x);
        c[size_t(i)].y = Pixel(z);
        c[size_t(i)].shade = 15;
        c[size_t(i)].u = uv[size_t(i)][0];
        c[size_t(i)].v = uv[size_t(i)][1];
    }
    // Cross product of the edges 1-2 and 2-3. Corners at (0,0), (10,0) and (0,10) give a positive
    // value, which is clockwise on a screen whose rows count downward. A value of zero passes for
    // either sign.
    int64_t s = ((int64_t(sx[1]) - sx[0]) * (int64_t(sy[2]) - sy[1]) >> 16) -
                ((int64_t(sx[2]) - sx[1]) * (int64_t(sy[1]) - sy[0]) >> 16);
    if (wantSign > 0 ? s < 0 : s > 0) return;
    DrawTriFlatOpaque(std::span<const TriangleVertex, 3>(c.data(), 3));
    DrawTriFlatOpaque(std::span<const TriangleVertex, 3>(c.data() + 1, 3));
}

constexpr int32_t Units(int v) { return int32_t(uint32_t(v) << 16); }

// Draws the sides of the slab under the floor, from height 0 down to -16 around the square from 96
// to 160. The yaw picks the one or two sides nearest the camera, and the winding test in
// DrawStageQuad still applies to each piece.
void DrawWalls() {
    RasterSetTexture(SideTexture, 6);
    struct Wall {
        bool alongY;  // the wall runs along a line of constant y
        int at;
        int sign;
        bool shown;
    };
    int yaw = Camera.yaw & 255;
    // At yaw 0 only the side at x = 160 is shown; at yaw 100 the sides at y = 96 and x = 96 are.
    const std::array<Wall, 4> walls = {{
        {true, 96, -1, yaw >= 1 && yaw <= 127},
        {true, 160, +1, yaw >= 129},
        {false, 96, +1, yaw >= 65 && yaw <= 191},
        {false, 160, -1, yaw >= 193 || yaw <= 63},
    }};
    for (const Wall& w : walls) {
        if (!w.shown) continue;
        uint8_t bottomV = w.alongY && w.at == 96 ? 63 : 64;
        for (int j = 0; j < 8; ++j) {
            // Eight strips of 8 units and 32 texels each: strip 3 runs from 120 to 128 with
            // texture columns 96 to 127.
            int a = 96 + 8 * j;
            auto at = [&](int along, int z) {
                return w.alongY ? FixedVector{Units(along), Units(w.at), Units(z)}
                                : FixedVector{Units(w.at), Units(along), Units(z)};
            };
            uint8_t u0 = uint8_t(32 * j), u1 = uint8_t(32 * j + 31);
            DrawStageQuad({at(a, 0), at(a + 8, 0), at(a, -16), at(a + 8, -16)},
                          {{{u0, 0}, {u1, 0}, {u0, bottomV}, {u1, bottomV}}}, w.sign);
        }
    }
}

// Lays an 8 by 8 grid of tiles, each 8 units and 32 texels wide. Column 2 of row 1 starts at x
// 112, y 104 and texel (64, 32).
void DrawFloor() {
    RasterSetTexture(FloorTexture, 8);
    for (int i = 0; i < 8; ++i) {
        int y = 96 + 8 * i;
        uint8_t v0 = uint8_t(32 * i), v1 = uint8_t(32 * i + 31);
        for (int j = 0; j < 8; ++j) {
            int x = 96 + 8 * j;
            uint8_t u0 = uint8_t(32 * j), u1 = uint8_t(32 * j + 31);
            DrawStageQuad({FixedVector{Units(x), Units(y), 0}, FixedVector{Units(x + 8), Units(y), 0},
                           FixedVector{Units(x), Units(y + 8), 0}, FixedVector{Units(x + 8), Units(y + 8), 0}},
                          {{{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}}, +1);
        }
    }
}

void DrawSky() {
    int w = ViewWidth(), h = ViewHeight();
    bool wide = WideView();
    const uint8_t* sky = wide ? Sky640.data() : Sky320.data();
    int rowsPerStep = wide ? 16 : 8;
    uint32_t g = RipplePhase / 100;
    auto row = [&](int r, int skyRow, int shift) {
        // The + 1 skips the padding row. The shift moves the start of the copy, so a shifted row
        // runs on into the end of the row before or the start of the row after.
        std::memcpy(View.Row(r), sky + ptrdiff_t(skyRow + 1) * w + shift, size_t(w));
    };
    // The first and last rows are drawn without a ripple, and the last one repeats the sky row
    // above it.
    row(0, 0, 0);
    for (int r = 1; r < h - 1; ++r) {
        int64_t wave = SineTable[(g + 64) & 255];
        // The wide view reads the table at half the row and doubles the shift, so both sizes show
        // the same wave: wide row 7 uses entry 4. The shift stays within 150 pixels, or 300 on the
        // wide view.
        int shift = wide ? int((wave * Ripple[size_t((r + 1) / 2)] * 2) >> 16) : int((wave * Ripple[size_t(r)]) >> 16);
        row(r, r, shift);
        // Moves on one sine step every 8 rows, or 16 on the wide view, so the strength of the wave
        // also changes down the picture.
        if (r % rowsPerStep == 0) ++g;
    }
    row(h - 1, h - 2, 0);
}

}  // namespace

void InitBattleRenderer(const platform::Surface8& view) {
    // The stage pictures come in the two view sizes only; any other surface is not drawn on.
    bool known = (view.width == kBattleWideWidth && view.height == kBattleWideHeight) ||
                 (view.width == kBattleNarrowWidth && view.height == kBattleNarrowHeight);
    // An unsuitable surface leaves View without pixels, and the drawing functions return early on
    // that.
    View = known && view.pixels && view.pitch >= view.width ? view : platform::Surface8{};
    RasterLoadTables();
    RasterSetClip(int16_t(view.width), int16_t(view.height));
    RasterSetTarget(view);
    ShortVector light{8192, 8192, 0x3000};
    VecNormalizeShort(light);
    LightVector = light;
    ModelScale = kBattleModelScale;
    // The factor makes one full wave every 400 entries, with a height of 150.
    for (int i = 0; i < kRippleEntries; ++i) Ripple[size_t(i)] = int32_t(std::sin(i * 0.01570795) * 150.0);
}

// Also works out the yaw and pitch sines once, so each projected point needs only multiplications.
// Items queued before this call keep sort keys from the earlier camera.
int SetBattleCamera(int32_t cx, int32_t cy, int32_t cz, int32_t yaw, int32_t pitch, int32_t distance, int32_t focal) {
    Camera = {cx, cy, cz, yaw, pitch, distance, focal};
    // A quarter turn back in the table gives -cos and a half turn gives -sin: at yaw 64 CamA is 0
    // and CamB is -1.0.
    CamA = SineTable[size_t((yaw - 64) & 255)];
    CamB = SineTable[size_t((yaw + 128) & 255)];
    CamCos = SineTable[size_t((pitch + 64) & 255)];
    CamSin = SineTable[size_t(pitch & 255)];
    int32_t c = SineTable[size_t((64 - yaw) & 255)], s = -SineTable[size_t((-yaw) & 255)];
    Matrix34 turn;
    turn.m = {c, -s, 0, s, c, 0, 0, 0, kFixedOne, 0, 0, 0};
    // Starts from the same fixed direction on each call, so repeated camera changes do not add up.
    // The light turns with the yaw because normals are lit in camera axes; the pitch does not
    // enter into it.
    ShortVector light{8192, 8192, 0x3000};
    VecNormalizeShort(light);
    MatRotateNormal(light, turn);
    LightVector = light;
    return 0;
}

int SetBattleCamera(const BattleCamera& c) {
    return SetBattleCamera(c.x, c.y, c.z, c.yaw, c.pitch, c.distance, c.focal);
}

const BattleCamera& GetBattleCameraDrawn() { return Camera; }

// Replaces the world point by screen column, depth and screen row, in that order and all in 16.16.
// A depth below 1.0 is raised to 1.0, so a point behind the camera still gets a finite place on
// the screen.
void ProjectBattlePoint(int32_t& x, int32_t& y, int32_t& z) {
    CameraPoint p = ToCamera(x, y, z);
    int32_t depth = std::max(p.depth, kFixedOne);
    int32_t sx, sy;
    ScreenOf(p, depth, sx, sy);
    x = sx;
    y = depth;
    z = sy;
}

void LoadBattleStage(std::span<const uint8_t> floor, std::span<const uint8_t> side, std::span<const uint8_t> sky,
                     std::span<const uint8_t> foreground640, std::span<const uint8_t> foreground320) {
    SetFloorTexture(floor);
    SideTexture.fill(0);
    std::copy_n(side.begin(), std::min(side.size(), SideTexture.size()), SideTexture.begin());
    // Bytes past the end of a short picture read as 0, which becomes colour 10 in the sky and
    // stays transparent in the foreground.
    auto at = [](std::span<const uint8_t> b, size_t i) -> uint8_t { return i < b.size() ? b[i] : 0; };
    CopyPadded(Sky640, kBattleWideWidth, kBattleWideHeight,
               [&](int x, int y) { return uint8_t(at(sky, size_t(y) * kSkyPitch + size_t(x)) + 10); });
    // The narrow sky takes every second pixel of every second row of the same picture.
    CopyPadded(Sky320, kBattleNarrowWidth, kBattleNarrowHeight,
               [&](int x, int y) { return uint8_t(at(sky, size_t(2 * y) * kSkyPitch + size_t(2 * x)) + 10); });
    // Picture colours move up by 10 to where the battle colours begin in the palette. Zero stays
    // zero, because DrawBattleForeground treats it as transparent.
    auto offset = [](uint8_t b) { return uint8_t(b ? b + 10 : 0); };
    for (size_t i = 0; i < Foreground640.size(); ++i) Foreground640[i] = offset(at(foreground640, i));
    for (size_t i = 0; i < Foreground320.size(); ++i) Foreground320[i] = offset(at(foreground320, i));
}

// Can be called alone to change the floor while the rest of the stage stays. A short picture
// leaves the remainder 0 and a long one is cut.
void SetFloorTexture(std::span<const uint8_t> floor) {
    FloorTexture.fill(0);
    std::copy_n(floor.begin(), std::min(floor.size(), FloorTexture.size()), FloorTexture.begin());
}

// Only the count is reset; the objects belong to the caller, who must keep them alive until the
// list is drawn.
void ClearBattleDrawList() { SceneObjectCount = 0; }

namespace {
// Returns -1 when the list is full or the object has nothing to draw. A return of 0 does not prove
// that it was queued: an object nearer than 1.0 is also passed over with 0.
int AddItem(SceneObject* object, bool behind) {
    bool drawable = object->drawFlags ? object->sprite != nullptr : object->descriptor != nullptr;
    if (SceneObjectCount >= kMaxSceneObjects || !drawable) return -1;
    CameraPoint p = ToCamera(object->x, object->y, object->z);
    // The key grows as the object comes nearer: focal 200.0 at depth 50.0 gives 4.0. With the
    // depth at least 1.0 it cannot exceed the focal length, so it fits 32 bits.
    int32_t key = p.depth >= kFixedOne ? int32_t((int64_t(Camera.focal) * kFixedOne) / p.depth) : 0;
    object->depthKey = key;
    if (key <= 0) return 0;
    // The lowest possible key sorts before every other object, so this one is painted first. It is
    // set after the test above, which would otherwise reject it.
    if (behind) object->depthKey = key = std::numeric_limits<int32_t>::min();
    SceneObjectList[size_t(SceneObjectCount)] = object;
    SceneObjectKeys[size_t(SceneObjectCount)] = key;
    ++SceneObjectCount;
    return 0;
}
}  // namespace

int AddBattleDrawItem(SceneObject* object) { return AddItem(object, false); }
int AddBattleDrawItemBehind(SceneObject* object) { return AddItem(object, true); }

// Sorts by rising key, so far objects are painted first and near ones cover them. The list keeps
// its contents, so it must be cleared before the next frame's objects are added.
int DrawBattleDrawList() {
    int n = SceneObjectCount;
    for (int i = 1; i < n; ++i) {
        SceneObject* o = SceneObjectList[size_t(i)];
        int32_t k = SceneObjectKeys[size_t(i)];
        int j = i;
        // The strict comparison leaves objects with equal keys in the order they were added. Keys
        // and pointers move together.
        for (; j > 0 && SceneObjectKeys[size_t(j - 1)] > k; --j) {
            SceneObjectList[size_t(j)] = SceneObjectList[size_t(j - 1)];
            SceneObjectKeys[size_t(j)] = SceneObjectKeys[size_t(j - 1)];
        }
        SceneObjectList[size_t(j)] = o;
        SceneObjectKeys[size_t(j)] = k;
    }
    for (int i = 0; i < n; ++i) DrawBattleModel(SceneObjectList[size_t(i)]);
    return n;
}

// Works outside the list too, with the current camera; a nonzero drawFlags selects the sprite
// path.
int DrawBattleModel(SceneObject* object) {
    if (!object || !View.pixels) return 0;
    return object->drawFlags ? DrawSprite(*object) : DrawModel(*object);
}

void DrawBattleBackdrop(uint32_t frameDelta) {
    // Counted even when there is no surface to draw on, so the ripple keeps its time.
    RipplePhase += frameDelta;
    if (!View.pixels) return;
    DrawSky();
    DrawWalls();
    DrawFloor();
}

void DrawBattleForeground() {
    if (!View.pixels) return;
    bool wide = WideView();
    int w = ViewWidth(), h = ViewHeight();
    const uint8_t* fg = wide ? Foreground640.data() : Foreground320.data();
    // Rows of the top band copied whole, then the masked band, then the side columns.
    int opaqueRows = wide ? 25 : 12, maskedRows = wide ? 62 : 31;
    // On a wide row below the top bands, columns 0 to 29 are copied whole, 30 to 63 are masked,
    // and the same widths are mirrored at the right edge. The middle is left as drawn.
    int outer = wide ? 30 : 15, inner = wide ? 64 : 32;
    // Copies only nonzero pixels, so the scene shows through the zeros. The whole-row and
    // outer-column copies write zeros as well.
    auto masked = [&](int y, int x0, int x1) {
        const uint8_t* src = fg + ptrdiff_t(y) * w;
        uint8_t* dst = View.Row(y);
        for (int x = x0; x < x1; ++x)
            if (src[x]) dst[x] = src[x];
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = fg + ptrdiff_t(y) * w;
        uint8_t* dst = View.Row(y);
        if (y < opaqueRows) {
            std::memcpy(dst, src, size_t(w));
        } else if (y < maskedRows) {
            masked(y, 0, w);
        } else {
            std::memcpy(dst, src, size_t(outer));
            std::memcpy(dst + (w - outer), src + (w - outer), size_t(outer));
            masked(y, outer, inner);
            masked(y, w - inner, w - outer);
        }
    }
}

// The entries are all 0 until InitBattleRenderer has filled them.
const std::array<int32_t, kRippleEntries>& BattleRippleTable() { return Ripple; }

}  // namespace qv
