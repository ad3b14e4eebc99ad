#pragma once
// A battle without windows: catalogues made in place, a party in the roster, and a command
// window that answers with whatever the test's player chooses.
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "battle/battle_display.h"
#include "battle/records.h"
#include "battle/state.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/message_display.h"
#include "field/roster.h"
#include "field/variables.h"
#include "platform/clock.h"
#include "platform/rand.h"
#include "tests/support/recording_main_frame.h"

namespace qv::test {

struct PlayerCommand {
    int32_t type = kActionAttack;
    int32_t parameter = 0;
    int32_t side = 1;  // 0 party, 1 enemies
    int32_t target = 0;
};

class FakeCommandWindow : public BattleCommandDisplay {
public:
    // Asked at each party turn with the acting member's slot; the default attacks enemy 0.
    std::function<PlayerCommand(int)> player = [](int) { return PlayerCommand{}; };
    int shown = 0;
    mutable int polls = 0;  // frames the window stayed open

    void SetupCommand(std::span<const int32_t>, std::span<const int32_t>, const CharacterRecord&) override {}
    void StartCommand(int32_t, int32_t, int32_t, int32_t) override {}
    CommandResult GetCommand() const override {
        if (pending_) return {0, 0, 1, 0};  // pointing at the first enemy
        return {chosen_.type, chosen_.parameter, chosen_.side, chosen_.target};
    }
    void ShowCommand() override {
        ++shown;
        pending_ = true;
        openFrames_ = 1;
        chosen_ = player(CurrentAction.actorIndex);
    }
    bool IsCommandPending() const override {
        // The player takes one frame to decide.
        if (pending_ && openFrames_-- == 0) pending_ = false;
        if (pending_) ++polls;
        return pending_;
    }
    void CancelCommand() override { pending_ = false; }

private:
    mutable bool pending_ = false;
    mutable int openFrames_ = 0;
    PlayerCommand chosen_;
};

class FakeBattleView : public BattleViewDisplay {
public:
    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kBattleFrameBytes));
    int lastFade = -1;
    bool clickWait = false;
    int entered = 0, returned = 0;

    platform::Surface8 FrameBuffer() override { return platform::Surface8{kBattleViewWidth, kBattleViewHeight, kBattleViewWidth, frame.data()}; }
    void ClearScreen() override {}
    void SetLightColour(int32_t, int32_t, int32_t) override {}
    void SetFadeColour(int32_t, int32_t, int32_t, int32_t weight) override { lastFade = weight; }
    void Present(int) override {}
    bool IsLowRes() const override { return false; }
    void SetLowRes(int) override {}
    void SetClickWait(bool on) override { clickWait = on; }
    bool IsClickWaiting() const override { return clickWait; }
    MouseDelta TakeMouseDelta() override { return {}; }
    void EnterFromFieldView() override { ++entered; }
    void ReturnToFieldView() override { ++returned; }
};

class FakeMessages : public MessageDisplay {
public:
    std::vector<std::string> shown;
    void ShowMessage(const char* text) override { shown.emplace_back(text); }
    void ShowChoice(const char*, const char*) override {}
};

// Monster 1 is weak, monster 2 strong; formation 1 one weak monster, formation 2 a strong one,
// formation 3 three weak ones, formation 4 as 1 without rewards.
struct BattleFixture {
    RecordingMainFrame frame;
    FakeCommandWindow command;
    FakeBattleView view;
    FakeMessages messages;

    BattleFixture() {
        frame.battleCommand = &command;
        frame.battleView = &view;
        frame.messages = &messages;
        platform::SetTestClock(1000);
        platform::SetTestClockStep(16);
        platform::SRand(11);
        MakeCatalogues();
        MakeParty(1);
        FlagArray.fill(0);
        InventoryCounts.fill(0);
        Gold = 0;
        GameBattlePort().SetEscapeForbidden(0);
        GameBattlePort().ClearRememberedCommands();
        BattleState = kBattleStateStart;
    }
    ~BattleFixture() {
        platform::SetTestClockStep(0);
        platform::SetTestClock(std::nullopt);
        MonsterCatalogue.clear();
        FormationCatalogue.clear();
        ItemCatalogue.clear();
        LevelTable.clear();
        ExpTable.clear();
        EnemyCount = 0;
        BattlePartyCount = 0;
    }

    static MonsterRecord Monster(uint16_t id, uint16_t level, int32_t exp, int32_t gold) {
        MonsterRecord m;
        m.id = id;
        m.level = level;
        m.expReward = exp;
        m.goldReward = gold;
        return m;
    }
    static Formation Group(uint16_t id, std::initializer_list<uint16_t> monsters, int32_t noRewards = 0) {
        Formation f;
        f.id = id;
        f.song = 5;
        f.noRewards = noRewards;
        for (uint16_t m : monsters) {
            f.monsters[f.count] = m;
            f.rows[f.count] = 'F';
            ++f.count;
        }
        return f;
    }
    void MakeCatalogues() {
        MonsterRecord end;
        end.id = 0xFFFF;
        MonsterRecord weak = Monster(1, 1, 40, 7);
        weak.itemReward = 3;
        weak.itemChance = 100;
        MonsterCatalogue = {weak, Monster(2, 50, 1000, 500), end};
        Formation fend;
        fend.id = 0xFFFF;
        FormationCatalogue = {Group(1, {1}), Group(2, {2}), Group(3, {1, 1, 1}), Group(4, {1}, 1), fend};
        ItemRecord potion;
        potion.id = 3;
        std::snprintf(potion.name.data(), potion.name.size(), "Potion");
        ItemRecord iend;
        iend.id = -1;
        ItemCatalogue = {potion, iend};
        LevelRecord row;
        row.growth = {10, 5, 1, 1, 1, 1, 1, 1};
        LevelRecord lend;
        lend.id = -1;
        LevelTable = {row, lend};
        ExpTable = {ExpRecord{100, 100000, 1000000}};
    }
    // n members, ids 0.., each strong enough to win against monster 1 in a hit.
    void MakeParty(int n) {
        PartyCount = n;
        for (int i = 0; i < kMaxPartySize; ++i) PartyIds[size_t(i)] = i;
        for (int id = 0; id < kCharacterCount; ++id) {
            CharacterRecord& c = CharacterRoster[size_t(id)];
            c = CharacterRecord{};
            c.id = uint16_t(id);
            c.level = 5;
            c.hp = c.maxHp = 100;
            c.mp = c.maxMp = 10;
            c.combat = {60, 20, 200, 50, 10, 10};
            c.base = {10, 10, 10, 10, 10, 10};
            c.expNext = 100;
        }
    }

    void Begin(int formation) { GameBattlePort().BeginBattle(formation); }
    // Steps until the battle ends; false if it did not within the limit (a weak party shown
    // blow by blow takes a few thousand frames).
    bool RunToEnd(int limit = 20000) {
        for (int i = 0; i < limit; ++i)
            if (GameBattlePort().Step()) return true;
        std::fprintf(stderr, "battle still in state %d, action type %d of side %d at command %d\n", BattleState,
                     CurrentAction.type, CurrentAction.actorSide, CurrentAction.sequencePosition);
        return false;
    }
    // Steps until the state is reached (the step that sets it included).
    bool RunUntil(int32_t state, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (BattleState == state) return true;
            if (GameBattlePort().Step()) return false;
        }
        return BattleState == state;
    }
};

}  // namespace qv::test
