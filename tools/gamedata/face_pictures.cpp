// The sample's face pictures, drawn here: FACE\Fccee.BMP for character cc, expression ee, as
// face.lst names them. A face uses picture colours 0 to 27 only, the slots the message
// window's picture panel maps into the shared palette.
#include "tools/gamedata/face_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/gamedata/cd_build.h"

namespace qv::gamedata {
namespace {

constexpr int kWidth = 76, kHeight = 92;  // the panel's own size, a multiple of 4 wide

// Colour slots: four shades each of background, skin, hair and clothes, then single colours.
enum Slot { kBack = 0, kSkin = 4, kHairC = 8, kCloth = 12, kEye = 16, kWhite = 17, kMouth = 18, kCheek = 19 };

struct Rgb {
    int r, g, b;
};

struct Look {
    int id;
    Rgb back, skin, hair, cloth;
    bool longHair = false, beard = false, helmet = false, hood = false, bald = false;
    bool old = false, small = false;
};

// Party members 0 to 3, then the villagers the scenarios speak with.
const Look kLooks[] = {
    {0, {90, 120, 170}, {240, 200, 160}, {110, 70, 40}, {190, 50, 40}},
    {1, {150, 110, 160}, {245, 210, 180}, {230, 190, 80}, {150, 160, 175}, true},
    {2, {80, 130, 110}, {220, 175, 135}, {70, 70, 80}, {50, 80, 170}},
    {3, {170, 140, 90}, {250, 215, 185}, {40, 35, 50}, {60, 150, 70}, true},
    {6, {160, 120, 100}, {240, 200, 165}, {130, 80, 45}, {150, 110, 60}, true},
    {7, {100, 100, 120}, {225, 180, 140}, {60, 40, 30}, {130, 135, 150}, false, false, true},
    {8, {120, 170, 120}, {250, 210, 170}, {90, 55, 30}, {200, 150, 50}, false, false, false, false, false, false, true},
    {9, {110, 90, 130}, {225, 185, 150}, {235, 235, 230}, {70, 120, 70}, false, true, false, false, false, true},
    {10, {170, 130, 80}, {230, 185, 145}, {60, 45, 35}, {170, 60, 50}, false, false, false, false, true},
    {11, {110, 140, 100}, {230, 190, 155}, {170, 170, 170}, {120, 90, 60}, false, false, false, false, false, true},
    {12, {100, 110, 90}, {225, 180, 140}, {90, 60, 40}, {120, 100, 70}, false, false, false, true},
};

uint32_t Packed(Rgb c, double light) {
    auto ch = [&](int v) { return uint32_t(std::clamp(int(v * light), 0, 255)); };
    return ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

std::vector<uint32_t> FaceColours(const Look& l) {
    std::vector<uint32_t> c(256, 0);
    const Rgb ramps[4] = {l.back, l.skin, l.hair, l.cloth};
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 4; ++s) c[size_t(r * 4 + s)] = Packed(ramps[r], 1.1 - 0.17 * s);
    c[kEye] = 0x282030;
    c[kWhite] = 0xF8F8F8;
    c[kMouth] = 0xA04040;
    c[kCheek] = Packed({240, 150, 140}, 1.0);
    return c;
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Expressions: 0 the usual smile; in battle 2 well, 3 hurt (a flat mouth) and 6 badly hurt
// (a frown and a drop of sweat).
std::vector<uint8_t> DrawFace(const Look& l, int expression) {
    std::vector<uint8_t> p(size_t(kWidth) * kHeight);
    const double s = l.small ? 0.85 : 1.0;
    const double cx = 38, cy = l.small ? 50 : 44, rx = 20 * s, ry = 24 * s;
    // Light comes from the upper left: a shade 0..3 from a point's offset.
    auto shade = [](double dx, double dy) { return std::clamp(int(1.5 + dx * 1.6 + dy * 0.8), 0, 3); };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double fx = x + 0.5, fy = y + 0.5;
            int c = kBack + std::min(3, y * 4 / kHeight);
            // Long hair falls behind the shoulders.
            if (l.longHair && InEllipse(fx, fy, cx, cy + 14, rx + 7, ry + 16))
                c = kHairC + shade((fx - cx) / rx, 0.3);
            // Shoulders and neck.
            if (InEllipse(fx, fy, cx, kHeight + 6, 36 * s, 26 * s)) c = kCloth + shade((fx - cx) / 36, 0.2);
            if (std::abs(fx - cx) < 7 * s && fy > cy + ry * 0.6 && fy < kHeight - 14 * s) c = kSkin + 2;
            // Head.
            if (InEllipse(fx, fy, cx, cy, rx, ry)) {
                const double dx = (fx - cx) / rx, dy = (fy - cy) / ry;
                c = kSkin + std::clamp(int(1.2 + dx * 1.4 + std::max(0.0, dy) * 0.8), 0, 3);
                const bool top = dy < -0.35 + 0.25 * std::cos(dx * 9.0) * 0.3;
                if (l.bald) {
                    if (dy > -0.55 && dy < -0.4) c = kCloth + 1;  // a headband
                } else if (top || (std::abs(dx) > 0.82 && dy < 0.2)) {
                    c = kHairC + shade(dx, dy + 0.6);
                }
                if (l.beard && dy > 0.35) c = kHairC + shade(dx, 0.0);
            }
            // A helmet or a hood over the top of the head.
            if (l.helmet && InEllipse(fx, fy, cx, cy - 6, rx + 3, ry * 0.75) && fy < cy - 8)
                c = kCloth + shade((fx - cx) / rx, -0.5);
            if (l.hood && InEllipse(fx, fy, cx, cy - 2, rx + 6, ry + 6) && !InEllipse(fx, fy, cx, cy + 3, rx - 1, ry - 3))
                c = kCloth + shade((fx - cx) / rx, 0.0);
            p[size_t(y) * kWidth + size_t(x)] = uint8_t(c);
        }
    auto put = [&](int x, int y, int c) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) p[size_t(y) * kWidth + size_t(x)] = uint8_t(c);
    };
    // Eyes, with a highlight unless the face is old (then narrow).
    const int eyeY = int(cy + 2 * s), eyeDx = int(8 * s);
    for (int side : {-1, 1}) {
        const int ex = int(cx) + side * eyeDx;
        for (int dy = l.old ? 0 : -2; dy <= (l.old ? 0 : 2); ++dy)
            for (int dx = -2; dx <= 1; ++dx) put(ex + dx, eyeY + dy, kEye);
        if (!l.old) put(ex - 1, eyeY - 1, kWhite);
        // Brows.
        for (int dx = -3; dx <= 2; ++dx) put(ex + dx, eyeY - 6, l.beard || l.old ? kHairC + 1 : kHairC + 2);
        if (!l.beard) put(ex + side * 3, eyeY + 5, kCheek), put(ex + side * 4, eyeY + 5, kCheek);
    }
    // Mouth: a small smile, flat when hurt, turned down when badly hurt.
    const int my = int(cy + ry * 0.55);
    const int bend = expression == 6 ? -1 : expression == 3 ? 0 : 1;
    for (int dx = -4; dx <= 4; ++dx) put(int(cx) + dx, my + (std::abs(dx) < 3 ? bend : 0), l.beard ? kEye : kMouth);
    if (expression == 6)
        for (int dy = 0; dy < 4; ++dy) put(int(cx + rx) - 3, int(cy) - 10 + dy, kWhite);
    return p;
}

}  // namespace

std::vector<uint8_t> FacePicture(int character, int expression) {
    for (const auto& l : kLooks)
        if (l.id == character) return WriteBmp8(kWidth, kHeight, FaceColours(l), DrawFace(l, expression));
    return {};
}

bool BuildFacePictures(GameBuild& build, std::string*) {
    constexpr int kPartyLooks = 4;  // the party members also show how they stand in battle
    for (const auto& l : kLooks) {
        for (int expression : {0, 2, 3, 6}) {
            if (expression != 0 && l.id >= kPartyLooks) break;
            char name[16];
            std::snprintf(name, sizeof name, "F%02d%02d.BMP", l.id, expression);
            build.Add("FACE", name, FacePicture(l.id, expression));
        }
    }
    return true;
}

}  // namespace qv::gamedata
