#pragma once
// What an enemy does on its turn, whom it goes for, and what a party member does when its
// condition takes the choice away from the player.
#include "battle/records.h"
#include "field/catalogues.h"

namespace qv {

// Fills the type, parameter and target of the action whose actor index names an enemy.
void ChooseEnemyAction(BattleAction& action);
// The party index the monster acts on, by its targeting mode.
int ChooseEnemyTarget(const MonsterRecord& m);
// The forced action of a confused or berserk party member; always 1.
int ChooseStateAction(BattleAction& action);

// Random battlers: rand() % (count x 10) / 10, or 0 without a draw when the side is empty.
int RandomPartyMember();
int RandomEnemy();

}  // namespace qv
