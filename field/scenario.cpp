/*
 * Fills fixed global tables with a map's doors, chests, talkers, objects, events and shops, and
 * animates the placed actors. LoadScenario reads the files, and LoadScenarioFiles parses them in a
 * fixed order, placing an instance and loading a model for each actor as its file is done. Each
 * parser checks its counts and sizes before it touches the global tables; a refused file leaves
 * its counts at zero and the remaining files still load. RunObjectInitScripts works on the loaded
 * tables, so it has to follow a load. AnimateMapObjects then advances the instances and registers
 * them for drawing. Instances hold their models through descriptor, which must be released before
 * an instance is overwritten.
 */
#include "field/scenario.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim_cache.h"
#include "engine/lists.h"
#include "engine/pak.h"
#include "engine/sound.h"
#include "field/map.h"
#include "field/script.h"
#include "field/triggers.h"
#include "field/variables.h"
#include "platform/byte_reader.h"

namespace qv {

// Code blocks have a fixed size; the matching length variables below say how many bytes came from
// the file. The loaders zero the rest.
CodeBlock EventCode{};
CodeBlock ObjectInitCode{};
CodeBlock ObjectCheckCode{};

// Records and instances run in parallel: Doors[i] belongs to DoorInstances[i], and likewise for
// the other kinds. LoadActorModel stores the instance's address in the record, which stays valid
// because these arrays never move.
std::array<ActorRecord, kMaxDoors> Doors{};
std::array<ActorRecord, kMaxBoxes> TreasureBoxes{};
std::array<ActorRecord, kMaxTalkers> Talkers{};
std::array<ActorRecord, kMaxObjects> Objects{};
std::array<SceneObject, kMaxDoors> DoorInstances{};
std::array<SceneObject, kMaxBoxes> BoxInstances{};
std::array<SceneObject, kMaxTalkers> TalkerInstances{};
std::array<SceneObject, kMaxObjects> ObjectInstances{};
// Shadows share the index of their talker or object but hold their own model reference. A map load
// leaves them alone; ResetScenarioTables renews them and FreeScenarioTables releases them.
std::array<SceneObject, kMaxTalkers> TalkerShadows{};
std::array<SceneObject, kMaxObjects> ObjectShadows{};
int DoorCount = 0;
int BoxCount = 0;
int TalkerCount = 0;
int ObjectCount = 0;

std::array<ObjectScriptEntry, kMaxObjectScripts> ObjectScripts{};
int ObjectScriptCount = 0;
std::array<LocationTrigger, kMaxLocationTriggers> LocationTriggers{};
std::array<EventEntry, kMaxEvents> Events{};
std::array<int32_t, kMaxCodeOffsets> EventCodeOffsets{};
int LocationTriggerCount = 0;
int EventCount = 0;
int CodeOffsetCount = 0;
uint32_t EventCodeLength = 0;
uint32_t ObjectInitCodeLength = 0;
uint32_t ObjectCheckCodeLength = 0;

std::array<uint8_t, kMessageBlockSize> TalkerMessages{};
uint32_t TalkerMessagesLength = 0;

std::array<ShopRecord, kMaxShops> Shops{};
// The item lists of all shops share this table, each ended by kShopListEnd. A shop stores only the
// index of its first item.
std::array<uint16_t, kMaxShopItems> ShopItems{};
std::array<char, kShopTextPoolSize> ShopTextPool{};
int ShopCount = 0;
int ShopItemCount = 0;

namespace {

// Entry sizes in the files. Each must equal the bytes its loader reads or skips per entry, since
// counts are checked against them: a door takes 3 + 1 + 1 + 1 + 2 + 2 = 10.
constexpr size_t kDoorEntrySize = 10;
constexpr size_t kBoxEntrySize = 12;
constexpr size_t kTalkerEntrySize = 20;
constexpr size_t kObjectEntrySize = 16;
constexpr size_t kTriggerEntrySize = 6;
constexpr size_t kShopRecordSize = 20;
constexpr size_t kShopItemEntrySize = 8;

// Reads a count and refuses one that is negative, above the table or larger than the bytes
// that could hold its records.
bool ReadCount(platform::ByteReader& r, int capacity, size_t recordSize, int* out) {
    int32_t n = r.I32();
    if (!r.Ok() || n < 0 || n > capacity) return false;
    // The sign was tested first because a negative count would turn huge in size_t. With 12-byte
    // records and 30 bytes left, a count of 3 needs 36 and is refused. LoadDoors and LoadBoxes
    // rely on this and do not test the reader again.
    if (size_t(n) * recordSize > r.Remaining()) return false;
    *out = n;
    return true;
}

void PlaceInstance(SceneObject& o, const std::array<uint8_t, 3>& cell, uint8_t facing) {
    // Positions are fixed point with 65536 units to a cell, so cell 3 starts at 196608. Only the
    // two ground axes get the centre offset; height stays on the cell's floor.
    o.x = int32_t(uint32_t(cell[0]) << 16) + kCellCentre;
    o.y = int32_t(uint32_t(cell[1]) << 16) + kCellCentre;
    o.z = int32_t(uint32_t(cell[2]) << 16);
    // Eight facings of 32 steps each make a full turn of 256. Facing 2 gives 64, and the mask
    // folds facing 9 onto 1, giving 32.
    o.yaw = uint16_t((facing & 7) * 32);
    o.animTime = 0;
    o.loopCount = 0;
}

// Gives back the reference taken by MimLoad. Clearing the pointer makes a second call do nothing,
// so the release paths may overlap.
void ReleaseInstanceModel(SceneObject& o) {
    if (o.descriptor) MimRelease(o.descriptor);
    o.descriptor = nullptr;
}

void ClearActors() {
    Doors.fill({});
    TreasureBoxes.fill({});
    Talkers.fill({});
    Objects.fill({});
    // Must come before the instance arrays are blanked: the descriptors in them are the references
    // being released, and blanking first would lose them.
    FreeScenarioModels();
    DoorInstances.fill({});
    BoxInstances.fill({});
    TalkerInstances.fill({});
    ObjectInstances.fill({});
    DoorCount = BoxCount = TalkerCount = ObjectCount = 0;
}

// Cuts at the last dot, so "A.B.MAP" gives "SCR\A.B"; a name without a dot is kept whole. The
// caller appends the extension.
std::string ScenarioBase(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return "SCR\\" + std::string(name);
}

bool LoadDoors(std::span<const uint8_t> bytes) {
    platform::ByteReader r(bytes);
    int n = 0;
    if (!ReadCount(r, kMaxDoors, kDoorEntrySize, &n)) return false;
    for (int i = 0; i < n; ++i) {
        ActorRecord& a = Doors[size_t(i)];
        // A braced list is evaluated left to right, so the three bytes are taken in file order.
        // Ordinary function arguments would not promise that.
        a.cell = {r.U8(), r.U8(), r.U8()};
        a.facing = r.U8();
        a.modelName = r.U8();
        a.conditionType = r.U8();
        a.operandA = r.U16();
        a.operandB = r.U16();
        a.walkState = kClosed;
    }
    DoorCount = n;
    return true;
}

bool LoadBoxes(std::span<const uint8_t> bytes) {
    platform::ByteReader r(bytes);
    int n = 0;
    if (!ReadCount(r, kMaxBoxes, kBoxEntrySize, &n)) return false;
    for (int i = 0; i < n; ++i) {
        ActorRecord& a = TreasureBoxes[size_t(i)];
        a.cell = {r.U8(), r.U8(), r.U8()};
        a.facing = r.U8();
        a.modelName = r.U8();
        a.conditionType = r.U8();
        a.moveRequest = r.U16();  // the content item
        a.operandA = r.U16();
        a.operandB = r.U16();
        // The treasure flag is looked up by map and by position in the file, so CurrentMapIndex
        // must already name this map, and reordering entries would shift which chests count as
        // taken.
        a.walkState = GetTreasureFlag(CurrentMapIndex, i) ? kOpening : kClosed;
    }
    BoxCount = n;
    return true;
}

bool LoadTalkers(std::span<const uint8_t> bytes) {
    platform::ByteReader r(bytes);
    int n = 0;
    if (!ReadCount(r, kMaxTalkers, kTalkerEntrySize, &n)) return false;
    // Whatever follows the records is message text. A 100-byte file with 2 talkers leaves 100 - 4
    // - 40 = 56 bytes. The subtraction cannot wrap, because ReadCount has proved that the records
    // fit.
    size_t block = bytes.size() - 4 - kTalkerEntrySize * size_t(n);
    if (block > kMessageBlockSize) return false;
    for (int i = 0; i < n; ++i) {
        ActorRecord& a = Talkers[size_t(i)];
        a.cell = {r.U8(), r.U8(), r.U8()};
        a.facing = r.U8();
        a.walkMode = r.U8();
        a.modelName = r.U8();
        a.speedClass = r.U8();
        r.Skip(2);
        a.targetYaw = r.U8();
        r.Skip(1);
        a.conditionType = r.U8();  // message selector: operand type, A, B
        a.operandA = r.U16();
        a.operandB = r.U16();
        a.firstMessage = r.I32();
        // The file carries no variant for talkers. Zero matches the variant LoadScenarioFiles uses
        // for their first model.
        a.variant = 0;
    }
    TalkerMessages.fill(0);
    r.Read(std::span<uint8_t>(TalkerMessages.data(), block));
    TalkerMessagesLength = uint32_t(block);
    TalkerCount = n;
    return r.Ok();
}

bool LoadObjects(std::span<const uint8_t> bytes) {
    platform::ByteReader r(bytes);
    // Separate declarators are initialised in order, so the four header words are read as they lie
    // in the file.
    int32_t n = r.I32(), m = r.I32(), initLen = r.I32(), checkLen = r.I32();
    if (!r.Ok() || n < 0 || n > kMaxObjects || m < 0 || m > kMaxObjectScripts || initLen < 0 ||
        size_t(initLen) > kCodeBlockSize || checkLen < 0 || size_t(checkLen) > kCodeBlockSize)
        return false;
    // Records, script entries and both code blocks must fit together. Two objects, one script
    // entry and code of 10 and 20 bytes need 32 + 8 + 30 = 70 bytes after the header.
    size_t need = kObjectEntrySize * size_t(n) + 8 * size_t(m) + size_t(initLen) + size_t(checkLen);
    if (need > r.Remaining()) return false;
    for (int i = 0; i < n; ++i) {
        ActorRecord& a = Objects[size_t(i)];
        a.cell = {r.U8(), r.U8(), r.U8()};
        a.facing = r.U8();
        a.modelName = r.U8();
        a.variant = r.U8();
        a.walkMode = r.U8();
        r.Skip(5);
        a.speedClass = r.U16();
        a.operandA = r.U16();  // script entry index
    }
    ObjectScripts.fill({});
    for (int i = 0; i < m; ++i) ObjectScripts[size_t(i)] = {r.I32(), r.I32()};
    // Both blocks are zeroed first, so a shorter script leaves none of the previous map's code
    // behind it.
    ObjectInitCode.fill(0);
    ObjectCheckCode.fill(0);
    r.Read(std::span<uint8_t>(ObjectInitCode.data(), size_t(initLen)));
    r.Read(std::span<uint8_t>(ObjectCheckCode.data(), size_t(checkLen)));
    ObjectCount = n;
    ObjectScriptCount = m;
    ObjectInitCodeLength = uint32_t(initLen);
    ObjectCheckCodeLength = uint32_t(checkLen);
    return r.Ok();
}

bool LoadEvents(std::span<const uint8_t> bytes) {
    platform::ByteReader r(bytes);
    int32_t a = r.I32(), b = r.I32(), c = r.I32(), d = r.I32();
    if (!r.Ok() || a < 0 || a > kMaxLocationTriggers || b < 0 || b > kMaxEvents || c < 0 ||
        c > kMaxCodeOffsets || d < 0 || size_t(d) > kCodeBlockSize)
        return false;
    // Triggers and events have the same entry size, so their counts are added before multiplying.
    // Both were bounded above, which keeps the sum small.
    size_t need = kTriggerEntrySize * size_t(a + b) + 4 * size_t(c) + size_t(d);
    if (need > r.Remaining()) return false;
    for (int i = 0; i < a; ++i) {
        auto& t = LocationTriggers[size_t(i)];
        t.x = r.U8();
        t.y = r.U8();
        t.z = r.U8();
        t.kind = r.U8();
        t.codeIndex = r.U16();
    }
    for (int i = 0; i < b; ++i) {
        auto& e = Events[size_t(i)];
        e.x = r.U8();
        e.y = r.U8();
        e.z = r.U8();
        e.number = r.U8();
        e.codeIndex = r.U16();
    }
    EventCodeOffsets.fill(0);
    for (int i = 0; i < c; ++i) EventCodeOffsets[size_t(i)] = r.I32();
    EventCode.fill(0);
    r.Read(std::span<uint8_t>(EventCode.data(), size_t(d)));
    // LocationTriggers and Events are not blanked by a load, so entries past these counts may
    // still belong to the previous map. Readers must stop at the counts.
    LocationTriggerCount = a;
    EventCount = b;
    CodeOffsetCount = c;
    EventCodeLength = uint32_t(d);
    ClearEventTimers();
    return r.Ok();
}

bool LoadShops(std::span<const uint8_t> bytes) {
    platform::ByteReader r(bytes);
    int n = 0;
    if (!ReadCount(r, kMaxShops, kShopRecordSize, &n)) return false;
    // Shops and items are parsed into local copies, and the global tables change only after the
    // last check has passed.
    std::array<ShopRecord, kMaxShops> shops{};
    for (int i = 0; i < n; ++i) {
        auto& s = shops[size_t(i)];
        for (auto& t : s.textOffsets) t = r.I32();
        s.firstItem = r.U16();
        s.priceRate = r.U8();
        r.Skip(1);
    }
    int m = 0;
    if (!ReadCount(r, kMaxShopItems, kShopItemEntrySize, &m)) return false;
    std::array<uint16_t, kMaxShopItems> items{};
    for (int i = 0; i < m; ++i) {
        r.Skip(4);
        items[size_t(i)] = r.U16();
        r.Skip(2);
    }
    size_t pool = r.Remaining();
    if (pool > kShopTextPoolSize || !r.Ok()) return false;
    // Every shop's list must end inside the table, or the shop window would run past it.
    for (int i = 0; i < n; ++i) {
        // With m = 5, a first item of 1 and the end mark at index 3, k stops at 3 and the shop is
        // accepted. A first item of 5 starts at the end of the table and is refused. An empty list
        // passes, as its first entry is the mark itself.
        int k = shops[size_t(i)].firstItem;
        while (k < m && items[size_t(k)] != kShopListEnd) ++k;
        if (k >= m) return false;
    }
    ShopTextPool.fill(0);
    r.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(ShopTextPool.data()), pool));
    Shops = shops;
    ShopItems = items;
    ShopCount = n;
    ShopItemCount = m;
    return true;
}

