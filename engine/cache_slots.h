#pragma once
// The lookup shared by the character-resource caches: a hit adds a reference, a miss takes
// the first free entry.
#include <array>
#include <cstddef>
#include <string>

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

}  // namespace qv
