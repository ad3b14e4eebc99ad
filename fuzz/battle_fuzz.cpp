// One input is one fight: monster, formation and area records and a party made from its bytes,
// a formation drawn from the area, and a player whose commands come from the remaining bytes.
// The battle runs to its end, or for a bounded number of ticks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "battle/battle.h"
#include "battle/records.h"
#include "battle/state.h"
#include "field/catalogues.h"
#include "field/commands.h"
#include "field/items.h"
#include "field/roster.h"
#include "field/variables.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/rand.h"
#include "tests/battle/battle_fixture.h"

namespace {

using namespace qv;

constexpr int kStepLimit = 1500;

// The low resolution, and long frames: a fight draws few pictures and each is small.
class SmallView : public test::FakeBattleView {
public:
    platform::Surface8 FrameBuffer() override { return platform::Surface8{320, 200, 320, frame.data()}; }
    bool IsLowRes() const override { return true; }
    void Present(int) override { ++presented; }
    int presented = 0;
};
// Drawing is what takes the time: a fight is cut short after this many pictures.
constexpr int kFrameLimit = 120;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t U16() { return uint16_t(U8() | (U8() << 8)); }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(uint32_t(U16()) | (uint32_t(U16()) << 16)); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

MonsterRecord Monster(Bytes& in, uint16_t id) {
    MonsterRecord m;
    m.id = id;
    m.growthRow = in.U8();
    m.level = in.U8();
    m.expReward = in.I32();
    m.goldReward = in.I32();
    m.itemReward = in.U16();
    m.itemChance = in.U8();
    for (auto& w : m.actionWeights) w = in.I32();
    for (auto& s : m.spells) s = in.U8() & 1 ? in.I32() : 0;
    m.strongAttack = in.I32();
    m.special = in.U8();
    m.mark = in.U8() & 1;
    m.rightHand = in.U16();
    m.targeting = in.U8() % 7;
    for (auto& b : m.bonus) b = in.I16();
    for (auto& a : m.attackRow) a = in.I16();
    for (auto& d : m.defenceRow) d = in.I16();
    return m;
}

void SetUp() {
    platform::SetTestClock(0);
    platform::SetTestClockStep(250);
    platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return platform::Answer::Ok; });
    LevelRecord row;
    row.growth = {10, 5, 1, 1, 1, 1, 1, 1};
    LevelRecord end;
    end.id = -1;
    LevelTable = {row, end};
    ExpTable = {ExpRecord{10, 100000, 1000000}};
    ItemRecord item;
    item.id = 3;
    item.use = 'B';
    ItemRecord iend;
    iend.id = -1;
    ItemCatalogue = {item, iend};
    MagicRecord spell;
    spell.id = 201;
    spell.group = 2;
    spell.level = 1;
    spell.mpCost = 3;
    MagicRecord mend;
    mend.group = -1;
    MagicCatalogue = {spell, mend};
}

}  // namespace

// Set up once, before the first input's time starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    platform::SRand(in.U16());

    MonsterRecord mend;
    mend.id = 0xFFFF;
    MonsterCatalogue = {Monster(in, 1), Monster(in, 2), Monster(in, 3), mend};
    Formation f;
    f.id = 1 + in.U8() % 3;
    f.count = in.U8();  // may claim more than five
    f.song = in.U16();
    f.noRewards = in.U8() & 1;
    f.defeatContinues = in.U8() & 1;
    for (size_t i = 0; i < f.monsters.size(); ++i) {
        f.monsters[i] = uint16_t(in.U8() % 5);
        f.rows[i] = in.U8() & 1 ? 'F' : 'B';
    }
    Formation fend;
    fend.id = 0xFFFF;
    FormationCatalogue = {f, fend};
    AreaRecord area;
    area.id = 1;
    area.count = in.U8();
    for (size_t i = 0; i < area.formations.size(); ++i) {
        area.formations[i] = uint16_t(in.U8() % 4);
        area.weights[i] = in.U8();
    }
    const int drawn = DrawAreaFormation(area);
    const int formation = drawn >= 0 ? area.formations[size_t(drawn) % area.formations.size()] : f.id;

    PartyCount = 1 + in.U8() % kMaxPartySize;
    for (int i = 0; i < kMaxPartySize; ++i) PartyIds[size_t(i)] = i;
    for (int id = 0; id < kCharacterCount; ++id) {
        CharacterRecord& c = CharacterRoster[size_t(id)];
        c = CharacterRecord{};
        c.id = uint16_t(id);
        c.level = in.U8();
        c.maxHp = int16_t(in.U16() % 2000 + 1);
        c.hp = int16_t(in.U16() % 2001);
        c.maxMp = in.I16();
        c.mp = in.I16();
        for (auto& v : c.combat) v = in.I16();
        for (auto& v : c.weapon) v = in.I16();
        for (auto& v : c.magic) v = in.I16();
        c.equip[kSlotRight] = in.U8() & 1 ? 3 : 0;
        c.status = in.U8() & 1;
        c.exp = in.I32() & 0xFFFF;
        c.expNext = in.U16();
    }
    FlagArray.fill(0);
    InventoryCounts.fill(0);
    SetItemCount(3, in.U8());

    test::RecordingMainFrame frame;
    test::FakeCommandWindow command;
    SmallView view;
    test::FakeMessages messages;
    frame.battleCommand = &command;
    frame.battleView = &view;
    frame.messages = &messages;
    command.player = [&in](int) {
        test::PlayerCommand c;
        c.type = in.U8() % 6;
        c.parameter = in.I32();
        c.side = in.U8() % 3;
        c.target = in.U8() & 0x80 ? 0xFFFF : in.U8() % 8;
        return c;
    };

    GameBattles& battles = GameBattlePort();
    battles.SetEscapeForbidden(in.U8());
    battles.SetCameraMode(in.U8() % 7);
    battles.ClearRememberedCommands();
    BattleState = kBattleStateStart;
    battles.BeginBattle(formation);
    bool ended = false;
    for (int n = 0; n < kStepLimit && view.presented < kFrameLimit && !ended; ++n) ended = battles.Step() != 0;
    if (!ended) {
        // Long fights are cut short the way a finished one ends, so the next input starts clean.
        BattleState = kBattleStateEnd;
        battles.Step();
    }
    return 0;
}