void LoadActorModel(ActorRecord& a, SceneObject& o, std::string_view name) {
    a.object = &o;
    // Overwrites the descriptor without releasing it, so the instance must hold no model at this
    // point; ClearActors sees to that. An empty name leaves the actor without a model, and
    // AnimateMapObject then skips it.
    o.descriptor = name.empty() ? nullptr : MimLoad(name);
}

// The nearer of the two ground layers to the instance's height (layer 1 on a tie).
uint8_t NearerLayer(const SceneObject& o) {
    // Heights are compared in 64 bits so that a large difference cannot overflow. For z = 100 with
    // layers at 90 and 130 the distances are 10 and 30, which picks layer 0.
    int64_t d0 = int64_t(GetGroundHeight(o.x, o.y, 0)) - o.z;
    int64_t d1 = int64_t(GetGroundHeight(o.x, o.y, 1)) - o.z;
    return (d0 < 0 ? -d0 : d0) < (d1 < 0 ? -d1 : d1) ? 0 : 1;
}

int EventBits(const SceneObject& o) {
    const MimEntry& m = *o.descriptor;
    // animTime counts hundredths of a key, so 1250 is key 12. The event block holds five tracks of
    // 256 bytes, one after another; a nonzero byte at key 12 of tracks 0 and 1 gives the bits 1 +
    // 2 = 3. A key past 255 or a short block yields no events.
    uint32_t key = o.animTime / 100;
    if (!m.events || key >= 256 || MemSize(m.events) < 5 * 256) return 0;
    const uint8_t* tracks = MemLock(m.events);
    int bits = 0;
    for (int k = 0; k < 5; ++k)
        if (tracks[size_t(k) * 256 + key]) bits |= 1 << k;
    MemUnlock(m.events);
    return bits;
}

