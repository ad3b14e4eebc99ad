/*
 * Lets a battle run on its rules alone, with no picture. Renderer calls do nothing, a frame update
 * puts each battler straight into the home movement state, and every action builder appends an end
 * command so that the sequence can finish. Attacks still count: the party and enemy builders pick
 * the actor's battler and record, then share one routine that rolls the hit and leaves the damage
 * pending on the target.
 */
#include "battle/standins.h"

#include "battle/formulas.h"
#include "battle/records.h"
#include "battle/sequence.h"

namespace qv {

// engine/battle_renderer.cpp
void InitBattleRenderer(const platform::Surface8&) {}
void LoadBattleStage(std::span<const uint8_t>, std::span<const uint8_t>, std::span<const uint8_t>,
                     std::span<const uint8_t>, std::span<const uint8_t>) {}
void ClearBattleDrawList() {}

// battle/stage.cpp
BattleCamera BattleCameraCurrent{};
BattleCamera BattleCameraTarget{};
BattleCamera BattleCameraDefault{};
int32_t CameraMode = 0;
void UpdateBattleFrame(uint32_t) {
    // The opening waits until both sides are home, so one call here ends that wait whatever time
    // is passed in.
    for (int32_t side : {kSideParty, kSideEnemy, kSideEffect})
        for (int i = 0; i < SideCount(side); ++i)
            if (Battler* b = BattlerOf(side, i)) b->moveState = kMoveHome;
}

// battle/build_attack.cpp: the blow's outcome without its presentation.
namespace {
void StandInAttack(const CharacterRecord& actorRecord, Battler& actor) {
    const BattleAction& a = CurrentAction;
    Battler* target = BattlerOf(a.targetSide, a.targetIndex);
    const CharacterRecord* targetRecord = a.targetSide == kSideParty ? &BattlePartyCharacters[size_t(a.targetIndex & 3)]
                                                                     : &EnemyCharacters[size_t(a.targetIndex % kMaxEnemies)];
    // A target that is absent, knocked out or fled takes nothing, and no hit is rolled for it.
    if (target && target->condition != kConditionKnockedOut && target->condition != kConditionFled &&
        CheckHit(actor, *target))
        target->pendingDamage = int16_t(CalcPhysicalDamage(actor, actorRecord, *target, *targetRecord));
    AppendSequenceCommand(0, SeqEnd);
}
}  // namespace
void BuildPartyAttackSequence() {
    const int i = CurrentAction.actorIndex & 3;
    StandInAttack(BattlePartyCharacters[size_t(i)], PartyBattlers[size_t(i)]);
}
void BuildEnemyAttackSequence() {
    // An actor of the wrong side or outside the enemy slots gets a sequence holding only the end
    // command.
    if (CurrentAction.actorSide != kSideEnemy || CurrentAction.actorIndex < 0 || CurrentAction.actorIndex >= kMaxEnemies) {
        AppendSequenceCommand(0, SeqEnd);
        return;
    }
    const int i = CurrentAction.actorIndex;
    StandInAttack(EnemyCharacters[size_t(i)], EnemyBattlers[size_t(i)]);
}
// battle/build_spell.cpp, build_item.cpp, build_special.cpp
void BuildSpellSequence() { AppendSequenceCommand(0, SeqEnd); }
void BuildItemSequence() { AppendSequenceCommand(0, SeqEnd); }
void BuildSpecialSequence() { AppendSequenceCommand(0, SeqEnd); }

}  // namespace qv
