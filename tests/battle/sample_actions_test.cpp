// Every spell, battle item and special ability of the sample game, built on the sample's data
// and played through the sequence player to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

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
#include "platform/paths.h"
#include "platform/rand.h"
#include "recording_battle_view.h"
#include "support/recording_main_frame.h"
#include "support/temp_dir.h"
#include "tools/gamedata/game_build.h"
#include "tools/gamedata/model_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Until the sample has battle poses of its own, each model base gets short stand-in poses
// 0x80..0xB0 that raise event 3 once a loop.
void WriteBattlePoses(const fs::path& chr) {
    // The list files must be loaded by now, since the base names come from them.
    std::vector<std::string> bases;
    for (const NameList* list : {&UserModelList, &EnemyModelList})
        for (size_t i = 0; i < list->Count(); ++i) bases.emplace_back(list->Name(int(i)));
    for (const std::string& base : bases)
        for (int variant = 0x80; variant <= 0xB0; ++variant) {
            // The variant is written as two lower-case hex digits, so a base gets 49 files, from
            // 80.MIM to b0.MIM.
            char file[48];
            std::snprintf(file, sizeof file, "%s%02x.MIM", base.c_str(), variant);
            // A pose the sample already has is kept; only the gaps are filled.
            if (fs::exists(chr / file)) continue;
            gamedata::MimDescriptor m;
            m.model = m.texture = "pc0";
            m.loopStart = 0;
            m.loopEnd = 4;
            m.speed = 100;
            // Sequences that wait for event 3 can go on as soon as it rises. Without it they would
            // wait until the animation had looped more than twice.
            m.events[2][2] = true;
            ASSERT_TRUE(gamedata::WriteFileBytes((chr / file).string(), gamedata::WriteMim(m)));
        }
}