void AdvanceShadow(SceneObject& s, const SceneObject& owner, uint32_t units) {
    // The old picture is repaired before the descriptor test and before the position changes.
    if (s.drawn) {
        RepairUnderObject(&s);
        s.drawn = 0;
    }
    if (!s.descriptor) return;
    s.animTime += s.descriptor->speed * units / 30;
    if (s.animTime >= s.descriptor->loopEnd * 100) s.animTime = s.descriptor->loopStart * 100;
    // The shadow takes its place from the owner on each pass, slightly offset on the ground, so it
    // needs no movement of its own. Sharing the height layer keeps both on the same ground level.
    s.x = owner.x - 655;
    s.y = owner.y - 655;
    s.z = owner.z;
    s.heightLayer = owner.heightLayer;
    RegisterSceneObject(&s);
}

void AnimateMapObject(ActorRecord& a, SceneObject& o, SceneObject* shadow, uint32_t units) {
    if (!o.descriptor) return;
    // Comes before the hidden test, so an actor that has just been hidden still has its last
    // picture repaired. Clearing drawn keeps that from happening twice.
    if (o.drawn) {
        RepairUnderObject(&o);
        o.drawn = 0;
    }
    if (a.hidden) return;
    // The shadow is registered ahead of its owner.
    if (shadow) AdvanceShadow(*shadow, o, units);
    // The animation advances whether or not the actor is in view. An event passed out of view is
    // then already in the history and does not sound late when the actor comes back.
    int rising = AdvanceModelAnimation(o, units);
    if (!IsOutsideInnerView(o.x, o.y, o.z)) {
        if ((rising & 1) && o.descriptor->sound1 != kNoSound) SoundPlay(o.descriptor->sound1);
        if ((rising & 2) && o.descriptor->sound2 != kNoSound) SoundPlay(o.descriptor->sound2);
    }
    RegisterSceneObject(&o);
}

