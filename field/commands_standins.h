#pragma once
// Stand-ins for functions other modules own; each owner deletes its lines when it lands.
#include <cstdint>
#include <string>

namespace qv {

// field view (frame/): the caption, the colour scale of the presets and the class cursor.
void FieldViewSetCaption(const std::string& sjis);
void FieldViewSetColorScale(int32_t red, int32_t green, int32_t blue);
void FieldViewSetArrowCursor();

}  // namespace qv
