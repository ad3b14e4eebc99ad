#pragma once
// The slots shared by the character-resource caches: a hit adds a reference, a miss takes the
// first free entry and reads its file; the last release frees the entry's blocks.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "engine/model_cache.h"
#include "engine/pak.h"

namespace qv {

template <class Entry, size_t N>
Entry* CacheAcquire(std::array<Entry, N>& cache, const std::string& key, bool& fresh) {
    fresh = false;
    for (auto& e : cache)
        if (e.refCount != 0 && e.name == key) {
            if (e.refCount == 0xFFFF) return nullptr;  // a count that would wrap frees too early
            ++e.refCount;
            return &e;
        }
    for (auto& e : cache)
        if (e.refCount == 0) {
            e = Entry{};
            e.name = key;
            e.refCount = 1;
            fresh = true;
            return &e;
        }
    return nullptr;
}

// The entry for CHR\<name><extension>, read by read(bytes, entry) when it is new; null for an
// empty name, a full cache, or a file that is missing or does not read.
template <class Entry, size_t N, class Read, class Free>
Entry* CacheLoad(std::array<Entry, N>& cache, std::string_view name, std::string_view extension,
                 Read read, Free freeBlocks) {
    if (name.empty()) return nullptr;
    bool fresh = false;
    Entry* e = CacheAcquire(cache, CacheKey(name), fresh);
    if (!e || !fresh) return e;
    auto bytes = PakReadWhole("CHR\\" + std::string(name) + std::string(extension));
    if (!bytes || !read(std::span<const uint8_t>(*bytes), *e)) {
        freeBlocks(*e);
        *e = Entry{};
        return nullptr;
    }
    return e;
}

// Drops one reference; the last frees the entry's blocks. 1 for an entry nobody holds.
template <class Entry, class Free>
int CacheRelease(Entry* e, Free freeBlocks) {
    if (!e) return 0;
    if (e->refCount == 0) return 1;
    if (--e->refCount == 0) freeBlocks(*e);
    return 0;
}

// Frees every held entry and empties the cache.
template <class Entry, size_t N, class Free>
void CacheFreeAll(std::array<Entry, N>& cache, Free freeBlocks) {
    for (auto& e : cache) {
        if (e.refCount) freeBlocks(e);
        e = Entry{};
    }
}

}  // namespace qv
