#pragma once
// A small party with a hand-made item and spell catalogue, for the party rules and windows.
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "field/items.h"
#include "field/roster.h"
#include "field/variables.h"
#include "platform/rand.h"

namespace qv::test {

inline ItemRecord MakeItem(int16_t id, char kind, char slot, char use, int32_t mask = 0x3F,
                           int32_t icon = 1, std::string_view name = "item") {
    ItemRecord r;
    r.id = id;
    std::memcpy(r.name.data(), name.data(), std::min(name.size(), r.name.size() - 1));
    std::memcpy(r.description.data(), "desc", 4);
    r.icon = icon;
    r.kind = kind;
    r.slot = slot;
    r.use = use;
    r.equipMask = mask;
    r.effectSpell = -1;
    return r;
}

inline MagicRecord MakeSpell(int32_t id, int16_t group, int16_t level, char use, int16_t mp) {
    MagicRecord m;
    m.id = id;
    m.group = group;
    m.level = level;
    m.use = use;
    m.mpCost = mp;
    m.target = 1;
    std::memcpy(m.name.data(), "spell", 5);
    return m;
}

// Items: 1000 herb (tool, field and battle), 1050 battle-only tool, 1060 never used up,
// 1201 sword (right hand, everyone), 1202 staff (right, not character 0), 1210 great axe (both
// hands), 1301 cap, 1501 shield (left), 1601 ring (accessory), 1700 odd slot letter,
// 4900 keepsake sword. Spells: group 1 heal 101 (4 MP), 108 (20 MP, level 3), 109 battle-only.
class PartyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ItemCatalogue = {
            MakeItem(1000, 'I', 0, 'A', 0, 1, "herb"),   MakeItem(1050, 'I', 0, 'B', 0, 2),
            MakeItem(1060, 'I', 0, 'E', 0, 3),           MakeItem(1201, 'E', 'R', 'S', 0x3F, 10),
            MakeItem(1202, 'E', 'R', 'H', 0x3E, 11),     MakeItem(1210, 'E', 'T', 'A', 0x3F, 12),
            MakeItem(1301, 'E', 'H', 'D', 0x3F, 20),     MakeItem(1501, 'E', 'L', 'D', 0x3F, 22),
            MakeItem(1601, 'E', 'A', 'O', 0x3F, 23),     MakeItem(1700, 'E', 'X', 'D', 0x3F, 24),
            MakeItem(4900, 'E', 'R', 'S', 0x3F, 10),
        };
        ItemCatalogue.push_back(ItemRecord{});
        ItemCatalogue.back().id = -1;
        MagicCatalogue = {MakeSpell(101, 1, 1, 'A', 4), MakeSpell(108, 1, 3, 'A', 20),
                          MakeSpell(109, 1, 2, 'B', 2)};
        MagicCatalogue.push_back(MagicRecord{});
        MagicCatalogue.back().group = -1;
        ClearScriptVariables();
        for (int id = 0; id < kCharacterCount; ++id) {
            CharacterRecord& c = CharacterRoster[size_t(id)];
            c = CharacterRecord{};
            c.id = uint16_t(id);
            c.level = 1;
            c.maxHp = 200;
            c.hp = 10;
            c.maxMp = 40;
            c.mp = 40;
            c.flags = 1;        // group 1 may be cast
            c.magic[0] = 300;   // MARS: up to level 4
            c.expLevelStart = 0;
            c.expNext = 100;
        }
        PartyCount = 4;
        PartyIds = {0, 1, 2, 3, 4, 5};
        platform::SRand(1);
    }
    void TearDown() override {
        ItemCatalogue.clear();
        MagicCatalogue.clear();
        ClearScriptVariables();
    }
    static CharacterRecord& C(int id) { return CharacterRoster[size_t(id)]; }
};

}  // namespace qv::test
