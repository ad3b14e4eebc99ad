#include "field/roster.h"

#include <cstring>

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/memory.h"
#include "field/catalogues.h"
#include "field/items.h"

namespace qv {

std::array<CharacterRecord, kCharacterCount> CharacterRoster{};
std::array<ActorRecord, kCharacterCount> PartyActors{};
std::array<int32_t, kMaxPartySize> PartyIds{};
int32_t PartyCount = 1;
std::array<SceneObject, kCharacterCount> PartyMotion{};
std::array<SceneObject, kCharacterCount> PartyShadows{};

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

int16_t Clamp16(int32_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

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

void RecomputeCharacterTotals(int id) {
    CharacterRecord* r = RosterRecord(id);
    if (!r) return;
    r->id = uint16_t(id);
    std::array<int32_t, kCombatStatCount> combat{};
    std::array<int32_t, kTypeRowSize> attack{}, defence{};
    uint32_t flags = 0;
    for (int k = 0; k < kCombatStatCount; ++k) combat[size_t(k)] = r->base[size_t(k)];
    for (uint16_t itemId : r->equip) {
        // An empty slot or an unknown id finds the terminator, whose values are all zero.
        const ItemRecord& item = FindItem(int16_t(itemId));
        for (int k = 0; k < kCombatStatCount; ++k) combat[size_t(k)] += item.bonus[size_t(k)];
        for (int k = 0; k < kTypeRowSize; ++k) {
            attack[size_t(k)] += item.attackRow[size_t(k)];
            defence[size_t(k)] += item.defenceRow[size_t(k)];
        }
        if (item.id != 0) flags |= uint32_t(item.flags);
    }
    for (int k = 0; k < kCombatStatCount; ++k) r->combat[size_t(k)] = Clamp16(combat[size_t(k)]);
    for (int k = 0; k < kTypeRowSize; ++k) {
        r->typeAttack[size_t(k)] = Clamp16(attack[size_t(k)]);
        r->typeDefence[size_t(k)] = Clamp16(defence[size_t(k)]);
    }
    // Character 3 can always cast the first spell group.
    if (id == 3) flags |= 1u;
    r->flags = flags;
}

void TransferLeaderPosition(int newLeader, int oldLeader) {
    if (newLeader < 0 || newLeader >= kCharacterCount || oldLeader < 0 ||
        oldLeader >= kCharacterCount)
        return;
    ActorRecord& from = PartyActors[size_t(oldLeader)];
    ActorRecord& to = PartyActors[size_t(newLeader)];
    from.hidden = 1;
    to.hidden = 0;
    to.walkState = 0;
    to.cell = from.cell;
    to.facing = from.facing;
    to.targetCell = from.targetCell;
    to.targetYaw = from.targetYaw;
    const SceneObject& a = PartyMotion[size_t(oldLeader)];
    SceneObject& b = PartyMotion[size_t(newLeader)];
    b.x = a.x;
    b.y = a.y;
    b.z = a.z;
    b.heightLayer = a.heightLayer;
    b.yaw = a.yaw;
    b.screenX = a.screenX;
    b.screenY = a.screenY;
    b.boxLeft = a.boxLeft;
    b.boxTop = a.boxTop;
    b.boxRight = a.boxRight;
    b.boxBottom = a.boxBottom;
}

namespace {

void BuildCharacter(int id) {
    CharacterRecord& r = CharacterRoster[size_t(id)];
    r = CharacterRecord{};
    SetCharacterLevel(&r, int16_t(id), 0, 1);
    SetCharacterLevel(&r, int16_t(id), 1, 1);
    r.hp = r.maxHp;
    r.mp = r.maxMp;
    r.id = uint16_t(id);
    RecomputeCharacterTotals(id);
}

void ReleaseModel(MimEntry*& m) {
    if (m) MimRelease(m);
    m = nullptr;
}

}  // namespace

int InitPartyActors() {
    for (int id = 0; id < kCharacterCount; ++id) {
        ActorRecord& walker = PartyActors[size_t(id)];
        SceneObject& object = PartyMotion[size_t(id)];
        walker = ActorRecord{};
        object = SceneObject{};
        walker.object = &object;
        object.transitionVertices = MemAlloc(kBlendBlockSize);
        object.transitionNormals = MemAlloc(kBlendBlockSize);
        SceneObject& shadow = PartyShadows[size_t(id)];
        shadow = SceneObject{};
        shadow.descriptor = MimLoad(DataList.Name(0));
        BuildCharacter(id);
    }
    return 0;
}

void ResetCharacterRoster() {
    for (int id = 0; id < kCharacterCount; ++id) BuildCharacter(id);
}

void FreePartyActors() {
    for (int id = 0; id < kCharacterCount; ++id) {
        SceneObject& object = PartyMotion[size_t(id)];
        MemFree(object.transitionVertices);
        MemFree(object.transitionNormals);
        object.transitionVertices = 0;
        object.transitionNormals = 0;
        for (auto& a : object.attachments) ReleaseModel(a);
        ReleaseModel(PartyShadows[size_t(id)].descriptor);
    }
}

void ReleasePartyModels() {
    // All six: a load gives every walker its model anew, party member or not.
    for (auto& object : PartyMotion) ReleaseModel(object.descriptor);
}

namespace {

constexpr size_t kImagesOffset = 4;
constexpr size_t kWalkersOffset = kImagesOffset + kCharacterCount * kSceneObjectImageSize;
constexpr size_t kCharactersOffset = kWalkersOffset + kCharacterCount * kActorRecordSize;
constexpr size_t kPartyCountOffset = kCharactersOffset + kCharacterCount * kCharacterRecordSize;
constexpr size_t kPartyIdsOffset = kPartyCountOffset + 4;
constexpr size_t kStepFlagOffset = kPartyIdsOffset + 4 * kMaxPartySize;
static_assert(kStepFlagOffset + 4 == kPartyBlockSize);

void WriteSceneImage(const SceneObject& o, std::span<uint8_t> out) {
    ByteWriter w(out);
    w.I32(o.x);
    w.I32(o.y);
    w.I32(o.z);
    w.U8(o.heightLayer);
    w.U8(0);
    w.I16(o.screenX);
    w.I16(o.screenY);
    w.I16(o.boxLeft);
    w.I16(o.boxTop);
    w.I16(o.boxRight);
    w.I16(o.boxBottom);
    w.U16(0);
    w.I32(o.drawn);
    w.I32(o.depthKey);
    w.U16(o.yaw);
    w.U16(0);
    w.U32(o.animTime);
    w.I32(o.eventHistory);
    w.U16(o.loopCount);
    w.U16(0);
    w.U32(0);  // blend block handles: the live ones stay on reading
    w.U32(0);
    w.I16(o.transitionWeight);
    w.U16(0);
    for (int k = 0; k < 9; ++k) w.U32(0);  // model and attachment pointers
    w.I32(o.drawFlags);
}

// Takes over the stored fields; handles and model pointers stay the live ones.
void ReadSceneImage(platform::ByteReader& in, SceneObject& o) {
    o.x = in.I32();
    o.y = in.I32();
    o.z = in.I32();
    o.heightLayer = in.U8();
    in.Skip(1);
    o.screenX = in.I16();
    o.screenY = in.I16();
    o.boxLeft = in.I16();
    o.boxTop = in.I16();
    o.boxRight = in.I16();
    o.boxBottom = in.I16();
    in.Skip(2);
    o.drawn = in.I32();
    o.depthKey = in.I32();
    o.yaw = in.U16();
    in.Skip(2);
    o.animTime = in.U32();
    o.eventHistory = in.I32();
    o.loopCount = in.U16();
    in.Skip(2 + 8);
    o.transitionWeight = in.I16();
    in.Skip(2 + 36);
    o.drawFlags = in.I32();
}

int32_t GetI32(std::span<const uint8_t> b, size_t off) {
    return int32_t(platform::GetU32(&b[off]));
}

}  // namespace

void WritePartyBlock(std::span<uint8_t, kPartyBlockSize> out) {
    std::memset(out.data(), 0, out.size());
    platform::PutU32(&out[0], uint32_t(kPartyBlockSize));
    for (int id = 0; id < kCharacterCount; ++id) {
        WriteSceneImage(
            PartyMotion[size_t(id)],
            std::span<uint8_t>(out).subspan(kImagesOffset + size_t(id) * kSceneObjectImageSize,
                                            kSceneObjectImageSize));
        WriteActorRecord(PartyActors[size_t(id)],
                         std::span<uint8_t>(out)
                             .subspan(kWalkersOffset + size_t(id) * kActorRecordSize)
                             .first<kActorRecordSize>());
        WriteCharacterRecord(CharacterRoster[size_t(id)],
                             std::span<uint8_t>(out)
                                 .subspan(kCharactersOffset + size_t(id) * kCharacterRecordSize)
                                 .first<kCharacterRecordSize>());
    }
    platform::PutU32(&out[kPartyCountOffset], uint32_t(PartyCount));
    for (int k = 0; k < kMaxPartySize; ++k)
        platform::PutU32(&out[kPartyIdsOffset + 4 * size_t(k)], uint32_t(PartyIds[size_t(k)]));
    platform::PutU32(&out[kStepFlagOffset], uint32_t(gStepFlag));
}

bool IsPartyBlockValid(std::span<const uint8_t> b) {
    if (b.size() < kPartyBlockSize || GetI32(b, 0) != int32_t(kPartyBlockSize)) return false;
    int32_t count = GetI32(b, kPartyCountOffset);
    if (count < 1 || count > kMaxPartySize) return false;
    unsigned seen = 0;
    for (int k = 0; k < kMaxPartySize; ++k) {
        int32_t id = GetI32(b, kPartyIdsOffset + 4 * size_t(k));
        if (id < 0 || id >= kCharacterCount) return false;
        if (k < count) {
            // A character marches in one place only.
            if (seen & (1u << id)) return false;
            seen |= 1u << id;
        }
    }
    for (int id = 0; id < kCharacterCount; ++id) {
        const size_t image = kImagesOffset + size_t(id) * kSceneObjectImageSize;
        if (b[image + 12] > 1) return false;  // height layer
        const size_t walker = kWalkersOffset + size_t(id) * kActorRecordSize;
        if (b[walker + 8] > 7) return false;                       // facing sector
        if (b[walker + 9] >= UserModelList.Count()) return false;  // model name index
    }
    return true;
}

int ReadPartyBlock(std::span<const uint8_t> block) {
    if (!IsPartyBlockValid(block)) return 0;
    platform::ByteReader in(block.first(kPartyBlockSize));
    in.Skip(4);
    for (auto& object : PartyMotion) ReadSceneImage(in, object);
    for (int id = 0; id < kCharacterCount; ++id) {
        ReadActorRecord(in, PartyActors[size_t(id)]);
        PartyActors[size_t(id)].object = &PartyMotion[size_t(id)];
    }
    for (auto& r : CharacterRoster) ReadCharacterRecord(in, r);
    PartyCount = in.I32();
    for (auto& id : PartyIds) id = in.I32();
    gStepFlag = in.I32();
    for (int id = 0; id < kCharacterCount; ++id) {
        const ActorRecord& walker = PartyActors[size_t(id)];
        SceneObject& object = PartyMotion[size_t(id)];
        ReleaseModel(object.descriptor);
        object.descriptor =
            MimLoad(ModelVariantName(UserModelList, walker.modelName, walker.variant));
    }
    return 1;
}

}  // namespace qv
