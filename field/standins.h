#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <cstdint>

namespace qv {

// field view (frame/): takes the map's palette planes (R[256], G[256], B[256]); null keeps them.
void SetBasePalette(const uint8_t* planes);

}  // namespace qv
