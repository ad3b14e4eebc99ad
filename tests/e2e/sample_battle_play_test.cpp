// The great wolf of the meadow, met as a player meets it: the real program on the built sample,
// New game, the road east into the meadow and across it to the wolf's hollow, where the script
// starts the fight. The player reads every message with Enter and confirms every command the
// battle's command window offers; a strong party wins, a weak one falls.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_wnd.h"
#include "battle/records.h"
#include "battle/state.h"
#include "battle/windows/bcmd_wnd.h"
#include "battle/windows/bdisp_wnd.h"
#include "field/main_frame.h"
#include "field/roster.h"
#include "field/script.h"
#include "field/state.h"
#include "field/variables.h"
#include "frame/disp_wnd.h"
#include "frame/msg_wnd.h"
#include "frame/select_wnd.h"
#include "platform/message_box.h"
#include "resources/game_resources.h"
#include "sample_game_run.h"
#include "sample_hands.h"

namespace qv {
namespace {

const ActorRecord& Leader() { return PartyActors[size_t(PartyIds[0])]; }

class WolfHunt {
public:
    struct Target {
        int x, y, map;
    };
    // Village road east, the exit, then down the meadow's west side, east below the road and up to the hollow.
    static std::vector<Target> ToTheHollow() {
        return {{45, 26, 0}, {45, 31, 0}, {47, 31, 0}, {20, 29, 1}, {42, 29, 1}, {42, 27, 1}};
    }
    // Into the meadow and up and down its west side, where the monsters roam.
    static std::vector<Target> ToAndFro() {
        std::vector<Target> r{{45, 26, 0}, {45, 31, 0}, {47, 31, 0}};
        for (int n = 0; n < 8; ++n) r.insert(r.end(), {{20, 29, 1}, {20, 26, 1}});
        return r;
    }

    WolfHunt(CMainWnd* frame, std::function<void()> onMeadow, std::vector<Target> route = ToTheHollow(),
             bool encounters = false, bool flee = false)
        : hands_(frame), frame_(frame), onMeadow_(std::move(onMeadow)),
          route_(std::move(route)), encounters_(encounters), flee_(flee) {}

    bool Play() {
        platform::ScriptedMessageBoxes boxes({platform::Answer::Ok});
        test::RunPollingEachTick([&] { Poll(); });
        return done_;
    }

    const std::vector<std::string>& Talks() const { return hands_.talks; }  // every message read
    std::string stuck;
    int commands = 0;
    bool sawBattleView = false, sawDefeat = false;

private:

    void Poll() {
        if (++polls_ > 60000) {
            stuck = "leg " + std::to_string(leg_) + ", leader at " + std::to_string(Leader().cell[0]) + "," +
                    std::to_string(Leader().cell[1]) + " on map " + std::to_string(CurrentMapIndex) +
                    ", game state " + std::to_string(GameState) + ", battle state " + std::to_string(BattleState);
            frame_->close();
            return;
        }
        if (!started_) {
            NoRandomEncounters = encounters_ ? 0 : 1;
            frame_->OnCommand(res::ID_NEW_GAME);
            started_ = true;
            return;
        }
        if (GameState == 50 || GameState == 40) {
            inBattle_ = true;
            Release();
            sawBattleView |= frame_->BattleView && frame_->BattleView->isVisible();
            sawDefeat |= BattleState == kBattleStateDefeat;
            if (frame_->CommandWindow && frame_->CommandWindow->IsCommandPending()) {
                // The default is an attack on the first enemy: confirm each step of it. Fleeing
                // is the last command of the list.
                if (flee_) frame_->CommandWindow->Dialog()->OnCommandSelected(4);
                frame_->CommandWindow->Dialog()->OnOK();
                ++commands;
                return;
            }
            if (Read()) return;
            if (BattleState == kBattleStateDefeat && frame_->BattleViewPort) {
                // The fallen party: a click ends the defeat picture.
                frame_->BattleViewPort->SetClickWait(false);
            }
            return;
        }
        if (Answer() || Read()) {
            quiet_ = 0;
            return;
        }
        if (inBattle_) {
            // Back from the fight: done once the script after it has run its course.
            if (++quiet_ < 100) return;
            done_ = true;
            frame_->close();
            return;
        }
        if (++quiet_ < 50) return;
        if (leg_ == route_.size()) return;
        const Target& t = route_[leg_];
        if (CurrentMapIndex > t.map) {
            // The exit took the leader on before the walk's end.
            Release();
            ++leg_;
            return;
        }
        if (CurrentMapIndex != t.map || GameState != 10 || ScriptRunning) {
            quiet_ = 40;
            return;
        }
        if (t.map == 1 && !meadow_) {
            meadow_ = true;
            onMeadow_();
        }
        const auto& cell = Leader().cell;
        const int dx = t.x - cell[0], dy = t.y - cell[1];
        if (dx == 0 && dy == 0) {
            Release();
            ++leg_;
            quiet_ = 0;
            return;
        }
        quiet_ = 50;
        // The meadow's traveller walks about; blocked for a while, step aside and try again.
        if (cell[0] != lastX_ || cell[1] != lastY_) stalled_ = 0;
        lastX_ = cell[0];
        lastY_ = cell[1];
        if (++stalled_ > 300 && stalled_ < 400) {
            Press(dx ? Toward(0, cell[1] < 29 ? 1 : -1) : Toward(1, 0));
            return;
        }
        if (stalled_ >= 400) stalled_ = 0;
        Press(dx ? Toward(dx > 0 ? 1 : -1, 0) : Toward(0, dy > 0 ? 1 : -1));
    }
    static QPoint Toward(int dx, int dy) { return {320 + (dx - dy) * 160, 210 + (dx + dy) * 80}; }
    void Press(QPoint at) { hands_.Press(Qt::LeftButton, at); }
    void Release() { hands_.Release(Qt::LeftButton); }
    bool Read() { return hands_.Read(); }
    bool Answer() { return hands_.Answer(); }

