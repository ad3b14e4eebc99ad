#include "platform/global_memory.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace qv::platform {
namespace {

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};

struct Block {
    // From calloc: a large block comes as fresh zero pages from the system, which cost nothing
    // until they are touched, instead of being cleared byte by byte when it is made.
    std::unique_ptr<uint8_t[], FreeBytes> bytes;
    size_t size = 0;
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
    if (bytes > 0) {
        b.bytes.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
        if (!b.bytes) return 0;
        b.size = bytes;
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
    // A zero-sized block has no storage; callers always get an address.
    static uint8_t empty[8];
    return it->second.size == 0 ? empty : it->second.bytes.get();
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
    return it == Table().end() ? 0 : it->second.size;
}

size_t GlobalBlockCount() { return Table().size(); }

void FailNextGlobalCalls(int allocs, int locks) {
    gFailAllocs = allocs;
    gFailLocks = locks;
}

}  // namespace qv::platform
