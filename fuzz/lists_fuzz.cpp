// Feeds one fuzzed file to a name-list or game-catalogue reader, picked by the first byte, and
// looks the results up the way the game does.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/lists.h"
#include "field/catalogues.h"
#include "field/items.h"

namespace {

// A refused file leaves the table empty, so the lookups that follow run against an empty catalogue
// and not a half-read one. The error text is dropped.
template <typename Record>
void Parse(bool (*parse)(std::span<const uint8_t>, std::vector<Record>&, std::string&),
           std::span<const uint8_t> bytes, std::vector<Record>& table) {
    std::string error;
    if (!parse(bytes, table, error)) table.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the reader, so an empty input has nothing to run; a single byte gives
    // that reader an empty file.
    if (size < 1) return 0;
    std::span<const uint8_t> bytes(data + 1, size - 1);
    // A first byte of 10 gives 2, the magic catalogue.
    switch (data[0] % 8) {
    case 0: {
        qv::NameList list;
        list.Assign(qv::ParseListFile(bytes));
        // Goes one index past each end, -1 and Count(), to cover names that do not exist.
        for (int n = -1; n <= int(list.Count()); ++n) (void)list.Name(n);
        if (list.Count() > 0) {
            // The template comes from the file, so it is tried with two numbers and then with only
            // one.
            const int args[] = {1, 2};
            (void)qv::FormatNameTemplate(list.Name(0), std::span<const int>(args, 2));
            (void)qv::FormatNameTemplate(list.Name(0), std::span<const int>(args, 1));
            (void)qv::ModelVariantName(list, 0, 0xFF);
        }
        break;
    }
    case 1:
        Parse(qv::ParseItemCatalogue, bytes, qv::ItemCatalogue);
        (void)qv::FindItem(1000);
        (void)qv::GetItemDescription(-1);
        break;
    case 2: {
        Parse(qv::ParseMagicCatalogue, bytes, qv::MagicCatalogue);
        qv::CharacterRecord c;
        // Sets every flag bit before each spell in the catalogue is asked about.
        c.flags = 0xFFFFFFFFu;
        for (const auto& m : qv::MagicCatalogue) (void)qv::CanUseMagic(&c, m.id);
        (void)qv::FindMagicByGroupRank(1, 1);
        break;
    }
    case 3:
        Parse(qv::ParseLevelTable, bytes, qv::LevelTable);
        break;
    case 4: {
        Parse(qv::ParseExpTable, bytes, qv::ExpTable);
        for (uint16_t level : {0, 1, 2, 50, 99, 100, 65535})
            (void)qv::ExpForLevel(level, uint16_t(size));
        break;
    }
    case 5: {
        Parse(qv::ParseMonsterCatalogue, bytes, qv::MonsterCatalogue);
        qv::CharacterRecord e;
        // The id is narrowed to a signed 16-bit number, so 65535 is passed as -1.
        for (const auto& m : qv::MonsterCatalogue) qv::MakeEnemyCharacter(&e, int16_t(m.id));
        break;
    }
    case 6:
        Parse(qv::ParseFormationCatalogue, bytes, qv::FormationCatalogue);
        (void)qv::FindFormation(1);
        break;
    case 7:
        Parse(qv::ParseAreaCatalogue, bytes, qv::AreaCatalogue);
        (void)qv::FindArea(1);
        break;
    }
    return 0;
}
