#pragma once
// What the game logic asks of the main frame and its child windows. The windows implement it
// (CMainWnd); tests implement it with a recorder. No window type appears here.
#include <cstdint>
#include <span>

#include "engine/music.h"
#include "platform/game_palette.h"

namespace qv {

class FieldDisplay;
class MessageDisplay;
class ShopDisplay;
class PartyDisplay;
class ParameterDisplay;
class BookDisplay;
class MovieDisplay;
class BattleViewDisplay;     // battle/battle_display.h
class BattleCommandDisplay;  // battle/battle_display.h

inline constexpr int kParameterWindowCount = 4;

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

    // The game windows' saved layouts, read once per run when the game is first entered.
    virtual void LoadGameWindowLayouts() = 0;

    // The party window holds the tick while the mouse drags an item or its splitter.
    virtual void SuspendTickForDrag(bool suspend) = 0;

    // The party window's tree and the parameter windows of the party members.
    virtual void RefreshParty() = 0;
    virtual void RefreshItemList() = 0;
    virtual void RefreshGold() = 0;

    // A song reached its end; the music player takes it from here.
    void MidiNotify() override { OnMidiNotify(); }

    // The shared game palette every game window draws through.
    virtual platform::GamePalette* GetGamePalette() = 0;
    // Writes palette entries; true when the caller must present again to show the change.
    virtual bool ApplyPaletteEntries(int first, std::span<const platform::PaletteEntry> e) = 0;

    // The displays the game logic draws and asks through; each is null while its window does
    // not exist. This is the only way from the game logic to a window.
    virtual FieldDisplay* GetFieldDisplay() = 0;
    virtual MessageDisplay* GetMessageDisplay() = 0;  // the message and choice windows
    virtual ShopDisplay* GetShopDisplay() = 0;
    virtual PartyDisplay* GetPartyDisplay() = 0;
    // slot 0 .. kParameterWindowCount - 1; null outside
    virtual ParameterDisplay* GetParameterDisplay(int slot) = 0;
    virtual BattleViewDisplay* GetBattleViewDisplay() = 0;
    virtual BattleCommandDisplay* GetBattleCommandDisplay() = 0;
    virtual BookDisplay* GetBookDisplay() = 0;
    virtual MovieDisplay* GetMovieDisplay() = 0;
};

// Set once at start-up by the application; null in tests that run no frame.
inline MainFrame* gMainFrame = nullptr;

// The debug switches the frame's menu sets and the game logic reads.
inline int32_t DebugMode = 0;
inline int32_t NoRandomEncounters = 0;

// The displays of the frame in gMainFrame; null while there is no frame or no such window.
FieldDisplay* GetFieldDisplay();
MessageDisplay* GetMessageDisplay();
ShopDisplay* GetShopDisplay();
PartyDisplay* GetPartyDisplay();
ParameterDisplay* GetParameterDisplay(int slot);
BattleViewDisplay* GetBattleViewDisplay();
BattleCommandDisplay* GetBattleCommandDisplay();
BookDisplay* GetBookDisplay();
MovieDisplay* GetMovieDisplay();

}  // namespace qv
