#include "battle/sequence.h"

#include <cstddef>

namespace qv {

std::array<SequenceCommand, kSequenceLength> BattleSequence{};
int32_t SequenceCount = 0;
std::array<PositionRegister, kPositionRegisters> PositionRegisters{};
int32_t LoopMark = 0;
uint32_t WaitAccumulator = 0;
FlashState Flash{};

int AppendSequenceCommand(int position, int32_t opcode, int32_t kind, int32_t index, int32_t a1, int32_t a2,
                          int32_t a3, int32_t a4, int32_t a5, int32_t a6) {
    if (position < 0) position = SequenceCount;
    if (position < 0 || position >= kSequenceLength) return -1;
    BattleSequence[std::size_t(position)] = SequenceCommand{opcode, kind, index, a1, a2, a3, a4, a5, a6};
    SequenceCount = position + 1;
    return position;
}

void ClearBattleSequence() {
    BattleSequence.fill(SequenceCommand{});
    SequenceCount = 0;
}

// Filled in with the player; nothing calls it before a battle exists.
void PlayBattleSequence() {}

}  // namespace qv
