/*
 * Keeps the six characters' records, field walkers and scene instances in arrays indexed by
 * character id, with the marching order held apart as a list of ids. One field list per record
 * kind drives both writing and reading, so saves and script access by byte offset share one
 * layout. InitPartyActors ties the walkers to their instances and builds the characters;
 * ReadPartyBlock replaces the stored values and loads the walkers' models. Live pointers and
 * handles never come from a block: they are written as zeros and skipped on reading. Combat
 * values, type rows and flags are derived data, rebuilt by RecomputeCharacterTotals.
 */
#include "field/roster.h"

#include <algorithm>
#include <cstring>

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/memory.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "platform/byte_writer.h"

namespace qv {

std::array<CharacterRecord, kCharacterCount> CharacterRoster{};
std::array<ActorRecord, kCharacterCount> PartyActors{};
std::array<int32_t, kMaxPartySize> PartyIds{};
int32_t PartyCount = 1;
std::array<SceneObject, kCharacterCount> PartyMotion{};
std::array<SceneObject, kCharacterCount> PartyShadows{};

namespace {

// Part of the party block too, so a step that TakeStepFlag has not yet picked up survives a save
// and load.
int32_t gStepFlag = 0;

// A record's fields are listed once, in file order, and walked by a FieldWriter to write the
// record or by a FieldReader to read it, so the two cannot drift apart. Each field names its
// width on disk; the member's own type keeps its sign.
class FieldWriter {
public:
    template <class T>
    void Field8(const T& v) {
        // Stops the build when a member's type changes width, which would shift the later fields
        // on disk.
        static_assert(sizeof(T) == 1);
        w_.U8(uint8_t(v));
    }
    template <class T>
    void Field16(const T& v) {
        static_assert(sizeof(T) == 2);
        // The sign survives the round trip: -5 is written as 65531, and the reader's cast back to
        // the member's type gives -5 again.
        w_.U16(uint16_t(v));
    }
    template <class T>
    void Field32(const T& v) {
        static_assert(sizeof(T) == 4);
        w_.U32(uint32_t(v));
    }
    template <class T, size_t N>
    void Fields8(const std::array<T, N>& a) {
        for (const T& v : a) Field8(v);
    }
    template <class T, size_t N>
    void Fields16(const std::array<T, N>& a) {
        for (const T& v : a) Field16(v);
    }
    // Bytes that mean nothing on disk (padding, pointers, handles): written as zeros.
    void Pad(size_t n) { w_.Fill(n, 0); }

