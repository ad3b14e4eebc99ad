/*
 * Turns the level, experience, monster, group and area lists into global tables, and builds and
 * levels characters from them. Each parser gives ParseCatalogue a body that reads its records; the
 * load functions fill the globals and end the program on a bad file. The Find functions return
 * references into the tables, so loading comes first and no reference may be held across a free or
 * reload. SetCharacterLevel and CheckLevelUp share one growth roll and one experience curve, and
 * MakeEnemyCharacter builds on SetCharacterLevel, so a change to the roll or the curve reaches
 * them all.
 */
#include "field/catalogues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/pak.h"
#include "field/catalogue_text.h"
#include "platform/message_box.h"
#include "platform/rand.h"

namespace qv {

std::vector<LevelRecord> LevelTable;
// The one table without a terminator record: it is indexed by row, not searched by id.
std::vector<ExpRecord> ExpTable;
std::vector<MonsterRecord> MonsterCatalogue;
std::vector<Formation> FormationCatalogue;
std::vector<AreaRecord> AreaCatalogue;

namespace {

constexpr int kLevelVersion = 1;
constexpr int kMonsterVersion = 1;
constexpr int kGroupVersion = 2;
constexpr int kAreaVersion = 2;
// The whole line is cut to this length before its first word is taken, so leading blanks use up
// part of the name's room.
constexpr size_t kNameMax = 31;

// Keeps the low 16 bits: -1 becomes 65535 and 70000 becomes 4464.
uint16_t Low16(int32_t v) {
    return uint16_t(uint32_t(v));
}
int16_t Low16s(int32_t v) {
    return int16_t(Low16(v));
}

}  // namespace

std::string_view MonsterRecord::Name() const {
    return ZeroTerminated(name);
}

bool ParseLevelTable(std::span<const uint8_t> bytes, std::vector<LevelRecord>& out,
                     std::string& error) {
    return ParseCatalogue(bytes, "Level.lst error", kLevelVersion, out, error,
                          TerminatorRecord<LevelRecord>(), [&](CatalogueText& text) {
        std::string_view line;
        while (text.NextDataLine(line)) {
            LevelRecord r;
            LineScanner scan(line);
            int32_t v = 0;
            if (scan.Int(v)) r.id = Low16s(v);
            // A short line leaves the remaining growth values at the record's defaults and is
            // still stored.
            for (auto& g : r.growth)
                if (!scan.Int(g)) break;
            out.push_back(r);
        }
        return true;
    });
}

bool ParseExpTable(std::span<const uint8_t> bytes, std::vector<ExpRecord>& out,
                   std::string& error) {
    // With no version asked for, '@' lines are merely skipped and reading starts at the top of the
    // file.
    return ParseCatalogue(bytes, "Level.exp error", std::nullopt, out, error,
                          std::nullopt, [&](CatalogueText& text) {
        std::string_view line;
        while (text.NextDataLine(line)) {
            ExpRecord r;
            LineScanner scan(line);
            if (scan.Int(r.e) && scan.Int(r.f)) scan.Int(r.g);
            // Even a short line must add a record, since a row is found by its position and
            // dropping one would shift every later row.
            out.push_back(r);
        }
        // A file without rows is refused, because there is no terminator to stand in for a missing
        // row.
        return !out.empty();
    });
}

bool ParseMonsterCatalogue(std::span<const uint8_t> bytes, std::vector<MonsterRecord>& out,
                           std::string& error) {
    return ParseCatalogue(bytes, "monster.lst error", kMonsterVersion, out, error,
                          TerminatorRecord<MonsterRecord>(), [&](CatalogueText& text) {
        std::string_view line;
        while (text.NextDataLine(line)) {
            // Lines between records are ignored until a '*' opens the next one.
            if (line[0] != '*') continue;
            MonsterRecord m;
            std::string_view l;
            // Eighteen field lines; a record cut short by the end of the file is refused.
            for (int field = 1; field <= 18; ++field) {
                // Fields are matched by position alone. Empty lines and comments do not count, so
                // a field without a value still needs a line of its own, such as 0; if one is left
                // out, the next record's '*' line is read as a field.
                if (!text.NextDataLine(l)) return false;
                switch (field) {
                    case 1:
                        m.id = Low16(ScanIntLine(l));
                        break;
                    case 2:
                        StoreWord(m.name, WordOfCutLine(l, kNameMax));
                        break;
                    case 3:
                        m.growthRow = Low16(ScanIntLine(l));
                        break;
                    case 4:
                        m.level = Low16(ScanIntLine(l));
                        break;
                    case 5:
                        m.expReward = ScanIntLine(l);
                        break;
                    case 6:
                        m.goldReward = ScanIntLine(l);
                        break;
                    case 7:
                        m.itemReward = Low16(ScanIntLine(l));
                        break;
                    case 8:
                        m.itemChance = Low16(ScanIntLine(l));
                        break;
                    case 9:
                        ScanInts(l, m.actionWeights);
                        break;
                    case 10:
                        ScanInts(l, m.spells);
                        break;
                    case 11:
                        m.strongAttack = ScanIntLine(l);
                        break;
                    case 12:
                        m.special = ScanIntLine(l);
                        break;
                    case 13:
                        m.mark = ScanIntLine(l);
                        break;
                    case 14:
                        m.rightHand = Low16(ScanIntLine(l));
                        break;
                    case 15:
                        m.targeting = ScanIntLine(l);
                        break;
                    case 16:
                        ScanInts(l, m.bonus);
                        break;
                    case 17:
                        ScanInts(l, m.attackRow);
                        break;
                    case 18:
                        ScanInts(l, m.defenceRow);
                        break;
                }
            }
            out.push_back(m);
        }
        return true;
    });
}

bool ParseFormationCatalogue(std::span<const uint8_t> bytes, std::vector<Formation>& out,
                             std::string& error) {
    return ParseCatalogue(bytes, "group.lst error", kGroupVersion, out, error,
                          TerminatorRecord<Formation>(), [&](CatalogueText& text) {
        std::string_view line;
        while (text.NextDataLine(line)) {
            Formation f;
            LineScanner scan(line);
            int32_t id = 0, count = 0, v = 0;
            if (scan.Int(id)) f.id = Low16(id);
            if (scan.Int(count)) f.count = Low16(count);
            if (scan.Int(v)) f.song = Low16(v);
            scan.Int(f.noRewards);
            scan.Int(f.defeatContinues);
            std::string_view row;
            // Pairs are read until the line runs out and only then checked against the stated
            // count: five leading values plus two per enemy, so a count of 3 needs 11 conversions.
            for (int k = 0; k < kMaxFormationEnemies; ++k) {
                if (!scan.Int(v)) break;
                f.monsters[size_t(k)] = Low16(v);
                if (!scan.Word(row)) break;
                // Only the first character of the word is kept; row[0] exists because Word fails
                // rather than return an empty word.
                f.rows[size_t(k)] = row[0];
            }
            // A negative count would match a short line; the rest can only match up to five pairs.
            if (count < 0 || count > kMaxFormationEnemies || scan.Count() != 2 * count + 5) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "Group %d Error", int(id));
                // This replaces the general message that ParseCatalogue set beforehand; it clears
                // the error only on success, so the text reaches the caller.
                error = buf;
                return false;
            }
            out.push_back(f);
        }
        return true;
    });
}

