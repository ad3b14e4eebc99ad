#pragma once
// The battle view. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CBDispWnd : public CGameChild {
public:
    CBDispWnd() : CGameChild("CBDispWnd", QString::fromUtf8("戦闘"), Frame::Fixed) {}
};

}  // namespace qv