// Runs a script started at `start` to its end within the node budget, without frames.
void RunToEnd(int started) {
    // Does nothing if the script did not start. The node budget ends a script that loops or waits,
    // since no frames pass here to let it finish.
    for (int nodes = 0; started && nodes < kMaxInitScriptNodes; ++nodes)
        if (ScriptStep(nullptr) <= kScriptMapChanged) break;
}

}  // namespace

// The instance must have a descriptor. One pass raises loopCount twice, on leaving the loop start
// and on reaching the end: from 0 with an end of 2000 and steps of 100, the first step makes it 1
// and the twentieth makes it 2 and returns the time to the start.
int AdvanceModelAnimation(SceneObject& o, uint32_t units) {
    const MimEntry& m = *o.descriptor;
    uint32_t start = m.loopStart * 100, end = m.loopEnd * 100, step = m.speed * units / 30;
    if (o.animTime <= start && o.animTime + step > start) ++o.loopCount;
    o.animTime += step;
    if (o.animTime >= end) {
        ++o.loopCount;
        o.animTime = start;
    }
    int previous = o.eventHistory & 0xFF;
    int current = EventBits(o);
    // The low byte holds the current event bits, the next byte those of the step before. Only
    // newly set bits are returned: going from 1 to 3 returns 2, so an event lasting several keys
    // triggers once.
    o.eventHistory = current | (previous << 8);
    return current & ~previous;
}

