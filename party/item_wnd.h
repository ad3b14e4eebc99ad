#pragma once
// The party and item window. Until it is built it is an empty window of its class and title, created hidden.
#include "field/party_display.h"
#include "frame/game_child.h"

namespace qv {

class CItemWnd : public CGameChild, public PartyDisplay {
public:
    CItemWnd() : CGameChild("CItemWnd", QString::fromUtf8("パーティー"), Frame::Sizable) {}
    void Show(bool show) override { setVisible(show); }
    void EnableControls(bool enable) override { controlsEnabled_ = enable; }
    void SetInputAllowed(bool allowed) override { inputAllowed_ = allowed; }
    void RebuildTree() override {}
    void RebuildItemList() override {}
    void UpdateGold() override {}
    bool ControlsEnabled() const { return controlsEnabled_; }
    bool InputAllowed() const { return inputAllowed_; }

private:
    bool controlsEnabled_ = true;
    bool inputAllowed_ = true;
};

}  // namespace qv
