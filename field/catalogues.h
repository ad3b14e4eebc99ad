#pragma once
// How characters grow and what they fight: growth rows, experience curves, monsters, enemy
// formations and random-encounter areas; the level rules and the building of a battle enemy.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "field/roster.h"

namespace qv {

inline constexpr int kGrowthValueCount = 8;  // max HP, max MP, STR, VIT, REF, DEX, WIL, INT
inline constexpr int kMaxLevel = 99;

struct LevelRecord {
    int16_t id = 0;
    std::array<int32_t, kGrowthValueCount> growth{};
};

struct ExpRecord {
    int32_t e = 0;  // experience for level 2
    int32_t f = 0;  // for level 50
    int32_t g = 0;  // for level 99
};

struct MonsterRecord {
    uint16_t id = 0;
    std::array<char, 32> name{};
    uint16_t growthRow = 0;
    uint16_t level = 0;
    int32_t expReward = 0;
    int32_t goldReward = 0;
    uint16_t itemReward = 0;
    uint16_t itemChance = 0;                 // percent
    std::array<int32_t, 4> actionWeights{};  // attack, strong attack, spell, special ability
    std::array<int32_t, 5> spells{};         // 0 = none
    int32_t strongAttack = 0;
    int32_t special = 0;
    int32_t mark = 0;  // non-zero: the enemy flies
    uint16_t rightHand = 0;
    int32_t targeting = 0;
    std::array<int16_t, kCombatStatCount> bonus{};
    std::array<int16_t, kTypeRowSize> attackRow{};
    std::array<int16_t, kTypeRowSize> defenceRow{};

    std::string_view Name() const;
};

inline constexpr int kMaxFormationEnemies = 5;
struct Formation {
    uint16_t id = 0;
    uint16_t count = 0;
    uint16_t song = 0;
    int32_t noRewards = 0;
    int32_t defeatContinues = 0;
    std::array<uint16_t, kMaxFormationEnemies> monsters{};
    std::array<char, kMaxFormationEnemies> rows{};
};

inline constexpr int kMaxAreaFormations = 16;
struct AreaRecord {
    uint16_t id = 0;
    uint16_t chance = 0;  // percent
    uint16_t count = 0;
    std::array<uint16_t, kMaxAreaFormations> formations{};
    std::array<uint16_t, kMaxAreaFormations> weights{};
};

// Loaded tables in file order. Level, monster, formation and area tables end with a
// terminator whose id is -1 (0xFFFF for the unsigned ids).
extern std::vector<LevelRecord> LevelTable;
extern std::vector<ExpRecord> ExpTable;
extern std::vector<MonsterRecord> MonsterCatalogue;
extern std::vector<Formation> FormationCatalogue;
extern std::vector<AreaRecord> AreaCatalogue;

// Parsers over the files' bytes: false with the error text when the file is refused.
bool ParseLevelTable(std::span<const uint8_t> bytes, std::vector<LevelRecord>& out,
                     std::string& error);
bool ParseExpTable(std::span<const uint8_t> bytes, std::vector<ExpRecord>& out, std::string& error);
bool ParseMonsterCatalogue(std::span<const uint8_t> bytes, std::vector<MonsterRecord>& out,
                           std::string& error);
bool ParseFormationCatalogue(std::span<const uint8_t> bytes, std::vector<Formation>& out,
                             std::string& error);
bool ParseAreaCatalogue(std::span<const uint8_t> bytes, std::vector<AreaRecord>& out,
                        std::string& error);

// Start-up: a missing or malformed file is reported and ends the program.
int LoadGrowthTables();
void FreeGrowthTables();
int LoadEnemyCatalogues();
void FreeEnemyCatalogues();

const LevelRecord& FindLevelRow(int16_t id);
const MonsterRecord& FindMonster(int16_t id);
const Formation& FindFormation(int16_t id);
const AreaRecord& FindArea(int16_t id);

int32_t ExpForLevel(uint16_t level, uint16_t row);
// A growth roll: rand() % 6 + rand() % 6 + g + 2, at least 1.
int32_t GrowthRoll(int32_t g);
int SetCharacterLevel(CharacterRecord* r, int16_t growthRow, uint16_t level, int lowering);
int CheckLevelUp(CharacterRecord* r);
void MakeEnemyCharacter(CharacterRecord* r, int16_t monsterId);

}  // namespace qv
