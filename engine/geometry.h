#pragma once
// Small fixed-point geometry shared by the field and the battle: 16.16 values, 8-bit angles
// (256 per turn, 0 = +X, 64 = +Y). Products are 64-bit and shifted back by 16.
#include <cstdint>

namespace qv {

// x*x + y*y, each square shifted back by 16; the sum wraps in 32 bits.
int32_t FixedLengthSquared2D(int32_t x, int32_t y);
// The angle of (dx, dy), 0..255.
int FixedAngle(int32_t dx, int32_t dy);

// A step of speed / 4 along the line to the target (no stop at the target).
void MoveToward(int32_t& x, int32_t& y, int32_t& z, int32_t tx, int32_t ty, int32_t tz, int32_t speed);
// The share of the way is limited to [minimum, maximum].
void MoveTowardClamped(int32_t& x, int32_t& y, int32_t& z, int32_t tx, int32_t ty, int32_t tz,
                       int32_t speed, int32_t maximum, int32_t minimum);
// A step of speed / 16 along the line.
void MoveTowardFine(int32_t& x, int32_t& y, int32_t& z, int32_t tx, int32_t ty, int32_t tz, int32_t speed);

// Turns a toward b by s; lands on b once within s.
int TurnToward(int a, int b, int s);
// 0..128.
int AngleDistance(int a, int b);

// 0 in the middle of cell (cx, cy), 1 elsewhere in it, else the squared cell distance.
int32_t CellDistance(int cx, int cy, int32_t x, int32_t y);

}  // namespace qv
