/*
 * Draws the battle effect sheets texel by texel and makes the small effect models, adding both to
 * the CHR folder of the build. A sheet's number alone decides its picture: it selects a colour
 * ramp and a look, and EffectSheet tests each texel of eight frames against that look's shape. The
 * texels hold palette indices, not colours.
 */
#include "tools/gamedata/effect_build.h"

#include <cmath>
#include <cstdio>

#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kFrame = 32;

// The colour ramp of a sheet: the spell groups light, fire, water, wind and mind by the last
// digit of the families (debris 10.., glow 15.., sparkle 30.., star 35..), others by use.
int SheetRamp(int n) {
    // The two ranges of ten run through the five ramps twice: sheet 17 gives (17 - 10) % 5 = 2,
    // which is kBlue, the same as sheet 12.
    static constexpr int kGroupRamps[5] = {kGold, kRed, kBlue, kGreen, kMetal};
    if (n >= 10 && n <= 19) return kGroupRamps[(n - 10) % 5];
    if (n >= 30 && n <= 39) return kGroupRamps[(n - 30) % 5];
    if (n >= 40 && n <= 44) return kGroupRamps[n - 40];
    switch (n) {
        case 5: return kBlue;    // sleep
        case 6: return kGold;    // paralysis
        case 7: return kGreen;   // confusion
        case 8: return kMetal;   // silence
        case 9: return kRed;     // berserk
        case 20: return kGold;   // impact
        case 25: return kWood;   // dust
        case 60: return kRed;    // flame
        case 61: return kMetal;  // mind
        case 62: return kGreen;
        case 63: return kMetal;
        case 64: return kBlue;   // ice
        default: return kGold;
    }
}

enum class Look { Disc, Star, Chunks, Ring, Icon };
// The ranges tested here do not overlap, so their order does not matter. Sheets 15 to 19, 60 and
// 61 match none and become discs.
Look SheetLook(int n) {
    if (n >= 5 && n <= 9) return Look::Icon;
    if (n >= 40 && n <= 44) return Look::Icon;
    if ((n >= 10 && n <= 14) || n == 25 || n == 64) return Look::Chunks;
    if ((n >= 30 && n <= 39) || n == 62) return Look::Star;
    if (n == 20 || n == 63) return Look::Ring;
    return Look::Disc;
}

}  // namespace

const std::vector<int>& EffectModelNumbers() {
    static const std::vector<int> numbers{0, 107, 108, 202, 203, 208, 209, 302, 305, 308, 402, 404, 406, 408, 507};
    return numbers;
}

std::string EffectSheetName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, n < 10 ? "cond%02d" : "fx%02d", n);
    return name;
}

TimImage EffectSheet(int n) {
    TimImage t;
    t.width = 256;
    t.height = kFrame;
    t.texels.assign(size_t(256 * kFrame), 0);
    int ramp = SheetRamp(n);
    Look look = SheetLook(n);
    // Points outside the frame are dropped, since they would land in the neighbouring frame or
    // outside the sheet. The shade is clamped so that it cannot run into the next ramp. Frame 2, x
    // 5, y 1 is texel 256 + 64 + 5 = 325.
    auto put = [&](int frame, int x, int y, int shade) {
        if (x < 0 || x >= kFrame || y < 0 || y >= kFrame) return;
        shade = std::clamp(shade, 0, kRampShades - 1);
        t.texels[size_t(y * 256 + frame * kFrame + x)] = uint8_t(kRampBase + ramp * kRampShades + shade);
    };
    for (int f = 0; f < 8; ++f) {
        // Grows over the first frames and fades over the last.
        double size = look == Look::Icon ? 11 : 4 + 10 * std::sin(kPi * (f + 1) / 9.0);
        // Frames 5, 6 and 7 are darkened by 1, 2 and 3 shades while the size falls too: it is
        // about 7.4 in frame 0, 13.8 in frames 3 and 4, and 7.4 again in frame 7.
        int fade = look == Look::Icon ? 0 : std::max(0, f - 4);
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) {
                // The centre lies between texels 15 and 16, which keeps the shapes symmetric in a
                // frame of even width.
                double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
                bool on = false;
                int shade = 7 - fade - int(r / 3);
                switch (look) {
                    case Look::Disc: on = r < size; break;
                    case Look::Ring: on = std::abs(r - size) < 2; break;
                    case Look::Star: on = (std::abs(dx) < 1.5 || std::abs(dy) < 1.5 || std::abs(std::abs(dx) - std::abs(dy)) < 1) && r < size; break;
                    case Look::Chunks: {
                        // Cells of 6 x 6 texels, of which one column in three and one row in four
                        // are filled. Adding f and 2 * f moves the pattern: the filled rows start
                        // at y = 6 in frame 0 and at y = 18 in frame 1.
                        int cx = (x / 6 + f) % 3, cy = (y / 6 + 2 * f) % 4;
                        on = r < size + 2 && cx == 0 && cy == 1;
                        break;
                    }
                    case Look::Icon: {
                        // A framed badge whose inner mark turns with the frame.
                        bool rim = std::abs(dx) > 10 && std::abs(dx) < 13 && std::abs(dy) < 13;
                        rim |= std::abs(dy) > 10 && std::abs(dy) < 13 && std::abs(dx) < 13;
                        // A step of 22.5 degrees per frame. The mark looks the same after half a
                        // turn, so going from frame 7 back to frame 0 is one more equal step.
                        double a = kPi * f / 8;
                        double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
                        on = rim || (std::abs(u) < 2 && std::abs(v) < 7) || (std::abs(v) < 2 && std::abs(u) < 4);
                        shade = rim ? 3 : 7;
                        break;
                    }
                }
                if (on) put(f, x, y, std::max(shade, 1));
            }
    }
    return t;
}

bool BuildBattleEffects(GameBuild& build, std::string* error) {
    (void)error;
    // Effect models: small shapes that turn, swing or bob, by what the effect does.
    for (int number : EffectModelNumbers()) {
        char name[16];
        std::snprintf(name, sizeof name, "ef%03d", number);
        ShapeKind kind = ShapeKind::Marker;
        if (number == 308 || number == 507 || number == 203) kind = ShapeKind::Door;
        if (number == 305) kind = ShapeKind::Box;
        if (number == 208 || number == 209 || number == 107) kind = ShapeKind::Well;
        for (auto& [file, bytes] : CharacterFileBytes(name, MakeShape(kind, name))) build.Add("CHR", file, std::move(bytes));
    }
    // Every number from 5 to 64 gets a sheet; one without a case of its own, such as 21, becomes a
    // gold disc.
    for (int n = 5; n <= 64; ++n) build.Add("CHR", EffectSheetName(n) + ".TIM", WriteTim(EffectSheet(n)));
    return true;
}

}  // namespace qv::gamedata
