/*
 * Hands out zeroed platform memory by handle: MemAlloc gives the handle, MemLock the address
 * behind it, and MemUnlock and MemFree end the use in that order. A failed allocation or lock asks
 * the user and tries again on Retry; another answer aborts, so neither call returns a failure.
 */
#include "engine/memory.h"

#include "platform/message_box.h"

namespace qv {

int MemInit() { return 0; }
int MemTerm() { return 0; }

MemHandle MemAlloc(size_t n) {
    for (;;) {
        // Rounding adds at least one byte: n = 0 asks for 8 bytes and n = 8 for 16.
        if (MemHandle h = platform::GlobalAllocZeroed(MemRoundedSize(n))) return h;
        auto a = platform::MessageBox(nullptr, "メモリを確保できません。\nリトライしますか？",
                                      platform::kDefaultCaption, platform::Buttons::RetryCancel,
                                      platform::Icon::Stop);
        if (a != platform::Answer::Retry) platform::Abort();
    }
}

uint8_t* MemLock(MemHandle h) {
    for (;;) {
        if (uint8_t* p = platform::GlobalLockBlock(h)) return p;
        auto a = platform::MessageBox(nullptr, "メモリを固定できません。\nリトライしますか？",
                                      platform::kDefaultCaption, platform::Buttons::RetryCancel,
                                      platform::Icon::Stop);
        if (a != platform::Answer::Retry) platform::Abort();
    }
}

int MemUnlock(MemHandle h) {
    if (!h) return 0;
    return platform::GlobalUnlockBlock(h);
}

void MemFree(MemHandle h) {
    if (h) platform::GlobalFreeBlock(h);
}

size_t MemSize(MemHandle h) { return h ? platform::GlobalBlockSize(h) : 0; }

}  // namespace qv
