#include "field/roster.h"

#include <cstring>

namespace qv {

std::array<CharacterRecord, kCharacterCount> CharacterRoster{};
std::array<ActorRecord, kCharacterCount> PartyActors{};
std::array<int32_t, kMaxPartySize> PartyIds{};
int32_t PartyCount = 1;

namespace {

int32_t gStepFlag = 0;

class ByteWriter {
public:
    explicit ByteWriter(std::span<uint8_t> out) : out_(out) {}
    void U8(uint8_t v) { out_[pos_++] = v; }
    void U16(uint16_t v) {
        platform::PutU16(&out_[pos_], v);
        pos_ += 2;
    }
    void U32(uint32_t v) {
        platform::PutU32(&out_[pos_], v);
        pos_ += 4;
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    template <size_t N>
    void I16s(const std::array<int16_t, N>& a) {
        for (auto v : a) I16(v);
    }
    template <size_t N>
    void U16s(const std::array<uint16_t, N>& a) {
        for (auto v : a) U16(v);
    }

private:
    std::span<uint8_t> out_;
    size_t pos_ = 0;
};

template <size_t N>
void ReadI16s(platform::ByteReader& in, std::array<int16_t, N>& a) {
    for (auto& v : a) v = in.I16();
}

}  // namespace

void WriteCharacterRecord(const CharacterRecord& r, std::span<uint8_t, kCharacterRecordSize> out) {
    ByteWriter w(out);
    w.U16(r.id);
    w.U16(r.status);
    w.U16(r.spare);
    w.I16(r.hp);
    w.I16(r.maxHp);
    w.I16(r.mp);
    w.I16(r.maxMp);
    w.U16(r.level);
    w.I32(r.exp);
    w.I32(r.expLevelStart);
    w.I32(r.expNext);
    w.U32(r.flags);
    w.I16s(r.base);
    w.I16s(r.combat);
    w.I16s(r.weapon);
    w.I16s(r.magic);
    w.U16s(r.equip);
    w.I16s(r.typeDefence);
    w.I16s(r.typeAttack);
    w.I32(r.frontRow);
    w.I32(r.enemyMark);
}

bool ReadCharacterRecord(platform::ByteReader& in, CharacterRecord& out) {
    if (in.Remaining() < kCharacterRecordSize) return false;
    CharacterRecord r;
    r.id = in.U16();
    r.status = in.U16();
    r.spare = in.U16();
    r.hp = in.I16();
    r.maxHp = in.I16();
    r.mp = in.I16();
    r.maxMp = in.I16();
    r.level = in.U16();
    r.exp = in.I32();
    r.expLevelStart = in.I32();
    r.expNext = in.I32();
    r.flags = in.U32();
    ReadI16s(in, r.base);
    ReadI16s(in, r.combat);
    ReadI16s(in, r.weapon);
    ReadI16s(in, r.magic);
    for (auto& v : r.equip) v = in.U16();
    ReadI16s(in, r.typeDefence);
    ReadI16s(in, r.typeAttack);
    r.frontRow = in.I32();
    r.enemyMark = in.I32();
    if (!in.Ok()) return false;
    out = r;
    return true;
}

uint32_t ReadCharacterField(const CharacterRecord& r, int offset, int width) {
    if ((width != 2 && width != 4) || offset < 0 || offset + width > int(kCharacterRecordSize))
        return 0;
    std::array<uint8_t, kCharacterRecordSize> bytes{};
    WriteCharacterRecord(r, bytes);
    return width == 2 ? platform::GetU16(&bytes[size_t(offset)])
                      : platform::GetU32(&bytes[size_t(offset)]);
}

void WriteCharacterField(CharacterRecord& r, int offset, int width, uint32_t value) {
    if ((width != 2 && width != 4) || offset < 0 || offset + width > int(kCharacterRecordSize))
        return;
    std::array<uint8_t, kCharacterRecordSize> bytes{};
    WriteCharacterRecord(r, bytes);
    if (width == 2)
        platform::PutU16(&bytes[size_t(offset)], uint16_t(value));
    else
        platform::PutU32(&bytes[size_t(offset)], value);
    platform::ByteReader in(bytes);
    ReadCharacterRecord(in, r);
}

void WriteActorRecord(const ActorRecord& a, std::span<uint8_t, kActorRecordSize> out) {
    ByteWriter w(out);
    w.U32(0);  // the model instance pointer means nothing on disk
    for (auto c : a.cell) w.U8(c);
    w.U8(a.walkMode);
    w.U8(a.facing);
    w.U8(a.modelName);
    w.U8(a.variant);
    w.U8(a.conditionType);
    w.U16(a.operandA);
    w.U16(a.operandB);
    for (auto c : a.targetCell) w.U8(c);
    w.U8(a.targetYaw);
    w.U16(a.speedClass);
    w.U16(a.glide);
    w.I32(a.hidden);
    w.I32(a.walkState);
    w.I32(a.moveRequest);
    w.I32(a.firstMessage);
}

bool ReadActorRecord(platform::ByteReader& in, ActorRecord& out) {
    if (in.Remaining() < kActorRecordSize) return false;
    ActorRecord a;
    a.object = out.object;
    in.Skip(4);
    for (auto& c : a.cell) c = in.U8();
    a.walkMode = in.U8();
    a.facing = in.U8();
    a.modelName = in.U8();
    a.variant = in.U8();
    a.conditionType = in.U8();
    a.operandA = in.U16();
    a.operandB = in.U16();
    for (auto& c : a.targetCell) c = in.U8();
    a.targetYaw = in.U8();
    a.speedClass = in.U16();
    a.glide = in.U16();
    a.hidden = in.I32();
    a.walkState = in.I32();
    a.moveRequest = in.I32();
    a.firstMessage = in.I32();
    if (!in.Ok()) return false;
    out = a;
    return true;
}

CharacterRecord* RosterRecord(int id) {
    if (id < 0 || id >= kCharacterCount) return nullptr;
    return &CharacterRoster[size_t(id)];
}

int PartyMember(int position) {
    if (position < 0 || position >= PartyCount || position >= kMaxPartySize) return -1;
    return PartyIds[size_t(position)];
}

int TakeStepFlag() {
    int f = gStepFlag;
    gStepFlag = 0;
    return f;
}

void SetStepFlag() {
    gStepFlag = 1;
}

size_t GetPartyBlockSize() {
    return kPartyBlockSize;
}

}  // namespace qv
