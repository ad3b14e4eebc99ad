#pragma once
// The field view's two buffers as the game logic sees them: 656 x 416 bytes each, of which
// 640 x 400 are shown at the scroll offset. The field view window owns them and lends them here
// when it is created; tests lend buffers of their own.
#include "platform/surface8.h"

namespace qv {

inline constexpr int kFieldBufferWidth = 656;
inline constexpr int kFieldBufferHeight = 416;
inline constexpr int kFieldViewWidth = 640;
inline constexpr int kFieldViewHeight = 400;

struct FieldBuffers {
    platform::Surface8 color;  // ColorBuffer
    platform::Surface8 depth;  // DepthBuffer
};

inline FieldBuffers gFieldBuffers;

}  // namespace qv
