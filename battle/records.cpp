/*
 * Keeps the tables a battle runs on and the operations that keep them in step. A character record
 * becomes a battler through BattlerFromCharacter, and BattlerToCharacter carries the values that
 * may have changed back. The tables of a side are parallel, so one index names the battler, its
 * placement, its record and its scene objects, and adding or removing an enemy has to touch them
 * together. Scene objects hold model and texture pointers from the engine caches, which must be
 * released before a slot is cleared or overwritten. Positions follow from the side counts, so a
 * count is changed first and the line respaced afterwards.
 */
#include "battle/records.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "platform/rand.h"

namespace qv {

std::array<Battler, kMaxBattleParty> PartyBattlers{};
std::array<Battler, kMaxEnemies> EnemyBattlers{};
std::array<Battler, kMaxEffectActors> EffectActors{};
std::array<BattlerPlacement, kMaxBattleParty> PartyPlacements{};
std::array<BattlerPlacement, kMaxEnemies> EnemyPlacements{};
std::array<BattlerPlacement, kMaxEffectActors> EffectActorPlacements{};
std::array<CharacterRecord, kMaxBattleParty> BattlePartyCharacters{};
std::array<CharacterRecord, kMaxEnemies> EnemyCharacters{};
// Slots at or above the count are unused but still exist, so the lookups below hand them out
// without complaint.
int32_t BattlePartyCount = 0;
int32_t EnemyCount = 0;

std::array<SceneObject, kMaxBattleParty> PartyModels{};
std::array<SceneObject, kMaxBattleParty> PartySecondModels{};
std::array<SceneObject, kMaxBattleParty> PartyPopupLabels{};
std::array<SceneObject, kMaxBattleParty> PartyConditionLabels{};
std::array<SceneObject, kMaxBattleParty> PartyBattleShadows{};
std::array<SceneObject, kMaxEnemies> EnemyModels{};
std::array<SceneObject, kMaxEnemies> EnemySecondModels{};
std::array<SceneObject, kMaxEnemies> EnemyPopupLabels{};
std::array<SceneObject, kMaxEnemies> EnemyConditionLabels{};
std::array<SceneObject, kMaxEnemies> EnemyShadows{};
std::array<SceneObject, kMaxEffectActors> EffectActorModels{};
std::array<SceneObject, kMaxEffectSprites> EffectSprites{};

BattleAction CurrentAction{};
std::array<BattleAction, kMaxBattleParty> RememberedCommands{};

std::array<int32_t, kMaxBattleParty> RewardExp{};
int32_t RewardGold = 0;
uint16_t RewardItem = 0;

Formation BattleFormation{};
int32_t BattleFormationId = 0;
uint16_t BattleSong = 0;
int32_t NoRewardsFlag = 0;
int32_t DefeatContinuesFlag = 0;
int32_t StageIndex = 0;
int32_t EscapeForbidden = 0;
uint32_t LabelCounter = 0;

int32_t SpecialEffect = 0;
int32_t SpecialEffectSide = 0;
int32_t SpecialEffectUses = 0;
int32_t SpecialEffectBase = 0;
int32_t SpecialEffectMagic = 0;
int32_t SpecialEffectPower = 0;
int32_t ElementTintMask = -1;

namespace {

template <size_t N>
SceneObject* At(std::array<SceneObject, N>& a, int32_t index) {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    return index >= 0 && size_t(index) < N ? &a[size_t(index)] : nullptr;
}

// Fonts and labels share this layout: 256 texels to a row, so 32 glyph cells of 8 across, and two
// glyph rows of 16 that fill the 32 rows.
constexpr int kLabelWidth = 256;
constexpr int kLabelRows = 32;
constexpr int kGlyphWidth = 8;
constexpr int kGlyphRows = 16;
constexpr int kLabelCells = 4;

// Takes the pointer by reference and nulls it, so a second release of the same field does nothing.
void ReleaseMim(MimEntry*& m) {
    if (m) MimRelease(m);
    m = nullptr;
}

// The descriptor of a model file name; null for no name.
MimEntry* LoadMim(std::string_view name) { return name.empty() ? nullptr : MimLoad(name); }
TimEntry* LoadTim(std::string_view name) { return name.empty() ? nullptr : TimLoad(name); }

// Texels of a texture, at least `rows` full rows, or an empty span.
struct LockedTexels {
    // Stays 0 unless the lock succeeded, which is how the destructor knows whether there is
    // anything to unlock.
    MemHandle handle = 0;
    std::span<uint8_t> texels;
    LockedTexels(const TimEntry* t, int rows) {
        if (!t || !t->pixels || t->sizeClass < 0 || t->sizeClass > 8) return;
        // The size is 256 bytes shifted by the size class: class 5 gives 8192, exactly 32 rows,
        // and class 4 gives 4096 and is refused for a label. The memory block is measured as well,
        // so the span never reaches past it.
        const size_t have = size_t(kLabelWidth) << t->sizeClass;
        if (have < size_t(kLabelWidth) * size_t(rows) || MemSize(t->pixels) < have) return;
        uint8_t* p = MemLock(t->pixels);
        if (!p) return;
        handle = t->pixels;
        texels = {p, have};
    }
    ~LockedTexels() {
        if (handle) MemUnlock(handle);
    }
    // A copy would unlock the same handle a second time.
    LockedTexels(const LockedTexels&) = delete;
    LockedTexels& operator=(const LockedTexels&) = delete;
};

void ReloadModel(SceneObject& object, BattlerPlacement& place, const NameList& list, int modelIndex,
                 int variant) {
    // The placement is updated first because the file name is built from the stored values; a
    // negative argument therefore reloads with what is already there.
    if (modelIndex >= 0) place.modelIndex = uint8_t(modelIndex);
    if (variant >= 0) place.variant = uint8_t(variant);
    // The old descriptor is held until the new one is in place, so reloading the same model does
    // not let go of it first.
    MimEntry* old = object.descriptor;
    object.descriptor = LoadMim(ModelVariantName(list, place.modelIndex, place.variant));
    object.drawFlags = 0;
    object.animTime = 0;
    object.loopCount = 0;
    object.eventHistory = 0;
    // Idle models start at a random multiple of 10 from 0 to 25580, so a line of them does not
    // move in step: a random 12347 gives 12340. The stored variant is tested, so keeping an idle
    // variant also picks a new start.
    if (place.variant == kVariantIdle) object.animTime = uint32_t(platform::Rand() % 25590 / 10 * 10);
    if (old) MimRelease(old);
}

// A blank texture under the next running name.
TimEntry* NewBlankLabelTexture() {
    char name[16];
    // Three characters, at most eight hex digits and the terminator make 12 bytes, which fits. The
    // counter moves on with each call, so no name returns until it wraps.
    std::snprintf(name, sizeof name, "+6_%08x", static_cast<unsigned>(LabelCounter++));
    return TimLoad(name);
}

// One side's objects of a given kind offset.
SceneObject* SideObject(int32_t side, int32_t offset, int index) {
    return BattleObject(side + offset, index);
}

}  // namespace

// For the two sides the kind is side plus offset: kind 12 with index 3 is the fourth enemy's
// pop-up label. The gaps, 5 to 9 and 15 to 19, give null.
SceneObject* BattleObject(int32_t kind, int32_t index) {
    switch (kind) {
    case 0: return At(PartyModels, index);
    case 1: return At(PartySecondModels, index);
    case 2: return At(PartyPopupLabels, index);
    case 3: return At(PartyConditionLabels, index);
    case 4: return At(PartyBattleShadows, index);
    case 10: return At(EnemyModels, index);
    case 11: return At(EnemySecondModels, index);
    case 12: return At(EnemyPopupLabels, index);
    case 13: return At(EnemyConditionLabels, index);
    case 14: return At(EnemyShadows, index);
    case 20: return At(EffectActorModels, index);
    case 21: return At(EffectSprites, index);
    default: return nullptr;
    }
}

// The index is checked against the table's capacity, not the current count, so an empty slot still
// gives a pointer; loops should stop at SideCount. kWholeSide is beyond every table and gives
// null.
Battler* BattlerOf(int32_t side, int32_t index) {
    if (index < 0) return nullptr;
    const size_t i = size_t(index);
    if (side == kSideParty && i < PartyBattlers.size()) return &PartyBattlers[i];
    if (side == kSideEnemy && i < EnemyBattlers.size()) return &EnemyBattlers[i];
    if (side == kSideEffect && i < EffectActors.size()) return &EffectActors[i];
    return nullptr;
}

BattlerPlacement* PlacementOf(int32_t side, int32_t index) {
    if (index < 0) return nullptr;
    const size_t i = size_t(index);
    if (side == kSideParty && i < PartyPlacements.size()) return &PartyPlacements[i];
    if (side == kSideEnemy && i < EnemyPlacements.size()) return &EnemyPlacements[i];
    if (side == kSideEffect && i < EffectActorPlacements.size()) return &EffectActorPlacements[i];
    return nullptr;
}

// Party and enemy counts are clamped so that a loop over the result stays inside the tables. The
// effect side reports its full capacity, whether or not the slots are in use.
int SideCount(int32_t side) {
    if (side == kSideParty) return std::clamp(BattlePartyCount, 0, kMaxBattleParty);
    if (side == kSideEnemy) return std::clamp(EnemyCount, 0, kMaxEnemies);
    if (side == kSideEffect) return kMaxEffectActors;
    return 0;
}

// Works from b.combat alone, so it has to run again whenever those values change.
void ComputeScaledValues(Battler& b) {
    for (int i = 0; i < kCombatStatCount; ++i) {
        const int16_t v = b.combat[size_t(i)];
        // The doubled value has a floor of 200: 30 gives 200, 150 gives 300. Above 16383 the
        // product wraps, so 20000 gives -25536.
        b.doubled[size_t(i)] = v < 100 ? int16_t(200) : Wrap16(v * 2);
        // Speed may be negative, and then it is doubled to move further from zero: 45 gives 22,
        // but -10 gives -20. For the other values, zero or less gives 1.
        if (i == kSpd)
            b.halved[size_t(i)] = v >= 0 ? int16_t(v / 2) : Wrap16(v * 2);
        else
            b.halved[size_t(i)] = v < 1 ? int16_t(1) : int16_t(v / 2);
    }
}

int32_t AttackKindOfWeapon(uint16_t itemId) {
    if (itemId == 0) return kAttackOther;
    switch (FindItem(int16_t(itemId)).use) {
    case 'S': return kAttackSword;
    case 'A': return kAttackAxe;
    case 'L': return kAttackSpear;
    case 'H': return kAttackHammer;
    case 'B': return kAttackBow;
    default: return kAttackOther;
    }
}

// Fills only what the record knows. Condition, timer, row, side and the skill gains keep their
// former contents, so the caller sets them. The combat values must be copied before the scaled
// ones are computed from them.
void BattlerFromCharacter(Battler& b, const CharacterRecord& c) {
    b.hp = c.hp;
    b.maxHp = c.maxHp;
    b.mp = c.mp;
    b.maxMp = c.maxMp;
    b.level = Wrap16(c.level);
    b.combat = c.combat;
    ComputeScaledValues(b);
    b.weapon = c.weapon;
    b.magic = c.magic;
    b.attackKind = AttackKindOfWeapon(c.equip[kSlotRight]);
}

// Level, maximum values and equipment stay as the record has them, and the doubled and halved
// values are not stored because they can be computed again.
void BattlerToCharacter(CharacterRecord& c, const Battler& b) {
    c.hp = b.hp;
    c.mp = b.mp;
    c.magic = b.magic;
    c.weapon = b.weapon;
    c.combat = b.combat;
}

// An index outside the party is ignored. With kKeepModel and kVariantHurt, for example, the member
// keeps its model index and only the variant changes to 0x84.
void ReloadMemberModel(int index, int modelIndex, int variant) {
    if (index < 0 || index >= kMaxBattleParty) return;
    ReloadModel(PartyModels[size_t(index)], PartyPlacements[size_t(index)], UserModelList, modelIndex,
                variant);
}

void ReloadEnemyModel(int index, int modelIndex, int variant) {
    if (index < 0 || index >= kMaxEnemies) return;
    ReloadModel(EnemyModels[size_t(index)], EnemyPlacements[size_t(index)], EnemyModelList, modelIndex,
                variant);
}

void AttachEquipmentModels(SceneObject& model, const CharacterRecord& c, int32_t attackKind) {
    // A bow is held one slot up, so the hand's slot stays free for the string.
    const int shift = attackKind == kAttackBow ? 1 : 0;
    // Pairs of equipment slot and attachment slot. Normally body, left and right go to 2, 1 and 0;
    // with a bow they go to 3, 2 and 1.
    const std::array<std::pair<int, int>, 3> slots{{{kSlotBody, 2}, {kSlotLeft, 1}, {kSlotRight, 0}}};
    for (auto [equip, slot] : slots) {
        const uint16_t item = c.equip[size_t(equip)];
        // An empty equipment slot, or an item without a model name, leaves the attachment as it
        // was; nothing is released for it here.
        if (item == 0) continue;
        const auto name = EquipmentModelName(item);
        if (!name) continue;
        MimEntry*& to = model.attachments[size_t(slot + shift)];
        MimEntry* old = to;
        to = LoadMim(*name);
        if (old) MimRelease(old);
    }
}

// Leaves the sprite alone; an object that also has a texture needs ReleaseObjectTexture too.
void ReleaseObjectModels(SceneObject& o) {
    for (auto& a : o.attachments) ReleaseMim(a);
    ReleaseMim(o.descriptor);
}

void ReleaseObjectTexture(SceneObject& o) {
    if (o.sprite) TimRelease(o.sprite);
    o.sprite = nullptr;
}

TimEntry* SpawnEffectSprite(int32_t x, int32_t y, int32_t z, int spriteNumber, int frameDuration,
                            int mode) {
    auto free = std::find_if(EffectSprites.begin(), EffectSprites.end(),
                             [](const SceneObject& s) { return s.sprite == nullptr; });
    // With all 128 slots taken, slot 0 gives up its texture and is reused.
    if (free == EffectSprites.end()) {
        free = EffectSprites.begin();
        ReleaseObjectTexture(*free);
    }
    SceneObject& s = *free;
    s.x = x;
    s.y = y;
    s.z = z;
    s.yaw = 0;
    s.animTime = 0;
    s.loopCount = uint16_t(frameDuration);
    // Stored one higher than the mode, so mode 0 is kept as 1.
    s.drawFlags = mode + 1;
    // If no texture comes back, the slot still counts as free, since a null sprite is what marks
    // it. The slot goes on holding the returned pointer and releases it when reused.
    s.sprite = LoadTim(SpriteList.Name(spriteNumber));
    return s.sprite;
}

void CopyLabelGlyphs(std::span<const uint8_t> font, std::span<uint8_t> label, int destRow,
                     std::string_view text) {
    const size_t need = size_t(kLabelWidth) * kLabelRows;
    // destRow may be at most 16, so that the 16 glyph rows end within the 32 rows checked here.
    if (font.size() < need || label.size() < need || destRow < 0 || destRow > kGlyphRows) return;
    for (int i = 0; i < kLabelCells && size_t(i) < text.size(); ++i) {
        const char c = text[size_t(i)];
        if (c == '\0') break;
        // The starting values name the last cell of the second glyph row, which is what a
        // character with no glyph of its own, such as a space, gets.
        int row = kGlyphRows, x = 248;
        if (c >= 'A' && c <= 'Z') {
            row = 0;
            x = (c - 'A') * kGlyphWidth;
        } else if (c >= 'a' && c <= 'z') {
            // Small letters use the capitals' cells: both 'c' and 'C' start at x 16.
            row = 0;
            x = (c - 'a') * kGlyphWidth;
        } else if (c >= '0' && c <= '9') {
            // Digits and signs keep the second glyph row, so '7' starts at row 16, x 56.
            x = (c - '0') * kGlyphWidth;
        } else {
            switch (c) {
            case '+': x = 80; break;
            case '-': x = 88; break;
            case '.': x = 96; break;
            case '!': x = 104; break;
            case '?': x = 112; break;
            case '<': x = 120; break;
            case '>': x = 128; break;
            // The cell depends on the position in the text: four in a row take x 136, 144, 152 and
            // 160 and join up.
            case '@': x = 136 + kGlyphWidth * i; break;  // cells of one wide picture
            default: break;
            }
        }
        for (int r = 0; r < kGlyphRows; ++r) {
            // For '7' as the second character of the lower half, the first row goes from 4096 + 56
            // = 4152 to 4096 + 8 = 4104. Texels are copied whole, zeros included, so the cell's
            // former contents are replaced.
            const size_t from = size_t(row + r) * kLabelWidth + size_t(x);
            const size_t to = size_t(destRow + r) * kLabelWidth + size_t(kGlyphWidth * i);
            std::copy_n(font.begin() + ptrdiff_t(from), kGlyphWidth, label.begin() + ptrdiff_t(to));
        }
    }
}

void MakeBlankLabel(SceneObject& label) {
    TimEntry* old = label.sprite;
    label.sprite = NewBlankLabelTexture();
    if (old) TimRelease(old);
    // In a label this field carries the name index, and -1 means none.
    label.transitionWeight = -1;
    label.drawFlags = kLabelDrawFlags;
}

void MakePopupLabel(SceneObject& label, int captionFont, int valueFont, std::string_view caption,
                    std::string_view value) {
    // Comes first because the glyphs are drawn into the new texture. If that cannot be locked, the
    // label simply stays blank.
    MakeBlankLabel(label);
    label.animTime = 0;
    label.loopCount = 0;
    label.eventHistory = 0;
    LockedTexels to(label.sprite, kLabelRows);
    if (to.texels.empty()) return;
    const std::array<std::pair<int, std::string_view>, 2> halves{{{captionFont, caption}, {valueFont, value}}};
    for (size_t h = 0; h < halves.size(); ++h) {
        // The font is held only for the copy. The inner block ends the lock on its texels before
        // the texture is released.
        TimEntry* font = LoadTim(SpriteList.Name(halves[h].first));
        {
            LockedTexels from(font, kLabelRows);
            if (!from.texels.empty())
                CopyLabelGlyphs(from.texels, to.texels, int(h) * kGlyphRows, halves[h].second);
        }
        if (font) TimRelease(font);
    }
}

// Overwrites the object pointers without releasing them, so whatever they held must already be
// released or belong to another slot.
void ClearBattlerSlot(int32_t side, int index) {
    for (int32_t offset = kKindModel; offset <= kKindShadow; ++offset)
        if (SceneObject* o = SideObject(side, offset, index)) *o = SceneObject{};
    if (Battler* b = BattlerOf(side, index)) *b = Battler{};
    if (BattlerPlacement* p = PlacementOf(side, index)) {
        *p = BattlerPlacement{};
        // A default placement has no object, so it is pointed back at the model of its own slot.
        p->object = SideObject(side, kKindModel, index);
    }
}

namespace {

void RespaceLine(std::span<Battler> battlers, std::span<BattlerPlacement> places, int count, int frontY,
                 int backY) {
    count = std::clamp(count, 0, int(battlers.size()));
    // The count is at least 0, so the divisor is at least 1. Three battlers give step 16 and x
    // 112, 128, 144; five give step 10 and x 106 to 146, the division rounding down.
    const int step = 64 / (count + 1);
    for (int j = 0; j < count; ++j) {
        Battler& b = battlers[size_t(j)];
        BattlerPlacement& p = places[size_t(j)];
        p.homeX = uint8_t(96 + step * (j + 1));
        p.homeY = uint8_t(b.frontRow ? frontY : backY);
        p.homeZ = uint8_t(b.flying ? 8 : 0);
        // A battler already standing at its place is sent walking to the new one; the other
        // movement states are left to finish.
        if (b.moveState == kMoveArrived) b.moveState = kMoveReturn;
    }
}

}  // namespace

// The front rows face each other at y 112 and 144, with the back rows behind them at 104 and 152.
void RespaceEnemyLine() { RespaceLine(EnemyBattlers, EnemyPlacements, EnemyCount, 112, 104); }
void RespacePartyLine() { RespaceLine(PartyBattlers, PartyPlacements, BattlePartyCount, 144, 152); }

int AddEnemy(int monsterId, int frontRow) {
    if (EnemyCount >= kMaxEnemies || EnemyCount < 0) return 0;
    const int i = EnemyCount;
    const size_t k = size_t(i);
    // The slot just past the last enemy is expected to hold no models or textures, since clearing
    // it releases nothing.
    ClearBattlerSlot(kSideEnemy, i);

    CharacterRecord& c = EnemyCharacters[k];
    c = CharacterRecord{};
    MakeEnemyCharacter(&c, int16_t(monsterId));
    Battler& b = EnemyBattlers[k];
    BattlerFromCharacter(b, c);
    b.condition = kConditionNone;
    b.pendingCondition = 0;
    b.frontRow = frontRow;
    b.flying = c.enemyMark;
    // The timer must fall below 0 before a turn, so the minimum of 1 keeps even a very fast enemy
    // from acting at once: speed 120 starts at 880, speed 1200 at 1.
    b.turnTimer = std::max(1000 - b.combat[kSpd], 1);
    b.side = kSideEnemy;

    BattlerPlacement& p = EnemyPlacements[k];
    SceneObject& model = EnemyModels[k];
    p.modelIndex = uint8_t(monsterId & 0xFF);
    p.variant = uint8_t(kVariantIdle);
    p.homeFacing = 64;
    p.object = &model;
    model.yaw = 64;
    SetVisible(model, true);
    // Both arguments say keep, so this loads the model index and idle variant stored in the
    // placement just above.
    ReloadEnemyModel(i, kKeepModel, kKeepModel);
    model.animTime = uint32_t(platform::Rand() % 25590 / 10 * 10);
    // Positions have 16 fraction bits, while home places are whole units. The enemy appears at
    // (128, 64), 40 units behind the back row, and the return state set below walks it to its home
    // place.
    model.x = 128 << 16;
    model.y = 64 << 16;
    model.z = 0;

    SceneObject& shadow = EnemyShadows[k];
    ReleaseMim(shadow.descriptor);
    shadow.descriptor = LoadMim(DataList.Name(0));
    shadow.animTime = 0;
    shadow.drawFlags = 0;

    MakeBlankLabel(EnemyPopupLabels[k]);
    MakeBlankLabel(EnemyConditionLabels[k]);

    AttachEquipmentModels(model, c, b.attackKind);

    b.moveState = kMoveReturn;
    // Gives 0 to 255, the full range of the byte, so that flying enemies do not bob together.
    b.phase = uint8_t(platform::Rand() % 2560 / 10);

    // Counted before respacing, so the newcomer gets a home place and the others make room for it.
    EnemyCount += 1;
    RespaceEnemyLine();
    return 1;
}

// Enemies after j change their index, so an index or pointer kept across this call may name a
// different enemy.
void RemoveEnemy(int j) {
    if (j < 0 || j >= EnemyCount || EnemyCount > kMaxEnemies) return;
    // Spans refer to the tables themselves, so the assignments in the loop below move the real
    // objects.
    const std::array<std::span<SceneObject>, 5> objects{EnemyModels, EnemySecondModels, EnemyPopupLabels,
                                                        EnemyConditionLabels, EnemyShadows};
    for (auto& a : objects) {
        // Released before the shift, because the copies overwrite these pointers and nothing could
        // release them afterwards.
        ReleaseObjectModels(a[size_t(j)]);
        ReleaseObjectTexture(a[size_t(j)]);
    }
    // With four enemies and j = 1, slot 2 moves to 1 and slot 3 to 2, and slot 3 is then cleared.
    // Going upward, each slot is read before it is overwritten.
    for (int n = j; n + 1 < EnemyCount; ++n) {
        const size_t to = size_t(n), from = size_t(n + 1);
        for (auto& a : objects) a[to] = a[from];
        EnemyCharacters[to] = EnemyCharacters[from];
        EnemyBattlers[to] = EnemyBattlers[from];
        EnemyPlacements[to] = EnemyPlacements[from];
        // The placement moved with its model; it must name the model in its new slot.
        EnemyPlacements[to].object = &EnemyModels[to];
    }
    // The last slot's models now belong to the slot below: forget them, do not release them.
    const int last = EnemyCount - 1;
    ClearBattlerSlot(kSideEnemy, last);
    EnemyCharacters[size_t(last)] = CharacterRecord{};
    // Lowered before respacing, so the remaining enemies spread over the whole line.
    EnemyCount -= 1;
    RespaceEnemyLine();
}

}  // namespace qv
