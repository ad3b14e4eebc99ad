#pragma once
// Game text, Shift-JIS bytes, as a window shows it.
#include <QString>
#include <string_view>

#include "platform/sjis.h"

namespace qv {

inline QString SjisText(std::string_view sjis) { return QString::fromStdString(platform::SjisToUtf8Lossy(sjis)); }

}  // namespace qv
