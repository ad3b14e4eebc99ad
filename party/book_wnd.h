#pragma once
// The collect book. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CBookWnd : public CGameChild {
public:
    CBookWnd() : CGameChild("CBookWnd", QString::fromUtf8("コレクトブック"), Frame::Fixed) {}
};

}  // namespace qv