    test::GameHands hands_;
    CMainWnd* frame_;
    std::function<void()> onMeadow_;
    std::vector<Target> route_;
    bool encounters_, flee_;
    size_t leg_ = 0;
    int polls_ = 0, quiet_ = 0, lastX_ = -1, lastY_ = -1, stalled_ = 0;
    bool started_ = false, done_ = false, meadow_ = false, inBattle_ = false;
};

bool Has(const std::vector<std::string>& talks, const char* part) {
    for (const auto& t : talks)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

class SampleWolfHunt : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run_.Start(false)); }
    void TearDown() override { NoRandomEncounters = 0; }
    test::SampleGameRun run_;
};

TEST_F(SampleWolfHunt, AStrongPartyBeatsTheGreatWolfAndIsToldWhatItWon) {
    ASSERT_TRUE(Application.InitInstance());
    WolfHunt hunt(Application.Frame(), [] {
        for (int k = 0; k < PartyCount; ++k) {
            CharacterRecord& c = CharacterRoster[size_t(PartyIds[size_t(k)])];
            c.hp = c.maxHp = 999;
            c.base[kStr] = 300;
            c.base[kRef] = 300;
            c.base[kDex] = 300;
            RecomputeCharacterTotals(c.id);
        }
    });
    ASSERT_TRUE(hunt.Play()) << hunt.stuck;
    EXPECT_TRUE(hunt.sawBattleView);
    EXPECT_GT(hunt.commands, 0);
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 1);
    EXPECT_EQ(GetFlag(12), 1);  // the script saw the win
    EXPECT_GT(Gold, 0);
    EXPECT_TRUE(Has(hunt.Talks(), "経験値 +"));
    EXPECT_TRUE(Has(hunt.Talks(), "Ｇを手に入れた。"));
    EXPECT_TRUE(Has(hunt.Talks(), "これで草原も少しは安全になるな"));
    EXPECT_EQ(GameState, 10);
    EXPECT_EQ(CurrentMapIndex, 1);
}

TEST_F(SampleWolfHunt, AWeakPartyFallsAndTheGameGoesBackToTheLastSave) {
    ASSERT_TRUE(Application.InitInstance());
    WolfHunt hunt(Application.Frame(), [] {
        for (int k = 0; k < PartyCount; ++k) {
            CharacterRecord& c = CharacterRoster[size_t(PartyIds[size_t(k)])];
            c.hp = 1;
        }
    });
    ASSERT_TRUE(hunt.Play()) << hunt.stuck;
    EXPECT_TRUE(hunt.sawDefeat);
    EXPECT_EQ(GetFlag(12), 0);
    // No save yet: the game starts anew in the village.
    EXPECT_EQ(CurrentMapIndex, 0);
}

TEST_F(SampleWolfHunt, AMeadowEncounterIsFledAndTheWalkGoesOn) {
    ASSERT_TRUE(Application.InitInstance());
    // Sturdy enough to live until its first turn whatever the field sends: how many title ticks
    // pass before New game moves the random numbers, and so the encounter.
    WolfHunt hunt(
        Application.Frame(),
        [] {
            for (int k = 0; k < PartyCount; ++k) {
                CharacterRecord& c = CharacterRoster[size_t(PartyIds[size_t(k)])];
                c.hp = c.maxHp = 999;
            }
        },
        WolfHunt::ToAndFro(), true, true);
    ASSERT_TRUE(hunt.Play()) << hunt.stuck;
    EXPECT_TRUE(hunt.sawBattleView);
    EXPECT_GT(hunt.commands, 0);
    EXPECT_FALSE(hunt.sawDefeat);
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 0);
    EXPECT_EQ(Gold, 0);
    EXPECT_EQ(GameState, 10);
    EXPECT_EQ(CurrentMapIndex, 1);
}

}  // namespace
}  // namespace qv
