/*
 * Checks the handle-based allocator through its sizes, its treatment of handle 0 and its retry
 * dialogue. Scripted answers stand in for the user, and a platform hook makes a chosen number of
 * allocations or locks fail.
 */
#include <gtest/gtest.h>

#include "engine/memory.h"
#include "platform/message_box.h"

namespace qv {
namespace {

// Sizes go up to the next multiple of 8 strictly above the request: 8 becomes 16, 13 becomes 16.
TEST(Memory, SizesRoundPastTheRequest) {
    struct Case {
        size_t asked, got;
    } cases[] = {{0, 8}, {8, 16}, {13, 16}, {4095, 4096}, {4096, 4104}};
    for (auto c : cases) {
        MemHandle h = MemAlloc(c.asked);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(MemSize(h), c.got) << c.asked;
        uint8_t* p = MemLock(h);
        for (size_t i = 0; i < c.got; ++i) ASSERT_EQ(p[i], 0);
        MemUnlock(h);
        MemFree(h);
    }
}

TEST(Memory, NullHandleIsHarmless) {
    EXPECT_EQ(MemUnlock(0), 0);
    MemFree(0);
    EXPECT_EQ(MemSize(0), 0u);
}

TEST(Memory, FailedAllocationAsksAgainUntilCancel) {
    platform::ScriptedMessageBoxes boxes({platform::Answer::Retry, platform::Answer::Cancel});
    platform::ScopedAbortCatcher catcher;
    // The first number arms allocation failures, the second lock failures.
    platform::FailNextGlobalCalls(5, 0);
    EXPECT_THROW(MemAlloc(16), platform::AbortCalled);
    ASSERT_EQ(boxes.Count(), 2u);
    for (const auto& r : boxes.Requests()) {
        EXPECT_EQ(r.text, "メモリを確保できません。\nリトライしますか？");
        EXPECT_EQ(r.buttons, platform::Buttons::RetryCancel);
        EXPECT_EQ(r.icon, platform::Icon::Stop);
    }
    // Disarms what is left of the five failures.
    platform::FailNextGlobalCalls(0, 0);
}

TEST(Memory, RetryAfterAFailedLockSucceeds) {
    platform::ScriptedMessageBoxes boxes({platform::Answer::Retry});
    MemHandle h = MemAlloc(4);
    // Armed after MemAlloc, so only the lock meets it.
    platform::FailNextGlobalCalls(0, 1);
    EXPECT_NE(MemLock(h), nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "メモリを固定できません。\nリトライしますか？");
    MemUnlock(h);
    MemFree(h);
}

}  // namespace
}  // namespace qv