// Empties everything and reloads the shadow models. Their name is entry 0 of DataList, so that
// list must be filled beforehand or the shadows stay without a model.
void ResetScenarioTables() {
    ClearActors();
    ObjectScripts.fill({});
    LocationTriggers.fill({});
    Events.fill({});
    EventCodeOffsets.fill(0);
    EventCode.fill(0);
    ObjectInitCode.fill(0);
    ObjectCheckCode.fill(0);
    TalkerMessages.fill(0);
    Shops.fill({});
    ShopItems.fill(0);
    ShopTextPool.fill(0);
    ObjectScriptCount = LocationTriggerCount = EventCount = CodeOffsetCount = 0;
    ShopCount = ShopItemCount = 0;
    EventCodeLength = ObjectInitCodeLength = ObjectCheckCodeLength = TalkerMessagesLength = 0;
    ClearEventTimers();
    std::string shadow(DataList.Name(0));
    for (auto& s : ObjectShadows) {
        // ClearActors does not touch shadows, so the old reference is released here before the
        // instance is blanked.
        ReleaseInstanceModel(s);
        s = {};
        if (!shadow.empty()) s.descriptor = MimLoad(shadow);
    }
    for (auto& s : TalkerShadows) {
        ReleaseInstanceModel(s);
        s = {};
        if (!shadow.empty()) s.descriptor = MimLoad(shadow);
    }
}

