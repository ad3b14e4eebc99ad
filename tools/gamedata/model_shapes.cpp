/*
 * Generates small box-built models in code, with their texture, key shapes and animation
 * descriptors, and the palette, shade and blend tables for their colour ramps. A shape function
 * fills a Builder, takes any key differences from its vertices and normals, and then moves the
 * model into a CharacterFileSet; CharacterFileBytes later turns such a set into named byte arrays.
 * Key shapes address vertices and normals by position, so the order in which parts are added
 * matters. Texture, palette and shade table agree through kRampBase, kRampShades and the order of
 * Ramp.
 */
#include "tools/gamedata/model_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace qv::gamedata {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    int r, g, b;
};
constexpr Rgb kRampColours[kRampCount] = {
    {236, 188, 150},  // skin
    {110, 70, 40},    // hair
    {200, 50, 50},    // red cloth
    {60, 90, 190},    // blue cloth
    {150, 100, 55},   // wood
    {170, 170, 180},  // metal
    {235, 190, 60},   // gold
    {70, 160, 70},    // green
    {40, 36, 48},     // dark
};

uint8_t RampTexel(int ramp, int shade) { return uint8_t(kRampBase + ramp * kRampShades + shade); }

// The texture: one band of 16 columns per ramp, a face picture at columns 160 to 191.
constexpr int kTexRows = 32;
constexpr int kFaceU = 160;

// Later fills paint over earlier ones, so the order skin, hair, eyes, mouth matters. Columns
// outside the bands and the picture keep texel 0.
TimImage ModelTexture() {
    TimImage t;
    t.width = 256;
    t.height = kTexRows;
    t.texels.assign(256 * kTexRows, 0);
    auto at = [&](int u, int v) -> uint8_t& { return t.texels[size_t(v) * 256 + u]; };
    for (int r = 0; r < kRampCount; ++r)
        for (int v = 0; v < kTexRows; ++v)
            for (int u = 0; u < 16; ++u) {
                // The darker rim lies outside the rectangle that Band returns, which starts two
                // texels in, so a box painted with a band gets shade 7 throughout.
                bool edge = u == 0 || u == 15 || v == 0 || v == kTexRows - 1;
                at(r * 16 + u, v) = RampTexel(r, edge ? 5 : 7);
            }
    for (int v = 0; v < kTexRows; ++v)
        for (int u = 0; u < 32; ++u) at(kFaceU + u, v) = RampTexel(kSkin, 7);
    for (int v = 0; v < 6; ++v)
        for (int u = 0; u < 32; ++u) at(kFaceU + u, v) = RampTexel(kHair, 6);
    for (int v = 12; v < 16; ++v)
        for (int u : {8, 9, 10, 21, 22, 23}) at(kFaceU + u, v) = RampTexel(kDark, 2);
    for (int u = 12; u < 20; ++u) at(kFaceU + u, 23) = RampTexel(kRed, 4);
    return t;
}

struct Paint {
    uint8_t u0, v0, u1, v1;
};
Paint Band(int ramp) { return {uint8_t(ramp * 16 + 2), 2, uint8_t(ramp * 16 + 13), uint8_t(kTexRows - 3)}; }
constexpr Paint kFacePicture{kFaceU, 0, kFaceU + 31, kTexRows - 1};

struct Vec3 {
    double x, y, z;
};
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Rounds to the nearest whole unit with no range check, so each component has to fit 16 bits.
ShortVector Short(Vec3 v) { return {int16_t(std::lround(v.x)), int16_t(std::lround(v.y)), int16_t(std::lround(v.z))}; }
Vec3 FromShort(ShortVector v) { return {double(v.x), double(v.y), double(v.z)}; }

// Collects one model. Indices follow call order and vertices are never shared, so a caller can
// note the sizes in m before adding a part and later address just that part.
struct Builder {
    TmdModel m;

