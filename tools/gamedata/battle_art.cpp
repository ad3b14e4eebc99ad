/*
 * Makes the battle's art from code and puts it in the build's "data" and "CHR" folders: palette
 * and lookup tables, fighters with their poses, equipment, label fonts and the stage.
 * BuildBattleArt drives it and needs user.lst, enemy.lst and item.lst in "data" beforehand, since
 * they decide which models are made. Colours are chosen as a ramp and a shade, and textures
 * borrowed from the field models are moved to the battle's ramps before they are written. Grain
 * and leaves come from a hash of the position, so the same input gives the same files.
 */
#include "tools/gamedata/battle_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/lists.h"
#include "field/items.h"
#include "tools/gamedata/cd_build.h"

namespace qv::gamedata {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    int r, g, b;
};
// Ramp 0 and the stage's ramps; 1..9 are copied from the model ramps.
constexpr Rgb kBlackRamp{150, 150, 160};
// Read as kStageRamps[r - kSky], so the order here must stay that of the stage ramp constants.
constexpr Rgb kStageRamps[] = {
    {96, 150, 235},   // sky
    {200, 215, 235},  // haze
    {90, 170, 70},    // grass
    {150, 110, 70},   // earth
    {150, 150, 140},  // stone
    {250, 250, 245},  // white
    {255, 215, 60},   // yellow
};

// Samples f at frames 0 to 255, rounded and held within 16 bits so that a large value cannot wrap
// to the opposite sign.
std::array<int16_t, 256> Curve(std::function<double(int)> f) {
    std::array<int16_t, 256> w{};
    for (int i = 0; i < 256; ++i) w[size_t(i)] = int16_t(std::clamp<long>(std::lround(f(i)), -32768, 32767));
    return w;
}

// A key of per-vertex differences (normals unchanged), or one that turns everything about the
// y axis through the origin (a fall onto the back), normals included.
DiffBlock VertexKey(const TmdModel& m, std::function<ShortVector(const ShortVector&)> d) {
    // The differences are matched to vertices by position in the list, so the mesh must already
    // have its final vertices.
    DiffBlock b;
    for (const ShortVector& v : m.vertices) b.differences.push_back(d(v));
    return b;
}
// Stores the turned point minus the original. At -80 degrees a point 200 above the origin moves to
// about x = -197, z = 35, which is stored as (-197, 0, -165). The models face +x, so a negative
// angle throws them onto their backs.
DiffBlock Topple(const std::vector<ShortVector>& v, double degrees) {
    DiffBlock b;
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    for (const ShortVector& p : v) {
        const double x = p.x * c + p.z * s, z = -p.x * s + p.z * c;
        b.differences.push_back({int16_t(std::lround(x - p.x)), 0, int16_t(std::lround(z - p.z))});
    }
    return b;
}

// Entry k of vdf and entry k of ndf belong to the same key, and weight curve k in BattlePose
// drives it.
struct BattleModel {
    TmdModel tmd;
    std::vector<DiffBlock> vdf, ndf;
};

// The three keys every battle model has; the first two from `move` and `strike`.
void AddKeys(BattleModel& m, DiffBlock move, DiffBlock moveNormals, DiffBlock strike, DiffBlock strikeNormals) {
    // The order is a contract with BattlePose: 0 move, 1 strike, 2 fall. The markers must be in
    // the mesh by now, because Topple makes a difference for each vertex it finds.
    m.vdf = {std::move(move), std::move(strike), Topple(m.tmd.vertices, -80)};
    m.ndf = {std::move(moveNormals), std::move(strikeNormals), Topple(m.tmd.normals, -80)};
}

// Weapon in the right hand (0), shield in the left (1), the chest (2) where hits land and the
// shadow and labels go, and the eyes (3) the eye cameras look from.
void FigureMarkers(TmdModel& m) {
    // The left hand's marker is this one shifted by 104 along y, not mirrored, so both triangles
    // keep the same corner order.
    AddAttachMarker(m, 0, {10, 52, 118}, {0, 48, 124}, {0, 56, 124}, {1, 0, 0});
    AddAttachMarker(m, 1, {10, -52, 118}, {0, -56, 124}, {0, -48, 124}, {1, 0, 0});
    AddAttachMarker(m, 2, {30, 0, 200}, {20, -4, 200}, {20, 4, 200}, {0, 0, 1});
    AddAttachMarker(m, 3, {36, 0, 285}, {26, -4, 285}, {26, 4, 285}, {0, 0, 1});
}

