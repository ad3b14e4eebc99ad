#pragma once
// Movable global blocks behind 32-bit handles. Handle 0 is never a block; a handle is never
// reused while the program runs, so a stale handle is caught instead of reaching a new block.
#include <cstddef>
#include <cstdint>

namespace qv::platform {

using GlobalHandle = uint32_t;

GlobalHandle GlobalAllocZeroed(size_t bytes);  // 0 on failure
uint8_t* GlobalLockBlock(GlobalHandle h);       // null on failure
int GlobalUnlockBlock(GlobalHandle h);          // lock count left, 0 when unlocked
void GlobalFreeBlock(GlobalHandle h);
size_t GlobalBlockSize(GlobalHandle h);         // 0 for an unknown handle
size_t GlobalBlockCount();                      // live blocks, for leak checks in tests

// Test hook: the next `allocs` allocations and `locks` locks fail.
void FailNextGlobalCalls(int allocs, int locks);

}  // namespace qv::platform
