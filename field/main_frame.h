#pragma once
// What the game logic asks of the main frame and its child windows. The windows implement it
// (CMainWnd); tests implement it with a recorder. No window type appears here.
#include <cstdint>
#include <span>

#include "engine/music.h"
#include "platform/game_palette.h"

namespace qv {

class FieldDisplay;

class MainFrame : public MidiNotifyTarget {
public:
    virtual ~MainFrame() = default;

    // One game tick; only the application's loop calls it.
    virtual void Tick() = 0;

    // A modal game window registers its done flag; the tick holds scripts while it is unset.
    // Null ends the wait.
    virtual void SetWaitFlag(int32_t* doneFlag) = 0;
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

    // The shared game palette every game window draws through.
    virtual platform::GamePalette* GetGamePalette() = 0;
    // Writes palette entries; true when the caller must present again to show the change.
    virtual bool ApplyPaletteEntries(int first, std::span<const platform::PaletteEntry> e) = 0;

    virtual FieldDisplay* GetFieldView() = 0;
};

// Set once at start-up by the application; null in tests that run no frame.
inline MainFrame* gMainFrame = nullptr;

// The debug switches the frame's menu sets and the game logic reads.
extern int32_t DebugMode;
extern int32_t NoRandomEncounters;

// Frame operations the state machines use when the game is entered or left.
void LoadGameWindowLayouts();  // the game windows' saved layouts, once per run
void HideParameterWindows();
void ShowPartyWindow(bool show);

}  // namespace qv
