#pragma once
// The party and item window. Until it is built it is an empty window of its class and title, created hidden.
#include "frame/game_child.h"

namespace qv {

class CItemWnd : public CGameChild {
public:
    CItemWnd() : CGameChild("CItemWnd", QString::fromUtf8("パーティー"), Frame::Sizable) {}
    void EnableControls(bool enable) { controlsEnabled_ = enable; }
    void SetInputAllowed(bool allowed) { inputAllowed_ = allowed; }
    void RebuildTree() {}
    void RebuildItemList() {}
    void UpdateGold() {}
    bool ControlsEnabled() const { return controlsEnabled_; }
    bool InputAllowed() const { return inputAllowed_; }

private:
    bool controlsEnabled_ = true;
    bool inputAllowed_ = true;
};

}  // namespace qv
