#include "field/standins.h"

namespace qv {

void SetBasePalette(const uint8_t*) {}

}  // namespace qv