BattleModel PartyModel(const Outfit& outfit, TimImage& texture) {
    CharacterFileSet field = MakeFigure(outfit);
    texture = BattleTexture(field.tim);
    BattleModel m;
    m.tmd = field.tmd;
    // The walking figure's own frames are for the field; the battle marks its own.
    std::erase_if(m.tmd.prims, [](const TmdWritePrim& p) { return p.kind == TmdPrimKind::Marker; });
    // Only the marker primitives were taken out above. The vertices stay, so the field's
    // differences used below still line up by index.
    FigureMarkers(m.tmd);
    AddKeys(m, field.vdf[0], field.ndf[0], field.vdf[1], field.ndf[1]);
    return m;
}

enum class Beast { Slime, Wolf, Bat };

// Builds the body from painted boxes, then makes the keys from the finished vertices. The tests on
// coordinates in the move key rely on the box sizes, so a change to a box may need a change there.
BattleModel MonsterModel(Beast kind) {
    BattleModel m;
    TmdModel& t = m.tmd;
    switch (kind) {
    case Beast::Slime:
        AddPaintedBox(t, {0, 0, 45}, {55, 55, 45}, kGreen);
        AddPaintedBox(t, {0, 0, 105}, {32, 32, 16}, kGreen);
        AddPaintedBox(t, {56, -18, 70}, {3, 7, 10}, kDark);
        AddPaintedBox(t, {56, 18, 70}, {3, 7, 10}, kDark);
        AddAttachMarker(t, 2, {70, 0, 60}, {56, -4, 60}, {56, 4, 60}, {0, 0, 1});
        AddAttachMarker(t, 3, {70, 0, 80}, {58, -4, 80}, {58, 4, 80}, {0, 0, 1});
        break;
    case Beast::Wolf:
        AddPaintedBox(t, {0, 0, 80}, {62, 24, 24}, kDark);
        AddPaintedBox(t, {76, 0, 104}, {24, 18, 18}, kDark);
        AddPaintedBox(t, {104, 0, 96}, {10, 8, 8}, kWood);
        for (int sx : {-40, 40})
            for (int sy : {-14, 14}) AddPaintedBox(t, {double(sx), double(sy), 28}, {8, 8, 28}, kDark);
        AddPaintedBox(t, {-74, 0, 96}, {16, 5, 5}, kDark);
        AddAttachMarker(t, 2, {80, 0, 80}, {64, -4, 80}, {64, 4, 80}, {0, 0, 1});
        AddAttachMarker(t, 3, {112, 0, 112}, {100, -4, 112}, {100, 4, 112}, {0, 0, 1});
        break;
    case Beast::Bat:
        AddPaintedBox(t, {0, 0, 40}, {16, 16, 20}, kDark);
        AddPaintedBox(t, {0, -48, 46}, {14, 32, 3}, kDark);
        AddPaintedBox(t, {0, 48, 46}, {14, 32, 3}, kDark);
        AddPaintedBox(t, {18, 0, 48}, {3, 10, 4}, kRed);
        AddAttachMarker(t, 2, {30, 0, 40}, {18, -4, 40}, {18, 4, 40}, {0, 0, 1});
        AddAttachMarker(t, 3, {30, 0, 50}, {20, -4, 50}, {20, 4, 50}, {0, 0, 1});
        break;
    }
    // Move: the slime squashes, the wolf's legs stride, the bat flaps.
    DiffBlock move = VertexKey(t, [&](const ShortVector& v) -> ShortVector {
        switch (kind) {
        // Lowers each point by three tenths of its height: a point at 90 drops by 27, one on the
        // ground stays. A negative weight stretches the body instead.
        case Beast::Slime: return {0, 0, int16_t(-v.z * 3 / 10)};
        // Below 56 there are only the feet. Legs move in diagonal pairs: front with y > 0 and back
        // with y < 0 both get +18, the other two -18.
        case Beast::Wolf: return {int16_t(v.z < 56 ? (v.x > 0 ? 18 : -18) * (v.y > 0 ? 1 : -1) : 0), 0, 0};
        // The body reaches |y| = 16 and stays still; beyond it the lift grows with distance, so a
        // wing tip at 80 rises by (80 - 16) * 7 / 10 = 44.
        case Beast::Bat: return {0, 0, int16_t(std::abs(v.y) > 16 ? (std::abs(v.y) - 16) * 7 / 10 : 0)};
        }
        return {};
    });
    // Strike: a lunge forward.
    DiffBlock strike = VertexKey(t, [](const ShortVector& v) -> ShortVector { return {int16_t(v.x > -20 ? 50 : 25), 0, 0}; });
    // The front moves by 50 and the rear by 25, so the body stretches into the lunge. The two
    // empty blocks leave the normals alone; only the fall turns them.
    AddKeys(m, std::move(move), DiffBlock{}, std::move(strike), DiffBlock{});
    return m;
}

