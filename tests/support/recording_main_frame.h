/*
 * Takes the place of the game's main frame through gMainFrame and writes down, by name and in
 * order, the window requests made of it. The getters hand out the display pointers a test has put
 * in the public fields, and leave no entry in the list. Game code therefore runs unchanged, while
 * the test reads the list, the wait flag and the party input count afterwards.
 */
#pragma once
// A main frame for game-logic tests: records what the game asked of the windows.
#include <array>
#include <string>
#include <vector>

#include "field/main_frame.h"

namespace qv::test {

class RecordingMainFrame : public MainFrame {
public:
    // The old frame is saved before the body overwrites the global, so frames can be nested if
    // they are destroyed in reverse order.
    RecordingMainFrame() : previous_(gMainFrame) { gMainFrame = this; }
    ~RecordingMainFrame() override { gMainFrame = previous_; }

    // Keeps the pointer, not the value: the caller's int must live as long as IsWaitPending may be
    // asked.
    void SetWaitFlag(int* doneFlag) override {
        waitFlag = doneFlag;
        calls.push_back("SetWaitFlag");
    }
    // With no flag set nothing is pending; otherwise the wait ends as soon as the flag's owner
    // writes a nonzero value, without another call here.
    bool IsWaitPending() const override { return waitFlag && *waitFlag == 0; }
    // Counts rather than switches: two disables and one enable leave partyInput at -1, so an
    // unbalanced pair shows.
    void EnablePartyWindow(bool enable) override {
        partyInput += enable ? 1 : -1;
        calls.push_back(enable ? "EnablePartyWindow(1)" : "EnablePartyWindow(0)");
    }
    // Enabling clears the count, whatever it was; disabling is recorded but leaves the count
    // alone.
    void SetPartyWindowEnabled(bool enable) override {
        if (enable) partyInput = 0;
        calls.push_back(enable ? "SetPartyWindowEnabled(1)" : "SetPartyWindowEnabled(0)");
    }
    void EnableMenus(bool) override { calls.push_back("EnableMenus"); }
    void HideChildren() override { calls.push_back("HideChildren"); }
    void RestoreChildren() override { calls.push_back("RestoreChildren"); }
    void SuspendTickForDrag(bool suspend) override {
        calls.push_back(suspend ? "SuspendTickForDrag(1)" : "SuspendTickForDrag(0)");
    }
    void RefreshParty() override { calls.push_back("RefreshParty"); }
    void RefreshItemList() override { calls.push_back("RefreshItemList"); }
    void RefreshGold() override { calls.push_back("RefreshGold"); }
    void Tick() override { calls.push_back("Tick"); }
    platform::GamePalette* GetGamePalette() override { return &palette; }
    // Writes to the same palette GetGamePalette hands out, so later reads see the change.
    bool ApplyPaletteEntries(int first, std::span<const platform::PaletteEntry> e) override {
        palette.SetEntries(first, e);
        calls.push_back("ApplyPaletteEntries");
        return true;
    }
    void LoadGameWindowLayouts() override { calls.push_back("LoadGameWindowLayouts"); }
    FieldDisplay* GetFieldDisplay() override { return field; }
    MessageDisplay* GetMessageDisplay() override { return messages; }
    ShopDisplay* GetShopDisplay() override { return shop; }
    PartyDisplay* GetPartyDisplay() override { return party; }
    ParameterDisplay* GetParameterDisplay(int slot) override {
        return slot >= 0 && slot < kParameterWindowCount ? parameters[size_t(slot)] : nullptr;
    }
    BattleViewDisplay* GetBattleViewDisplay() override { return battleView; }
    BattleCommandDisplay* GetBattleCommandDisplay() override { return battleCommand; }
    BookDisplay* GetBookDisplay() override { return book; }
    MovieDisplay* GetMovieDisplay() override { return movie; }

    // Compares whole strings, argument included: "EnablePartyWindow(0)" counts the disables,
    // "EnablePartyWindow" alone finds nothing.
    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }

    std::vector<std::string> calls;
    int* waitFlag = nullptr;
    int partyInput = 0;
    // The displays the test lends; null means no such window.
    FieldDisplay* field = nullptr;
    MessageDisplay* messages = nullptr;
    ShopDisplay* shop = nullptr;
    PartyDisplay* party = nullptr;
    std::array<ParameterDisplay*, kParameterWindowCount> parameters{};
    BattleViewDisplay* battleView = nullptr;
    BattleCommandDisplay* battleCommand = nullptr;
    BookDisplay* book = nullptr;
    MovieDisplay* movie = nullptr;
    platform::GamePalette palette;

private:
    MainFrame* previous_;
};

}  // namespace qv::test
