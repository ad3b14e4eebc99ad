// One input is one battle action: the battlers' values and conditions, the battlefield effect,
// a catalogue row (spell, item effect or ability) and the action's actor and target, all drawn
// from the bytes. The action is built and played through the sequence player; the play is
// bounded per input. A sequence the player refuses ends the program and so fails the run.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "battle/build_attack.h"
#include "battle/build_item.h"
#include "battle/build_special.h"
#include "battle/build_spell.h"
#include "battle/records.h"
#include "battle/sequence.h"
#include "battle/stage.h"
#include "battle/state.h"
#include "engine/anim_cache.h"
#include "engine/battle_renderer.h"
#include "engine/lists.h"
#include "engine/model_cache.h"
#include "engine/render_state.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "field/variables.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/rand.h"
#include "tests/support/name_lists.h"
#include "tools/gamedata/effect_build.h"
#include "tools/gamedata/model_build.h"
#include "tools/gamedata/model_files.h"

namespace {

using namespace qv;

// Reads past the end give zeros, so even an empty input describes a complete action. The order of
// the reads decides what each input byte means; adding or moving one changes what saved inputs do.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    int16_t S16() { return int16_t(U8() | U8() << 8); }
    // A byte of 13 with n = 5 gives 3. When n is zero or less the answer is 0 and no byte is used
    // up.
    int Pick(int n) { return n > 0 ? U8() % n : 0; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// One byte a pixel, 640 to a row. It lives at file scope because SetUpOnce hands its address to
// the renderer once and every later input goes on using it.
std::vector<uint8_t> Pixels(640 * 400);

void SetUpOnce() {
    char tmpl[] = "/tmp/qv-builders-fuzz-XXXXXX";
    std::filesystem::path folder = mkdtemp(tmpl);
    gamedata::GameBuild build;
    std::string error;
    gamedata::BuildCharacterModels(build, &error);
    gamedata::BuildBattleEffects(build, &error);
    std::filesystem::create_directories(folder / "CHR");
    for (auto& [name, bytes] : build.folders["CHR"]) gamedata::WriteFileBytes((folder / "CHR" / name).string(), bytes);
    // Battle poses that raise event 3 once a loop.
    for (const char* base : {"pc0", "pc1"})
        for (int variant = 0x80; variant <= 0xB0; ++variant) {
            // Both name bases get descriptors that point at the model and texture pc0; pc0 with
            // variant 0x80 is written as pc080.MIM.
            gamedata::MimDescriptor m;
            m.model = m.texture = "pc0";
            m.loopEnd = 4;
            m.events[2][2] = true;
            char file[32];
            std::snprintf(file, sizeof file, "%s%02x.MIM", base, variant);
            gamedata::WriteFileBytes((folder / "CHR" / file).string(), gamedata::WriteMim(m));
        }
    platform::SetGameFolder(folder);
    // Answers each message box at once, so that a run does not wait for a person.
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return platform::Answer::Ok; });
    // The two lists hold the same names in opposite order: model index 0 is pc0 for a party member
    // and pc1 for an enemy.
    UserModelList = test::MakeList({"pc0", "pc1"});
    EnemyModelList = test::MakeList({"pc1", "pc0"});
    DataList = test::MakeList({"shadow", "marker", "eq%04d", "ef%03d"});
    std::vector<ListEntry> sprites;
    // An entry's place in the list is its sheet number, so 0 to 4 must be filled too, with the
    // name none, for sheet 5 to land at index 5.
    for (int n = 0; n <= 64; ++n) {
        ListEntry e;
        std::string name = n < 5 ? "none" : gamedata::EffectSheetName(n);
        std::snprintf(e.name.data(), e.name.size(), "%s", name.c_str());
        sprites.push_back(e);
    }
    SpriteList.Assign(std::move(sprites));
    TmdCacheInit();
    TimCacheInit();
    VdfCacheInit();
    NdfCacheInit();
    MimCacheInit();
    gRenderState.TablesLoaded = true;
    InitBattleRenderer(platform::Surface8{640, 400, 640, Pixels.data()});
    // The two hooks that return a number give a constant 120 instead of reading a clock, so they
    // cannot make two runs of the same input differ.
    SetSequencePlayerHooks({[] { return uint32_t(120); }, [](uint32_t dt) { UpdateBattleFrame(dt); },
                            [] { return uint32_t(120); }, [](int) {}});
}

