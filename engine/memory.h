#pragma once
// Every large buffer of the game is a movable zero-filled block. Running out of memory is a
// question to the player, never a result a caller must handle.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/global_memory.h"

namespace qv {

using MemHandle = platform::GlobalHandle;

int MemInit();
int MemTerm();
// A block of ((n + 8) & ~7) zero bytes: always at least n + 1. Never returns 0.
MemHandle MemAlloc(size_t n);
// Never returns null.
uint8_t* MemLock(MemHandle h);
int MemUnlock(MemHandle h);
void MemFree(MemHandle h);
// The allocated size (the rounded one); 0 for a null handle.
size_t MemSize(MemHandle h);

inline size_t MemRoundedSize(size_t n) { return (n + 8) & ~size_t(7); }

// Owner of one block kept locked for its lifetime.
class MemBlock {
public:
    MemBlock() = default;
    explicit MemBlock(size_t n) : handle_(MemAlloc(n)), data_(MemLock(handle_)), size_(n) {}
    ~MemBlock() { Reset(); }
    MemBlock(MemBlock&& o) noexcept : handle_(o.handle_), data_(o.data_), size_(o.size_) {
        o.handle_ = 0;
        o.data_ = nullptr;
        o.size_ = 0;
    }
    MemBlock& operator=(MemBlock&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            data_ = o.data_;
            size_ = o.size_;
            o.handle_ = 0;
            o.data_ = nullptr;
            o.size_ = 0;
        }
        return *this;
    }
    MemBlock(const MemBlock&) = delete;
    MemBlock& operator=(const MemBlock&) = delete;

    void Reset() {
        if (handle_) {
            MemUnlock(handle_);
            MemFree(handle_);
        }
        handle_ = 0;
        data_ = nullptr;
        size_ = 0;
    }
    MemHandle Handle() const { return handle_; }
    uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }  // the size asked for
    std::span<uint8_t> Span() const { return {data_, size_}; }
    explicit operator bool() const { return handle_ != 0; }

private:
    MemHandle handle_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace qv