// Releases models only; records, counts and code stay as they are.
void FreeScenarioTables() {
    FreeScenarioModels();
    for (auto& s : ObjectShadows) ReleaseInstanceModel(s);
    for (auto& s : TalkerShadows) ReleaseInstanceModel(s);
}

void FreeScenarioModels() {
    for (auto& o : DoorInstances) ReleaseInstanceModel(o);
    for (auto& o : BoxInstances) ReleaseInstanceModel(o);
    for (auto& o : TalkerInstances) ReleaseInstanceModel(o);
    for (auto& o : ObjectInstances) ReleaseInstanceModel(o);
}

int LoadScenario(std::string_view mapName) {
    const std::string base = ScenarioBase(mapName);
    ScenarioFileBytes bytes;
    // The order of kScenarioExtensions must match the order of the load calls in
    // LoadScenarioFiles, which takes the files by position.
    for (size_t i = 0; i < kScenarioExtensions.size(); ++i)
        bytes.files[i] = PakReadWhole(base + kScenarioExtensions[i]);
    return LoadScenarioFiles(bytes);
}

int LoadScenarioFiles(const ScenarioFileBytes& bytes) {
    int result = 0;
    size_t file = 0;
    // Each file in its turn; a missing or refused one empties its tables.
    auto load = [&](const char*, bool (*parse)(std::span<const uint8_t>), auto clear, int code) {
        // The extension passed to each call is not used; the running index alone picks the file. A
        // later failure overwrites an earlier code, so if doors and shops both fail the result is
        // kScenarioNoShops.
        const auto& b = bytes.files[file++];
        if (!b || !parse(*b)) {
            clear();
            result = code;
        }
    };

    // Releases the previous map's models while their descriptors are still there, and zeroes the
    // record fields that the loaders do not set.
    ClearActors();
    load(
        ".DR", LoadDoors, [] { DoorCount = 0; }, kScenarioNoDoors);
    for (int i = 0; i < DoorCount; ++i) {
        ActorRecord& a = Doors[size_t(i)];
        SceneObject& o = DoorInstances[size_t(i)];
        PlaceInstance(o, a.cell, a.facing);
        LoadActorModel(a, o, DoorList.Name(a.modelName));
        a.hidden = 0;
    }
    load(
        ".TR", LoadBoxes, [] { BoxCount = 0; }, kScenarioNoBoxes);
    for (int i = 0; i < BoxCount; ++i) {
        ActorRecord& a = TreasureBoxes[size_t(i)];
        SceneObject& o = BoxInstances[size_t(i)];
        PlaceInstance(o, a.cell, a.facing);
        LoadActorModel(a, o, TreasureBoxList.Name(a.modelName));
        if (a.walkState == kOpening && o.descriptor) {
            // Opened on an earlier visit: shown open, and never opened again.
            o.animTime = o.descriptor->loopEnd * 100;
            o.loopCount = 2;
        }
    }
    load(
        ".TK", LoadTalkers,
        [] {
            TalkerCount = 0;
            // With the length at zero, TalkerMessage returns null for any request, so the old text
            // in the block cannot be reached.
            TalkerMessagesLength = 0;
        },
        kScenarioNoTalkers);
    for (int i = 0; i < TalkerCount; ++i) {
        ActorRecord& a = Talkers[size_t(i)];
        SceneObject& o = TalkerInstances[size_t(i)];
        PlaceInstance(o, a.cell, a.facing);
        LoadActorModel(a, o, ModelVariantName(ObjectList, a.modelName, 0));
    }
    load(
        ".OB", LoadObjects,
        [] {
            // A refused file may leave the previous map's scripts and code in place, so they are
            // blanked along with the counts.
            ObjectCount = 0;
            ObjectScriptCount = 0;
            ObjectScripts.fill({});
            ObjectInitCode.fill(0);
            ObjectCheckCode.fill(0);
            ObjectInitCodeLength = ObjectCheckCodeLength = 0;
        },
        kScenarioNoObjects);
    for (int i = 0; i < ObjectCount; ++i) {
        ActorRecord& a = Objects[size_t(i)];
        SceneObject& o = ObjectInstances[size_t(i)];
        PlaceInstance(o, a.cell, a.facing);
        LoadActorModel(a, o, ModelVariantName(ObjectList, a.modelName, a.variant));
    }
    load(
        ".EV", LoadEvents,
        [] {
            LocationTriggerCount = EventCount = CodeOffsetCount = 0;
            EventCode.fill(0);
            EventCodeLength = 0;
            ClearEventTimers();
        },
        kScenarioNoEvents);
    load(
        ".SP", LoadShops, [] { ShopCount = ShopItemCount = 0; }, kScenarioNoShops);
    return result;
}