// Gives back the models and textures the previous input left in the scene objects. It goes through
// every slot up to the maxima, not the current counts, because SetUpBattler loads a model for
// every slot, in use or not.
void ReleaseAll() {
    for (int side : {kSideParty, kSideEnemy})
        for (int i = 0; i < (side == kSideParty ? kMaxBattleParty : kMaxEnemies); ++i)
            for (int offset = kKindModel; offset <= kKindShadow; ++offset)
                if (SceneObject* o = BattleObject(side + offset, i)) {
                    ReleaseObjectModels(*o);
                    ReleaseObjectTexture(*o);
                }
    for (SceneObject& o : EffectActorModels) ReleaseObjectModels(o);
    for (SceneObject& s : EffectSprites) ReleaseObjectTexture(s);
}

// Fills one slot from the input: character record, battler, placement and model. Each structure is
// reset first so nothing carries over from the last input. The index must be below kMaxBattleParty
// or kMaxEnemies for its side.
void SetUpBattler(Bytes& in, int side, int i) {
    CharacterRecord& c = side == kSideParty ? BattlePartyCharacters[size_t(i)] : EnemyCharacters[size_t(i)];
    c = CharacterRecord{};
    c.id = uint16_t(i);
    for (auto& v : c.typeDefence) v = in.S16();
    for (auto& v : c.typeAttack) v = in.S16();
    Battler& b = *BattlerOf(side, i);
    b = Battler{};
    b.side = side;
    b.hp = in.S16();
    b.maxHp = in.S16();
    b.mp = in.S16();
    b.maxMp = in.S16();
    b.level = int16_t(in.U8());
    for (auto& v : b.combat) v = in.S16();
    ComputeScaledValues(b);
    for (auto& v : b.magic) v = in.S16();
    for (auto& v : b.weapon) v = in.S16();
    for (auto& v : b.magicGain) v = int16_t(in.Pick(12));
    for (auto& v : b.weaponGain) v = int16_t(in.Pick(12));
    static constexpr int32_t kConditions[] = {0, 1, 2, 4, 256, 512, 1024, kConditionFled, kConditionKnockedOut};
    // The 9 is the length of kConditions and has to change with it.
    b.condition = kConditions[in.Pick(9)];
    b.pendingCondition = kNoPendingCondition;
    b.attackKind = in.Pick(7);
    b.flying = in.Pick(2);
    BattlerPlacement& p = *PlacementOf(side, i);
    p = BattlerPlacement{};
    p.object = BattleObject(side, i);
    // Battlers stand 12 apart along x, so index 3 is at 136; the party's row is at y 144 and the
    // enemies' at 112.
    p.homeX = uint8_t(100 + 12 * i);
    p.homeY = uint8_t(side == kSideParty ? 144 : 112);
    p.modelIndex = uint8_t(in.Pick(2));
    SceneObject& m = *p.object;
    // Positions carry 16 fraction bits: a homeX of 100 becomes 6553600.
    m.x = int32_t(p.homeX) << 16;
    m.y = int32_t(p.homeY) << 16;
    m.z = 0;
    m.visible = 1;
    if (side == kSideParty)
        ReloadMemberModel(i, p.modelIndex, kVariantIdle);
    else
        ReloadEnemyModel(i, p.modelIndex, kVariantIdle);
}

// Builds the smallest catalogues the action needs: one spell row, one effect row and one item,
// each table closed by its end row (group -1 for magic, id -1 for items). The item's effectSpell
// names the effect row, so effectCode must be the same in both.
void SetUpCatalogues(Bytes& in, int spellId, int effectCode, int16_t itemId) {
    MagicCatalogue.clear();
    MagicRecord spell;
    spell.id = spellId;
    // Spell 305 is group 3, level 5.
    spell.group = int16_t(spellId / 100);
    spell.level = int16_t(spellId % 100);
    // The five picks give -2 to 2.
    spell.target = int16_t(in.Pick(5) - 2);
    spell.mpCost = in.S16();
    MagicCatalogue.push_back(spell);
    MagicRecord effect;
    effect.id = effectCode;
    effect.target = int16_t(in.Pick(5) - 2);
    MagicCatalogue.push_back(effect);
    MagicRecord end;
    end.group = -1;
    MagicCatalogue.push_back(end);
    ItemCatalogue.clear();
    ItemRecord item;
    item.id = itemId;
    item.kind = in.Pick(2) ? 'I' : 'E';
    item.use = in.Pick(2) ? 'B' : 'E';
    item.effectSpell = effectCode;
    ItemCatalogue.push_back(item);
    ItemRecord endItem;
    endItem.id = -1;
    ItemCatalogue.push_back(endItem);
    SetItemCount(itemId, in.U8());
}

}  // namespace

// The sample's models are built once, before the first input's time starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpOnce();
    return 0;
}

