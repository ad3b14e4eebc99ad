#pragma once
// The choice window. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CSelectWnd : public CGameChild {
public:
    CSelectWnd() : CGameChild("CSelectWnd", QString::fromUtf8("選択"), Frame::Fixed) {}
};

}  // namespace qv
