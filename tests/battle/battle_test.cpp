/*
 * Plays battles against the fixture's fake windows and small catalogues, then compares state,
 * roster, inventory and message text. Some tests let RunToEnd play everything. Others step to
 * kBattleStateSchedule, overwrite timers, pending damage or conditions, and call ScheduleNextTurn,
 * ApplySequenceResults or ShowBattleResults directly. The battle lives in global arrays which the
 * fixture resets, so roster and catalogue changes must follow its constructor, and roster changes
 * must also follow MakeParty. The final tests cover reading stage pictures and setting camera
 * modes.
 */
#include <gtest/gtest.h>

#include "battle/formulas.h"
#include "battle/outcome.h"
#include "battle/stage.h"
#include "battle_fixture.h"
#include "support/bmp_bytes.h"
#include "platform/sjis.h"

namespace qv {
namespace {

using test::BattleFixture;
using test::PlayerCommand;

// Message text is Shift-JIS while the expected strings here are UTF-8, so it is converted before
// searching.
std::string Utf8(const std::string& sjis) { return platform::SjisToUtf8Lossy(sjis); }

// Plays a full battle of two members against three weak monsters with the default command,
// attacking enemy 0, and checks each place a reward ends up.
TEST(BattleRun, AttacksWinAndTheRewardsReachTheParty) {
    BattleFixture f;
    f.MakeParty(2);
    f.Begin(3);
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 1);
    EXPECT_EQ(BattleState, kBattleStateStart);
    EXPECT_EQ(Gold, 21);  // three times 7
    // All three monsters offer item 3 at chance 100, yet a battle hands over a single drop.
    EXPECT_EQ(GetItemCount(3), 1);
    EXPECT_GT(f.command.shown, 0);
    EXPECT_GT(f.command.polls, 0);  // the window was polled while it was open
    // 40 experience per monster, at 2^(-4/5) for a level 1 monster against level 5 members.
    const int each = int(40.0 * LevelFactorA[1] / LevelFactorA[5]);
    // The share is cut to a whole number per monster before adding: 22.97 becomes 22, and 3 x 22 =
    // 66. Both members get the full amount; it isn't split between them.
    EXPECT_EQ(CharacterRoster[0].exp, 3 * each);
    EXPECT_EQ(CharacterRoster[1].exp, 3 * each);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    const std::string text = Utf8(f.messages.shown[0]);
    EXPECT_NE(text.find("\\f0001\\n\\n経験値 +" + std::to_string(3 * each) + "\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\\n21Ｇを手に入れた。\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("「Potion」を手に入れた。\\z77\\n"), std::string::npos) << text;
    EXPECT_EQ(f.view.entered, 1);
    EXPECT_EQ(f.view.returned, 1);
    EXPECT_EQ(f.frame.partyInput, 0);  // disabled at the start, enabled again at the end
    EXPECT_EQ(EnemyCount, 0);
}

// The same defeat is played twice: it sets the outcome flag to 2, or to 0 when the formation lets
// the story continue.
TEST(BattleRun, DefendingAgainstAStrongEnemyLoses) {
    for (int continues : {0, 1}) {
        BattleFixture f;
        // Index 1 is formation 2, as ids start at 1. It is set before Begin reads the formation.
        FormationCatalogue[1].defeatContinues = continues;
        f.command.player = [](int) { return PlayerCommand{kActionDefend, 0, 0, 0}; };
        f.Begin(2);
        ASSERT_TRUE(f.RunUntil(kBattleStateSchedule));
        // The fixture's monsters are given no attack values, so they go straight into the battler
        // once the set-up has filled it.
        EnemyBattlers[0].combat[kAtk] = 3000;
        EnemyBattlers[0].combat[kArt] = 3000;
        ASSERT_TRUE(f.RunToEnd());
        EXPECT_EQ(GetFlag(kFlagBattleOutcome), continues ? 0 : 2);
        EXPECT_FALSE(f.view.clickWait);
    }
}

TEST(BattleRun, FleeingEndsTheBattleUnlessEscapeIsForbidden) {
    BattleFixture f;
    f.MakeParty(2);
    f.command.player = [](int) { return PlayerCommand{kActionFlee, 0, 0, 0xFFFF}; };
    f.Begin(2);
    ASSERT_TRUE(f.RunUntil(kBattleStateSchedule));
    // Zeroed after the set-up, and in the roster alone, so the battler can still act; the escape
    // must bring the roster value back to at least 1.
    CharacterRoster[1].hp = 0;
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 0);
    EXPECT_EQ(Gold, 0);
    EXPECT_GE(CharacterRoster[0].hp, 1);
    EXPECT_GE(CharacterRoster[1].hp, 1);

    // f is still alive, but g's constructor resets the globals they share, so f must not be
    // stepped from here on.
    BattleFixture g;
    g.command.player = [](int) { return PlayerCommand{kActionFlee, 0, 0, 0xFFFF}; };
    // Has to follow the constructor, which sets it to 0. Any non-zero value such as 3 is expected
    // to be kept as 1.
    GameBattlePort().SetEscapeForbidden(3);
    EXPECT_EQ(EscapeForbidden, 1);
    g.Begin(1);
    // Goes past the command first. Waiting for Schedule straight away would stop before the flight
    // was even tried.
    ASSERT_TRUE(g.RunUntil(kBattleStateApply));
    g.RunUntil(kBattleStateSchedule);
    EXPECT_EQ(BattleState, kBattleStateSchedule);  // the flight failed; the battle goes on
    EXPECT_NE(PartyBattlers[0].condition, kConditionFled);
    // The refused flight still uses up the turn, and the member counts as defending.
    EXPECT_EQ(PartyBattlers[0].defending, 1);
}

// Neither everyone down nor everyone fled: the mix has to count as an escape, not a defeat. The
// conditions are planted as pending and applied in one pass.
TEST(BattleRun, OneKnockedOutAndOneFledIsAnEscape) {
    BattleFixture f;
    f.MakeParty(2);
    f.Begin(1);
    ASSERT_TRUE(f.RunUntil(kBattleStateSchedule));
    PartyBattlers[0].pendingCondition = kConditionKnockedOut;
    PartyBattlers[1].pendingCondition = kConditionFled;
    PartyBattlers[0].hp = 0;
    BattleState = kBattleStateApply;
    ApplySequenceResults();
    EXPECT_EQ(BattleState, kBattleStateEscaped);
    // Called directly instead of through Step; it sets the outcome and gives the knocked-out
    // member 1 hp.
    RunEscaped();
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 0);
    EXPECT_EQ(CharacterRoster[0].hp, 1);
}

TEST(BattleRun, ASixMemberPartyFightsWithItsFirstFour) {
    BattleFixture f;
    f.MakeParty(6);
    f.Begin(1);
    f.RunUntil(kBattleStateSchedule);
    EXPECT_EQ(BattlePartyCount, 4);
    EXPECT_EQ(BattlePartyCharacters[3].id, 3);
    // Four members stand 12 apart from 96: slot 0 at 108, slot 3 at 96 + 4 x 12 = 144.
    EXPECT_EQ(PartyPlacements[0].homeX, 96 + 12);
    EXPECT_EQ(PartyPlacements[3].homeX, 96 + 48);
    EXPECT_EQ(PartyPlacements[0].homeY, 144);
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 1);
}

