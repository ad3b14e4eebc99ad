#pragma once
// Enemy special abilities 0..12: the call for help, four conditions and a blow at one party
// member, element waves at the whole party and two field-wide blasts. Settled when built.

namespace qv {

// The current special-ability action: parameter = the ability number (low 16 bits).
void BuildSpecialSequence();

}  // namespace qv