// Borrows just the texture of a plain box, so the painted colours are found at the places
// AddPaintedBox expects.
TimImage MonsterTexture() { return BattleTexture(MakeShape(ShapeKind::Box, "x").tim); }

// Equipment, in the frame of its slot: x along the hand's reach, z up.
TmdModel EquipmentModel(char slot, char use) {
    TmdModel t;
    // The slot is looked at before the use letter: 'L' as a slot is a shield, while 'L' as a use
    // further down is a spear.
    if (slot == 'L') {  // shield
        AddPaintedBox(t, {4, 0, 10}, {4, 30, 36}, kWood);
        AddPaintedBox(t, {9, 0, 10}, {3, 8, 8}, kGold);
    } else if (slot == 'B') {  // body: a plate over the chest
        AddPaintedBox(t, {-18, 0, -14}, {24, 43, 42}, kMetal);
    } else {
        switch (use) {
        case 'S':  // sword
            AddPaintedBox(t, {0, 0, 0}, {6, 12, 4}, kGold);
            AddPaintedBox(t, {62, 0, 0}, {56, 3, 7}, kMetal);
            break;
        case 'A':  // axe
            AddPaintedBox(t, {40, 0, 0}, {48, 4, 4}, kWood);
            AddPaintedBox(t, {80, 0, 16}, {12, 3, 18}, kMetal);
            break;
        case 'L':  // spear
            AddPaintedBox(t, {50, 0, 0}, {90, 3, 3}, kWood);
            AddPaintedBox(t, {150, 0, 0}, {14, 5, 5}, kMetal);
            break;
        case 'B':  // bow: a bent stave
            // The square of k bends the stave: x is 10 in the middle, 6 one step out and -6 at the
            // tips, while z runs from -44 to 44.
            for (int k = -2; k <= 2; ++k)
                AddPaintedBox(t, {10 - 4.0 * k * k, 0, 22.0 * k}, {3, 3, 12}, kWood);
            break;
        default:  // staff, club, hammer
            AddPaintedBox(t, {40, 0, 0}, {56, 4, 4}, kWood);
            AddPaintedBox(t, {96, 0, 0}, {12, 12, 12}, use == 'H' ? kMetal : kWood);
            break;
        }
    }
    return t;
}

std::string Hex2(const std::string& base, int variant) {
    char name[48];
    std::snprintf(name, sizeof name, "%s%02x", base.c_str(), variant);
    return name;
}

// The poses written for each fighter. From 0x90 to 0x9B they share one blow curve and from 0xA0
// one casting curve, but each still gets a descriptor under its own name.
constexpr int kPoses[] = {0x80, 0x81, 0x83, 0x84, 0x85, 0x86, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
                          0x97, 0x98, 0x99, 0x9A, 0x9B, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4};

// Writes one mesh, texture and pair of difference files, then a small descriptor per pose that
// names them, so all poses share the same shape.
void AddBattleModel(GameBuild& build, const std::string& base, const BattleModel& m, const TimImage& tex, bool figure) {
    const std::string files = base + "b";  // the shape of the battle poses
    build.Add("CHR", files + ".TMD", WriteTmd(m.tmd));
    build.Add("CHR", files + ".TIM", WriteTim(tex));
    build.Add("CHR", files + ".VDF", WriteDiff(m.vdf));
    build.Add("CHR", files + ".NDF", WriteDiff(m.ndf));
    for (int v : kPoses) {
        MimDescriptor d = BattlePose(v, figure);
        d.model = d.texture = d.diff = files;
        build.Add("CHR", Hex2(base, v) + ".MIM", WriteMim(d));
    }
}