    uint16_t Vertex(Vec3 p) {
        m.vertices.push_back(Short(p));
        return uint16_t(m.vertices.size() - 1);
    }
    // Scales to a length of 4096, so {0, 0, 5} becomes {0, 0, 4096}. The length divides the vector
    // and must not be zero.
    uint16_t Normal(Vec3 n) {
        double len = std::sqrt(Dot(n, n));
        m.normals.push_back(Short({n.x * 4096 / len, n.y * 4096 / len, n.z * 4096 / len}));
        return uint16_t(m.normals.size() - 1);
    }
    // A triangle that faces along `outward`: the renderer keeps the ones whose corners run
    // against the outward normal's turn.
    void Triangle(std::array<uint16_t, 3> v, std::array<uint16_t, 3> n, std::array<uint8_t, 3> u,
                  std::array<uint8_t, 3> tv, Vec3 outward, bool flat, bool translucent = false,
                  bool doubleSided = false) {
        Vec3 p0 = FromShort(m.vertices[v[0]]), p1 = FromShort(m.vertices[v[1]]), p2 = FromShort(m.vertices[v[2]]);
        // Corners (0,0,0), (1,0,0), (0,1,0) have the cross product (0,0,1); with +z as outward the
        // dot product is 1, so the last two corners change places. Their normals and texture
        // coordinates go with them. Corner 0 never moves, so normal[0] stays right for flat
        // triangles.
        if (Dot(Cross(Sub(p1, p0), Sub(p2, p0)), outward) > 0) {
            std::swap(v[1], v[2]);
            std::swap(n[1], n[2]);
            std::swap(u[1], u[2]);
            std::swap(tv[1], tv[2]);
        }
        TmdWritePrim p;
        p.kind = flat ? TmdPrimKind::Flat : TmdPrimKind::Gouraud;
        p.vertex = v;
        p.normal = n;
        p.u = u;
        p.v = tv;
        p.translucent = translucent;
        p.doubleSided = doubleSided;
        m.prims.push_back(p);
    }
    // A box of 6 faces, each cut into cuts x cuts quads; `front` paints the +x face.
    void Box(Vec3 c, Vec3 h, Paint paint, int cuts = 1, const Paint* front = nullptr) {
        // Faces come in the order +x, -x, +y, -y, +z, -z. Each has its own normal and its own grid
        // of vertices, so a box with cuts 1 adds 6 normals, 24 vertices and 12 triangles.
        for (int axis = 0; axis < 3; ++axis)
            for (int sign : {1, -1}) {
                Vec3 n{0, 0, 0};
                (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = sign;
                uint16_t ni = Normal(n);
                int p = axis == 0 ? 1 : 0, q = axis == 2 ? 1 : 2;
                const Paint& pt = (axis == 0 && sign > 0 && front) ? *front : paint;
                std::vector<uint16_t> grid;
                std::vector<std::pair<uint8_t, uint8_t>> uv;
                for (int j = 0; j <= cuts; ++j)
                    for (int i = 0; i <= cuts; ++i) {
                        // fp rises from -1 to 1 while fq falls from 1 to -1, so row 0 is the upper
                        // edge of a side face and gets v0. That puts the hair rows of the face
                        // picture at the top of the head.
                        double fp = -1 + 2.0 * i / cuts, fq = 1 - 2.0 * j / cuts;
                        double coord[3] = {c.x, c.y, c.z};
                        double half[3] = {h.x, h.y, h.z};
                        coord[axis] += sign * half[axis];
                        coord[p] += fp * half[p];
                        coord[q] += fq * half[q];
                        grid.push_back(Vertex({coord[0], coord[1], coord[2]}));
                        uv.push_back({uint8_t(pt.u0 + (pt.u1 - pt.u0) * i / cuts),
                                      uint8_t(pt.v0 + (pt.v1 - pt.v0) * j / cuts)});
                    }
                auto idx = [&](int i, int j) { return size_t(j * (cuts + 1) + i); };
                for (int j = 0; j < cuts; ++j)
                    for (int i = 0; i < cuts; ++i) {
                        size_t a = idx(i, j), b = idx(i + 1, j), d = idx(i + 1, j + 1), e = idx(i, j + 1);
                        // Both halves share the diagonal from a to d. One corner order serves all
                        // six faces, because Triangle turns it to suit the face normal.
                        for (auto tri : {std::array<size_t, 3>{a, b, d}, std::array<size_t, 3>{a, d, e}})
                            Triangle({grid[tri[0]], grid[tri[1]], grid[tri[2]]}, {ni, ni, ni},
                                     {uv[tri[0]].first, uv[tri[1]].first, uv[tri[2]].first},
                                     {uv[tri[0]].second, uv[tri[1]].second, uv[tri[2]].second}, n, true);
                    }
            }
    }
    // An attachment frame: apex and a short edge, coloured for its slot.
    void Marker(int slot, Vec3 apex, Vec3 a, Vec3 b, Vec3 normal) {
        TmdWritePrim p;
        p.kind = TmdPrimKind::Marker;
        p.vertex = {Vertex(apex), Vertex(a), Vertex(b)};
        p.normal[0] = Normal(normal);
        // Bit 1 of the slot sets red, bit 2 green and bit 0 blue: slot 1 gives (0, 0, 255), slot 6
        // gives (255, 255, 0). Higher bits are ignored, so only slots 0 to 7 get distinct colours.
        p.rgb = {uint8_t(slot & 2 ? 255 : 0), uint8_t(slot & 4 ? 255 : 0), uint8_t(slot & 1 ? 255 : 0)};
        m.prims.push_back(p);
    }
};

// Samples f at all 256 frames, including those past the loop end, where a formula may run far out.
// The clamp stops such values at the 16-bit limits so that they don't wrap.
std::array<int16_t, 256> Weights(auto f) {
    std::array<int16_t, 256> w{};
    for (int i = 0; i < 256; ++i) w[size_t(i)] = int16_t(std::clamp<long>(std::lround(f(i)), -32768, 32767));
    return w;
}

// Differences that turn a range of vertices (or normals) about an axis through `pivot`.
DiffBlock Turned(const std::vector<ShortVector>& v, size_t from, size_t to, int axis, Vec3 pivot,
                 double degrees, bool isNormal) {
    DiffBlock b;
    b.start = uint32_t(from);
    double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    for (size_t i = from; i < to; ++i) {
        Vec3 p = FromShort(v[i]);
        // A normal is a direction, so it turns without the pivot.
        if (!isNormal) p = Sub(p, pivot);
        Vec3 r = p;
        if (axis == 2) r = {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
        if (axis == 1) r = {p.x * c + p.z * s, p.y, -p.x * s + p.z * c};
        // The pivot cancels out in r - p and need not be added back. For the door (axis 2, pivot y
        // -32, -90 degrees) the corner at x 5, y 32 is p = (5, 64), turns to (64, -5) and stores
        // (59, -69), which lands it on x 64, y -37.
        Vec3 d = Sub(r, p);
        b.differences.push_back(Short(d));
    }
    return b;
}

CharacterFileSet Figure(const Outfit& outfit, int cuts) {
    CharacterFileSet s;
    Builder b;
    // Limbs first, so that the keys change one run of vertices each.
    b.Box({0, -22, 60}, {14, 12, 60}, Band(outfit.legs), cuts);
    b.Box({0, 22, 60}, {14, 12, 60}, Band(outfit.legs), cuts);
    // With cuts 1 the legs fill vertices 0 to 47 and the arms 48 to 95. More cuts move these
    // limits, so they are read from the model as it grows.
    size_t armsFrom = b.m.vertices.size();
    b.Box({0, -52, 180}, {12, 10, 55}, Band(outfit.body), cuts);
    b.Box({0, 52, 180}, {12, 10, 55}, Band(outfit.body), cuts);
    size_t limbsTo = b.m.vertices.size();
    b.Box({0, 0, 180}, {20, 40, 60}, Band(outfit.body), cuts);
    b.Box({0, 0, 276}, {26, 26, 32}, Band(kSkin), cuts, &kFacePicture);
    b.Box({-4, 0, 312}, {26, 28, 8}, Band(outfit.hair), cuts);
    // The right hand holds what is equipped there; slot 1 sits over the head.
    b.Marker(0, {10, 52, 118}, {0, 48, 124}, {0, 56, 124}, {1, 0, 0});
    b.Marker(1, {0, 0, 350}, {-4, -2, 330}, {-4, 2, 330}, {0, 0, 1});

    // Key 0, the stride: feet and hands swing forward and back. Key 1: both arms swing up
    // about the shoulders.
    DiffBlock stride{0, 0, {}};
    for (size_t i = 0; i < limbsTo; ++i) {
        const ShortVector& v = b.m.vertices[i];
        // Only vertices below the middle of a limb move, so hips and shoulders stay in place.
        bool arm = i >= armsFrom, low = arm ? v.z < 180 : v.z < 60;
        int side = v.y < 0 ? 1 : -1;
        // Arms swing against the leg on the same side: at negative y the foot goes to +34 and the
        // hand to -34, and the other side is reversed.
        stride.differences.push_back({low ? int16_t((arm ? -34 : 34) * side) : int16_t(0), 0, 0});
    }
    // Box adds one normal per face whatever cuts is, so these two hold for a dense figure as well.
    constexpr size_t kArmNormals = 12, kArmNormalsEnd = 24;  // six per box, the arms third and fourth
    s.vdf = {stride, Turned(b.m.vertices, armsFrom, limbsTo, 1, {0, 0, 232}, -150, false)};
    // The stride leaves normals alone, but its empty block has to stay so that the arms remain key
    // 1 here too.
    s.ndf = {{0, 0, {}}, Turned(b.m.normals, kArmNormals, kArmNormalsEnd, 1, {0, 0, 0}, -150, true)};
    s.mim = FigureAnimation(1);
    s.tmd = std::move(b.m);
    return s;
}

// One key that turns the vertices and normals from the given ones on about an axis, opened
// over `frames` frames and then held on the last one (event track 2 marks it).
CharacterFileSet Hinged(Builder& b, size_t vertexFrom, size_t normalFrom, int axis, Vec3 pivot,
                        double degrees, int frames) {
    CharacterFileSet s;
    // Both ranges run to the end of the model, so the moving part has to be added last.
    s.vdf = {Turned(b.m.vertices, vertexFrom, b.m.vertices.size(), axis, pivot, degrees, false)};
    s.ndf = {Turned(b.m.normals, normalFrom, b.m.normals.size(), axis, {0, 0, 0}, degrees, true)};
    s.mim.loopStart = uint32_t(frames - 1);
    s.mim.loopEnd = uint32_t(frames);
    // With frames 32 the weight at frame 16 is 16 * 4096 / 31 = 2114; it reaches 4096 at frame 31
    // and stays there. frames must be at least 2, as frames - 1 divides, and at most 256 for the
    // event below to fit its track.
    s.mim.weights = {Weights([frames](int f) { return std::min(4096, f * 4096 / (frames - 1)); })};
    s.mim.events[2][size_t(frames - 1)] = true;
    s.tmd = std::move(b.m);
    return s;
}

// A door that swings a quarter turn about its hinge edge.
CharacterFileSet Door() {
    Builder b;
    b.Box({0, 0, 64}, {5, 32, 64}, Band(kWood));
    b.Box({7, 22, 60}, {3, 3, 3}, Band(kGold));
    return Hinged(b, 0, 0, 2, {0, -32, 0}, -90, 32);
}

// A chest whose lid lifts about its back edge.
CharacterFileSet Chest() {
    Builder b;
    b.Box({0, 0, 20}, {20, 28, 20}, Band(kWood));
    size_t lidFrom = b.m.vertices.size(), lidNormals = b.m.normals.size();
    b.Box({0, 0, 46}, {21, 29, 6}, Band(kGold));
    // The pivot is the lid's lower back edge. A negative angle about y raises what lies in front
    // of it: the lower front edge, 42 units ahead, ends about 7 behind the pivot and 41 above it.
    return Hinged(b, lidFrom, lidNormals, 1, {-21, 0, 40}, -100, 24);
}

CharacterFileSet Marker() {
    CharacterFileSet s;
    Builder b;
    const Vec3 tips[6] = {{20, 0, 230}, {-20, 0, 230}, {0, 20, 230}, {0, -20, 230}, {0, 0, 260}, {0, 0, 200}};
    // The builder starts empty, so tip i becomes both vertex i and normal i, and one index triple
    // serves for both below.
    for (const Vec3& t : tips) {
        b.Vertex(t);
        b.Normal(Sub(t, {0, 0, 230}));
    }
    Paint g = Band(kGold);
    for (int top : {4, 5})
        for (auto [a, c] : {std::pair{0, 2}, {2, 1}, {1, 3}, {3, 0}}) {
            // The face's centre relative to the middle of the shape gives its outward direction:
            // tips 0, 2 and 4 give about (6.7, 6.7, 10).
            Vec3 mid = {(tips[a].x + tips[c].x + tips[top].x) / 3 - 0, (tips[a].y + tips[c].y + tips[top].y) / 3,
                        (tips[a].z + tips[c].z + tips[top].z) / 3 - 230};
            b.Triangle({uint16_t(a), uint16_t(c), uint16_t(top)}, {uint16_t(a), uint16_t(c), uint16_t(top)},
                       {g.u0, g.u1, uint8_t((g.u0 + g.u1) / 2)}, {g.v1, g.v1, g.v0}, mid, false);
        }
    // Key 0 bobs it up and down.
    DiffBlock bob{0, 0, {}};
    for (int i = 0; i < 6; ++i) bob.differences.push_back({0, 0, 24});
    s.vdf = {bob};
    s.ndf = {{0, 0, {}}};
    s.mim.loopStart = 0;
    s.mim.loopEnd = 64;
    // Rises from 0 at frame 0 to 4096 at frame 32 and is back at 0 by 64, so the loop closes
    // without a jump.
    s.mim.weights = {Weights([](int f) { return 2048 - 2048 * std::cos(2 * kPi * f / 64); })};
    s.tmd = std::move(b.m);
    return s;
}

CharacterFileSet Well() {
    CharacterFileSet s;
    Builder b;
    Paint stone = Band(kMetal), wood = Band(kWood);
    b.Box({0, -28, 14}, {34, 6, 14}, stone);
    b.Box({0, 28, 14}, {34, 6, 14}, stone);
    b.Box({-28, 0, 14}, {6, 22, 14}, stone);
    b.Box({28, 0, 14}, {6, 22, 14}, stone);
    b.Box({0, 0, 4}, {22, 22, 2}, Band(kBlue));  // the water
    b.Box({0, -28, 60}, {4, 4, 32}, wood);
    b.Box({0, 28, 60}, {4, 4, 32}, wood);
    b.Box({0, 0, 96}, {30, 40, 4}, Band(kRed));
    // A still model: one frame, no weights and no key shapes, so MakeShape leaves its diff name
    // empty.
    s.mim.loopEnd = 1;
    s.tmd = std::move(b.m);
    return s;
}

CharacterFileSet Shadow() {
    CharacterFileSet s;
    Builder b;
    // The centre is vertex 0, so rim point i is vertex 1 + i in the triangles below.
    uint16_t centre = b.Vertex({0, 0, 1});
    uint16_t up = b.Normal({0, 0, 1});
    constexpr int kRim = 10;
    for (int i = 0; i < kRim; ++i) b.Vertex({40 * std::cos(2 * kPi * i / kRim), 40 * std::sin(2 * kPi * i / kRim), 1});
    Paint d = Band(kDark);
    for (int i = 0; i < kRim; ++i)
        b.Triangle({centre, uint16_t(1 + i), uint16_t(1 + (i + 1) % kRim)}, {up, up, up}, {d.u0, d.u1, d.u1},
                   {d.v0, d.v0, d.v1}, {0, 0, 1}, true, true, true);
    s.mim.loopEnd = 1;
    s.tmd = std::move(b.m);
    return s;
}

}  // namespace

// Every branch gives two weight tables, stride then arms, to match the two keys that Figure
// builds; a new branch has to do the same.
MimDescriptor FigureAnimation(int variant) {
    MimDescriptor m;
    auto stride = [](double amplitude, int period) {
        return Weights([=](int f) { return amplitude * std::sin(2 * kPi * f / period); });
    };
    auto none = Weights([](int) { return 0; });
    m.speed = 100;
    m.sound1 = "P001";  // footsteps: the walkers play the floor's own sounds for these
    m.sound2 = "P002";
    switch (variant) {
    case 0:  // stand
        m.loopEnd = 32;
        m.weights = {none, none};
        return m;
    case 1:  // walk
    case 4:  // walk backward
        m.loopEnd = 32;
        m.weights = {stride(variant == 1 ? 4096 : -4096, 32), none};
        // Frames 8 and 24 are the wave's two peaks, when the feet are furthest apart.
        m.events[0][8] = m.events[1][24] = true;
        return m;
    case 2:  // turns: small steps on the spot
    case 3:
        m.loopEnd = 16;
        m.weights = {stride(1536, 16), none};
        m.events[0][4] = m.events[1][12] = true;
        return m;
    case 5:  // fall
        m.loopEnd = 8;
        m.weights = {none, Weights([](int) { return 4096; })};
        return m;
    case 6:  // run
        m.loopEnd = 16;
        m.weights = {stride(6144, 16), Weights([](int) { return 1024; })};
        m.events[0][4] = m.events[1][12] = true;
        return m;
    case 15:  // land
        m.loopEnd = 8;
        // Drops by 256 a frame, from 2048 to 256 at frame 7. Frames past the loop go on below zero
        // and meet the clamp in Weights after frame 136.
        m.weights = {none, Weights([](int f) { return 2048 - f * 256; })};
        return m;
    default:  // 7 to 14, for scripts: both arms up and down again, track 2 at the top
        m.loopEnd = 32;
        // Half a sine wave: 0 at frame 0, 4096 at 16, back to 0 at 32. The min keeps later frames
        // at 0.
        m.weights = {none, Weights([](int f) { return 4096 * std::sin(kPi * std::min(f, 32) / 32); })};
        m.events[2][16] = true;
        m.sound1 = m.sound2 = "";
        return m;
    }
}

std::array<uint8_t, 768> ModelPalette() {
    std::array<uint8_t, 768> p{};
    // Greys fill all 236 game colours and the ramps then overwrite 136 to 207, so this loop has to
    // come first. The last 20 entries of each plane stay 0.
    for (int i = 0; i < 236; ++i) {
        uint8_t grey = uint8_t(i * 255 / 235);
        p[size_t(i)] = p[size_t(256 + i)] = p[size_t(512 + i)] = grey;
    }
    for (int r = 0; r < kRampCount; ++r)
        for (int s = 0; s < kRampShades; ++s) {
            // Brightness rises evenly from 0.3 at shade 0 to 1 at shade 7: the 200 of kRed becomes
            // 60 at shade 0 and 140 at shade 4.
            double f = 0.3 + 0.7 * s / (kRampShades - 1);
            size_t i = size_t(kRampBase + r * kRampShades + s);
            p[i] = uint8_t(std::lround(kRampColours[r].r * f));
            p[256 + i] = uint8_t(std::lround(kRampColours[r].g * f));
            p[512 + i] = uint8_t(std::lround(kRampColours[r].b * f));
        }
    return p;
}

std::array<uint8_t, 4096> ModelShadeTable() {
    std::array<uint8_t, 4096> t{};
    for (int level = 0; level < 16; ++level)
        for (int c = 0; c < 256; ++c) {
            int out = c;
            if (c >= kRampBase && c < kRampBase + kRampCount * kRampShades) {
                int ramp = (c - kRampBase) / kRampShades, shade = (c - kRampBase) % kRampShades;
                // Level 15 changes nothing; level 10 takes off 5 * 6 / 10 = 3 shades, so shade 7
                // becomes 4; level 0 takes off 9, which brings every shade to 0. Without the clamp
                // a dark texel would slip into the neighbouring ramp.
                shade = std::clamp(shade - (15 - level) * 6 / 10, 0, kRampShades - 1);
                out = kRampBase + ramp * kRampShades + shade;
            }
            t[size_t(level * 256 + c)] = uint8_t(out);
        }
    return t;
}

std::vector<uint8_t> ModelBlendTable(const std::array<uint8_t, 768>& palette) {
    // Takes a palette entry, which is 10 more than the plane index. Entries outside 10 to 245
    // count as black here.
    auto rgb = [&](int entry, int ch) {
        return entry >= 10 && entry < 246 ? int(palette[size_t(ch * 256 + entry - 10)]) : 0;
    };
    std::vector<uint8_t> t(65536);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            int want[3];
            for (int ch = 0; ch < 3; ++ch) want[ch] = (rgb(a, ch) + rgb(b, ch)) / 2;
            int best = 10;
            long bestD = -1;
            // Tries the 236 game colours by squared distance. The strict comparison keeps the
            // lowest entry on a tie, and the result is a palette entry, not a plane index.
            for (int e = 10; e < 246; ++e) {
                long d = 0;
                for (int ch = 0; ch < 3; ++ch) d += long(rgb(e, ch) - want[ch]) * (rgb(e, ch) - want[ch]);
                if (bestD < 0 || d < bestD) {
                    bestD = d;
                    best = e;
                }
            }
            t[size_t(a * 256 + b)] = uint8_t(best);
        }
    return t;
}