// Object scripts run first in mode 0, then event script 0 in mode 1, and mode 1 stays set
// afterwards. The scripts run to their end or their budget within this call.
void RunObjectInitScripts() {
    SetScriptMode(0);
    for (int i = 0; i < ObjectCount; ++i) RunToEnd(StartObjectInitScript(i));
    SetScriptMode(1);
    RunToEnd(StartEventScript(0));
}

// A negative nameIndex or variant keeps the current value, so -1 and 2 change only the variant.
// Names come from ObjectList, which suits talkers and objects but not doors or chests. The
// animation restarts while position and yaw stay.
void ReloadActorModel(ActorRecord* actor, SceneObject* instance, int nameIndex, int variant) {
    if (!actor || !instance) return;
    ReleaseInstanceModel(*instance);
    if (nameIndex >= 0) actor->modelName = uint8_t(nameIndex);
    if (variant >= 0) actor->variant = uint8_t(variant);
    instance->descriptor = nullptr;
    std::string name = ModelVariantName(ObjectList, actor->modelName, actor->variant);
    if (!name.empty()) instance->descriptor = MimLoad(name);
    instance->loopCount = 0;
    instance->animTime = 0;
    // With no history, an event on the new model's first key counts as newly set.
    instance->eventHistory = 0;
    instance->drawFlags = 0;
}