// 5 x 7 glyphs, one byte a row, bit 4 the left column.
struct Glyph {
    char c;
    std::array<uint8_t, 7> rows;
};
// Reading a row: 0x0E is 01110, the three middle columns; 0x11 is 10001, the two outer ones.
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}}, {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
};

// Where the label code takes a character's cell from.
std::pair<int, int> GlyphCell(char c) {
    // Letters fill the upper row of cells and digits the lower one up to x = 79; the signs follow
    // from 80, so '>' is at 128 and ends just before the arrow picture at 136. The character must
    // be one that kGlyphs holds.
    if (c >= 'A' && c <= 'Z') return {(c - 'A') * 8, 0};
    if (c >= '0' && c <= '9') return {(c - '0') * 8, 16};
    const std::string_view signs = "+-.!?<>";
    return {80 + 8 * int(signs.find(c)), 16};
}

// Declared ahead because BuildBattleArt calls them and their bodies come after it.
void DrawStagePictures(GameBuild& build);
void DrawStageTextures(GameBuild& build);

}  // namespace

// Clamping the shade keeps sums such as 4 + noise from running into the next ramp; the ramp itself
// is not checked.
int BattleColour(int ramp, int shade) { return ramp * kRampShades + std::clamp(shade, 0, kRampShades - 1); }
// Model ramps sit one place higher in battle, since ramp 0 is the black one.
int InBattle(Ramp modelRamp, int shade) { return BattleColour(1 + int(modelRamp), shade); }

std::array<uint8_t, 768> BattlePalette() {
    std::array<uint8_t, 768> p = ModelPalette();
    // A second, untouched copy to read from: p is overwritten during the loop, and a target entry
    // could also be a later source.
    const auto model = ModelPalette();
    for (int r = 0; r < kBattleRampCount; ++r)
        for (int s = 0; s < kRampShades; ++s) {
            const size_t i = size_t(BattleColour(r, s));
            if (r >= 1 && r <= kRampCount) {
                // The reverse of InBattle: battle ramp r takes the colours of model ramp r - 1,
                // shade for shade.
                const size_t from = size_t(kRampBase + (r - 1) * kRampShades + s);
                for (int ch = 0; ch < 3; ++ch) p[size_t(256 * ch) + i] = model[size_t(256 * ch) + from];
                continue;
            }
            // Ramp 0 starts at black, the stage ramps at a third of their colour.
            const Rgb c = r == 0 ? kBlackRamp : kStageRamps[r - kSky];
            // Both forms reach 1 at the last shade, so the colour listed for a ramp is its
            // brightest entry.
            const double f = r == 0 ? double(s) / (kRampShades - 1) : 0.35 + 0.65 * s / (kRampShades - 1);
            p[i] = uint8_t(std::lround(c.r * f));
            p[256 + i] = uint8_t(std::lround(c.g * f));
            p[512 + i] = uint8_t(std::lround(c.b * f));
        }
    return p;
}

std::array<uint8_t, 4096> BattleShadeTable() {
    std::array<uint8_t, 4096> t = ModelShadeTable();
    for (int level = 0; level < 16; ++level)
        for (int c = 0; c < kBattleRampCount * kRampShades; ++c) {
            // Full light, level 15, takes nothing away; level 10 takes 5 * 6 / 10 = 3 shades and
            // level 0 takes 9. The clamp stops at the ramp's darkest entry, so a dark shade never
            // slips into the ramp below.
            const int ramp = c / kRampShades, shade = std::clamp(c % kRampShades - (15 - level) * 6 / 10, 0, kRampShades - 1);
            t[size_t(level * 256 + c)] = uint8_t(BattleColour(ramp, shade));
        }
    // Colours above the battle ramps keep the rows of the model table.
    return t;
}

// Works on its own copy. Texels in the model ramps are shifted to where the battle palette has the
// same colours; others, 0 among them, pass through unchanged.
TimImage BattleTexture(TimImage t) {
    for (uint8_t& texel : t.texels)
        if (texel >= kRampBase && texel < kRampBase + kRampCount * kRampShades)
            texel = uint8_t(texel - kRampBase + kBattleModelRampBase);
    return t;
}