bool ParseAreaCatalogue(std::span<const uint8_t> bytes, std::vector<AreaRecord>& out,
                        std::string& error) {
    return ParseCatalogue(bytes, "area.lst error", kAreaVersion, out, error,
                          TerminatorRecord<AreaRecord>(), [&](CatalogueText& text) {
        std::string_view line;
        while (text.NextDataLine(line)) {
            AreaRecord a;
            LineScanner scan(line);
            int32_t id = 0, count = 0, v = 0;
            if (scan.Int(id)) a.id = Low16(id);
            if (scan.Int(v)) a.chance = Low16(v);
            if (scan.Int(count)) a.count = Low16(count);
            for (int k = 0; k < kMaxAreaFormations; ++k) {
                if (!scan.Int(v)) break;
                a.formations[size_t(k)] = Low16(v);
                if (!scan.Int(v)) break;
                a.weights[size_t(k)] = Low16(v);
            }
            // Three leading values plus two per formation: a count of 4 needs 11 conversions. A
            // formation without its weight makes the total even, which can never match.
            if (count < 0 || count > kMaxAreaFormations || scan.Count() != 2 * count + 3) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "Area %d Error", int(id));
                error = buf;
                return false;
            }
            out.push_back(a);
        }
        return true;
    });
}

// The result is always 0, since a table that cannot be read or parsed ends the program inside
// LoadCatalogueFile.
int LoadGrowthTables() {
    LoadCatalogueFile("data\\Level.lst", "Level.lst error", LevelTable, ParseLevelTable);
    LoadCatalogueFile("data\\Exp.lst", "Level.exp error", ExpTable, ParseExpTable);
    return 0;
}

// The lookups still work on the emptied tables: FindLevelRow gives a zero record with id -1 and
// ExpForLevel gives 0.
void FreeGrowthTables() {
    LevelTable.clear();
    ExpTable.clear();
}