void AnimateMapObjects(uint32_t units) {
    for (int i = 0; i < DoorCount; ++i) {
        ActorRecord& a = Doors[size_t(i)];
        // A door or chest gets time only while bit 0 of walkState is set. Otherwise it gets zero
        // units, which adds no animation time but still repairs and registers it.
        AnimateMapObject(a, DoorInstances[size_t(i)], nullptr, (a.walkState & 1) ? units : 0);
    }
    for (int i = 0; i < BoxCount; ++i) {
        ActorRecord& a = TreasureBoxes[size_t(i)];
        AnimateMapObject(a, BoxInstances[size_t(i)], nullptr, (a.walkState & 1) ? units : 0);
    }
    for (int i = 0; i < TalkerCount; ++i)
        AnimateMapObject(Talkers[size_t(i)], TalkerInstances[size_t(i)], &TalkerShadows[size_t(i)],
                         units);
    for (int i = 0; i < ObjectCount; ++i) {
        ActorRecord& a = Objects[size_t(i)];
        // An object with walkMode 0 has no shadow; talkers are always given theirs.
        AnimateMapObject(a, ObjectInstances[size_t(i)],
                         a.walkMode ? &ObjectShadows[size_t(i)] : nullptr, units);
    }
}

// Messages form a chain: a two-byte offset of the next one, low byte first, then zero-terminated
// text. If the first is at 10 and holds the bytes 40 and 0, message 1 is at 40 and its text at 42.
// The pointer leads into TalkerMessages, so its text lasts only until the next load.
const char* TalkerMessage(const ActorRecord& talker, int32_t k) {
    if (k < 0 || talker.firstMessage < 0) return nullptr;
    uint32_t at = uint32_t(talker.firstMessage);
    for (int32_t i = 0;; ++i) {
        // Checked at each hop, before the link is read, because the offsets come from the file. A
        // chain that circles back still ends after k hops.
        if (at + 2 > TalkerMessagesLength) return nullptr;
        if (i == k) break;
        at = uint32_t(TalkerMessages[at] | (TalkerMessages[at + 1] << 8));
    }
    const uint8_t* text = TalkerMessages.data() + at + 2;
    // Text that would run past the loaded block is refused, so callers can treat the result as a C
    // string.
    if (!std::memchr(text, 0, TalkerMessagesLength - at - 2)) return nullptr;
    return reinterpret_cast<const char*>(text);
}

const char* ShopText(int32_t offset) {
    if (offset < 0 || size_t(offset) >= ShopTextPool.size()) return nullptr;
    const char* text = ShopTextPool.data() + offset;
    // The search covers the whole pool, which LoadShops zeroes before filling, so an offset beyond
    // the loaded text gives an empty string. Null is left for offsets out of range and for text
    // that fills the pool to its end unterminated.
    if (!std::memchr(text, 0, ShopTextPool.size() - size_t(offset))) return nullptr;
    return text;
}

// The end mark is not part of the result: a first item of 1 and a mark at 3 give items 1 and 2.
// The span views ShopItems, so a later load changes what it shows.
std::span<const uint16_t> ShopItemList(int s) {
    if (s < 0 || s >= ShopCount) return {};
    int first = Shops[size_t(s)].firstItem, k = first;
    while (k < ShopItemCount && ShopItems[size_t(k)] != kShopListEnd) ++k;
    if (k >= ShopItemCount) return {};
    return std::span<const uint16_t>(ShopItems.data() + first, size_t(k - first));
}

void PlaceWalker(ActorRecord& a, uint32_t cell) {
    // The cell is packed as one byte per axis: 0x050702 is 5, 7, 2. The top byte is ignored.
    a.cell = {uint8_t(cell >> 16), uint8_t(cell >> 8), uint8_t(cell)};
    a.moveRequest = 0;
    // An actor without an instance still gets its new cell; only the drawing side is skipped.
    if (!a.object) return;
    SceneObject& o = *a.object;
    o.x = int32_t(uint32_t(a.cell[0]) << 16) + kCellCentre;
    o.y = int32_t(uint32_t(a.cell[1]) << 16) + kCellCentre;
    o.z = int32_t(uint32_t(a.cell[2]) << 16);
    o.yaw = a.targetYaw;
    // Comes last because the layer is chosen from the position just set.
    o.heightLayer = NearerLayer(o);
}

}  // namespace qv
