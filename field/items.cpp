/*
 * Reads the item and spell catalogues from text into record tables, looks records up in them, and
 * applies what items and spells do outside battle. A failed spell lookup yields an end record of
 * group -1 instead of a null pointer, so callers test the record they get. The use and cast
 * functions change roster records in place and cut HP and MP to their maxima afterwards. They do
 * not ask whether the item is owned or the spell is known and affordable: UseItemOn takes the unit
 * beforehand, and CanUseMagic and HasMagicMp are separate questions for the caller.
 */
#include "field/items.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/sound.h"
#include "field/catalogue_text.h"
#include "field/catalogues.h"
#include "field/variables.h"
#include "platform/message_box.h"
#include "platform/rand.h"

namespace qv {

std::vector<ItemRecord> ItemCatalogue;
std::vector<MagicRecord> MagicCatalogue;

namespace {

constexpr int kItemVersion = 7;
constexpr int kMagicVersion = 3;
// These limits cut item lines; the spell parser hands its words to StoreWord without them.
constexpr size_t kNameMax = 31;
constexpr size_t kDescriptionMax = 63;

uint32_t ScanHexLine(std::string_view line) {
    uint32_t v = 0;
    LineScanner(line).Hex(v);
    return v;
}

char ScanCharLine(std::string_view line) {
    char c = 0;
    LineScanner(line).Char(c);
    // Upper case here lets the parser compare with 'E' alone and gives SlotMaskForLetter the
    // capitals it knows.
    return UpperAscii(c);
}

int32_t SaturatingAdd32(int32_t a, int32_t b) {
    // The sum is made in 64 bits, so it cannot overflow before the clamp: 2147483000 + 1000 stops
    // at 2147483647.
    int64_t s = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(s, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

void CutToMax(CharacterRecord& c) {
    if (c.hp > c.maxHp) c.hp = c.maxHp;
    if (c.mp > c.maxMp) c.mp = c.maxMp;
}

void AddHp(CharacterRecord& c, int32_t d) {
    // Ignores maxHp, so the caller has to cut afterwards: 90 of 100 HP plus 50 stands at 140 until
    // CutToMax brings it to 100.
    c.hp = Saturate16(int32_t(c.hp) + d);
}
void AddMp(CharacterRecord& c, int32_t d) {
    c.mp = Saturate16(int32_t(c.mp) + d);
}

// All eleven proficiencies: the six weapons, then the five spell groups.
void AddProficiencies(CharacterRecord& c, int32_t d) {
    // The change may be negative, and nothing stops it at zero: 50 less 100 leaves -50. Code that
    // reads proficiencies must cope with that.
    for (auto& v : c.weapon) v = Saturate16(int32_t(v) + d);
    for (auto& v : c.magic) v = Saturate16(int32_t(v) + d);
}

}  // namespace

std::string_view ItemRecord::Name() const {
    // The view points into this record's own array, so it must not outlive the record or a reload
    // of the catalogue.
    return ZeroTerminated(name);
}
std::string_view ItemRecord::Description() const {
    return ZeroTerminated(description);
}
std::string_view MagicRecord::Name() const {
    return ZeroTerminated(name);
}
std::string_view MagicRecord::Description() const {
    return ZeroTerminated(description);
}

bool ParseItemCatalogue(std::span<const uint8_t> bytes, std::vector<ItemRecord>& out,
                        std::string& error) {
    return ParseCatalogue(bytes, "item.lst error", kItemVersion, out, error,
                          TerminatorRecord<ItemRecord>(), [&](CatalogueText& text) {
        std::string_view line;
        while (text.NextCatalogueLine(line)) {
            // Lines outside a record are passed over until one starts with '*'. Within a record
            // fields go by position, so a missing line shifts every field after it.
            if (line[0] != '*') continue;
            // Each field is the next data line; a record cut short by the end of the file is
            // refused.
            auto next = [&](std::string_view& l) { return text.NextCatalogueLine(l); };
            ItemRecord r;
            std::string_view l;
            if (!next(l)) return false;
            // Keeps the low 16 bits of the number: 70000 becomes 4464.
            r.id = int16_t(uint16_t(uint32_t(ScanIntLine(l))));
            if (!next(l)) return false;
            StoreWord(r.name, WordOfCutLine(l, kNameMax));
            if (!next(l)) return false;
            StoreWord(r.description, WordOfCutLine(l, kDescriptionMax));
            if (!next(l)) return false;
            r.icon = ScanIntLine(l);
            if (!next(l)) return false;
            r.price = ScanIntLine(l);
            if (!next(l)) return false;
            r.kind = ScanCharLine(l);
            // The kind decides the record's length: nine data lines in general, fourteen for
            // equipment, which adds slot, bonuses, attack row, defence row and equip mask. The
            // extra lines must be read exactly where they stand.
            bool equipment = r.kind == 'E';
            if (equipment) {
                if (!next(l)) return false;
                r.slot = ScanCharLine(l);
            }
            if (!next(l)) return false;
            r.use = ScanCharLine(l);
            if (equipment) {
                if (!next(l)) return false;
                ScanInts(l, r.bonus);
                if (!next(l)) return false;
                ScanInts(l, r.attackRow);
                if (!next(l)) return false;
                ScanInts(l, r.defenceRow);
            }
            if (!next(l)) return false;
            r.effectSpell = ScanIntLine(l);
            if (!next(l)) return false;
            r.flags = int32_t(ScanHexLine(l));
            if (equipment) {
                if (!next(l)) return false;
                // One bit per character record id, as CanEquip tests it: mask 5 admits ids 0 and
                // 2.
                r.equipMask = int32_t(ScanHexLine(l));
            }
            out.push_back(r);
        }
        return true;
    });
}

namespace {

// A spell table ends on a record of group -1.
MagicRecord SpellTableEnd() {
    MagicRecord t;
    t.group = -1;
    return t;
}

}  // namespace

// The most spells a Magic.lst may announce: beyond it the table is not allocated.
constexpr int64_t kMaxMagicRecords = 65535;

bool ParseMagicCatalogue(std::span<const uint8_t> bytes, std::vector<MagicRecord>& out,
                         std::string& error) {
    // No version is given here because the first pass reads the whole file; the second pass looks
    // for it after rewinding.
    return ParseCatalogue(bytes, "Magic.lst error", std::nullopt, out, error,
                          SpellTableEnd(), [&](CatalogueText& text) {
        // The "*n" counts of the whole file, added up, size the table; a group may hold more or
        // fewer lines than it announces as long as the file's lines fit the total.
        std::string_view line;
        int64_t announced = 0;
        while (text.NextCatalogueLine(line)) {
            if (line[0] != '*') continue;
            int32_t n = 0;
            LineScanner(line.substr(1)).Int(n);
            // Summed in 64 bits so that large counts cannot overflow before the limit is tested.
            // "*3" and "*5" announce 8 spells.
            announced += n;
        }
        if (announced < 0 || announced > kMaxMagicRecords) return false;  // no table that size
        text.Rewind();
        if (!text.SkipToVersion(kMagicVersion)) return false;
        int group = -1;
        while (text.NextCatalogueLine(line)) {
            if (line[0] == '*') {
                // The group is stored in 16 bits, so counting stops before it could wrap. Starting
                // from -1, the first '*' line opens group 0.
                if (group >= std::numeric_limits<int16_t>::max()) return false;
                ++group;
                continue;
            }
            // This also ensures that the resize at the end only ever adds records and never cuts
            // off a parsed one.
            if (int64_t(out.size()) >= announced) return false;  // past the end of the table
            MagicRecord r;
            r.group = int16_t(group);
            LineScanner scan(line);
            int32_t v = 0;
            std::string_view w;
            // Fields are read in order, and one that cannot be read keeps the record's default, so
            // a short line is accepted.
            if (scan.Int(v)) r.id = v;
            if (scan.Int(v)) r.level = int16_t(uint16_t(uint32_t(v)));
            if (scan.Int(v)) r.mpCost = int16_t(uint16_t(uint32_t(v)));
            if (scan.Word(w)) r.use = UpperAscii(w[0]);
            if (scan.Int(v)) r.target = int16_t(uint16_t(uint32_t(v)));
            if (scan.Word(w)) StoreWord(r.name, w);
            if (scan.Word(w)) StoreWord(r.description, w);
            out.push_back(r);
        }
        // Announced spells without a line stay zero records in front of the terminator.
        out.resize(size_t(announced));
        return true;
    });
}

int LoadItemCatalogue() {
    LoadCatalogueFile("data\\item.lst", "item.lst error", ItemCatalogue, ParseItemCatalogue);
    return 0;
}
void FreeItemCatalogue() {
    ItemCatalogue.clear();
}
int LoadMagicCatalogue() {
    LoadCatalogueFile("data\\Magic.lst", "Magic.lst error", MagicCatalogue, ParseMagicCatalogue);
    return 0;
}
void FreeMagicCatalogue() {
    MagicCatalogue.clear();
}

const ItemRecord& FindItem(int16_t id) {
    // Callers recognise an unknown id by a record whose id is negative, as CanEquip does.
    return FindById(ItemCatalogue, id);
}

std::string_view GetItemDescription(int16_t id) {
    return FindItem(id).Description();
}

namespace {
const MagicRecord& MagicTerminator() {
    // A loaded table ends on its own terminator. The static one serves lookups made before loading
    // or after freeing, so a reference can always be returned.
    if (!MagicCatalogue.empty()) return MagicCatalogue.back();
    static const MagicRecord kNone = SpellTableEnd();
    return kNone;
}
}  // namespace

const MagicRecord& FindMagicById(int32_t id) {
    // Writing i + 1 < size leaves out the terminator and also copes with an empty table, where
    // size() - 1 would wrap. The first of several equal ids wins.
    for (size_t i = 0; i + 1 < MagicCatalogue.size(); ++i)
        if (MagicCatalogue[i].id == id) return MagicCatalogue[i];
    return MagicTerminator();
}

const MagicRecord& LookupMagicById(int32_t id) {
    return FindMagicById(id);
}

const MagicRecord& FindMagicByGroupRank(int16_t group, int16_t level) {
    for (size_t i = 0; i + 1 < MagicCatalogue.size(); ++i)
        if (MagicCatalogue[i].group == group && MagicCatalogue[i].level == level)
            return MagicCatalogue[i];
    return MagicTerminator();
}

int CanUseMagic(const CharacterRecord* c, int32_t spellId) {
    if (!c) return 0;
    const MagicRecord& m = FindMagicById(spellId);
    // A spell the catalogue does not hold cannot be cast.
    if (m.group < 0) return 0;
    int g = m.group;
    // Group 0 reads the word before MARS (HAND); groups past SATURN read on into the record.
    int32_t skill = int16_t(ReadCharacterField(*c, 66 + 2 * g, 2));
    // Each full 100 points opens one more level: 250 / 100 + 1 = 3, so level 3 passes and level 4
    // does not.
    if (skill / 100 + 1 < m.level) return 0;
    // Group 1 is bit 0 of the flags. The mask keeps the shift within 0 to 31, so group 0 tests bit
    // 31 instead of shifting by -1.
    return (c->flags >> ((g - 1) & 31)) & 1u ? 1 : 0;
}

int HasMagicMp(const CharacterRecord* c, int32_t spellId) {
    if (!c) return 0;
    // Compares the cost alone. An unknown spell is measured by the end record's cost, so
    // CanUseMagic has to settle whether the spell exists.
    return c->mp >= FindMagicById(spellId).mpCost ? 1 : 0;
}

void UseItemOutsideBattle(int characterId, int16_t itemId) {
    CharacterRecord* c = RosterRecord(characterId);
    if (!c) return;
    // Stays -1 for an id without an effect here, which then passes silently.
    int sound = -1;
    switch (itemId) {
        case 1000:
            AddHp(*c, 50), sound = kSoundHeal;
            break;
        case 1001:
            AddHp(*c, 150), sound = kSoundHeal;
            break;
        case 1002:
            AddHp(*c, c->maxHp), sound = kSoundHeal;
            break;
        case 1003:
            AddMp(*c, 20), sound = kSoundHeal;
            break;
        case 1004:
            AddMp(*c, 80), sound = kSoundHeal;
            break;
        case 1005:
            AddMp(*c, c->maxMp), sound = kSoundHeal;
            break;
        case 1006:
            // Integer halves and quarters: a maximum of 75 HP gives 37, and 30 MP gives 7.
            AddHp(*c, c->maxHp / 2);
            AddMp(*c, c->maxMp / 4);
            sound = kSoundHeal;
            break;
        case 1007:
            c->hp = c->maxHp;
            c->mp = c->maxMp;
            sound = kSoundHeal;
            break;
        case 1008:
            // Works on the current party, whether or not the chosen character belongs to it;
            // members without a record are skipped.
            for (int p = 0; p < PartyCount; ++p) {
                if (CharacterRecord* m = RosterRecord(PartyMember(p))) {
                    m->hp = m->maxHp;
                    m->mp = m->maxMp;
                }
            }
            sound = kSoundHeal;
            break;
        case 1100:
        case 1101:
        case 1102:
        case 1103:
        case 1104:
        case 1105: {
            // Each draw gives 0 to 5, so with the 2 added below the gain is that of two dice, 2 to
            // 12: draws of 37 and 59 give 3 + 5 + 2 = 10. The item id less 1100 picks the base
            // value.
            int first = platform::Rand() % 60 / 10;
            int second = platform::Rand() % 60 / 10;
            auto& v = c->base[size_t(itemId - 1100)];
            v = Saturate16(int32_t(v) + first + second + 2);
            sound = kSoundGrow;
            break;
        }
        case 1106:
        case 1107:
        case 1108: {
            static constexpr int32_t kGain[] = {1000, 10000, 100000};
            c->exp = SaturatingAdd32(c->exp, kGain[itemId - 1106]);
            // The check has to follow the gain, since its result picks the sound.
            sound = CheckLevelUp(c) ? kSoundLevelUp : kSoundGrow;
            break;
        }
        case 1109:
            AddProficiencies(*c, 100), sound = kSoundSkillUp;
            break;
        case 1110:
            AddProficiencies(*c, -100), sound = kSoundSkillDown;
            break;
        case 1261:
            // Sets the count rather than adding to it, so using a second one early only brings it
            // back to 200.
            SetFlag(kFlagEncounterFreeSteps, 200), sound = kSoundWard;
            break;
        default:
            break;
    }
    // The additions above may overshoot, so the chosen character is cut to its maxima here before
    // the function ends.
    CutToMax(*c);
    if (sound >= 0) SoundPlay(sound);
}

namespace {
// The healing spells' bonus from the caster's MARS proficiency.
int32_t HealBonus(const CharacterRecord& caster) {
    int32_t e = caster.magic[kMars] / 25;
    // At e = -1, which proficiencies from -49 to -25 give, the divisor below would be zero. For e
    // of 0 or more the result is 0 to e: proficiency 250 gives 0 to 10.
    if (e == -1) return 0;
    return platform::Rand() % (10 * e + 10) / 10;
}
}  // namespace

void CastMagicOutsideBattle(int targetId, int casterId, int16_t group, int16_t level) {
    CharacterRecord* target = RosterRecord(targetId);
    CharacterRecord* caster = RosterRecord(casterId);
    if (!target || !caster) return;
    const MagicRecord& spell = FindMagicByGroupRank(group, level);
    switch (spell.id) {
        case 101: {
            int32_t d = target->maxHp / 4 + HealBonus(*caster);
            // Heals at least 30: with 80 maximum HP, 20 plus a bonus of 3 is raised to 30. The cut
            // to the maximum comes at the end.
            AddHp(*target, std::max(d, 30));
            SoundPlay(kSoundHeal);
            break;
        }
        case 105:
            for (int p = 0; p < PartyCount; ++p) {
                CharacterRecord* m = RosterRecord(PartyMember(p));
                if (!m) continue;
                // The bonus is drawn anew for each member, always from the caster's proficiency;
                // the MP are paid once for the whole party.
                int32_t d = m->maxHp / 2 + HealBonus(*caster);
                AddHp(*m, std::max(d, 30));
                // Every healed member stops at its own maximum.
                if (m->hp > m->maxHp) m->hp = m->maxHp;
            }
            SoundPlay(kSoundHeal);
            break;
        case 108:
            target->hp = target->maxHp;
            SoundPlay(kSoundHeal);
            SoundPlay(kSoundRevive);
            break;
        case 306:
            SetFlag(kFlagEncounterFreeSteps, 200);
            SoundPlay(kSoundWard);
            break;
        default:
            // Leaves before the payment, so a spell without an effect here costs nothing.
            return;
    }
    // Too few MP do not stop the cast; the caster merely ends at 0.
    caster->mp = int16_t(std::max<int32_t>(0, int32_t(caster->mp) - spell.mpCost));
    if (target->hp > target->maxHp) target->hp = target->maxHp;
}

}  // namespace qv
