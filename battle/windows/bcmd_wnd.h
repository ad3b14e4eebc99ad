#pragma once
// The battle command window. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CBCmdWnd : public CGameChild {
public:
    CBCmdWnd() : CGameChild("CBCmdWnd", QString::fromUtf8("コマンド"), Frame::Fixed) {}
};

}  // namespace qv
