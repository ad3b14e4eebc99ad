/*
 * Runs a battle as a state machine, one step per tick, with BattleState choosing the step. A turn
 * goes from scheduling to command input, if a party member may choose, then to building, playing
 * and applying the action, and back to scheduling until one side is out of the fight.
 * CurrentAction carries the turn along: the scheduler enters the actor, command input or the state
 * and enemy AI enter the action, and the builders turn it into sequence commands. Damage and
 * conditions wait in the battlers' pending fields until the apply step settles them and picks the
 * next turn or an ending.
 */
#include "battle/state.h"

#include <algorithm>

#include "battle/battle.h"
#include "battle/battle_display.h"
#include "battle/enemy_ai.h"
#include "battle/formulas.h"
#include "battle/outcome.h"
#include "battle/records.h"
#include "battle/sequence.h"
#include "battle/stage.h"
#include "battle/build_attack.h"
#include "battle/build_item.h"
#include "battle/build_special.h"
#include "battle/build_spell.h"
#include "engine/music.h"
#include "engine/sound.h"
#include "field/main_frame.h"
#include "field/party_display.h"
#include "field/state.h"
#include "field/variables.h"
#include "platform/clock.h"
#include "platform/rand.h"

namespace qv {

int32_t BattleState = kBattleStateStart;
int32_t DefeatShown = 0;
uint32_t DefeatStartTime = 0;
std::array<int32_t, 4> PartyIdList{};
std::array<int32_t, 5> EnemyIdList{};

namespace {

// Whole units to 16.16 fixed point: Units(128) is 8388608. The shift is done unsigned so that a
// negative value does not shift a signed number.
constexpr int32_t Units(int32_t v) { return int32_t(uint32_t(v) << 16); }
constexpr int kDefeatWaitMs = 15000;
// The opening's walk-in is waited for frame by frame; a frame update that never brings everyone
// home must not hold the game for ever.
constexpr int kOpeningFrameLimit = 20000;

// The automatic camera's views between actions.
void SetAutoCamera(int32_t yaw) {
    // In the other modes the view is fixed or follows a model, so the turn must not pull it away.
    if (CameraMode != 0) return;
    // Starting from a copy keeps the target's focal, the one field not set below. The default gets
    // the same view, so a return to automatic mode lands on the current turn's view.
    BattleCamera c = BattleCameraTarget;
    c.x = Units(128);
    c.y = Units(128);
    c.z = Units(12);
    c.yaw = yaw;
    c.pitch = 0;
    c.distance = Units(80);
    BattleCameraTarget = c;
    BattleCameraDefault = c;
}

void HideAllPopupLabels() {
    for (auto& l : PartyPopupLabels) SetVisible(l, false);
    for (auto& l : EnemyPopupLabels) SetVisible(l, false);
}

// Fled and knocked out both mean out of the fight, but only a knocked-out enemy pays rewards.
bool IsOut(const Battler& b) { return b.condition == kConditionKnockedOut || b.condition == kConditionFled; }

int PartyCountNow() { return SideCount(kSideParty); }
int EnemyCountNow() { return SideCount(kSideEnemy); }

}  // namespace

void RefreshParameterWindow(int slot) {
    if (slot < 0 || slot >= kMaxBattleParty) return;
    if (ParameterDisplay* p = GetParameterDisplay(slot)) p->SetCharacter(BattlePartyCharacters[size_t(slot)].id);
}

// The order matters: battler into battle record, that record into the roster, then the window.
// Each copy reads what the one before it wrote. A character without a roster record keeps only the
// battle copy.
void CopyMemberBack(int k) {
    if (k < 0 || k >= kMaxBattleParty) return;
    BattlerToCharacter(BattlePartyCharacters[size_t(k)], PartyBattlers[size_t(k)]);
    if (CharacterRecord* r = RosterRecord(BattlePartyCharacters[size_t(k)].id)) *r = BattlePartyCharacters[size_t(k)];
    RefreshParameterWindow(k);
}

void RestoreMembersAfterBattle() {
    for (int k = 0; k < PartyCountNow(); ++k) {
        Battler& b = PartyBattlers[size_t(k)];
        // Raised before the copies, so a member knocked out at 0 HP leaves the battle with 1 HP in
        // both the battle record and the roster.
        b.hp = std::max<int16_t>(b.hp, 1);
        BattlerToCharacter(BattlePartyCharacters[size_t(k)], b);
        const int id = BattlePartyCharacters[size_t(k)].id;
        if (CharacterRecord* r = RosterRecord(id)) *r = BattlePartyCharacters[size_t(k)];
        // Works from the id alone, so it comes after the roster copy.
        RecomputeCharacterTotals(id);
        RefreshParameterWindow(k);
    }
}

void RunBattleOpening() {
    // In automatic mode the target is made equal to the current camera, so there is nothing to
    // ease toward while the picture fades in.
    BattleCameraCurrent = BattleCamera{Units(128), Units(128), Units(12), 128, 0, Units(80), Units(320)};
    if (CameraMode == 0) BattleCameraTarget = BattleCameraCurrent;
    UpdateBattleFrame(0);

    // The returned time is dropped, so the loading time before this point does not swallow the
    // fade in its first step.
    TickFrameClock();
    BattleViewDisplay* view = GetBattleViewDisplay();
    int w = 255;
    do {
        // Half the elapsed time plus one: 16 units take 9 off, from 255 to 246. The added one lets
        // the loop finish even when the clock has not moved, and the fade stops at 1, not 0.
        w -= std::max<int>(int(TickFrameClock() / 2) + 1, 1);
        w = std::max(w, 1);
        if (view) view->SetFadeColour(0, 0, 0, w);
    } while (w != 1);
    if (view) view->SetFadeColour(0, 0, 0, 1);

    // Drops the time spent since the last fade step, so the walk-in does not begin with a jump.
    TickFrameClock();
    for (int frame = 0; frame < kOpeningFrameLimit; ++frame) {
        // Tested before the update, so a field already at home draws no extra frame. Reaching the
        // frame limit starts the first turn just the same.
        bool moving = false;
        for (int k = 0; k < PartyCountNow(); ++k) moving |= PartyBattlers[size_t(k)].moveState != kMoveHome;
        for (int j = 0; j < EnemyCountNow(); ++j) moving |= EnemyBattlers[size_t(j)].moveState != kMoveHome;
        if (!moving) break;
        UpdateBattleFrame(TickFrameClock());
    }
    BattleState = kBattleStateSchedule;
}

namespace {

void StartCommandInput(int actor) {
    // The lists are globals, so the spans handed to the window stay valid after this function
    // returns. All slots are filled, but only the occupied ones are passed on.
    for (int k = 0; k < kMaxBattleParty; ++k) PartyIdList[size_t(k)] = BattlePartyCharacters[size_t(k)].id;
    for (int j = 0; j < kMaxEnemies; ++j) EnemyIdList[size_t(j)] = EnemyCharacters[size_t(j)].id;
    const BattleAction& r = RememberedCommands[size_t(actor)];
    if (BattleCommandDisplay* cmd = GetBattleCommandDisplay()) {
        cmd->SetupCommand(std::span<const int32_t>(PartyIdList).first(size_t(PartyCountNow())),
                          std::span<const int32_t>(EnemyIdList).first(size_t(EnemyCountNow())),
                          BattlePartyCharacters[size_t(actor)]);
        // The member's last command is offered as the starting choice. The window counts sides as
        // 1 for enemies and 0 for the party; PollBattleCommand translates back.
        cmd->StartCommand(r.type, r.parameter, r.targetSide == kSideEnemy ? 1 : 0, r.targetIndex);
        cmd->ShowCommand();
    }
    // The target marks; only live battlers own a label texture.
    for (int k = 0; k < PartyCountNow(); ++k) MakePopupLabel(PartyPopupLabels[size_t(k)], 1, 1, "    ", " <> ");
    for (int j = 0; j < EnemyCountNow(); ++j) MakePopupLabel(EnemyPopupLabels[size_t(j)], 1, 1, "    ", " <> ");
    BattleState = kBattleStateCommand;
    SetAutoCamera(192);
}

// ended is the result of CountDownStatus: nonzero when the condition has just run out.
void HideConditionLabelIf(int ended, SceneObject& label) {
    if (ended) SetVisible(label, false);
}

}  // namespace

// Gives the turn to the first battler with a timer below zero, party before enemies and lower
// slots first. If nobody is ready, all timers drop by 20 and the search repeats within this same
// call, so no real time passes. A timer of 1300 is at 0 after 65 rounds, which is not yet ready,
// and at -20 after 66.
void ScheduleNextTurn() {
    const int party = PartyCountNow(), enemies = EnemyCountNow();
    for (int k = 0; k < party; ++k) {
        // Cleared for everyone, so nothing left from the last action can be settled a second time.
        PartyBattlers[size_t(k)].pendingDamage = 0;
        PartyBattlers[size_t(k)].pendingCondition = kNoPendingCondition;
        SetVisible(PartyPopupLabels[size_t(k)], false);
    }
    for (int j = 0; j < enemies; ++j) {
        EnemyBattlers[size_t(j)].pendingDamage = 0;
        EnemyBattlers[size_t(j)].pendingCondition = kNoPendingCondition;
        SetVisible(EnemyPopupLabels[size_t(j)], false);
    }
    // With no battlers no timer could ever fall below zero, and the search below would not end.
    if (party + enemies == 0) {
        BattleState = kBattleStateEnd;
        return;
    }

    int32_t side = kSideParty;
    int actor = -1;
    for (;;) {
        for (int k = 0; k < party && actor < 0; ++k)
            if (PartyBattlers[size_t(k)].turnTimer < 0) actor = k;
        if (actor < 0) {
            for (int j = 0; j < enemies && actor < 0; ++j)
                if (EnemyBattlers[size_t(j)].turnTimer < 0) {
                    actor = j;
                    side = kSideEnemy;
                }
        }
        if (actor >= 0) break;
        for (int k = 0; k < party; ++k) PartyBattlers[size_t(k)].turnTimer -= 20;
        for (int j = 0; j < enemies; ++j) EnemyBattlers[size_t(j)].turnTimer -= 20;
    }

    Battler& b = *BattlerOf(side, actor);
    // Speed 200 gives a wait of 1300; speed 1300 or more gives the shortest, 200. The timer is
    // replaced, not added to, so the amount it fell below zero is not carried over.
    b.turnTimer = std::clamp(1500 - b.combat[kSpd], 200, 2000);
    // Counted before the condition is looked at, so turns lost to sleep or a knock-out count too,
    // on either side.
    if (SpecialEffect == 106) SpecialEffectUses += 1;

    CurrentAction.actorIndex = actor;
    CurrentAction.sequencePosition = 0;
    CurrentAction.actorSide = side;

    if (side == kSideParty) {
        SceneObject& label = PartyConditionLabels[size_t(actor)];
        switch (b.condition) {
        case kConditionSleep:
        case kConditionStone:
        case kConditionParalysis:
            // The turn is lost but still shortens the condition. The timer is already reset, so
            // the next tick does not pick this member again at once.
            HideConditionLabelIf(CountDownStatus(b), label);
            BattleState = kBattleStateSchedule;
            return;
        case kConditionConfusion:
        case kConditionBerserk:
            // The action is chosen before the countdown. If the condition ends on this very turn,
            // the member gets the command window instead, and the confirmed command overwrites the
            // choice made here.
            ChooseStateAction(CurrentAction);
            if (CountDownStatus(b)) {
                SetVisible(label, false);
                StartCommandInput(actor);
            } else {
                BattleState = kBattleStateBuild;
            }
            return;
        case kConditionSilence:
            // A silenced member still chooses a command; this step puts no limit on which one.
            HideConditionLabelIf(CountDownStatus(b), label);
            StartCommandInput(actor);
            return;
        case kConditionFled:
        // Members who are out keep their slot and timer, so their turns come up and are passed
        // over here.
        case kConditionKnockedOut: BattleState = kBattleStateSchedule; return;
        default: StartCommandInput(actor); return;
        }
    }

    SceneObject& label = EnemyConditionLabels[size_t(actor)];
    switch (b.condition) {
    case kConditionSleep:
    case kConditionStone:
    case kConditionParalysis:
        HideConditionLabelIf(CountDownStatus(b), label);
        BattleState = kBattleStateSchedule;
        return;
    case kConditionFled:
    case kConditionKnockedOut: BattleState = kBattleStateSchedule; return;
    case kConditionConfusion:
    case kConditionBerserk:
    // These enemies still act. The countdown runs first, so ChooseEnemyAction sees the condition
    // as it stands afterwards.
    case kConditionSilence: HideConditionLabelIf(CountDownStatus(b), label); break;
    default: break;
    }
    ChooseEnemyAction(CurrentAction);
    BattleState = kBattleStateBuild;
    SetAutoCamera(64);
}

// Called every tick in the command state. While the choice is open it marks the target pointed at
// and draws a frame; once the choice is made it stores the command and moves on to building.
void PollBattleCommand() {
    BattleCommandDisplay* cmd = GetBattleCommandDisplay();
    if (cmd && cmd->IsCommandPending()) {
        const auto [type, parameter, side, target] = cmd->GetCommand();
        // Only the target follows the open choice; type and parameter are taken when the command
        // is confirmed.
        CurrentAction.targetIndex = target;
        CurrentAction.targetSide = side == 1 ? kSideEnemy : kSideParty;
        HideAllPopupLabels();
        if (side == 0 || side == 1) {
            auto labels = side == 1 ? std::span<SceneObject>(EnemyPopupLabels).first(size_t(EnemyCountNow()))
                                    : std::span<SceneObject>(PartyPopupLabels).first(size_t(PartyCountNow()));
            // A whole-side target marks every occupied slot. A single index is checked against the
            // occupied slots first, so a bad one marks nobody.
            if (target == kWholeSide) {
                for (auto& l : labels) SetVisible(l, true);
            } else if (target >= 0 && size_t(target) < labels.size()) {
                SetVisible(labels[size_t(target)], true);
            }
        }
        UpdateBattleFrame(TickFrameClock());
        // The marks are on only for the frame just drawn, so none is left over when the target
        // changes or the choice ends.
        HideAllPopupLabels();
        return;
    }
    const int actor = std::clamp(CurrentAction.actorIndex, 0, kMaxBattleParty - 1);
    // No window to ask (a run without windows): the member attacks the first enemy.
    const auto [type, parameter, side, target] = cmd ? cmd->GetCommand() : CommandResult{kActionAttack, 0, 1, 0};
    CurrentAction.type = type;
    CurrentAction.parameter = parameter;
    CurrentAction.targetSide = side == 1 ? kSideEnemy : kSideParty;
    CurrentAction.targetIndex = target;
    // Saved with the target as chosen, before the range check below can change it, so the window
    // can offer the same choice next time.
    RememberedCommands[size_t(actor)] = CurrentAction;
    HideAllPopupLabels();
    // An index past the side's present count falls back to the first battler: 3 against two
    // enemies becomes 0.
    if (target < 0 || target >= SideCount(CurrentAction.targetSide)) CurrentAction.targetIndex = 0;
    BattleState = kBattleStateBuild;
}

namespace {

// The high 16 bits of the parameter pick the mask: 196613 is 3 * 65536 + 5, so case 3 sets it to
// 1. Any value outside 1 to 5 leaves the previous mask in place.
void SetElementTint(int32_t parameter) {
    switch (parameter >> 16) {
    case 1: ElementTintMask = 7; break;
    case 2: ElementTintMask = 2; break;
    case 3: ElementTintMask = 1; break;
    case 4: ElementTintMask = 4; break;
    case 5: ElementTintMask = 0; break;
    default: break;
    }
}

// Defending takes effect while building; the sequence has nothing to show and only ends.
void BuildDefend(Battler& b) {
    b.frontRow = 0;
    b.defending = 1;
    AppendSequenceCommand(-1, SeqEnd);
}

// The guard and the step out of the front row apply whether or not the escape works.
// EscapeForbidden holds back the party only; a fleeing enemy takes the walking branch regardless.
void BuildFlee(int32_t side, int a, Battler& b) {
    b.frontRow = 0;
    b.defending = 1;
    AppendSequenceCommand(0, SeqNop);
    if (side == kSideParty && EscapeForbidden) {
        if (SceneObject* label = BattleObject(side + kKindPopupLabel, a)) MakePopupLabel(*label, 0, 2, "    ", "MISS");
        AppendSequenceCommand(-1, SeqShow, side + kKindPopupLabel, a, 1);
        AppendSequenceCommand(-1, SeqSetModel, side, a, kVariantIdle);
    } else {
        const bool party = side == kSideParty;
        const int32_t yaw = party ? 64 : 192;
        const int32_t ty = party ? Units(192) : Units(64);
        // Left pending so that the battler can still be shown walking off; it counts as fled only
        // once the results are applied. The party leaves toward y 192, enemies toward y 64.
        b.pendingCondition = kConditionFled;
        AppendSequenceCommand(-1, SeqCameraTarget, 0, 0, Units(128), Units(128), Units(12), yaw, 2, Units(96));
        AppendSequenceCommand(-1, SeqSetModel, side, a, kVariantMoving);
        AppendSequenceCommand(-1, SeqTurnTo, side, a, yaw);
        AppendSequenceCommand(-1, SeqWalkTo, side, a, Units(128), ty, 0);
        AppendSequenceCommand(-1, SeqWaitArrived2, side, a, 1);
        // Model and shadow are separate objects, and both are hidden only after the wait for
        // arrival.
        AppendSequenceCommand(-1, SeqShow, side, a, 0);
        AppendSequenceCommand(-1, SeqShow, side + kKindShadow, a, 0);
    }
    AppendSequenceCommand(-1, SeqWait, 0, 0, 60);
    AppendSequenceCommand(-1, SeqEnd);
}

}  // namespace

// Empties the old sequence and lets the builder for the action's type fill it. Items and defending
// exist only for the party, specials only for enemies.
void BuildActionSequence() {
    ClearBattleSequence();
    const BattleAction& a = CurrentAction;
    Battler* actor = BattlerOf(a.actorSide, a.actorIndex);
    if (actor && a.actorSide == kSideParty) {
        switch (a.type) {
        case kActionAttack: BuildPartyAttackSequence(); break;
        case kActionMagic:
            SetElementTint(a.parameter);
            BuildSpellSequence();
            break;
        case kActionItem: BuildItemSequence(); break;
        case kActionDefend: BuildDefend(*actor); break;
        case kActionFlee: BuildFlee(a.actorSide, a.actorIndex, *actor); break;
        default: break;
        }
    } else if (actor) {
        switch (a.type) {
        case kActionAttack: BuildEnemyAttackSequence(); break;
        case kActionMagic:
            SetElementTint(a.parameter);
            BuildSpellSequence();
            break;
        case kActionFlee: BuildFlee(a.actorSide, a.actorIndex, *actor); break;
        case kActionSpecial: BuildSpecialSequence(); break;
        default: break;
        }
    }
    // Builders may have added an end already. This one covers an unknown actor or an action type
    // with no builder, so the player still finds an end.
    AppendSequenceCommand(-1, SeqEnd);
    BattleState = kBattleStatePlay;
}

namespace {

// Settles one battler in a fixed order: damage, knock-out, upper limit, condition, then model. The
// slot must be occupied, since its placement and model are used without a null test.
void SettleBattler(Battler& b, int32_t side, int index) {
    if (b.pendingDamage != 0) {
        // Negative damage heals: 40 HP with -30 pending becomes 70, then is cut to maxHp below.
        b.hp = Wrap16(b.hp - b.pendingDamage);
        b.pendingDamage = 0;
    }
    if (b.hp <= 0) {
        b.hp = 0;
        // Replaces whatever condition was pending, so a battler who reaches 0 HP while fleeing
        // counts as knocked out, not fled.
        b.pendingCondition = kConditionKnockedOut;
        if (side == kSideParty) SetVisible(PartyConditionLabels[size_t(index)], false);
    }
    if (b.hp > b.maxHp) b.hp = b.maxHp;
    if (b.pendingCondition != kNoPendingCondition) {
        b.condition = b.pendingCondition;
        b.pendingCondition = kNoPendingCondition;
    }
    if (b.condition == kConditionNone)
        if (SceneObject* l = BattleObject(side + kKindConditionLabel, index)) SetVisible(*l, false);
    BattlerPlacement& p = *PlacementOf(side, index);
    SceneObject& model = *BattleObject(side + kKindModel, index);
    auto reload = side == kSideParty ? ReloadMemberModel : ReloadEnemyModel;
    // The model is reloaded only when its variant has to change. Everyone still standing goes back
    // to idle, whatever pose the action left them in.
    if (b.condition == kConditionKnockedOut) {
        if (p.variant != kVariantKnockedOut) {
            reload(index, kKeepModel, kVariantKnockedOut);
            model.animTime = 255;
        }
    } else if (p.variant != kVariantIdle) {
        reload(index, kKeepModel, kVariantIdle);
    }
}

void GatherRewards(int j) {
    const MonsterRecord& m = FindMonster(int16_t(EnemyCharacters[size_t(j)].id));
    RewardGold += m.goldReward;
    const int e = std::clamp<int>(EnemyBattlers[size_t(j)].level, 0, kLevelFactors - 1);
    for (int k = 0; k < kMaxBattleParty; ++k) {
        // Both levels are clamped to the factor tables, so an extreme level uses the last entry
        // instead of reading past the end.
        const int l = std::clamp<int>(PartyBattlers[size_t(k)].level, 0, kLevelFactors - 1);
        // A ratio of the enemy's entry to the member's, from one table when the enemy is the lower
        // and from the other when it is not. Equal levels divide an entry by itself, so 100
        // experience stays 100.
        const double f = e < l ? LevelFactorA[size_t(e)] / LevelFactorA[size_t(l)]
                               : LevelFactorB[size_t(e)] / LevelFactorB[size_t(l)];
        RewardExp[size_t(k)] += int32_t(double(m.expReward) * f);
    }
    // The roll comes out as 0 to 99, so a chance of 25 wins on 25 of 100 values. There is one
    // reward item: a later drop replaces an earlier one.
    if (platform::Rand() % 1000 / 10 < m.itemChance) RewardItem = m.itemReward;
}

}  // namespace

void ApplySequenceResults() {
    for (int i = 11; i < kMaxEffectActors; ++i) SetVisible(EffectActorModels[size_t(i)], false);
    for (int k = 0; k < PartyCountNow(); ++k) {
        SettleBattler(PartyBattlers[size_t(k)], kSideParty, k);
        // Done after settling, so the roster and the window show the HP and condition this action
        // left.
        CopyMemberBack(k);
    }
    for (int j = 0; j < EnemyCountNow(); ++j) SettleBattler(EnemyBattlers[size_t(j)], kSideEnemy, j);

    // Removes one enemy at a time and searches again from the first slot, so no index found before
    // a removal is used after it. Rewards are read first because they go by slot.
    for (;;) {
        int j = -1;
        for (int n = 0; n < EnemyCountNow() && j < 0; ++n)
            if (IsOut(EnemyBattlers[size_t(n)])) j = n;
        if (j < 0) break;
        if (EnemyBattlers[size_t(j)].condition == kConditionKnockedOut) GatherRewards(j);
        RemoveEnemy(j);
    }

    const BattleAction& a = CurrentAction;
    if (a.actorSide == kSideEnemy && a.type == kActionSpecial && a.parameter == kSpecialCallForHelp &&
        a.actorIndex >= 0 && a.actorIndex < EnemyCountNow()) {
        const int monster = EnemyCharacters[size_t(a.actorIndex)].id;
        // Rolls 0 to 9 of 20 give 1, the others 0: an even chance. The newcomer is of the caller's
        // own kind and joins before the lines are respaced and the victory test is made.
        const int front = platform::Rand() % 20 / 10 == 0 ? 1 : 0;
        AddEnemy(monster, front);
    }

    RespacePartyLine();
    RespaceEnemyLine();

    bool allDown = true, allOut = true;
    for (int k = 0; k < PartyCountNow(); ++k) {
        const Battler& b = PartyBattlers[size_t(k)];
        allDown &= b.condition == kConditionKnockedOut;
        allOut &= IsOut(b);
    }
    // Defeat is tested first because a party that is all knocked out also counts as all out; one
    // fled member turns it into an escape. Both come before victory, so if the two sides fall
    // together the party's fate decides.
    if (allDown) BattleState = kBattleStateDefeat;
    else if (allOut) BattleState = kBattleStateEscaped;
    else if (EnemyCountNow() == 0) BattleState = kBattleStateVictory;
    else BattleState = kBattleStateSchedule;
}

// The first call sets the scene and starts the wait; later calls turn the camera until a click or
// the time limit ends the battle. DefeatShown tells them apart and is reset for the next battle.
void RunDefeat() {
    if (!DefeatShown) {
        if (CameraMode == 0) {
            // The yaw is kept so that the slow turn starts from the present direction.
            BattleCameraTarget = BattleCamera{Units(128), Units(128), Units(12), BattleCameraTarget.yaw, 0, Units(80),
                                              Units(320)};
        }
        PlayMidiSong(29, 0);
        for (auto* labels : {&PartyPopupLabels, &PartyConditionLabels})
            for (auto& l : *labels) SetVisible(l, false);
        for (auto* labels : {&EnemyPopupLabels, &EnemyConditionLabels})
            for (auto& l : *labels) SetVisible(l, false);
        DefeatShown = 1;
        DefeatStartTime = platform::TimeGetTime();
        if (BattleViewDisplay* view = GetBattleViewDisplay()) view->SetClickWait(true);
    } else {
        // At least 1 per tick, and 3 when 100 time units have passed.
        if (CameraMode == 0) BattleCameraTarget.yaw -= int32_t(TickFrameClock() / 50 + 1);
        BattleViewDisplay* view = GetBattleViewDisplay();
        // Without a view nobody can click, so its absence counts as a click and the battle ends on
        // the second tick.
        const bool clicked = !view || !view->IsClickWaiting();
        // The unsigned difference stays right when the millisecond clock wraps round to 0.
        if (clicked || platform::TimeGetTime() - DefeatStartTime > uint32_t(kDefeatWaitMs)) {
            if (view) view->SetClickWait(false);
            DefeatShown = 0;
            BattleState = kBattleStateEnd;
            // A defeat the story goes on from reports 0, the same outcome as an escape; otherwise
            // it reports 2.
            SetFlag(kFlagBattleOutcome, DefeatContinuesFlag ? 0 : 2);
        }
    }
    UpdateBattleFrame(GetFrameDelta());
}

void RunEscaped() {
    SoundPlay(60);
    SetFlag(kFlagBattleOutcome, 0);
    BattleState = kBattleStateEnd;
    // Members knocked out before the others got away come back with 1 HP.
    RestoreMembersAfterBattle();
}

int RunBattleStep() {
    SetBattleClock(1);
    switch (BattleState) {
    case kBattleStateStart: StartBattle(); return 0;
    case kBattleStateOpening: RunBattleOpening(); return 0;
    case kBattleStateSchedule: ScheduleNextTurn(); return 0;
    case kBattleStateCommand: PollBattleCommand(); return 0;
    case kBattleStateBuild: BuildActionSequence(); return 0;
    case kBattleStatePlay: PlayBattleSequence(); return 0;
    case kBattleStateApply: ApplySequenceResults(); return 0;
    case kBattleStateVictory: ShowBattleResults(); return 0;
    case kBattleStateDefeat: RunDefeat(); return 0;
    case kBattleStateEscaped: RunEscaped(); return 0;
    // Reached by the end state and by any value without a case. The state returns to start, so the
    // next call after the 1 begins a new battle.
    default:
        EndBattle();
        BattleState = kBattleStateStart;
        return 1;
    }
}

int GameBattles::Step() { return RunBattleStep(); }

}  // namespace qv
