#pragma once
// The opening movie's window. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CMovieWnd : public CGameChild {
public:
    CMovieWnd() : CGameChild("CMovieWnd", QString::fromUtf8("ムービー"), Frame::Fixed) {}
};

}  // namespace qv
