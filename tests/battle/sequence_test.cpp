#include "battle/sequence.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AppendSequenceCommand, AppendsAtTheCountAndWritesAtAPositionShorteningTheList) {
    ClearBattleSequence();
    EXPECT_EQ(AppendSequenceCommand(-1, SeqShow, 12, 1, 1), 0);
    EXPECT_EQ(AppendSequenceCommand(-1, SeqWait, 0, 0, 300), 1);
    EXPECT_EQ(AppendSequenceCommand(-1, SeqEnd), 2);
    EXPECT_EQ(SequenceCount, 3);
    EXPECT_EQ(BattleSequence[1], (SequenceCommand{SeqWait, 0, 0, 300, 0, 0, 0, 0, 0}));
    // Writing at a smaller position shortens the list to that position + 1.
    EXPECT_EQ(AppendSequenceCommand(1, SeqCameraTarget, 0, 0, 1, 2, 3, 4, 5, 6), 1);
    EXPECT_EQ(SequenceCount, 2);
    EXPECT_EQ(BattleSequence[1], (SequenceCommand{SeqCameraTarget, 0, 0, 1, 2, 3, 4, 5, 6}));
}

TEST(AppendSequenceCommand, RefusesPastTheEnd) {
    ClearBattleSequence();
    EXPECT_EQ(AppendSequenceCommand(kSequenceLength - 1, SeqNop), kSequenceLength - 1);
    EXPECT_EQ(SequenceCount, kSequenceLength);
    EXPECT_EQ(AppendSequenceCommand(-1, SeqEnd), -1);
    EXPECT_EQ(AppendSequenceCommand(kSequenceLength, SeqEnd), -1);
    EXPECT_EQ(SequenceCount, kSequenceLength);
    EXPECT_EQ(BattleSequence[kSequenceLength - 1].opcode, SeqNop);
    ClearBattleSequence();
    EXPECT_EQ(SequenceCount, 0);
    EXPECT_EQ(BattleSequence[kSequenceLength - 1], SequenceCommand{});
}

}  // namespace
}  // namespace qv