TimImage LabelFont(int ramp) {
    TimImage t;
    // Two rows of cells, each 16 high, at the places GlyphCell gives; 0 is the empty background.
    t.width = 256;
    t.height = 32;
    t.texels.assign(256 * 32, 0);
    auto put = [&](int x, int y, int colour) {
        if (x >= 0 && x < 256 && y >= 0 && y < 32) t.texels[size_t(y) * 256 + size_t(x)] = uint8_t(colour);
    };
    // Each glyph doubled in height inside its 8 x 16 cell, with a dark outline around it.
    for (const Glyph& g : kGlyphs) {
        auto [cx, cy] = GlyphCell(g.c);
        auto lit = [&](int x, int y) {
            // The glyph begins one pixel in and each of its rows covers two lines: y = 1 and 2
            // show row 0, y = 13 and 14 row 6. That leaves a border for the outline.
            const int gx = x - 1, gy = (y - 1) / 2;
            return y >= 1 && gx >= 0 && gx < 5 && gy < 7 && (g.rows[size_t(gy)] >> (4 - gx)) & 1;
        };
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                if (lit(x, y)) {
                    // The upper half is two shades brighter than the lower.
                    put(cx + x, cy + y, BattleColour(ramp, y < 8 ? 7 : 5));
                } else {
                    bool edge = false;
                    // Any lit neighbour, diagonals included, makes this an outline pixel.
                    // Positions outside the cell count as unlit, so glyphs do not affect each
                    // other.
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) edge = edge || lit(x + dx, y + dy);
                    // Shade 1 and not 0, because shade 0 of ramp 0 is index 0, the background.
                    if (edge) put(cx + x, cy + y, BattleColour(0, 1));
                }
            }
    }
    // The four-cell picture at 136: an arrow rising out of a bar.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = std::abs(x - 16);
            // The head widens by one pixel a side per line, from 3 across at y = 1 to 15 at y = 7.
            const bool head = y >= 1 && y <= 7 && dx <= y;
            const bool shaft = y > 7 && y <= 12 && dx <= 3;
            const bool bar = y >= 13 && y <= 14 && x >= 2 && x <= 29;
            if (head || shaft || bar) put(136 + x, 16 + y, BattleColour(kYellow, 7 - y / 4));
        }
    return t;
}

MimDescriptor BattlePose(int variant, bool figure) {
    // The three curves are the weights of move, strike and fall, in the order AddKeys stores them.
    // A variant that matches no earlier case gets the blow.
    MimDescriptor m;
    m.speed = 150;  // a frame and a half per world step: blows land briskly
    auto none = Curve([](int) { return 0; });
    auto wave = [](double amplitude, int period) {
        // Where the loop is a whole number of periods, the curve is back at its start when the
        // loop wraps, so no jump is seen.
        return Curve([=](int f) { return amplitude * std::sin(2 * kPi * f / period); });
    };
    if (variant == 0x80) {  // idle: a breath or a bob
        m.loopEnd = 32;
        m.weights = {wave(figure ? 500 : 2500, 32), none, none};
    } else if (variant == 0x81) {  // moving
        m.loopEnd = 16;
        m.weights = {wave(4096, 16), none, none};
    } else if (variant == 0x83 || variant == 0x84) {  // dodge leans forward, a hurt one back
        m.loopEnd = 16;
        const double lean = variant == 0x83 ? -1200 : 1500;
        // Half a sine wave: nothing at 0, the full lean at 8, nothing again at 16. Capping f there
        // stops the curve from swinging to the other side. A negative weight of the backward fall
        // leans the body forward.
        m.weights = {none, none, Curve([=](int f) { return lean * std::sin(kPi * std::min(f, 16) / 16); })};
    } else if (variant == 0x85) {  // knocked out: falls and lies
        // The loop covers frame 7 alone, the first at which the fall reaches 4096, so the body
        // stays down after falling once.
        m.loopStart = 7;
        m.loopEnd = 8;
        m.weights = {none, none, Curve([](int f) { return std::min(4096, f * 4096 / 7); })};
    } else if (variant == 0x86) {  // victory
        m.loopEnd = 32;
        // A figure raises its arms twice in the loop, as the absolute value turns the second half
        // wave upward; a monster runs its move wave twice.
        m.weights = figure ? std::vector{none, Curve([](int f) { return 4096 * std::abs(std::sin(2 * kPi * f / 32)); }), none}
                           : std::vector{wave(4096, 16), none, none};
    } else if (variant >= 0xA0) {  // casting: arms up and held; the spell goes off at 12
        m.loopEnd = 24;
        // Full at frame 8 and held, so the arms are already up when the event comes at 12.
        m.weights = {none, Curve([](int f) { return std::min(4096, f * 512); }), none};
        m.events[2][12] = true;
    } else {  // a blow: wind up, strike at 14, recover
        m.loopEnd = 24;
        // Rises to 4096 at frame 10 and falls back to 0 at 16; at the event on 14 the weight is
        // down to 4096 * 2 / 6 = 1365. All branches return double, which the lambda's deduced type
        // requires.
        m.weights = {none, Curve([](int f) {
                         if (f < 10) return 4096.0 * f / 10;
                         if (f < 16) return 4096.0 * (16 - f) / 6;
                         return 0.0;
                     }),
                     none};
        m.events[2][14] = true;
    }
    return m;
}