CharacterFileSet MakeShape(ShapeKind kind, const std::string& name) {
    CharacterFileSet s;
    switch (kind) {
    case ShapeKind::Figure: s = Figure({}, 1); break;
    case ShapeKind::Door: s = Door(); break;
    case ShapeKind::Box: s = Chest(); break;
    case ShapeKind::Marker: s = Marker(); break;
    case ShapeKind::Shadow: s = Shadow(); break;
    case ShapeKind::Well: s = Well(); break;
    }
    s.tim = ModelTexture();
    s.mim.model = name;
    s.mim.texture = name;
    // Names a difference file only when CharacterFileBytes will write one; both test vdf.
    s.mim.diff = s.vdf.empty() ? "" : name;
    return s;
}

CharacterFileSet MakeDenseFigure(const std::string& name, int triangles) {
    // 84 is the figure's seven boxes at 12 triangles each, and the count grows with the square of
    // cuts: 2000 gives a root of 4.88, so cuts 5 and 2100 triangles. Small requests still get cuts
    // 1.
    int cuts = std::max(1, int(std::lround(std::sqrt(triangles / 84.0))));
    CharacterFileSet s = Figure({}, cuts);
    s.tim = ModelTexture();
    s.mim.model = s.mim.texture = s.mim.diff = name;
    return s;
}

