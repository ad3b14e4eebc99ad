#pragma once
// The battle's records: the battlers of both sides and the effect actors, where they stand,
// the objects that show them, the action being fought, the commands each party slot chose last
// and the rewards gathered so far. All of it exists once, for the whole run.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/scene.h"
#include "field/catalogues.h"
#include "field/roster.h"

namespace qv {

// Sides: the number a battler is named by, together with its index.
inline constexpr int32_t kSideParty = 0;
inline constexpr int32_t kSideEnemy = 10;
inline constexpr int32_t kSideEffect = 20;

inline constexpr int kMaxBattleParty = 4;
inline constexpr int kMaxEnemies = 5;
inline constexpr int kMaxEffectActors = 16;
inline constexpr int kMaxEffectSprites = 128;
inline constexpr int32_t kWholeSide = 0xFFFF;  // a target index naming every battler of a side

// Object kinds: side + offset for the battlers' own objects, 20 and 21 for the effects.
inline constexpr int32_t kKindModel = 0;
inline constexpr int32_t kKindSecondModel = 1;
inline constexpr int32_t kKindPopupLabel = 2;
inline constexpr int32_t kKindConditionLabel = 3;
inline constexpr int32_t kKindShadow = 4;
inline constexpr int32_t kKindPartyModel = kSideParty + kKindModel;
inline constexpr int32_t kKindEnemyModel = kSideEnemy + kKindModel;
inline constexpr int32_t kKindEffectModel = 20;
inline constexpr int32_t kKindEffectSprite = 21;

// Movement states, stepped by the frame update.
inline constexpr int32_t kMoveHome = 0;
inline constexpr int32_t kMoveReturn = 1;
inline constexpr int32_t kMoveToTarget = 2;
inline constexpr int32_t kMoveTurnToTarget = 3;
inline constexpr int32_t kMoveArrived = 4;
inline constexpr int32_t kMoveAtSpeed = 5;
inline constexpr int32_t kMoveKeepFacing = 6;
inline constexpr int32_t kMoveAtSpeedKeepFacing = 7;

// Attack kinds, by the weapon's type letter.
inline constexpr int32_t kAttackSword = 0;
inline constexpr int32_t kAttackAxe = 1;
inline constexpr int32_t kAttackSpear = 2;
inline constexpr int32_t kAttackHammer = 3;
inline constexpr int32_t kAttackBow = 4;
inline constexpr int32_t kAttackOther = 5;

// Conditions: one at a time.
inline constexpr int32_t kConditionNone = 0;
inline constexpr int32_t kConditionSleep = 1;       // loses turns, counts down
inline constexpr int32_t kConditionStone = 2;       // loses turns, never counts down
inline constexpr int32_t kConditionParalysis = 4;   // loses turns, counts down
inline constexpr int32_t kConditionConfusion = 256; // attacks its own side now and then
inline constexpr int32_t kConditionBerserk = 512;   // strong or blind attacks only
inline constexpr int32_t kConditionSilence = 1024;  // no spells; counts down, acts normally
inline constexpr int32_t kConditionFled = 0x40000000;
inline constexpr int32_t kConditionKnockedOut = int32_t(0x80000000u);
inline constexpr int32_t kNoPendingCondition = -1;

// Model variants (the two hex digits of a model file name).
inline constexpr int32_t kVariantIdle = 0x80;
inline constexpr int32_t kVariantMoving = 0x81;
inline constexpr int32_t kVariantDodge = 0x83;
inline constexpr int32_t kVariantHurt = 0x84;
inline constexpr int32_t kVariantKnockedOut = 0x85;
inline constexpr int32_t kVariantVictory = 0x86;
inline constexpr int32_t kVariantFirstBlow = 0x90;  // 0x90..0x9B
inline constexpr int32_t kVariantFirstCast = 0xA0;  // 0xA0..0xA4
inline constexpr int kKeepModel = -1;               // reload argument: keep the stored value

// Action types.
inline constexpr int32_t kActionAttack = 0;
inline constexpr int32_t kActionMagic = 1;
inline constexpr int32_t kActionItem = 2;
inline constexpr int32_t kActionDefend = 3;
inline constexpr int32_t kActionFlee = 4;
inline constexpr int32_t kActionSpecial = 5;
inline constexpr int32_t kSpecialCallForHelp = 0;

// Battler values are 16-bit: every value a rule stores is taken to 16 bits, wrapping as the
// two's-complement word does; sums and products in between are formed in 32 bits.
inline constexpr int16_t Wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// Spell groups 1..5 (light, fire, water, wind, heart); 0 and anything above 5 name none.
inline constexpr int kSpellGroups = 5;

struct Battler {
    int32_t moveState = kMoveHome;
    int32_t speed = 0;
    int32_t flying = 0;
    int32_t frontRow = 0;
    int32_t defending = 0;
    int32_t attackKind = kAttackOther;
    int32_t turnTimer = 0;  // acts when below 0
    int32_t condition = kConditionNone;
    int32_t pendingCondition = kNoPendingCondition;
    uint8_t phase = 0;  // free-running; drives the flying bob
    int16_t pendingDamage = 0;  // negative heals
    int16_t hp = 0;
    int16_t maxHp = 0;
    int16_t mp = 0;
    int16_t maxMp = 0;
    int16_t level = 0;
    std::array<int16_t, kWeaponSkillCount> weapon{};
    std::array<int16_t, kMagicSkillCount> magic{};  // by spell group - 1
    std::array<int16_t, kWeaponSkillCount> weaponGain{};
    std::array<int16_t, kMagicSkillCount> magicGain{};
    std::array<int16_t, kCombatStatCount> combat{};
    std::array<int16_t, kCombatStatCount> doubled{};
    std::array<int16_t, kCombatStatCount> halved{};
    int32_t duration = 0;  // turns left of the condition
    int32_t side = kSideParty;