bool BuildBattleArt(GameBuild& build, std::string* error) {
    auto& data = build.folders["data"];
    auto palette = BattlePalette();
    auto shade = BattleShadeTable();
    data["global.pal"] = {palette.begin(), palette.end()};
    data["shade.tbl"] = {shade.begin(), shade.end()};
    // Computed from the battle palette, not the model one, so it has to come after the palette is
    // complete.
    data["trans.tbl"] = ModelBlendTable(palette);

    auto names = [&](const char* file) {
        std::vector<std::string> out;
        for (const ListEntry& e : ParseListFile(data[file])) out.emplace_back(e.View());
        return out;
    };
    // The party keeps its field outfits; the monsters are shaped by their names.
    const Outfit outfits[] = {{kRed, kBlue, kHair}, {kMetal, kDark, kGold}, {kBlue, kDark, kMetal},
                              {kGreen, kWood, kDark}, {kGold, kWood, kHair}, {kWood, kGreen, kGold}};
    const auto party = names("user.lst");
    for (size_t i = 0; i < party.size(); ++i) {
        TimImage tex;
        // Outfits repeat when the list has more than six names: the seventh member wears the
        // first. PartyModel fills tex as well.
        BattleModel m = PartyModel(outfits[i % std::size(outfits)], tex);
        AddBattleModel(build, party[i], m, tex, true);
    }
    const TimImage beastTexture = MonsterTexture();
    for (const std::string& name : names("enemy.lst")) {
        // The case-sensitive name decides the shape, "bat" before "wolf"; a name with neither
        // becomes a slime.
        const Beast kind = name.find("bat") != std::string::npos    ? Beast::Bat
                           : name.find("wolf") != std::string::npos ? Beast::Wolf
                                                                    : Beast::Slime;
        AddBattleModel(build, name, MonsterModel(kind), beastTexture, false);
    }

    // Equipment models for every weapon, shield and body piece in the item catalogue.
    std::vector<ItemRecord> items;
    std::string why;
    // On failure the reason is passed on if the caller gave a string. What was added up to here
    // stays in the build.
    if (!ParseItemCatalogue(data["item.lst"], items, why)) {
        if (error) *error = "item.lst: " + why;
        return false;
    }
    const TimImage equipTexture = BattleTexture(MakeShape(ShapeKind::Box, "x").tim);
    for (const ItemRecord& item : items) {
        // Only pieces for slots R, L and B get a model; other items are passed over.
        if (item.kind != 'E' || (item.slot != 'R' && item.slot != 'L' && item.slot != 'B')) continue;
        char name[16];
        std::snprintf(name, sizeof name, "eq%04d", int(item.id));
        MimDescriptor d;
        // A single still frame, with no difference file named, as equipment does not change shape
        // itself.
        d.loopEnd = 1;
        d.model = d.texture = name;
        build.Add("CHR", std::string(name) + ".TMD", WriteTmd(EquipmentModel(item.slot, item.use)));
        build.Add("CHR", std::string(name) + ".TIM", WriteTim(equipTexture));
        build.Add("CHR", std::string(name) + ".MIM", WriteMim(d));
    }

    // kRed is a model ramp and needs the same step of one as in InBattle; kWhite and kYellow are
    // battle ramps already.
    const int fontRamps[3] = {kWhite, kYellow, 1 + kRed};  // values, captions, damage
    for (int f = 0; f < 3; ++f) build.Add("CHR", "font" + std::to_string(f) + ".TIM", WriteTim(LabelFont(fontRamps[f])));
    DrawStageTextures(build);
    DrawStagePictures(build);
    return true;
}