TEST(BattleScheduler, LowerSlotFirstAndEnemiesOnlyAfterTheParty) {
    BattleFixture f;
    f.MakeParty(3);
    f.Begin(3);
    f.RunUntil(kBattleStateSchedule);
    // Everyone is parked at 50, so just the timers set below zero afterwards are due.
    for (auto& b : PartyBattlers) b.turnTimer = 50;
    for (auto& b : EnemyBattlers) b.turnTimer = 50;
    PartyBattlers[2].turnTimer = -1;
    PartyBattlers[1].turnTimer = -1;
    // Much further below zero than the members at -1, yet it must wait. Of the two tied members,
    // slot 1 goes before slot 2.
    EnemyBattlers[0].turnTimer = -100;
    PartyBattlers[1].combat[kSpd] = 2000;
    ScheduleNextTurn();
    EXPECT_EQ(CurrentAction.actorSide, kSideParty);
    EXPECT_EQ(CurrentAction.actorIndex, 1);
    EXPECT_EQ(PartyBattlers[1].turnTimer, 200);  // 1500 - 2000, clamped
    EXPECT_EQ(BattleState, kBattleStateCommand);

    // Nobody is below zero now, so the timers must first run down: member 2 goes from 15 to -5,
    // enemy 0 from 30 to 10 and enemy 1 from 10 to -10.
    PartyBattlers[2].turnTimer = 15;
    PartyBattlers[2].combat[kSpd] = -900;
    EnemyBattlers[0].turnTimer = 30;
    EnemyBattlers[1].turnTimer = 10;
    ScheduleNextTurn();
    // One pass of 20 takes both below 0: the member acts, the enemy further below waits.
    EXPECT_EQ(CurrentAction.actorSide, kSideParty);
    EXPECT_EQ(CurrentAction.actorIndex, 2);
    EXPECT_EQ(PartyBattlers[2].turnTimer, 2000);  // 1500 + 900, clamped
    EXPECT_EQ(EnemyBattlers[1].turnTimer, -10);

    // With no member due, the waiting enemy gets its turn. It goes straight to Build, since only
    // members are asked for a command.
    for (auto& b : PartyBattlers) b.turnTimer = 500;
    EnemyBattlers[1].turnTimer = -1;
    ScheduleNextTurn();
    EXPECT_EQ(CurrentAction.actorSide, kSideEnemy);
    EXPECT_EQ(CurrentAction.actorIndex, 1);
    EXPECT_EQ(BattleState, kBattleStateBuild);

    // A sleeping member loses the turn; knocked-out members still count down.
    for (auto& b : PartyBattlers) b.turnTimer = 500;
    for (auto& b : EnemyBattlers) b.turnTimer = 500;
    PartyBattlers[0].turnTimer = -1;
    PartyBattlers[0].condition = kConditionSleep;
    // No duration is left, so the sleep and its label end on this turn. The turn is still spent:
    // the state stays at Schedule instead of moving to Command.
    PartyBattlers[0].duration = 0;
    PartyConditionLabels[0].visible = 1;
    ScheduleNextTurn();
    EXPECT_EQ(BattleState, kBattleStateSchedule);
    EXPECT_EQ(PartyBattlers[0].condition, kConditionNone);
    EXPECT_FALSE(IsVisible(PartyConditionLabels[0]));
}

