#pragma once
// Items used in battle by a party member: fixed-strength copies of a few spells, heals of HP
// and MP, cures of one condition and the escape. Settled when the action is built.

namespace qv {

// The current item action: parameter = the item id.
void BuildItemSequence();

}  // namespace qv