namespace {

// Noise that depends on nothing but position and salt. Unsigned arithmetic is used because it
// wraps in a defined way, and each pattern has its own salt so that they do not repeat one
// another.
uint32_t Hash(int x, int y, int salt) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Asks the callback for each texel of a sheet 256 wide; the result must be a colour index that
// fits a byte.
TimImage Texture(int rows, std::function<int(int, int)> colour) {
    TimImage t;
    t.width = 256;
    t.height = rows;
    t.texels.resize(size_t(256) * size_t(rows));
    for (int v = 0; v < rows; ++v)
        for (int u = 0; u < 256; ++u) t.texels[size_t(v) * 256 + size_t(u)] = uint8_t(colour(u, v));
    return t;
}

void DrawStageTextures(GameBuild& build) {
    // The floor: grass in eight by eight tiles of 32 texels, a stone rim; the sealed floor is
    // stone with a ring of runes.
    auto grass = Texture(256, [](int u, int v) {
        const bool rim = u < 6 || v < 6 || u > 249 || v > 249;
        if (rim) return BattleColour(kStone, 3 + int(Hash(u, v, 1) % 3));
        const bool seam = u % 32 == 0 || v % 32 == 0;
        // Halving u and v gives patches of two by two texels; the seams stay at shade 3, below the
        // 4 to 6 of the grass.
        return BattleColour(kGrass, seam ? 3 : 4 + int(Hash(u / 2, v / 2, 2) % 3));
    });
    auto sealed = Texture(256, [](int u, int v) {
        // The centre lies between texels 127 and 128, which keeps the rings even on all sides. The
        // outer one is about 8 texels wide, the inner one about 4.
        const double r = std::hypot(u - 127.5, v - 127.5);
        if (std::abs(r - 90) < 4 || std::abs(r - 60) < 2) return BattleColour(kYellow, 6);
        const bool seam = u % 32 == 0 || v % 32 == 0;
        return BattleColour(kStone, seam ? 2 : 4 + int(Hash(u / 4, v / 4, 3) % 2));
    });
    // The side walls: a grass lip over layers of earth and stone.
    auto side = [](bool sealed) {
        return Texture(64, [=](int u, int v) {
            if (v < 6) return sealed ? BattleColour(kStone, 5) : BattleColour(kGrass, 4);
            if (v < 40) return BattleColour(kEarth, 3 + int(Hash(u / 3, v / 3, 4) % 3));
            return BattleColour(kStone, 2 + int(Hash(u / 8, v / 4, 5) % 3));
        });
    };
    build.Add("CHR", "stage0.TIM", WriteTim(grass));
    build.Add("CHR", "stage0x.TIM", WriteTim(sealed));
    build.Add("CHR", "side0.TIM", WriteTim(side(false)));
    build.Add("CHR", "side0x.TIM", WriteTim(side(true)));
}

std::vector<uint32_t> PaletteColours() {
    const auto p = BattlePalette();
    std::vector<uint32_t> c(256);
    // Game colour i goes to entry 10 + i as red, green, blue from the high byte down. The first
    // and last ten entries stay 0; that is where Windows keeps its system colours.
    for (int i = 0; i < 236; ++i)
        c[size_t(10 + i)] = uint32_t(p[size_t(i)]) << 16 | uint32_t(p[size_t(256 + i)]) << 8 | p[size_t(512 + i)];
    return c;
}

// The sky: a gradient down to the haze of the horizon with banks of cloud; `dusk` darkens it.
std::vector<uint8_t> Sky(bool dusk) {
    const int w = 640, h = 400;
    std::vector<uint8_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Eight bands over 300 rows, from shade 7 at the top to 0 at the horizon; at dusk the
            // halved band runs from 3 to 0.
            const int band = std::clamp(7 - y * 8 / 300, 0, 7);
            int c = y < 300 ? BattleColour(kSky, dusk ? band / 2 : band) : BattleColour(kHaze, dusk ? 2 : 5);
            // The three waves add up to at most 2.4. The threshold below is 1.2 at row 160 and
            // rises by 1 for each 80 rows, so the clouds thin out before the limits at 60 and 260
            // and show no cut edge.
            const double cloud = std::sin(x * 0.021 + y * 0.004) + std::sin(x * 0.053 - y * 0.09) * 0.6 +
                                 std::sin(x * 0.011) * 0.8;
            if (y > 60 && y < 260 && cloud > 1.2 + std::abs(y - 160) / 80.0) c = BattleColour(kHaze, dusk ? 3 : 7);
            p[size_t(y) * w + size_t(x)] = uint8_t(c);
        }
    return p;
}