TEST(BattleResults, RemovalGivesGoldExperienceAndDrops) {
    BattleFixture f;
    f.MakeParty(2);
    CharacterRoster[0].level = 11;  // enemy 10 levels below
    f.Begin(1);
    f.RunUntil(kBattleStateSchedule);
    // Levels are changed in the battle's copies to put member 1 ten below the enemy and member 0
    // ten above it. Member 0 gets 2^(-10/5) = 1/4 of the 40. For member 1 the plain power would be
    // 4, but the expected factor is 2.
    BattlePartyCharacters[1].level = 1;
    PartyBattlers[1].level = 1;
    EnemyBattlers[0].level = 11;
    PartyBattlers[0].level = 21;
    EnemyBattlers[0].pendingDamage = 9999;
    // An empty action, so nothing left from the scheduler takes part in the results.
    CurrentAction = BattleAction{};
    ApplySequenceResults();
    EXPECT_EQ(BattleState, kBattleStateVictory);
    EXPECT_EQ(RewardExp[0], 10);  // 40 / 4
    EXPECT_EQ(RewardExp[1], 80);  // 40 x 2
    EXPECT_EQ(RewardGold, 7);
    EXPECT_EQ(RewardItem, 3);
    EXPECT_EQ(EnemyCount, 0);
}

TEST(BattleResults, AFleeingEnemyLeavesNothingAndHealsStopAtTheMaximum) {
    BattleFixture f;
    f.Begin(3);
    f.RunUntil(kBattleStateSchedule);
    EnemyBattlers[1].pendingCondition = kConditionFled;
    const int secondMonster = EnemyCharacters[2].id;
    // Negative damage heals: 100 + 50 must stop at the maximum of 100.
    PartyBattlers[0].pendingDamage = -50;
    // All three enemies are monster 1, so the id can't tell them apart. The 1 hp marks slot 2,
    // which must turn up in slot 1 once the gap closes.
    EnemyBattlers[2].hp = 1;
    CurrentAction = BattleAction{};
    ApplySequenceResults();
    EXPECT_EQ(RewardGold, 0);
    EXPECT_EQ(RewardExp[0], 0);
    EXPECT_EQ(EnemyCount, 2);
    EXPECT_EQ(EnemyCharacters[1].id, secondMonster);
    EXPECT_EQ(EnemyBattlers[1].hp, 1);
    EXPECT_EQ(PartyBattlers[0].hp, PartyBattlers[0].maxHp);
    EXPECT_EQ(CharacterRoster[0].hp, 100);
    EXPECT_EQ(BattleState, kBattleStateSchedule);
}

