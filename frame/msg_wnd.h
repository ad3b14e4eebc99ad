#pragma once
// The message window. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CMsgWnd : public CGameChild {
public:
    CMsgWnd() : CGameChild("CMsgWnd", QString::fromUtf8("メッセージ"), Frame::Fixed) {}
};

}  // namespace qv
