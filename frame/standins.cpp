// Until their modules land, these do the least that lets the frame run.
#include "frame/standins.h"

#include "field/field_view.h"

namespace qv {

}  // namespace qv