class SampleActions : public ::testing::Test {
protected:
    // Builds the game once for the whole suite, as the tests only need its data. The order
    // matters: the build fills the folder, the folder is set before the loaders run, and the lists
    // are loaded before the poses are written from them. The first failed assertion here leaves
    // the function, so later steps do not run on missing data.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        gamedata::GameBuild build;
        build.source = fs::path(QV_SOURCE_DIR) / "sample";
        build.out = dir_->path() / "game";
        std::string error;
        ASSERT_TRUE(gamedata::RunGameBuild(build, &error)) << error;
        platform::SetGameFolder(build.out);
        ASSERT_EQ(LoadListFiles(), 0);
        ASSERT_EQ(LoadItemCatalogue(), 0);
        ASSERT_EQ(LoadMagicCatalogue(), 0);
        ASSERT_EQ(LoadGrowthTables(), 0);
        ASSERT_EQ(LoadEnemyCatalogues(), 0);
        WriteBattlePoses(build.out / "CHR");
        TmdCacheInit();
        TimCacheInit();
        VdfCacheInit();
        NdfCacheInit();
        MimCacheInit();
    }
    static void TearDownTestSuite() {
        MimCacheFree();
        VdfCacheFree();
        NdfCacheFree();
        TimCacheFree();
        TmdCacheFree();
        FreeEnemyCatalogues();
        FreeGrowthTables();
        FreeMagicCatalogue();
        FreeItemCatalogue();
        FreeListFiles();
        // Moves the game folder away from the temporary directory before that directory's object
        // is deleted.
        platform::SetGameFolder(fs::current_path());
        delete dir_;
    }

    void SetUp() override {
        gRenderState.TablesLoaded = true;
        frame_.battleView = &view_;
        // The renderer gets the frame buffer of this test's own view. That view is a member of the
        // fixture, so this has to be repeated for each test.
        InitBattleRenderer(view_.FrameBuffer());
        // Time is fixed at 60 units a frame, which makes the runs repeatable. The frame hook calls
        // the real battle update, so walking and animation go on as in a battle, while sounds are
        // dropped.
        previous_ = SetSequencePlayerHooks({
            [] { return uint32_t(60); },
            [](uint32_t dt) { UpdateBattleFrame(dt); },
            [] { return uint32_t(60); },
            [](int) {},
        });
        platform::SRand(77);
    }
    void TearDown() override {
        // Models and textures are given back after each test, while the caches they came from
        // still exist; those are freed only when the suite ends.
        Release();
        SetSequencePlayerHooks(previous_);
    }

    // Gives back the models and textures held by both sides, the effect actors and the effect
    // sprites. Stage calls it before it resets the slots, and TearDown calls it last.
    static void Release() {
        for (int side : {kSideParty, kSideEnemy}) {
            for (int i = 0; i < SideCount(side); ++i) {
                // Relies on the object kinds being consecutive numbers that can be added to the
                // side. Not every sum has to name an object, hence the null check.
                for (int offset = kKindModel; offset <= kKindShadow; ++offset) {
                    if (SceneObject* o = BattleObject(side + offset, i)) {
                        ReleaseObjectModels(*o);
                        ReleaseObjectTexture(*o);
                    }
                }
            }
        }
        for (SceneObject& o : EffectActorModels) ReleaseObjectModels(o);
        for (SceneObject& s : EffectSprites) ReleaseObjectTexture(s);
    }

    // Two members against two enemies of the given monster, everyone at home and idle.
    static void Stage(int monster) {
        // Has to come first: the resets below overwrite objects that may still hold models from
        // the previous action.
        Release();
        for (int side : {kSideParty, kSideEnemy, kSideEffect})
            for (int i = 0; i < SideCount(side); ++i) ClearBattlerSlot(side, i);
        for (auto& b : EffectActors) b = Battler{};
        for (auto& p : EffectActorPlacements) p = BattlerPlacement{};
        BattlePartyCount = 2;
        EnemyCount = 2;
        // Effects left by the previous action must not carry over, because one test stages many
        // actions in a row.
        SpecialEffect = SpecialEffectUses = SpecialEffectPower = 0;
        EscapeForbidden = 0;
        ElementTintMask = -1;
        StepAccumulator = 0;
        CameraMode = kCameraAuto;
        for (int side : {kSideParty, kSideEnemy})
            for (int i = 0; i < 2; ++i) {
                // Party members are made by hand with fixed values, while enemies come from the
                // monster catalogue. Both then get 200 MP, so an enemy's supply does not depend on
                // the monster chosen.
                CharacterRecord& c = side == kSideParty ? BattlePartyCharacters[size_t(i)] : EnemyCharacters[size_t(i)];
                if (side == kSideParty) {
                    c = CharacterRecord{};
                    c.id = uint16_t(i);
                    c.level = 12;
                    c.hp = c.maxHp = 300;
                    c.mp = c.maxMp = 200;
                    c.combat = {60, 40, 40, 30, 50, 30};
                    c.magic.fill(400);
                    c.weapon.fill(300);
                } else {
                    MakeEnemyCharacter(&c, int16_t(monster));
                    c.mp = c.maxMp = 200;
                }
                Battler& b = *BattlerOf(side, i);
                // The conversion reads the character record, so the record must be complete before
                // this point. Side and pending condition are set by hand afterwards.
                BattlerFromCharacter(b, c);
                b.side = side;
                b.pendingCondition = kNoPendingCondition;
                BattlerPlacement& p = *PlacementOf(side, i);
                p.object = BattleObject(side, i);
                // Gives x 117 and 138, the places a line of two enemies takes in battle. The sides
                // stand at y 144 and 112 and face each other: 192 and 64 are half a turn of 256
                // apart.
                p.homeX = uint8_t(117 + 21 * i);
                p.homeY = uint8_t(side == kSideParty ? 144 : 112);
                p.homeFacing = p.targetFacing = side == kSideParty ? 192 : 64;
                p.modelIndex = uint8_t(i);
                SceneObject& m = *p.object;
                // Object positions are fixed point with 16 fraction bits, while placements hold
                // whole units, hence the shift.
                m.x = int32_t(p.homeX) << 16;
                m.y = int32_t(p.homeY) << 16;
                m.yaw = p.homeFacing;
                m.visible = 1;
                if (side == kSideParty)
                    ReloadMemberModel(i, i, kVariantIdle);
                else
                    ReloadEnemyModel(i, i, kVariantIdle);
                for (int offset : {kKindPopupLabel, kKindConditionLabel}) MakeBlankLabel(*BattleObject(side + offset, i));
            }
    }

    // Builds the current action as the battle does (an empty list, the builder, one more
    // SeqEnd) and plays it; the number of player calls, or -1 when it did not end.
    static int BuildAndPlay(const std::function<void()>& builder) {
        // The list and the position are global; without this reset the builder would append to the
        // previous action's commands.
        ClearBattleSequence();
        CurrentAction.sequencePosition = 0;
        builder();
        // Makes sure the player meets an end even if the builder added none.
        AppendSequenceCommand(-1, SeqEnd);
        BattleState = kBattleStatePlay;
        // The bound turns a wait that never finishes into -1 instead of a hung test run.
        for (int n = 1; n <= 20000; ++n) {
            PlayBattleSequence();
            if (BattleState == kBattleStateApply) return n;
        }
        return -1;
    }

    test::RecordingMainFrame frame_;
    test::RecordingBattleView view_;
    SequencePlayerHooks previous_;
    static test::TempDir* dir_;
};
test::TempDir* SampleActions::dir_ = nullptr;