TEST(BattleResults, ACallForHelpBringsAnotherOfTheCaller) {
    BattleFixture f;
    f.Begin(1);
    f.RunUntil(kBattleStateSchedule);
    // Enemy slot 0 is the caller; the newcomer takes the next free slot with the same monster id.
    CurrentAction = BattleAction{kSideEnemy, 0, kActionSpecial, kSpecialCallForHelp, kSideParty, 0, 0};
    ApplySequenceResults();
    EXPECT_EQ(EnemyCount, 2);
    EXPECT_EQ(EnemyCharacters[1].id, 1);
    // The caller gone: nobody answers.
    EnemyBattlers[0].pendingCondition = kConditionKnockedOut;
    EnemyBattlers[1].pendingCondition = kConditionKnockedOut;
    // CurrentAction still holds the call, so this pass removes the caller and meets its call
    // together. A count of 0 shows that nobody came.
    ApplySequenceResults();
    EXPECT_EQ(EnemyCount, 0);
}

TEST(BattleResults, LevelsAndProficiencyMessages) {
    BattleFixture f;
    f.MakeParty(2);
    // Lowered from 100 so that the 30 experience below is enough for a level.
    CharacterRoster[0].expNext = 10;
    CharacterRoster[1].expNext = 10;
    f.Begin(1);
    f.RunUntil(kBattleStateSchedule);
    // The gains are picked around limits: 695 to 705 passes 700 and is told, 795 to 805 passes 800
    // and is not, and 995 + 10 stops at 999.
    PartyBattlers[0].magic[1] = 695;
    PartyBattlers[0].magicGain[1] = 10;
    PartyBattlers[1].magic[1] = 795;
    PartyBattlers[1].magicGain[1] = 10;
    PartyBattlers[1].weapon[0] = 995;
    PartyBattlers[1].weaponGain[0] = 10;
    // Rewards are set by hand, with the state put to Victory below, so no fight is needed and the
    // amounts are known.
    RewardExp = {30, 30, 0, 0};
    RewardGold = 5;
    RewardItem = 3;
    SetItemCount(3, 100);
    BattleState = kBattleStateVictory;
    ShowBattleResults();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    const std::string text = Utf8(f.messages.shown[0]);
    EXPECT_EQ(CharacterRoster[0].magic[1], 705);
    EXPECT_EQ(CharacterRoster[1].magic[1], 805);
    EXPECT_EQ(CharacterRoster[1].weapon[0], 999);
    const std::string fire = "火系の魔法レベルが上がりました。\\z93\\n";
    ASSERT_NE(text.find(fire), std::string::npos) << text;
    EXPECT_EQ(text.find(fire, text.find(fire) + 1), std::string::npos);  // not for 795 to 805
    // Both members rise, and their texts differ: the first heading is followed by codes, the
    // second directly by the HP line.
    const size_t first = text.find("\\nレベルアップ！\\x00\\z79\\n");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find("\\nレベルアップ！\\nHP", first + 1), std::string::npos) << text;
    EXPECT_NE(text.find("STR"), std::string::npos);
    EXPECT_GT(CharacterRoster[0].level, 5);
    // Owned 100 times: the drop is lost and only the gold is told.
    EXPECT_EQ(GetItemCount(3), 100);
    EXPECT_EQ(text.find("Potion"), std::string::npos);
    EXPECT_NE(text.find("\\n\\n5Ｇを手に入れた。\\n"), std::string::npos) << text;
    EXPECT_EQ(Gold, 5);
    ShowBattleResults();  // the message is read
    EXPECT_EQ(BattleState, kBattleStateEnd);
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 1);
}

