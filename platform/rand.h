#pragma once
// The game's one random generator: the C run-time's linear congruence, kept bit for bit
// so that draws come out in the order and values the game expects.
#include <cstdint>

namespace qv::platform {

inline constexpr int kRandMax = 32767;

void SRand(uint32_t seed);
int Rand();  // 0 .. kRandMax
uint32_t RandState();

}  // namespace qv::platform
