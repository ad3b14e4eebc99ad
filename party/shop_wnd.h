#pragma once
// The shop. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CShopWnd : public CGameChild {
public:
    CShopWnd() : CGameChild("CShopWnd", QString::fromUtf8("ショップ"), Frame::Fixed) {}
};

}  // namespace qv