// The frame: a dark wooden band on top with leaves hanging below it, posts at the sides with
// vines; 0 where the scene shows through. The bands are those the renderer copies whole or
// through the holes.
std::vector<uint8_t> Frame(int w, int h) {
    // Any width other than 640 is drawn with the half-size measures.
    const bool wide = w == 640;
    const int scale = wide ? 2 : 1;
    const int opaqueTop = wide ? 25 : 12, leaves = wide ? 62 : 31, post = wide ? 30 : 15, vine = wide ? 64 : 32;
    std::vector<uint8_t> p(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t& px = p[size_t(y) * w + size_t(x)];
            const bool inPost = x < post || x >= w - post;
            if (y < opaqueTop || (y >= leaves && inPost)) {
                const bool edge = y == opaqueTop - 1 || x == post - 1 || x == w - post;
                // Dividing by the scale gives the same grain at both sizes, in patches of 4 by 12
                // pixels or 2 by 6. InBattle starts at ramp 1, so solid wood is never 0, the value
                // of a hole.
                px = uint8_t(edge ? InBattle(kDark, 1) : InBattle(kWood, 2 + int(Hash(x / (2 * scale), y / (6 * scale), 7) % 3)));
                continue;
            }
            const bool vineBand = y >= leaves && (x < vine || x >= w - vine);
            if (y >= leaves && !vineBand) continue;
            // Leaves thin out downward; a vine is a wavy strand with leaves off it.
            const double fx = double(x) / scale, fy = double(y) / scale;
            bool on;
            if (y < leaves) {
                // The threshold climbs from 35 to 95 down the band, so about 64 in 100 patches are
                // leaves at the top and 4 at the bottom.
                on = Hash(int(fx) / 5, int(fy) / 4, 8) % 100 > 35 + (fy - 12.5) / 18.5 * 60;
            } else {
                // The middle of the strip between post and vine edge: 47 on the left and 593 on
                // the right at full width. The strand sways 4 units around it, and scattered
                // leaves reach up to 5 units from the strand.
                const double mid = x < vine ? (post + vine) / 2.0 : w - (post + vine) / 2.0;
                const double d = std::abs(fx - mid / scale - 4 * std::sin(fy / 9));
                on = d < 1.5 || (d < 5 && Hash(int(fx) / 3, int(fy) / 3, 9) % 100 > 70);
            }
            if (on) px = uint8_t(InBattle(kGreen, 3 + int(Hash(x, y, 10) % 4)));
        }
    return p;
}

// The four pictures share one colour table. The sealed stage gets the dusk sky, and the frame is
// drawn anew at half size rather than scaled down, which keeps its edges one pixel wide.
void DrawStagePictures(GameBuild& build) {
    const auto colours = PaletteColours();
    build.Add("data", "BACK0.BMP", WriteBmp8(640, 400, colours, Sky(false)));
    build.Add("data", "BACK0X.BMP", WriteBmp8(640, 400, colours, Sky(true)));
    build.Add("data", "FORE0.BMP", WriteBmp8(640, 400, colours, Frame(640, 400)));
    build.Add("data", "FORE0S.BMP", WriteBmp8(320, 200, colours, Frame(320, 200)));
}

}  // namespace

}  // namespace qv::gamedata