    // The record's bytes into out, which holds exactly one record.
    void CopyTo(std::span<uint8_t> out) const {
        const auto& b = w_.Data();
        // Zeroing first gives a fixed value to whatever the fields do not reach, and the min below
        // keeps a longer record from running past out.
        std::fill(out.begin(), out.end(), uint8_t(0));
        std::copy_n(b.begin(), std::min(b.size(), out.size()), out.begin());
    }

private:
    platform::ByteWriter w_;
};

class FieldReader {
public:
    // Reads through the caller's reader and moves its position, so records can be read back to
    // back. The reader must outlive this object.
    explicit FieldReader(platform::ByteReader& in) : in_(in) {}
    template <class T>
    void Field8(T& v) {
        static_assert(sizeof(T) == 1);
        v = T(in_.U8());
    }
    template <class T>
    void Field16(T& v) {
        static_assert(sizeof(T) == 2);
        v = T(in_.U16());
    }
    template <class T>
    void Field32(T& v) {
        static_assert(sizeof(T) == 4);
        v = T(in_.U32());
    }
    template <class T, size_t N>
    void Fields8(std::array<T, N>& a) {
        for (T& v : a) Field8(v);
    }
    template <class T, size_t N>
    void Fields16(std::array<T, N>& a) {
        for (T& v : a) Field16(v);
    }
    // What the file holds there is not taken over.
    void Pad(size_t n) { in_.Skip(n); }

private:
    platform::ByteReader& in_;
};

// The fields fill 128 bytes in this order, and scripts address them by the same offsets: hp lies
// at 6, exp at 16, base at 32, equip at 78. Moving or resizing one changes the meaning of existing
// saves and of script offsets alike.
template <class Io, class Record>
void CharacterFields(Io& io, Record& r) {
    io.Field16(r.id);
    io.Field16(r.status);
    io.Field16(r.spare);
    io.Field16(r.hp);
    io.Field16(r.maxHp);
    io.Field16(r.mp);
    io.Field16(r.maxMp);
    io.Field16(r.level);
    io.Field32(r.exp);
    io.Field32(r.expLevelStart);
    io.Field32(r.expNext);
    io.Field32(r.flags);
    io.Fields16(r.base);
    io.Fields16(r.combat);
    io.Fields16(r.weapon);
    io.Fields16(r.magic);
    io.Fields16(r.equip);
    io.Fields16(r.typeDefence);
    io.Fields16(r.typeAttack);
    io.Field32(r.frontRow);
    io.Field32(r.enemyMark);
}

// The fields fill 40 bytes: 4 for the pointer, 3 for the cell, then walkMode at 7, facing at 8 and
// modelName at 9. IsPartyBlockValid reads bytes 8 and 9 directly, so its offsets must follow a
// change made here.
template <class Io, class Record>
void ActorFields(Io& io, Record& a) {
    io.Pad(4);  // the model instance pointer means nothing on disk
    io.Fields8(a.cell);
    io.Field8(a.walkMode);
    io.Field8(a.facing);
    io.Field8(a.modelName);
    io.Field8(a.variant);
    io.Field8(a.conditionType);
    io.Field16(a.operandA);
    io.Field16(a.operandB);
    io.Fields8(a.targetCell);
    io.Field8(a.targetYaw);
    io.Field16(a.speedClass);
    io.Field16(a.glide);
    io.Field32(a.hidden);
    io.Field32(a.walkState);
    io.Field32(a.moveRequest);
    io.Field32(a.firstMessage);
}

// The stored fields of a scene object; handles and model pointers stay the live ones.
template <class Io, class Object>
void SceneImageFields(Io& io, Object& o) {
    io.Field32(o.x);
    io.Field32(o.y);
    io.Field32(o.z);
    // Lies at byte 12 of the image, after three 4-byte coordinates; IsPartyBlockValid relies on
    // that offset.
    io.Field8(o.heightLayer);
    io.Pad(1);
    io.Field16(o.screenX);
    io.Field16(o.screenY);
    io.Field16(o.boxLeft);
    io.Field16(o.boxTop);
    io.Field16(o.boxRight);
    io.Field16(o.boxBottom);
    io.Pad(2);
    io.Field32(o.drawn);
    io.Field32(o.depthKey);
    io.Field16(o.yaw);
    io.Pad(2);
    io.Field32(o.animTime);
    io.Field32(o.eventHistory);
    io.Field16(o.loopCount);
    // The skipped bytes keep the image at 104 bytes: this covers 50 to 59 and the later one 62 to
    // 99, which puts drawFlags at 100.
    io.Pad(2 + 8);  // and the two blend block handles
    io.Field16(o.transitionWeight);
    io.Pad(2 + 36);  // and the model and attachment pointers
    io.Field32(o.drawFlags);
}

// Holds a sum at the 16-bit limits instead of letting it wrap: 40000 becomes 32767, where a plain
// cast would give -25536.
int16_t Clamp16(int32_t v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}


}  // namespace

void WriteCharacterRecord(const CharacterRecord& r, std::span<uint8_t, kCharacterRecordSize> out) {
    FieldWriter w;
    CharacterFields(w, r);
    w.CopyTo(out);
}

bool ReadCharacterRecord(platform::ByteReader& in, CharacterRecord& out) {
    if (in.Remaining() < kCharacterRecordSize) return false;
    // Filled as a local first, so out changes only after the whole record has been read.
    CharacterRecord r;
    FieldReader f(in);
    CharacterFields(f, r);
    if (!in.Ok()) return false;
    out = r;
    return true;
}

// Turns the whole record into its file bytes and picks the value out of them. A 2-byte value is
// not sign-extended: hp -1, read at offset 6 with width 2, comes back as 65535.
uint32_t ReadCharacterField(const CharacterRecord& r, int offset, int width) {
    // The field may end exactly at byte 128: offset 126 passes with width 2, but with width 4 it
    // would end at 130 and is refused.
    if ((width != 2 && width != 4) || offset < 0 || offset + width > int(kCharacterRecordSize))
        return 0;
    std::array<uint8_t, kCharacterRecordSize> bytes{};
    WriteCharacterRecord(r, bytes);
    return width == 2 ? platform::GetU16(&bytes[size_t(offset)])
                      : platform::GetU32(&bytes[size_t(offset)]);
}

// Patches the record's file bytes and reads the record back from them, so a write may even
// straddle two fields. Width 2 keeps only the low 16 bits of value. The combat values are not
// refreshed; that takes a call of RecomputeCharacterTotals.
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
    FieldWriter w;
    ActorFields(w, a);
    w.CopyTo(out);
}

