#include "platform/global_memory.h"

#include <new>
#include <unordered_map>
#include <vector>

namespace qv::platform {
namespace {

struct Block {
    std::vector<uint8_t> bytes;
    int locks = 0;
};

std::unordered_map<GlobalHandle, Block>& Table() {
    static std::unordered_map<GlobalHandle, Block> t;
    return t;
}
GlobalHandle gNext = 1;
int gFailAllocs = 0;
int gFailLocks = 0;

}  // namespace

GlobalHandle GlobalAllocZeroed(size_t bytes) {
    if (gFailAllocs > 0) {
        --gFailAllocs;
        return 0;
    }
    if (gNext == 0) return 0;  // every handle of the run used up
    Block b;
    try {
        b.bytes.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    GlobalHandle h = gNext++;
    Table().emplace(h, std::move(b));
    return h;
}

uint8_t* GlobalLockBlock(GlobalHandle h) {
    if (gFailLocks > 0) {
        --gFailLocks;
        return nullptr;
    }
    auto it = Table().find(h);
    if (it == Table().end()) return nullptr;
    ++it->second.locks;
    // A zero-sized vector has no storage; callers always get an address.
    static uint8_t empty[8];
    return it->second.bytes.empty() ? empty : it->second.bytes.data();
}

int GlobalUnlockBlock(GlobalHandle h) {
    auto it = Table().find(h);
    if (it == Table().end()) return 0;
    if (it->second.locks > 0) --it->second.locks;
    return it->second.locks;
}

void GlobalFreeBlock(GlobalHandle h) { Table().erase(h); }

size_t GlobalBlockSize(GlobalHandle h) {
    auto it = Table().find(h);
    return it == Table().end() ? 0 : it->second.bytes.size();
}

size_t GlobalBlockCount() { return Table().size(); }

void FailNextGlobalCalls(int allocs, int locks) {
    gFailAllocs = allocs;
    gFailLocks = locks;
}

}  // namespace qv::platform
