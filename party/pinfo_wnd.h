#pragma once
// A character parameter window. Until it is built it is an empty window of its class and title, created hidden.
#include "field/party_display.h"
#include "frame/game_child.h"

namespace qv {

class CPInfoWnd : public CGameChild, public ParameterDisplay {
public:
    CPInfoWnd() : CGameChild("CPInfoWnd", QString::fromUtf8("パラメータ"), Frame::Minimisable) {}
    // System commands of its own: 256 the detailed panel, 272 the compact one.
    static constexpr int kScDetailed = 256;
    static constexpr int kScCompact = 272;
    void Show(bool show) override { setVisible(show); }
    void SetCharacter(int id) override { character_ = id; }
    bool HitsScreenPoint(int, int) const override { return false; }
    int Character() const { return character_; }
    void OnSysCommand(int command) { lastCommand_ = command; }
    int LastSysCommand() const { return lastCommand_; }

private:
    int character_ = 0;
    int lastCommand_ = 0;
};

}  // namespace qv