bool ReadActorRecord(platform::ByteReader& in, ActorRecord& out) {
    if (in.Remaining() < kActorRecordSize) return false;
    ActorRecord a;
    // The reader skips the pointer's bytes, so the live pointer is carried over here; otherwise
    // the assignment to out would clear it.
    a.object = out.object;
    FieldReader f(in);
    ActorFields(f, a);
    if (!in.Ok()) return false;
    out = a;
    return true;
}

CharacterRecord* RosterRecord(int id) {
    if (id < 0 || id >= kCharacterCount) return nullptr;
    return &CharacterRoster[size_t(id)];
}

int PartyMember(int position) {
    // Testing both limits keeps the index inside PartyIds even if PartyCount were above 6.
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

// Sums in 32 bits and clamps only the finished totals, so the order of the equipment does not
// matter: 32700 + 100 - 50 gives 32750, while clamping after each item would give 32717. Must run
// again whenever base or equip changes.
void RecomputeCharacterTotals(int id) {
    CharacterRecord* r = RosterRecord(id);
    if (!r) return;
    r->id = uint16_t(id);
    std::array<int32_t, kCombatStatCount> combat{};
    std::array<int32_t, kTypeRowSize> attack{}, defence{};
    // Starts from zero instead of the old flags, so the bits of an item taken off disappear unless
    // another equipped item also carries them.
    uint32_t flags = 0;
    // BaseStat and CombatStat have six entries each in matching order, so base value k is the
    // starting point of combat value k.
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

// Changes the two walkers and their instances only; PartyIds keeps its order, and an id out of
// range does nothing.
void TransferLeaderPosition(int newLeader, int oldLeader) {
    if (newLeader < 0 || newLeader >= kCharacterCount || oldLeader < 0 ||
        oldLeader >= kCharacterCount)
        return;
    ActorRecord& from = PartyActors[size_t(oldLeader)];
    ActorRecord& to = PartyActors[size_t(newLeader)];
    // Hiding the old leader comes before showing the new one, so the walker ends up visible when
    // both ids are the same.
    from.hidden = 1;
    to.hidden = 0;
    to.walkState = 0;
    to.cell = from.cell;
    to.facing = from.facing;
    to.targetCell = from.targetCell;
    to.targetYaw = from.targetYaw;
    // Only place, yaw, height layer and screen box are copied; model, animation time and blend
    // blocks stay the new leader's own.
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
    // Must follow the two level calls: in the freshly cleared record the maxima are still 0.
    r.hp = r.maxHp;
    r.mp = r.maxMp;
    r.id = uint16_t(id);
    RecomputeCharacterTotals(id);
}

// Takes the pointer by reference and clears it, so releasing the same place twice does nothing the
// second time.
void ReleaseModel(MimEntry*& m) {
    if (m) MimRelease(m);
    m = nullptr;
}

}  // namespace

// Overwrites the instances along with their handles, so blend blocks and models from an earlier
// call have to be given back first. The walkers get no model here; their descriptors are loaded by
// ReadPartyBlock.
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
        // Loaded once per character, though the name is the same for all, and FreePartyActors
        // releases it once per character to match.
        shadow.descriptor = MimLoad(DataList.Name(0));
        BuildCharacter(id);
    }
    return 0;
}

