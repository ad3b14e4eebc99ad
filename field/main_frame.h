#pragma once
// What the game logic asks of the main frame and its child windows. The windows implement it
// (CMainWnd); tests implement it with a recorder. No window type appears here.
#include <cstdint>

#include "engine/music.h"

namespace qv {

class MainFrame : public MidiNotifyTarget {
public:
    virtual ~MainFrame() = default;

    // A modal game window registers its done flag; the tick holds scripts while it is unset.
    virtual void SetWaitFlag(int* doneFlag) = 0;
    virtual bool IsWaitPending() const = 0;

    // The party window's nesting input counter.
    virtual void EnablePartyWindow(bool enable) = 0;
    virtual void SetPartyWindowEnabled(bool enable) = 0;
    virtual void EnableMenus(bool enable) = 0;

    virtual void HideChildren() = 0;
    virtual void RestoreChildren() = 0;

    virtual void RefreshParty() = 0;
    virtual void RefreshItemList() = 0;
    virtual void RefreshGold() = 0;

    // A song reached its end; the music player takes it from here.
    void MidiNotify() override { OnMidiNotify(); }
};

// Set once at start-up by the application; null in tests that run no frame.
inline MainFrame* gMainFrame = nullptr;

}  // namespace qv