CharacterFileSet MakeFigure(const Outfit& outfit) {
    CharacterFileSet s = Figure(outfit, 1);
    s.tim = ModelTexture();
    return s;
}

void AddPaintedBox(TmdModel& model, std::array<double, 3> centre, std::array<double, 3> half, Ramp ramp) {
    // The Builder takes the model by move and hands it back below. New parts go at the end, so
    // indices already in use stay valid.
    Builder b{std::move(model)};
    b.Box({centre[0], centre[1], centre[2]}, {half[0], half[1], half[2]}, Band(ramp));
    model = std::move(b.m);
}

void AddAttachMarker(TmdModel& model, int slot, std::array<double, 3> apex, std::array<double, 3> a,
                     std::array<double, 3> b, std::array<double, 3> normal) {
    Builder m{std::move(model)};
    m.Marker(slot, {apex[0], apex[1], apex[2]}, {a[0], a[1], a[2]}, {b[0], b[1], b[2]},
             {normal[0], normal[1], normal[2]});
    model = std::move(m.m);
}

CharacterFiles CharacterFileBytes(const std::string& name, const CharacterFileSet& set) {
    CharacterFiles out;
    out[name + ".TMD"] = WriteTmd(set.tmd);
    out[name + ".TIM"] = WriteTim(set.tim);
    out[name + ".MIM"] = WriteMim(set.mim);
    // vdf alone decides on both difference files, so a set with vertex keys needs its ndf blocks
    // filled in as well.
    if (!set.vdf.empty()) {
        out[name + ".VDF"] = WriteDiff(set.vdf);
        out[name + ".NDF"] = WriteDiff(set.ndf);
    }
    return out;
}

