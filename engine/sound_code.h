#pragma once
#include <cstdint>

namespace qv {

// A sound code that plays nothing (models and sound tables both use it).
inline constexpr uint16_t kNoSound = 0xFFFF;

}  // namespace qv
