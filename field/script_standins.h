#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <cstdint>

namespace qv {

// field view: ends the hold of the walk input
void ClearHold();

}  // namespace qv
