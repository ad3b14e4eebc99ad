/*
 * Measures angles and distances and steps points toward targets in 16.16, using FixedSqrt and
 * SineTable. The movers shrink the difference before squaring it, turn the speed into a share of
 * the length, and let MoveByShare apply that share to the shrunken difference.
 */
#include "engine/geometry.h"

#include "engine/fixed.h"

namespace qv {

namespace {

int32_t Mul16(int32_t a, int32_t b) { return int32_t((int64_t(a) * b) >> 16); }

// 32-bit wrapping sum without signed overflow.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

int32_t Length3(int32_t dx, int32_t dy, int32_t dz) {
    // A sum that wraps negative gives length 0, on which the movers leave the point where it is.
    return FixedSqrt(Wrap(int64_t(Mul16(dx, dx)) + Mul16(dy, dy) + Mul16(dz, dz)));
}

void MoveByShare(int32_t& x, int32_t& y, int32_t& z, int32_t dx, int32_t dy, int32_t dz, int64_t share) {
    x = Wrap(x + ((share * dx) >> 16));
    y = Wrap(y + ((share * dy) >> 16));
    z = Wrap(z + ((share * dz) >> 16));
}

}  // namespace

int32_t FixedLengthSquared2D(int32_t x, int32_t y) { return Wrap(int64_t(Mul16(x, x)) + Mul16(y, y)); }

int FixedAngle(int32_t dx, int32_t dy) {
    int32_t length = FixedSqrt(FixedLengthSquared2D(dx, dy));
    // c is the cosine; the loop finds the first angle in the half turn whose cosine is not above
    // it, and the sign of dy picks the side. (1.0, 1.0) gives c = 46341 and angle 32, (1.0, -1.0)
    // gives 224, and a zero vector gives 192.
    int64_t c = length == 0 ? 0 : (int64_t(dx) << 16) / length;
    int a = 0;
    while (a < 128 && SineTable[(a + 64) & 255] > c) ++a;
    return dy <= 0 ? (-a) & 255 : a;
}

void MoveToward(int32_t& x, int32_t& y, int32_t& z, int32_t tx, int32_t ty, int32_t tz, int32_t speed) {
    int32_t dx = Wrap(int64_t(tx) - x) / 4, dy = Wrap(int64_t(ty) - y) / 4, dz = Wrap(int64_t(tz) - z) / 4;
    int32_t length = Length3(dx, dy, dz);
    if ((length & 0x3FFFFFFF) == 0) return;
    // Multiplying by 4 restores the full length. At distance 8.0 and speed 1.0 the share is 8192,
    // and applied to dx = 2.0 it moves 0.25.
    int64_t share = (int64_t(speed) << 16) / (4 * int64_t(length));
    MoveByShare(x, y, z, dx, dy, dz, share);
}

void MoveTowardClamped(int32_t& x, int32_t& y, int32_t& z, int32_t tx, int32_t ty, int32_t tz,
                       int32_t speed, int32_t maximum, int32_t minimum) {
    int32_t dx = Wrap(int64_t(tx) - x) / 16, dy = Wrap(int64_t(ty) - y) / 16, dz = Wrap(int64_t(tz) - z) / 16;
    int64_t length = int64_t(Length3(dx, dy, dz)) * 256;
    if (length == 0) return;
    int64_t share = (int64_t(speed) << 16) / length;
    // The minimum is applied last, so it wins if the limits cross. A share of 65536 covers a
    // sixteenth of the way.
    if (share > maximum) share = maximum;
    if (share < minimum) share = minimum;
    MoveByShare(x, y, z, dx, dy, dz, share);
}

void MoveTowardFine(int32_t& x, int32_t& y, int32_t& z, int32_t tx, int32_t ty, int32_t tz, int32_t speed) {
    int32_t dx = Wrap(int64_t(tx) - x) / 16, dy = Wrap(int64_t(ty) - y) / 16, dz = Wrap(int64_t(tz) - z) / 16;
    int64_t length = int64_t(Length3(dx, dy, dz)) * 16;
    if (length == 0) return;
    int64_t share = (int64_t(speed) << 16) / length;
    MoveByShare(x, y, z, dx, dy, dz, share);
}

int TurnToward(int a, int b, int s) {
    a &= 255;
    b &= 255;
    int diff = (b - a) & 255;
    // Covers both directions, so a turn never overshoots b. From 250 to 10 with s = 8, diff is 16
    // and the result is 258 & 255 = 2.
    if (diff < s || diff > 255 - s) return b;
    return (diff >= 128 ? a - s : a + s) & 255;
}

int AngleDistance(int a, int b) {
    int d = (b - a) & 255;
    return d >= 128 ? 256 - d : d;
}

int32_t CellDistance(int cx, int cy, int32_t x, int32_t y) {
    // The shift rounds down, so -0.5 lies in cell -1. A directly adjacent cell also yields 1, the
    // same as the rim of the cell itself.
    int px = x >> 16, py = y >> 16;
    if (px == cx && py == cy) {
        int fx = x & 0xFFFF, fy = y & 0xFFFF;
        return (fx > 19659 && fx < 45876 && fy > 19659 && fy < 45876) ? 0 : 1;
    }
    int64_t ex = int64_t(cx) - px, ey = int64_t(cy) - py;
    return Wrap(ex * ex + ey * ey);
}

}  // namespace qv
