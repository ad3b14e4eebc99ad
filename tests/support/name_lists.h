#pragma once
// A name catalogue made in place, for tests that need a few map or model names.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/lists.h"

namespace qv::test {

inline NameList MakeList(std::initializer_list<const char*> names) {
    std::vector<ListEntry> entries;
    for (const char* n : names) {
        ListEntry e;
        std::strncpy(e.name.data(), n, e.name.size() - 1);
        entries.push_back(e);
    }
    NameList l;
    l.Assign(std::move(entries));
    return l;
}

}  // namespace qv::test