int LoadEnemyCatalogues() {
    LoadCatalogueFile("data\\monster.lst", "monster.lst error", MonsterCatalogue,
                      ParseMonsterCatalogue);
    LoadCatalogueFile("data\\group.lst", "group.lst error", FormationCatalogue,
                      ParseFormationCatalogue);
    LoadCatalogueFile("data\\area.lst", "area.lst error", AreaCatalogue, ParseAreaCatalogue);
    return 0;
}

void FreeEnemyCatalogues() {
    MonsterCatalogue.clear();
    FormationCatalogue.clear();
    AreaCatalogue.clear();
}

const LevelRecord& FindLevelRow(int16_t id) {
    return FindById(LevelTable, id);
}
const MonsterRecord& FindMonster(int16_t id) {
    // Ids are stored through Low16, so the signed argument is converted the same way: -2 looks for
    // 65534. An unknown id gives the terminator record, not an error.
    return FindById(MonsterCatalogue, uint16_t(id));
}
const Formation& FindFormation(int16_t id) {
    return FindById(FormationCatalogue, uint16_t(id));
}
const AreaRecord& FindArea(int16_t id) {
    return FindById(AreaCatalogue, uint16_t(id));
}

// Gives the total experience at which a level starts: 0 for level 1, e for level 2, f for level 50
// and g for level 99, apart from rounding.
int32_t ExpForLevel(uint16_t level, uint16_t row) {
    if (ExpTable.empty()) return 0;
    // A row past the end uses the last one: with 10 rows, row 65535 reads index 9.
    const ExpRecord& r = ExpTable[std::min<size_t>(row, ExpTable.size() - 1)];
    const double e = r.e, f = r.f, g = r.g;
    const double h = double(level) - 1.0;
    // The cubic through (0, 0), (1, e), (49, f) and (98, g), in this exact order of operations.
    const double a = ((48.0 * g - 194.0 * f) + 4802.0 * e) * 4.4726495689797065e-8;
    // The factor is about 1 / 4802. Taking twice the equation at 49 from the one at 98 cancels c
    // and leaves g - 2f = 705894a + 4802b, and 705894 / 4802 = 147.
    const double b = (g - 2.0 * f) * 0.00020824656393169514 - 147.0 * a;
    const double c = (e - b) - a;
    const double p = ((a * h + b) * h + c) * h;
    // Capping at g keeps levels past 99 from asking for more than the curve's end.
    double result = p <= g ? p : g;
    if (std::isnan(result)) return 0;
    // Converting a double outside the int32_t range is undefined, so the clamp must come before
    // the cast, which then drops the fraction.
    result = std::clamp(result, double(std::numeric_limits<int32_t>::min()),
                        double(std::numeric_limits<int32_t>::max()));
    return int32_t(result);
}

// Two rolls of 0..5 plus g + 2 give g + 2 to g + 12, with g + 7 in the middle: g = 3 gives 5 to
// 15. The result is at least 1, so even a negative g moves a value by one point.
int32_t GrowthRoll(int32_t g) {
    int64_t roll = platform::Rand() % 6;
    roll += platform::Rand() % 6;
    roll += int64_t(g) + 2;
    return roll < 1 ? 1 : int32_t(std::min<int64_t>(roll, std::numeric_limits<int32_t>::max()));
}

namespace {

// The eight grown values in growth-row order.
std::array<int16_t*, kGrowthValueCount> GrownValues(CharacterRecord& r) {
    return {&r.maxHp,      &r.maxMp,      &r.base[kStr], &r.base[kVit],
            &r.base[kRef], &r.base[kDex], &r.base[kWil], &r.base[kInt]};
}

// Lowering subtracts fresh rolls, not the ones once added, so going up a level and back down need
// not restore the old values.
void Grow(CharacterRecord& r, const LevelRecord& row, int sign) {
    auto values = GrownValues(r);
    for (int k = 0; k < kGrowthValueCount; ++k)
        *values[size_t(k)] = Saturate16(int64_t(*values[size_t(k)]) +
                                        sign * int64_t(GrowthRoll(row.growth[size_t(k)])));
}

// Both thresholds must follow every change of level, as CheckLevelUp compares exp with expNext
// alone.
void SetThresholds(CharacterRecord& r, uint16_t level, uint16_t row) {
    r.expLevelStart = ExpForLevel(level, row);
    r.expNext = ExpForLevel(uint16_t(level + 1), row);
}

void SetTopLevel(CharacterRecord& r, uint16_t row) {
    r.level = kMaxLevel;
    SetThresholds(r, kMaxLevel, row);
    // Experience is pinned to the threshold, so it cannot pile up past the top level.
    r.exp = r.expNext;
}

}  // namespace