// Models are released before the slots are cleared, and the counts are set before the labels,
// which are made only for battlers within SideCount. The catalogues must hold the chosen spell and
// item before a builder runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    platform::SRand(uint32_t(in.U8()) | uint32_t(in.U8()) << 8);
    ReleaseAll();
    for (int side : {kSideParty, kSideEnemy, kSideEffect})
        for (int i = 0; i < 16; ++i) ClearBattlerSlot(side, i);
    BattlePartyCount = 1 + in.Pick(4);
    // Zero to five enemies, so an action can also meet an empty enemy side; the party has at least
    // one member.
    EnemyCount = in.Pick(6);
    for (int i = 0; i < kMaxBattleParty; ++i) SetUpBattler(in, kSideParty, i);
    for (int i = 0; i < kMaxEnemies; ++i) SetUpBattler(in, kSideEnemy, i);
    for (int side : {kSideParty, kSideEnemy})
        for (int i = 0; i < SideCount(side); ++i)
            for (int offset : {kKindPopupLabel, kKindConditionLabel}) MakeBlankLabel(*BattleObject(side + offset, i));
    static constexpr int32_t kEffects[] = {0, 106, 207, 308, 507};
    SpecialEffect = kEffects[in.Pick(5)];
    SpecialEffectSide = in.Pick(2) ? kSideEnemy : kSideParty;
    SpecialEffectUses = 0;
    SpecialEffectPower = in.S16();
    SpecialEffectBase = in.S16();
    SpecialEffectMagic = in.S16();
    EscapeForbidden = in.Pick(2);
    StageIndex = in.Pick(18);
    ElementTintMask = -1;

    // Groups 1 to 5 and levels 1 to 8, so the id lies between 101 and 508.
    int spellId = (1 + in.Pick(5)) * 100 + 1 + in.Pick(8);
    static constexpr int kCodes[] = {10201, 11211, 10301, 10402, 11232, 10501, 11241, 11000, 11001, 11002,
                                     11003, 11004, 11005, 11006, 11007, 11008, 11202, 11207, 11222, 11231,
                                     11233, 11250, 11251, 11252, 11253, 11254, 11260, 4242};
    int effectCode = kCodes[in.Pick(int(std::size(kCodes)))];
    // The item id 1000 must match the parameter given to kActionItem below.
    SetUpCatalogues(in, spellId, effectCode, 1000);

    static constexpr int32_t kSides[] = {kSideParty, kSideEnemy, kSideEffect, 5};
    BattleAction& act = CurrentAction;
    act = BattleAction{};
    act.actorSide = kSides[in.Pick(4)];
    // The index runs from -1 to 5, so it can fall outside the side's current count; the extra 1 is
    // taken off for one byte value in eight.
    act.actorIndex = in.Pick(6) - (in.Pick(8) == 0 ? 1 : 0);
    act.type = in.Pick(6);
    act.targetSide = kSides[in.Pick(4)];
    act.targetIndex = in.Pick(8) == 0 ? kWholeSide : in.Pick(6);
    switch (act.type) {
        // A spell travels as its group in the high 16 bits and its level in the low ones: 305
        // becomes 0x30005. One time in sixteen a raw value is used instead, which need not name a
        // catalogue row.
        case kActionMagic: act.parameter = in.Pick(16) == 0 ? in.S16() : (spellId / 100) << 16 | (spellId % 100); break;
        case kActionItem: act.parameter = 1000; break;
        case kActionSpecial: act.parameter = in.Pick(16); break;
        default: act.parameter = in.Pick(5); break;
    }

    ClearBattleSequence();
    switch (act.type) {
        case kActionAttack:
            // Every actor side other than the party, the effect side included, goes to the enemy
            // builder.
            if (act.actorSide == kSideParty)
                BuildPartyAttackSequence();
            else
                BuildEnemyAttackSequence();
            break;
        case kActionMagic: BuildSpellSequence(); break;
        case kActionItem: BuildItemSequence(); break;
        case kActionSpecial: BuildSpecialSequence(); break;
        // A type without a builder leaves the sequence empty, so only the SeqEnd added below is
        // played.
        default: break;
    }
    AppendSequenceCommand(-1, SeqEnd);
    // The last stored command has to be the SeqEnd just appended; if it is not, the run fails
    // here, before playing. The max keeps the index at 0 when the count is 0.
    if (BattleSequence[size_t(std::max(SequenceCount - 1, 0))].opcode != SeqEnd) abort();
    act.sequencePosition = 0;
    BattleState = kBattleStatePlay;
    // Ends when the player leaves the play state, or after 400 calls for a sequence that has not
    // finished by then.
    for (int n = 0; n < 400 && BattleState == kBattleStatePlay; ++n) PlayBattleSequence();
    ElementTintMask = -1;
    return 0;
}