bool WriteCharacterFiles(const std::string& folder, const CharacterFiles& files) {
    std::error_code ec;
    // The error code is dropped, so the result depends on the writes alone. They stop at the first
    // failure and leave earlier files in place; an empty map returns true.
    std::filesystem::create_directories(folder, ec);
    for (const auto& [file, bytes] : files)
        if (!WriteFileBytes((std::filesystem::path(folder) / file).string(), bytes)) return false;
    return true;
}

}  // namespace qv::gamedata

namespace qv::gamedata {

CharacterFiles SampleCharacterFiles() {
    // The names the sample's lists give: user.lst (party), obj.lst (talkers and objects),
    // data.lst (shadow, marker), door.lst and trbx.lst.
    struct Person {
        const char* name;
        Outfit outfit;
    } const people[] = {{"pc0", {kRed, kBlue, kHair}},     {"pc1", {kMetal, kDark, kGold}},
                        {"pc2", {kBlue, kDark, kMetal}},   {"pc3", {kGreen, kWood, kDark}},
                        {"pc4", {kGold, kWood, kHair}},    {"pc5", {kWood, kGreen, kGold}},
                        {"villager", {kWood, kBlue, kDark}}, {"elder", {kGreen, kDark, kMetal}}};
    CharacterFiles files;
    auto add = [&](CharacterFiles more) { files.merge(more); };
    // The variant goes into the file name as two lower-case hex digits: pc0 with variant 10
    // becomes pc00a.MIM. All sixteen descriptors name the same model.
    auto addVariants = [&](const std::string& name, auto descriptor) {
        for (int variant = 0; variant < 16; ++variant) {
            MimDescriptor m = descriptor(variant);
            m.model = m.texture = name;
            if (!m.weights.empty()) m.diff = name;
            char file[48];
            std::snprintf(file, sizeof file, "%s%02x.MIM", name.c_str(), variant);
            files[file] = WriteMim(m);
        }
    };
    for (const auto& p : people) {
        CharacterFileSet set = Figure(p.outfit, 1);
        set.tim = ModelTexture();
        // The plain NAME.MIM holds the walk, since Figure asks for variant 1.
        set.mim.model = set.mim.diff = set.mim.texture = p.name;
        add(CharacterFileBytes(p.name, set));
        addVariants(p.name, FigureAnimation);
    }
    for (auto [kind, name] : {std::pair{ShapeKind::Door, "door"}, {ShapeKind::Box, "box"},
                              {ShapeKind::Marker, "marker"}, {ShapeKind::Shadow, "shadow"},
                              {ShapeKind::Well, "well"}})
        add(CharacterFileBytes(name, MakeShape(kind, name)));
    // The well is an object: its variants are all the same still model.
    CharacterFileSet well = MakeShape(ShapeKind::Well, "well");
    addVariants("well", [&](int) { return well.mim; });
    return files;
}

CharacterFiles ModelTableFiles() {
    auto palette = ModelPalette();
    auto shade = ModelShadeTable();
    // The blend table is worked out from this palette, so the two files belong together.
    return {{"global.pal", {palette.begin(), palette.end()}},
            {"shade.tbl", {shade.begin(), shade.end()}},
            {"trans.tbl", ModelBlendTable(palette)}};
}

void ApplyModelRamps(std::array<uint8_t, 768>& planes) {
    auto ramps = ModelPalette();
    // Copies 72 entries in each plane; the map's other colours stay as they were.
    for (int ch = 0; ch < 3; ++ch)
        for (int i = kRampBase; i < kRampBase + kRampCount * kRampShades; ++i)
            planes[size_t(ch * 256 + i)] = ramps[size_t(ch * 256 + i)];
}

}  // namespace qv::gamedata