TEST_F(SampleActions, EverySpellPlaysToItsEndCastByEitherSide) {
    int spells = 0;
    for (const MagicRecord& m : MagicCatalogue) {
        // Records outside groups 1 to 5 are not cast here.
        if (m.group < 1 || m.group > 5) continue;
        ++spells;
        for (int side : {kSideParty, kSideEnemy}) {
            SCOPED_TRACE(::testing::Message() << "spell " << m.id << " by side " << side);
            Stage(25);
            // A positive target means the caster's own side.
            bool own = m.target > 0;
            // Comparing the two flags covers all four cases. An enemy casting on its own side
            // gives true == false, so the enemy side; an enemy casting at its foes gives false ==
            // false, so the party.
            int targetSide = own == (side == kSideParty) ? kSideParty : kSideEnemy;
            // Group and level share one number, the group in the upper 16 bits: group 2, level 3
            // is 0x20003.
            CurrentAction = {side, 0, kActionMagic, m.group << 16 | m.level, targetSide, 1, 0};
            // Set to something other than -1, so that the check after playing shows the sequence
            // really restored it.
            ElementTintMask = 0;
            // More than five calls rules out both the -1 of a sequence that never ended and one
            // that stopped almost at once.
            EXPECT_GT(BuildAndPlay(BuildSpellSequence), 5);
            EXPECT_EQ(ElementTintMask, -1);
        }
    }
    // Guards against the loop passing because the filter let too few spells through.
    EXPECT_EQ(spells, 40);
}

TEST_F(SampleActions, EveryBattleItemPlaysToItsEnd) {
    int items = 0;
    for (const ItemRecord& item : ItemCatalogue) {
        if (item.kind != 'I' || item.effectSpell <= 0) continue;
        ++items;
        for (int targetSide : {kSideParty, kSideEnemy}) {
            SCOPED_TRACE(::testing::Message() << "item " << item.id << " at side " << targetSide);
            Stage(26);
            // The party holds exactly one of the item while the action is built and played; the
            // count is put back to 0 so the next round starts the same.
            SetItemCount(item.id, 1);
            CurrentAction = {kSideParty, 0, kActionItem, item.id, targetSide, 1, 0};
            EXPECT_GT(BuildAndPlay(BuildItemSequence), 5);
            SetItemCount(item.id, 0);
        }
    }
    EXPECT_GE(items, 27);
}

TEST_F(SampleActions, EveryMonsterAbilityAndAttackPlaysToItsEnd) {
    std::set<int> abilities;
    for (const MonsterRecord& m : MonsterCatalogue) {
        // This id marks an entry that is no monster, so there is nothing to stage.
        if (m.id == 0xFFFF) continue;
        SCOPED_TRACE(::testing::Message() << "monster " << m.id << " ability " << m.special);
        abilities.insert(m.special);
        Stage(m.id);
        CurrentAction = {kSideEnemy, 0, kActionSpecial, m.special, kSideParty, 0, 0};
        EXPECT_GT(BuildAndPlay(BuildSpecialSequence), 5);
        for (int strength : {0, 1}) {
            // Staged anew for each action, because the one before has moved battlers and changed
            // their state.
            Stage(m.id);
            CurrentAction = {kSideEnemy, 1, kActionAttack, strength, kSideParty, 0, 0};
            EXPECT_GT(BuildAndPlay(BuildEnemyAttackSequence), 5);
        }
        for (int kind : {kAttackSword, kAttackBow}) {
            Stage(m.id);
            // Staging derives the attack kind from the equipment, so the kind under test must be
            // written after it.
            PartyBattlers[0].attackKind = kind;
            CurrentAction = {kSideParty, 0, kActionAttack, 0, kSideEnemy, 1, 0};
            EXPECT_GT(BuildAndPlay(BuildPartyAttackSequence), 5);
        }
    }
    for (int n = 0; n <= 12; ++n) EXPECT_TRUE(abilities.count(n)) << "no monster has ability " << n;
}

TEST_F(SampleActions, TheFieldsEncountersBringEveryAbilityAndSpellCasters) {
    std::set<int> abilities;
    int casters = 0;
    for (const AreaRecord& area : AreaCatalogue)
        for (int k = 0; k < area.count && k < kMaxAreaFormations; ++k) {
            const Formation& f = FindFormation(int16_t(area.formations[size_t(k)]));
            for (int e = 0; e < f.count && e < kMaxFormationEnemies; ++e) {
                const MonsterRecord& m = FindMonster(int16_t(f.monsters[size_t(e)]));
                // An ability counts only if the monster can choose it: weight 3 belongs to the
                // ability, weight 2 to spells.
                if (m.actionWeights[3] > 0) abilities.insert(m.special);
                bool casts = false;
                for (int32_t spell : m.spells) casts |= spell != 0 && FindMagicById(spell).group >= 1;
                // Adds 0 or 1 for each place in a formation, so a monster that appears in several
                // encounters is counted several times.
                casters += casts && m.actionWeights[2] > 0;
            }
        }
    for (int n = 0; n <= 12; ++n) EXPECT_TRUE(abilities.count(n)) << "no encounter brings ability " << n;
    EXPECT_GE(casters, 8);
}

}  // namespace
}  // namespace qv