// Formation 4 has the same weak monster as formation 1, so the missing gold, experience and
// message come from its noRewards value.
TEST(BattleResults, NoRewardsStillWinsSilently) {
    BattleFixture f;
    f.Begin(4);
    ASSERT_TRUE(f.RunToEnd());
    EXPECT_EQ(GetFlag(kFlagBattleOutcome), 1);
    EXPECT_TRUE(f.messages.shown.empty());
    EXPECT_EQ(Gold, 0);
    EXPECT_EQ(CharacterRoster[0].exp, 0);
}

TEST(BattleResults, KnockedOutMembersKeepOneHp) {
    BattleFixture f;
    f.MakeParty(2);
    f.Begin(1);
    f.RunUntil(kBattleStateSchedule);
    // 500 against 100 hp on both sides in one pass: the enemy falls too, so member 0 still wins.
    // Member 1 stays at 0 in the roster until the results are shown.
    PartyBattlers[1].pendingDamage = 500;
    EnemyBattlers[0].pendingDamage = 500;
    CurrentAction = BattleAction{};
    ApplySequenceResults();
    EXPECT_EQ(PartyBattlers[1].condition, kConditionKnockedOut);
    EXPECT_EQ(PartyPlacements[1].variant, kVariantKnockedOut);
    EXPECT_EQ(CharacterRoster[1].hp, 0);
    ShowBattleResults();
    EXPECT_EQ(CharacterRoster[1].hp, 1);
    // at(0) throws when no message was shown, which fails the test instead of reading an empty
    // vector.
    EXPECT_EQ(Utf8(f.messages.shown.at(0)).find("\\f0101"), std::string::npos);
}

TEST(BattleStage, PicturesAreReadWithinTheirFiles) {
    // A 4 x 3 picture; stored row k (bottom first) holds 10 k + x + 1.
    std::vector<uint8_t> file = test::BmpBytes({.width = 4, .height = 3});
    // Filled with a value the picture doesn't hold, so bytes left unwritten would stand out.
    std::vector<uint8_t> out(12, 0xEE);
    ReadStagePicture(file, 4, 3, out);
    EXPECT_EQ(out[0], 21);  // top row = last stored
    EXPECT_EQ(out[8], 1);
    // Leaves the six stored bytes 1 2 3 4 11 12. The bottom row is whole, the middle one becomes
    // 11 12 0 0 and the top one zeros, although out still held the full picture.
    file.resize(file.size() - 6);  // only one and a half rows
    ReadStagePicture(file, 4, 3, out);
    EXPECT_EQ(out[8], 1);
    EXPECT_EQ(out[4], 11);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(out[0], 0);
    for (int i = 0; i < 4; ++i) file[size_t(10 + i)] = 0xF0;  // offset past the end
    ReadStagePicture(file, 4, 3, out);
    EXPECT_EQ(out[8], 0);
    ReadStagePicture(std::vector<uint8_t>(5), 4, 3, out);  // no header
    EXPECT_EQ(out[0], 0);
}

// Setting a mode writes the target view, with distances in 16.16: 96 << 16 is 96 units.
TEST(BattleCamera, ModesSetTheTargetView) {
    BattleFixture f;
    GameBattlePort().SetCameraMode(3);
    EXPECT_EQ(GameBattlePort().CameraMode(), 3);
    EXPECT_EQ(BattleCameraTarget.yaw, 224);
    EXPECT_EQ(BattleCameraTarget.pitch, 18);
    EXPECT_EQ(BattleCameraTarget.distance, 96 << 16);
    GameBattlePort().SetCameraMode(5);
    EXPECT_EQ(GameBattlePort().CameraMode(), 5);
    BattleCameraDefault = BattleCamera{1, 2, 3, 4, 5, 6, 7};
    // 9 is no known mode and falls back to 0, which takes the default view but puts 320 << 16 in
    // the last field instead of the 7.
    GameBattlePort().SetCameraMode(9);
    EXPECT_EQ(GameBattlePort().CameraMode(), 0);
    EXPECT_EQ(BattleCameraTarget, (BattleCamera{1, 2, 3, 4, 5, 6, 320 << 16}));
}

}  // namespace
}  // namespace qv
