/*
 * Empty field-view setters: calls link but change nothing on screen.
 */
#include "field/commands_standins.h"


namespace qv {

void FieldViewSetCaption(const std::string&) {}
void FieldViewSetColorScale(int32_t, int32_t, int32_t) {}
void FieldViewSetArrowCursor() {}

}  // namespace qv