// growthRow serves twice, as an id in LevelTable and as a position in ExpTable. A result of 0 does
// not always mean nothing changed: a raise that reaches the top level also returns 0.
int SetCharacterLevel(CharacterRecord* r, int16_t growthRow, uint16_t level, int lowering) {
    if (!r) return 0;
    const LevelRecord& row = FindLevelRow(growthRow);
    const uint16_t expRow = uint16_t(growthRow);
    // Level 0 is a request for starting values, without dice: twice the middle roll, so growth 3
    // gives 2 * 10 = 20 and growth -9 gives 2 * 1 = 2. Level, experience, hp and mp stay as they
    // were.
    if (level == 0) {
        auto values = GrownValues(*r);
        for (int k = 0; k < kGrowthValueCount; ++k)
            *values[size_t(k)] =
                Saturate16(2 * std::max<int64_t>(int64_t(row.growth[size_t(k)]) + 7, 1));
        return 1;
    }
    if (level == r->level) return 0;
    if (level < r->level) {
        if (!lowering) return 0;
        // One round of rolls per level lost: going from 10 to 7 subtracts three.
        for (int n = r->level - level; n > 0; --n) Grow(*r, row, -1);
        if (r->hp > r->maxHp) r->hp = r->maxHp;
        if (r->mp > r->maxMp) r->mp = r->maxMp;
        // The base values are floored once after the last round, so they may dip below zero in
        // between.
        for (auto& b : r->base)
            if (b < 0) b = 0;
        r->level = level;
        SetThresholds(*r, level, expRow);
        // Progress within the old level is lost; experience restarts at the new level's threshold.
        r->exp = r->expLevelStart;
        return 1;
    }
    // Levels above the top do not exist, so they grow nothing.
    int target = std::min<int>(level, kMaxLevel);
    // Only the maxima grow here; current hp and mp are left for the caller to refill.
    for (int n = target - r->level; n > 0; --n) Grow(*r, row, +1);
    if (level >= kMaxLevel) {
        SetTopLevel(*r, expRow);
        return 0;
    }
    r->level = level;
    SetThresholds(*r, level, expRow);
    r->exp = r->expLevelStart;
    return 1;
}

// Here the character's own id selects both the growth row and the experience row.
int CheckLevelUp(CharacterRecord* r) {
    if (!r) return 0;
    const uint16_t rowId = r->id;
    const LevelRecord& row = FindLevelRow(int16_t(rowId));
    int gained = 0;
    // One large gain can pay for several levels: with 500 points and thresholds of 100, 300 and
    // 600, the character rises twice. The top level breaks out, since its pinned experience would
    // keep the condition true.
    while (r->exp >= r->expNext) {
        if (r->level >= kMaxLevel) {
            SetTopLevel(*r, rowId);
            break;
        }
        Grow(*r, row, +1);
        ++r->level;
        SetThresholds(*r, r->level, rowId);
        gained = 1;
    }
    // This cap runs on each call, even without a level gained. SetCharacterLevel has no such cap,
    // so enemies may exceed 999.
    if (r->maxHp > 999) r->maxHp = 999;
    if (r->maxMp > 999) r->maxMp = 999;
    return gained;
}

void MakeEnemyCharacter(CharacterRecord* r, int16_t monsterId) {
    if (!r) return;
    *r = CharacterRecord{};
    const MonsterRecord& m = FindMonster(monsterId);
    // Starting values must come first and the rolled levels second; in the other order the
    // starting values would overwrite the growth.
    SetCharacterLevel(r, int16_t(m.growthRow), 0, 1);
    SetCharacterLevel(r, int16_t(m.growthRow), m.level, 1);
    r->equip[kSlotRight] = m.rightHand;
    r->flags = 0xFFFFFFFFu;
    // The requested id is stored even when FindMonster fell back to the terminator record.
    r->id = uint16_t(monsterId);
    r->enemyMark = m.mark != 0 ? 1 : 0;
    // Combat values are taken from the grown base values, so this has to follow the levelling.
    for (int k = 0; k < kCombatStatCount; ++k)
        r->combat[size_t(k)] = Saturate16(int64_t(r->base[size_t(k)]) + m.bonus[size_t(k)]);
    r->typeAttack = m.attackRow;
    r->typeDefence = m.defenceRow;
    // Filled last, because the maxima are final only after growth.
    r->hp = r->maxHp;
    r->mp = r->maxMp;
}

}  // namespace qv
