#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <cstdint>

namespace qv {

// engine/fixed: 16.16 sine, 256 entries per turn.
extern const int32_t SineTable[256];
// engine/fixed: square root of a 16.16 value, truncated.
int32_t FixedSqrt(int32_t v);

// field view (frame/): takes the map's palette planes (R[256], G[256], B[256]); null keeps them.
void SetBasePalette(const uint8_t* planes);

}  // namespace qv
