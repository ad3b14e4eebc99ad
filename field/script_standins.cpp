#include "field/script_standins.h"

namespace qv {

void ClearHold() {}

}  // namespace qv