// Replaces only the roster records; walkers, models and marching order stay as they are.
void ResetCharacterRoster() {
    for (int id = 0; id < kCharacterCount; ++id) BuildCharacter(id);
}

// Leaves the walkers' own models alone; ReleasePartyModels gives those back.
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

// With six characters the parts start at 4 (images), 628 (walkers), 868 (character records), 1636
// (party count), 1640 (ids) and 1664 (step flag), which ends the block at 1668.
constexpr size_t kImagesOffset = 4;
constexpr size_t kWalkersOffset = kImagesOffset + kCharacterCount * kSceneObjectImageSize;
constexpr size_t kCharactersOffset = kWalkersOffset + kCharacterCount * kActorRecordSize;
constexpr size_t kPartyCountOffset = kCharactersOffset + kCharacterCount * kCharacterRecordSize;
constexpr size_t kPartyIdsOffset = kPartyCountOffset + 4;
constexpr size_t kStepFlagOffset = kPartyIdsOffset + 4 * kMaxPartySize;
static_assert(kStepFlagOffset + 4 == kPartyBlockSize);

void WriteSceneImage(const SceneObject& o, std::span<uint8_t> out) {
    FieldWriter w;
    SceneImageFields(w, o);
    w.CopyTo(out);
}

// Takes over the stored fields; handles and model pointers stay the live ones.
void ReadSceneImage(platform::ByteReader& in, SceneObject& o) {
    FieldReader f(in);
    SceneImageFields(f, o);
}

// Does no bounds check of its own: four bytes must exist from off on, which IsPartyBlockValid
// ensures by testing the size first.
int32_t GetI32(std::span<const uint8_t> b, size_t off) {
    return int32_t(platform::GetU32(&b[off]));
}

}  // namespace

void WritePartyBlock(std::span<uint8_t, kPartyBlockSize> out) {
    std::memset(out.data(), 0, out.size());
    // The block opens with its own length, which IsPartyBlockValid compares before it looks at
    // anything else.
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
    // All six places are written, including those past PartyCount.
    for (int k = 0; k < kMaxPartySize; ++k)
        platform::PutU32(&out[kPartyIdsOffset + 4 * size_t(k)], uint32_t(PartyIds[size_t(k)]));
    platform::PutU32(&out[kStepFlagOffset], uint32_t(gStepFlag));
}

bool IsPartyBlockValid(std::span<const uint8_t> b) {
    if (b.size() < kPartyBlockSize || GetI32(b, 0) != int32_t(kPartyBlockSize)) return false;
    int32_t count = GetI32(b, kPartyCountOffset);
    // The count is read as signed, so 0xFFFFFFFF arrives as -1 and is refused here.
    if (count < 1 || count > kMaxPartySize) return false;
    unsigned seen = 0;
    for (int k = 0; k < kMaxPartySize; ++k) {
        int32_t id = GetI32(b, kPartyIdsOffset + 4 * size_t(k));
        // Holds for all six places, since ReadPartyBlock takes them all over. It also keeps the
        // shift below within range.
        if (id < 0 || id >= kCharacterCount) return false;
        // Repeats count only among marching members: ids 0, 3, 0, 0, 0, 0 pass with a count of 2
        // but are refused with a count of 3.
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

// Reads the parts strictly in the order WritePartyBlock lays them out, since each read starts
// where the last one ended. Bytes beyond the block's length are ignored.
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
        // The image left the old descriptor in place, so it is released before being replaced. The
        // new model depends on modelName and variant, hence the loop after all records are read.
        ReleaseModel(object.descriptor);
        object.descriptor =
            MimLoad(ModelVariantName(UserModelList, walker.modelName, walker.variant));
    }
    return 1;
}

}  // namespace qv
