#pragma once
// The forty spells as the sample catalogue gives them: id, MP cost and target mode (1 one
// ally, -1 one foe, 0 the other side, 2 the own side).
#include <array>

#include "field/items.h"

namespace qv::test {

struct SpellRow {
    int id;
    int mp;
    int target;
};
inline constexpr std::array<SpellRow, 40> kSpellRows{{
    {101, 4, 1},   {102, 6, 1},   {103, 5, 1},   {104, 8, 0},   {105, 12, 2},  {106, 20, 2},  {107, 24, 0},
    {108, 30, 1},  {201, 5, -1},  {202, 9, -1},  {203, 14, 0},  {204, 8, 1},   {205, 18, 0},  {206, 26, 0},
    {207, 30, 2},  {208, 40, 0},  {301, 6, 1},   {302, 9, -1},  {303, 12, 2},  {304, 16, 0},  {305, 20, 0},
    {306, 6, 1},   {307, 28, 0},  {308, 30, 2},  {401, 6, 1},   {402, 9, -1},  {403, 12, 0},  {404, 18, 0},
    {405, 14, 2},  {406, 24, 0},  {407, 10, -1}, {408, 32, 0},  {501, 12, 0},  {502, 6, -1},  {503, 14, 2},
    {504, 12, -1}, {505, 14, 0},  {506, 10, -1}, {507, 30, 2},  {508, 36, -1},
}};

// A catalogue of the forty (group g = id / 100, level = id % 100) and its terminator.
inline void LoadSpellTable() {
    MagicCatalogue.clear();
    for (const SpellRow& r : kSpellRows) {
        MagicRecord m;
        m.id = r.id;
        m.group = int16_t(r.id / 100);
        m.level = int16_t(r.id % 100);
        m.use = 'B';
        m.target = int16_t(r.target);
        m.mpCost = int16_t(r.mp);
        MagicCatalogue.push_back(m);
    }
    MagicRecord end;
    end.group = -1;
    MagicCatalogue.push_back(end);
}

inline int SpellParameter(int id) { return (id / 100) << 16 | (id % 100); }

}  // namespace qv::test
