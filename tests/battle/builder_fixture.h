/*
 * BuilderTest resets the global battle and points the label hook at RecordLabel. A test then
 * adjusts the records and fills CurrentAction through Act before calling a builder, which writes
 * BattleSequence. Written copies that list for the checking helpers, while label texts are looked
 * up by the address of their object. All of this state is shared by the whole process, so a test
 * that builds repeatedly calls SetUp between independent cases.
 */
#pragma once
// A small battle for the action builders: two party members facing two enemies, records set by
// hand, a seeded generator, and what each label was last told to show.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/build_attack.h"
#include "battle/records.h"
#include "battle/sequence.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "platform/rand.h"

namespace qv::test {

// Fonts of -1 mark a label that was never drawn, which keeps it apart from one drawn with empty
// text.
struct LabelText {
    int captionFont = -1;
    int valueFont = -1;
    std::string caption;
    std::string value;
    bool operator==(const LabelText&) const = default;
};
inline std::map<const SceneObject*, LabelText>& DrawnLabels() {
    // A static inside an inline function gives all test sources the same map.
    static std::map<const SceneObject*, LabelText> labels;
    return labels;
}
inline void RecordLabel(const SceneObject& label, int captionFont, int valueFont, std::string_view caption,
                        std::string_view value) {
    // The texts are copied because a string_view may not outlive the call. Drawing a label again
    // replaces its earlier entry.
    DrawnLabels()[&label] = {captionFont, valueFont, std::string(caption), std::string(value)};
}

inline SequenceCommand Cmd(int32_t op, int32_t kind = 0, int32_t index = 0, int32_t a1 = 0, int32_t a2 = 0,
                           int32_t a3 = 0, int32_t a4 = 0, int32_t a5 = 0, int32_t a6 = 0) {
    // The order must match the fields of SequenceCommand; arguments left out become zero, so they
    // are compared as well.
    return {op, kind, index, a1, a2, a3, a4, a5, a6};
}
inline constexpr int32_t U(int32_t v) { return builder::Units(v); }

inline std::vector<SequenceCommand> Written() {
    // The clamp keeps the copy inside the array even if a builder leaves a negative or oversized
    // count.
    return {BattleSequence.begin(), BattleSequence.begin() + std::clamp(SequenceCount, 0, kSequenceLength)};
}

inline std::string Describe(const SequenceCommand& c) {
    // Nine 32-bit numbers of up to 11 characters, with separators and braces, need at most 118
    // bytes.
    char t[160];
    std::snprintf(t, sizeof t, "{%d, %d, %d, %d, %d, %d, %d, %d, %d}", c.opcode, c.kind, c.index, c.a1, c.a2, c.a3,
                  c.a4, c.a5, c.a6);
    return t;
}

inline void ExpectCommands(const std::vector<SequenceCommand>& expected) {
    auto got = Written();
    // A differing length leaves this helper at once, which keeps the loop in range; the calling
    // test carries on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "#" << i << " " << Describe(got[i]);
}

// Every command is one the player accepts: a known opcode, an object kind that opcode takes, an
// index inside its table and registers 0..7; the list ends with SeqEnd.
inline void ExpectPlayable() {
    auto got = Written();
    ASSERT_FALSE(got.empty());
    ASSERT_LT(got.size(), size_t(kSequenceLength));
    EXPECT_EQ(got.back().opcode, SeqEnd);
    // Kind 0 is the party, 10 the enemies and 20 the effect actors.
    static const std::set<int> models{0, 1, 4, 10, 11, 14, 20}, battlers{0, 10, 20};
    auto indexOk = [](int kind, int index) {
        // Index limits by kind: below 10 there are 4 entries, and 5 for the enemy kinds. Index 4
        // is therefore valid for label kind 12 but not for kind 2.
        int n = kind == 20 ? 16 : kind == 21 ? 128 : kind < 10 ? 4 : 5;
        return index >= 0 && index < n;
    };
    for (size_t i = 0; i < got.size(); ++i) {
        const SequenceCommand& c = got[i];
        SCOPED_TRACE("#" + std::to_string(i) + " " + Describe(c));
        ASSERT_GE(c.opcode, 0);
        ASSERT_LT(c.opcode, kSequenceOpcodes);
        auto reg = [](int r) { return r >= 0 && r < kPositionRegisters; };
        switch (c.opcode) {
            case SeqShow:
                // Labels and condition pictures can be shown although they aren't models, so their
                // kinds are added here.
                EXPECT_TRUE(models.count(c.kind) || c.kind == 2 || c.kind == 3 || c.kind == 12 || c.kind == 13);
                EXPECT_TRUE(indexOk(c.kind, c.index));
                break;
            case SeqSetModel:
                EXPECT_TRUE(c.kind == 0 || c.kind == 10 || c.kind == 3 || c.kind == 13 || c.kind == 20);
                EXPECT_TRUE(indexOk(c.kind, c.index));
                break;
            case SeqWalkTo: case SeqSlideTo: case SeqWalkToAtSpeed: case SeqSlideToAtSpeed: case SeqPlaceAt:
                EXPECT_TRUE(battlers.count(c.kind));
                EXPECT_TRUE(indexOk(c.kind, c.index));
                // With kFromRegister in a1, a2 is a register number; otherwise both are plain
                // coordinates and need no check.
                if (c.a1 == kFromRegister) {
                    EXPECT_TRUE(reg(c.a2));
                }
                break;
            case SeqTurnTo: case SeqReturnHome: case SeqWaitArrived: case SeqWaitArrived2: case SeqWaitHome:
            case SeqLoopArrived: case SeqLoopArrived2: case SeqLoopHome:
                EXPECT_TRUE(battlers.count(c.kind));
                EXPECT_TRUE(indexOk(c.kind, c.index));
                break;
            case SeqSetFacing: case SeqAddFacing: case SeqWaitAnimEvent: case SeqWaitFrame: case SeqLoopAnimEvent:
            case SeqLoopFrame:
                EXPECT_TRUE(models.count(c.kind));
                EXPECT_TRUE(indexOk(c.kind, c.index));
                break;
            case SeqRegFromAttach:
                EXPECT_TRUE(models.count(c.kind));
                EXPECT_TRUE(indexOk(c.kind, c.index));
                // The register is in a2 here, whereas the arithmetic commands below have their
                // target in a1.
                EXPECT_TRUE(reg(c.a2));
                break;
            case SeqRegSet: case SeqRegJitter: case SeqRegDiv: case SeqRegMul: EXPECT_TRUE(reg(c.a1)); break;
            case SeqRegAdd: case SeqRegAdd2: EXPECT_TRUE(reg(c.a1) && reg(c.a2)); break;
            case SeqSpawnSprite:
                if (c.a1 == kFromRegister) {
                    EXPECT_TRUE(reg(c.a2));
                }
                EXPECT_GE(c.index, 0);
                break;
            case SeqCameraTarget:
                // The angle must already be wrapped to 0..255 by the builder.
                EXPECT_GE(c.a4, 0);
                EXPECT_LT(c.a4, 256);
                break;
            default: break;
        }
    }
}

inline int CountOp(int32_t op, int32_t kind = -1) {
    int n = 0;
    // A negative kind counts the opcode whatever its kind. Sounds and effects keep their number in
    // this field, so CountOp(SeqSound, 91) counts that one sound.
    for (const auto& c : Written()) n += c.opcode == op && (kind < 0 || c.kind == kind);
    return n;
}

struct BuilderTest : ::testing::Test {
    using BattlerRefs = builder::BattlerRefs;
    void SetUp() override {
        platform::SRand(1234);
        builder::LabelDrawn = RecordLabel;
        DrawnLabels().clear();
        ClearBattleSequence();
        SpecialEffect = 0;
        SpecialEffectSide = 0;
        SpecialEffectUses = 0;
        SpecialEffectPower = 0;
        EscapeForbidden = 0;
        BattlePartyCount = 2;
        EnemyCount = 2;
        // All slots are filled, not just the two in use, so a test can raise EnemyCount to 5 and
        // find valid battlers. Homes are 21 apart: 117, 138, 159 and so on.
        for (int i = 0; i < kMaxBattleParty; ++i) Prepare(kSideParty, i, 117 + 21 * i, 144);
        for (int i = 0; i < kMaxEnemies; ++i) Prepare(kSideEnemy, i, 117 + 21 * i, 112);
        for (auto& b : EffectActors) b = Battler{};
        CurrentAction = {};
    }
    void TearDown() override {
        // The hook is removed first, then the textures and models that a build may have attached
        // to the global objects are released.
        builder::LabelDrawn = nullptr;
        for (auto* list : {&PartyPopupLabels, &PartyConditionLabels})
            for (auto& o : *list) ReleaseObjectTexture(o);
        for (auto* list : {&EnemyPopupLabels, &EnemyConditionLabels})
            for (auto& o : *list) ReleaseObjectTexture(o);
        for (auto& o : EffectActorModels) ReleaseObjectModels(o);
    }
    static void Prepare(int side, int i, int x, int y) {
        Battler& b = *BattlerOf(side, i);
        b = Battler{};
        b.side = side;
        // hp starts below its maximum so that heals have room.
        b.hp = 100, b.maxHp = 120, b.mp = 40, b.maxMp = 50, b.level = 10;
        b.combat = {40, 30, 30, 20, 30, 20};
        // This must follow the combat values, from which the doubled and halved limits come. A
        // test that changes combat later keeps the old limits.
        ComputeScaledValues(b);
        b.weapon.fill(100);
        b.magic.fill(100);
        b.attackKind = kAttackSword;
        // Set explicitly so that a condition set by a builder can be told from no change.
        b.pendingCondition = kNoPendingCondition;
        CharacterRecord& c = side == kSideParty ? BattlePartyCharacters[size_t(i)] : EnemyCharacters[size_t(i)];
        c = CharacterRecord{};
        c.id = uint16_t(side == kSideParty ? i : 1);
        c.level = 10;
        BattlerPlacement& p = *PlacementOf(side, i);
        p = BattlerPlacement{};
        p.homeX = uint8_t(x);
        p.homeY = uint8_t(y);
        SceneObject* m = BattleObject(side, i);
        // The placement points at the scene object, which stands exactly on its home position, so
        // a battler begins the sequence at home.
        p.object = m;
        m->x = U(x), m->y = U(y), m->z = 0;
    }
    static BattlerRefs Refs(int side, int i) {
        builder::BattlerRefs r;
        builder::LookupBattler(side, i, r);
        return r;
    }
    static void Act(int actorSide, int actor, int type, int parameter, int targetSide, int target) {
        // Replaces the whole action, so a target chosen by an earlier build doesn't survive.
        CurrentAction = {actorSide, actor, type, parameter, targetSide, target, 0};
    }
    static const LabelText& LabelOf(int side, int i) {
        // The lookup inserts an empty entry for a label never drawn, so count() on DrawnLabels is
        // only meaningful before LabelOf has been called for that label.
        return DrawnLabels()[BattleObject(side + kKindPopupLabel, i)];
    }
};

}  // namespace qv::test
