#pragma once
// The party and item window and the four character parameter windows as the game logic sees
// them. The windows implement these; the frame hands them out (MainFrame).
namespace qv {

class PartyDisplay {
public:
    virtual ~PartyDisplay() = default;
    virtual void Show(bool show) = 0;
    // The party window's controls take input (the frame's nesting input counter at zero).
    virtual void EnableControls(bool enable) = 0;
    virtual void SetInputAllowed(bool allowed) = 0;
    virtual void RebuildTree() = 0;
    virtual void RebuildItemList() = 0;
    virtual void UpdateGold() = 0;
    // In magic mode: the spells the selected member can cast now (MP may have changed).
    virtual void RebuildMagicList() = 0;
    // The next magic-mode tree rebuild starts from scratch (the party or its MP changed).
    virtual void MarkTreeStale() = 0;
};

class ParameterDisplay {
public:
    virtual ~ParameterDisplay() = default;
    virtual void Show(bool show) = 0;
    virtual void SetCharacter(int id) = 0;
    // True when a screen point lies in the visible part of the window's client area.
    virtual bool HitsScreenPoint(int x, int y) const = 0;
};

// Nothing happens while there is no such window.
void ShowPartyWindow(bool show);
void HideParameterWindows();

}  // namespace qv