    bool operator==(const Battler&) const = default;
};

struct BattlerPlacement {
    SceneObject* object = nullptr;  // the battler's model
    uint8_t homeX = 0;  // whole world units
    uint8_t homeY = 0;
    uint8_t homeZ = 0;
    uint8_t homeFacing = 0;  // 256 per turn
    uint8_t modelIndex = 0;  // user.lst for the party, enemy.lst for enemies
    uint8_t variant = 0;
    uint8_t targetX = 0;
    uint8_t targetY = 0;
    uint8_t targetZ = 0;
    uint8_t targetFacing = 0;

    bool operator==(const BattlerPlacement&) const = default;
};

struct BattleAction {
    int32_t actorSide = kSideParty;
    int32_t actorIndex = 0;
    int32_t type = kActionAttack;
    int32_t parameter = 0;  // spell: (group << 16) | level; item id; ability number
    int32_t targetSide = kSideParty;
    int32_t targetIndex = 0;  // kWholeSide = every battler of the side
    int32_t sequencePosition = 0;

    bool operator==(const BattleAction&) const = default;
};

// The battlers and their placements.
extern std::array<Battler, kMaxBattleParty> PartyBattlers;
extern std::array<Battler, kMaxEnemies> EnemyBattlers;
extern std::array<Battler, kMaxEffectActors> EffectActors;
extern std::array<BattlerPlacement, kMaxBattleParty> PartyPlacements;
extern std::array<BattlerPlacement, kMaxEnemies> EnemyPlacements;
extern std::array<BattlerPlacement, kMaxEffectActors> EffectActorPlacements;

extern std::array<CharacterRecord, kMaxBattleParty> BattlePartyCharacters;
extern std::array<CharacterRecord, kMaxEnemies> EnemyCharacters;
extern int32_t BattlePartyCount;  // 0..4
extern int32_t EnemyCount;        // 0..5

// The objects that show a side: models, second model slots, pop-up labels, condition labels
// and shadows. A battle object is drawn only while its visible flag is set.
struct BattleSideObjects {
    std::span<SceneObject> models, secondModels, popupLabels, conditionLabels, shadows;
};
extern std::array<SceneObject, kMaxBattleParty> PartyModels;
extern std::array<SceneObject, kMaxBattleParty> PartySecondModels;
extern std::array<SceneObject, kMaxBattleParty> PartyPopupLabels;
extern std::array<SceneObject, kMaxBattleParty> PartyConditionLabels;
extern std::array<SceneObject, kMaxBattleParty> PartyBattleShadows;
extern std::array<SceneObject, kMaxEnemies> EnemyModels;
extern std::array<SceneObject, kMaxEnemies> EnemySecondModels;
extern std::array<SceneObject, kMaxEnemies> EnemyPopupLabels;
extern std::array<SceneObject, kMaxEnemies> EnemyConditionLabels;
extern std::array<SceneObject, kMaxEnemies> EnemyShadows;
extern std::array<SceneObject, kMaxEffectActors> EffectActorModels;
// Effect sprites: texture in `sprite` (null = free slot), frame duration in `loopCount`, tick
// counter in `yaw`, frame 0..7 in `animTime`, draw mode + 1 in `drawFlags`.
extern std::array<SceneObject, kMaxEffectSprites> EffectSprites;

// The object of a kind and index; null for a kind or index outside the tables.
SceneObject* BattleObject(int32_t kind, int32_t index);
// The battler and placement of a battler kind (0, 10, 20) and index; null outside.
Battler* BattlerOf(int32_t side, int32_t index);
BattlerPlacement* PlacementOf(int32_t side, int32_t index);
// How many battlers a side has now (party, enemies, 16 effect actors).
int SideCount(int32_t side);

inline bool IsVisible(const SceneObject& o) { return o.visible != 0; }
inline void SetVisible(SceneObject& o, bool v) { o.visible = v ? 1 : 0; }

extern BattleAction CurrentAction;
extern std::array<BattleAction, kMaxBattleParty> RememberedCommands;

// Rewards.
extern std::array<int32_t, kMaxBattleParty> RewardExp;
extern int32_t RewardGold;
extern uint16_t RewardItem;  // 0 = none

// Battle parameters.
extern Formation BattleFormation;  // the formation being fought, copied
extern int32_t BattleFormationId;
extern uint16_t BattleSong;
extern int32_t NoRewardsFlag;
extern int32_t DefeatContinuesFlag;
extern int32_t StageIndex;  // 0..17
extern int32_t EscapeForbidden;
extern uint32_t LabelCounter;  // the running number of blank label textures

// The battlefield effect in force and the values its spells left.
extern int32_t SpecialEffect;
extern int32_t SpecialEffectSide;
extern int32_t SpecialEffectUses;
extern int32_t SpecialEffectBase;
extern int32_t SpecialEffectMagic;
extern int32_t SpecialEffectPower;
extern int32_t ElementTintMask;  // -1 = none

// Conversion between a roster record and a battler.
void BattlerFromCharacter(Battler& b, const CharacterRecord& c);
void BattlerToCharacter(CharacterRecord& c, const Battler& b);
// The doubled and halved values of the combat values.
void ComputeScaledValues(Battler& b);
// Attack kind of a weapon item (its type letter); 5 for none or an unknown letter.
int32_t AttackKindOfWeapon(uint16_t itemId);

// Model reloads: a negative model index or variant keeps the stored one.
void ReloadMemberModel(int index, int modelIndex, int variant);
void ReloadEnemyModel(int index, int modelIndex, int variant);
// Equipment models on a battler's model, by its Body, Left and Right items.
void AttachEquipmentModels(SceneObject& model, const CharacterRecord& c, int32_t attackKind);
// Releases every model of the object (eight attachments and its own).
void ReleaseObjectModels(SceneObject& o);
void ReleaseObjectTexture(SceneObject& o);

// Effect sprites.
TimEntry* SpawnEffectSprite(int32_t x, int32_t y, int32_t z, int spriteNumber, int frameDuration,
                            int mode);

// Pop-up labels: a fresh blank 256 x 32 texture; the caption's glyphs in its top half and the
// value's in the bottom half (at most four each), from two sprite.lst fonts.
void MakePopupLabel(SceneObject& label, int captionFont, int valueFont, std::string_view caption,
                    std::string_view value);
// A label's new blank texture, name index -1, draw flags 0x8008; the old one released after.
void MakeBlankLabel(SceneObject& label);
// Glyph copy of one label half: pure, over the font's and the label's texels (stride 256).
void CopyLabelGlyphs(std::span<const uint8_t> font, std::span<uint8_t> label, int destRow,
                     std::string_view text);
inline constexpr int32_t kLabelDrawFlags = 0x8008;

// Another enemy joins: 1, or 0 when five are present.
int AddEnemy(int monsterId, int frontRow);
// Home places of a line: step 64 / (count + 1) from x 96.
void RespaceEnemyLine();
void RespacePartyLine();
// Removes enemy j and moves every later one down a slot.
void RemoveEnemy(int j);

// The objects of a battler cleared to nothing (models released first by the caller).
void ClearBattlerSlot(int32_t side, int index);

}  // namespace qv
