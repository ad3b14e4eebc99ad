/*
 * Reads the text files that give game data its numbered names, and builds file names from their
 * entries. LoadListFiles walks kLists, fills the NameLists through LoadListFile, then tries the
 * formatting templates so that a bad one ends the program at load time. The reading code is
 * templated over a line source, so a pak handle and a byte span follow the same line rules. The
 * lists are shared globals: before loading, and again after FreeListFiles, lookups find no entry
 * and the name builders return nothing.
 */
#include "engine/lists.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/pak.h"
#include "engine/text_lines.h"
#include "platform/message_box.h"

namespace qv {

NameList MapList;
NameList MapNameList;
NameList WaveList;
NameList MidiList;
NameList DoorList;
NameList TreasureBoxList;
NameList TalkerList;
NameList ObjectList;
NameList UserModelList;
NameList EnemyModelList;
NameList StageTopList;
NameList StageSideList;
NameList StageBackList;
NameList StageForeList;
NameList SpriteList;
NameList DataList;
NameList UserNameList;
NameList FaceList;
NameList BitmapList;

namespace {

// The first list that fails ends the load, so this order also decides which file the error names.
// Each row needs its own NameList, because Assign replaces whatever the list held.
const CatalogueList kLists[] = {
    {"data\\map.lst", "map.lst", &MapList},
    {"data\\mapname.lst", "mapname.lst", &MapNameList},
    {"data\\wave.lst", "wave.lst", &WaveList},
    {"data\\midi.lst", "midi.lst", &MidiList},
    {"data\\door.lst", "door.lst", &DoorList},
    {"data\\trbx.lst", "trbx.lst", &TreasureBoxList},
    {"data\\tlkr.lst", "tlkr.lst", &TalkerList},
    {"data\\obj.lst", "obj.lst", &ObjectList},
    {"data\\user.lst", "user.lst", &UserModelList},
    {"data\\enemy.lst", "enemy.lst", &EnemyModelList},
    {"data\\top.lst", "top.lst", &StageTopList},
    {"data\\side.lst", "side.lst", &StageSideList},
    {"data\\back.lst", "back.lst", &StageBackList},
    {"data\\fore.lst", "fore.lst", &StageForeList},
    {"data\\sprite.lst", "sprite.lst", &SpriteList},
    {"data\\data.lst", "data.lst", &DataList},
    {"data\\username.lst", "username.lst", &UserNameList},
    {"data\\face.lst", "face.lst", &FaceList},
    {"data\\bitmap.lst", "bitmap.lst", &BitmapList},
};

// Only the first 32 bytes of an entry line count.
constexpr size_t kEntryLineCut = 32;

[[noreturn]] void ListError(const char* file) {
    std::string text = std::string(file) + " error";
    platform::MessageBox(nullptr, text, platform::kDefaultCaption, platform::Buttons::Ok);
    platform::Abort();
}

// Templates the game formats numbers into: entry, number of arguments.
struct TemplateUse {
    NameList* list;
    const char* file;
    int entry;
    int args;
};
// Each row mirrors a FormatFrom call below: same list, same entry, same number of arguments.
// Changing one side alone would make LoadListFiles test something other than what is formatted
// later.
const TemplateUse kTemplates[] = {
    {&FaceList, "face.lst", 0, 2},
    {&DataList, "data.lst", 2, 1},
    {&DataList, "data.lst", 3, 1},
};

std::optional<std::string> FormatFrom(const NameList& list, int entry,
                                      std::initializer_list<int> args) {
    if (!list.Entry(entry)) return std::nullopt;
    return FormatNameTemplate(list.Name(entry), std::span<const int>(args.begin(), args.size()));
}

}  // namespace

std::string_view ListEntry::View() const {
    size_t n = 0;
    while (n < name.size() && name[n] != '\0') ++n;
    return std::string_view(name.data(), n);
}

// The pointer leads into the vector, so Assign or Clear leaves it dangling; the same goes for
// views from Name.
const ListEntry* NameList::Entry(int n) const {
    if (n < 0 || size_t(n) >= entries_.size()) return nullptr;
    return &entries_[size_t(n)];
}

std::string_view NameList::Name(int n) const {
    const ListEntry* e = Entry(n);
    return e ? e->View() : std::string_view();
}

std::span<const CatalogueList> CatalogueLists() {
    return kLists;
}

namespace {

// A list line lands in a buffer this big; the rest of a longer line is read and dropped.
constexpr int kListLineBuffer = 1024;
using ListLine = std::array<char, kListLineBuffer>;

struct HandleLines {
    PakHandle h;
    char* Gets(char* buf, int n) { return PakGets(buf, n, h); }
    long Tell() { return PakTell(h); }
    void Rewind() { PakRewind(h); }
};

struct ByteLines {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
    char* Gets(char* buf, int n) { return GetsFromBytes(buf, n, bytes, pos); }
    long Tell() { return long(pos); }
    void Rewind() { pos = 0; }
};

// Whether the got bytes just read end with the line's end (a CR LF leaves LF and a zero).
bool LineEnded(const ListLine& line, long got) {
    if (got < 1) return false;
    const char last = line[size_t(got - 1)];
    return last == '\n' || (last == 0 && got >= 2 && line[size_t(got - 2)] == '\n');
}

template <class Lines>
bool NextListLine(Lines& lines, ListLine& line) {
    // Gets reports no length, so the bytes consumed are the difference between two Tell calls.
    // That count shows whether the line ended in the buffer or its rest must be read away.
    long before = lines.Tell();
    if (!lines.Gets(line.data(), kListLineBuffer - 2)) return false;
    long got = lines.Tell() - before;
    if (LineEnded(line, got)) return true;
    ListLine rest;
    do {
        before = lines.Tell();
        // Running out of data here only ends the skipping: a last line without a line break still
        // counts as a line.
        if (!lines.Gets(rest.data(), kListLineBuffer - 2)) break;
        got = lines.Tell() - before;
    } while (!LineEnded(rest, got));
    return true;
}

// Empty lines (and CR LF ones, and those a carriage return opens) and comments carry no entry.
bool IsEntryLine(const ListLine& line) {
    return line[0] != '\n' && line[0] != '#';
}

void StoreEntry(ListLine& line, ListEntry& entry) {
    // A 40-byte word shrinks to 32 bytes here and to at most 31 in CutSjis, so the entry's last
    // byte stays zero.
    line[kEntryLineCut] = 0;
    std::string_view word = CutSjis(FirstWord(line.data()), kListEntrySize - 1);
    // The word points into line, not into entry, so the entry can be cleared first; that wipes the
    // tail of a longer earlier name.
    entry = ListEntry{};
    std::memcpy(entry.name.data(), word.data(), word.size());
}

template <class Lines>
int CountEntries(Lines& lines) {
    ListLine line;
    int count = 0;
    while (NextListLine(lines, line))
        if (IsEntryLine(line)) ++count;
    // Back to the start, so that a second pass can read the entries just counted.
    lines.Rewind();
    return count;
}

template <class Lines>
bool ReadEntry(Lines& lines, ListEntry& entry) {
    ListLine line;
    while (NextListLine(lines, line)) {
        if (!IsEntryLine(line)) continue;
        StoreEntry(line, entry);
        return true;
    }
    return false;
}

template <class Lines>
std::vector<ListEntry> ReadAllEntries(Lines& lines) {
    // Both passes go through NextListLine and IsEntryLine, so they agree on the number of entries
    // and ReadEntry's result needs no check here.
    std::vector<ListEntry> entries(size_t(CountEntries(lines)));
    for (auto& e : entries) ReadEntry(lines, e);
    return entries;
}

}  // namespace

int CountListEntries(PakHandle h) {
    HandleLines lines{h};
    return CountEntries(lines);
}

bool ReadListEntry(PakHandle h, ListEntry& entry) {
    HandleLines lines{h};
    return ReadEntry(lines, entry);
}

std::vector<ListEntry> ParseListFile(std::span<const uint8_t> bytes) {
    ByteLines lines{bytes};
    return ReadAllEntries(lines);
}

int LoadListFile(std::string_view path, NameList& list) {
    PakHandle h = PakOpen(path, "rt");
    if (!h) return 0;
    HandleLines lines{h};
    // Assign runs only after a successful open, so a failed load leaves the list's old entries in
    // place.
    list.Assign(ReadAllEntries(lines));
    PakClose(h);
    return 1;
}

int LoadListFiles() {
    for (const auto& l : kLists)
        if (!LoadListFile(l.path, *l.list)) ListError(l.file);
    // A template that would not format safely is as bad as a missing list.
    for (const auto& t : kTemplates) {
        if (!t.list->Entry(t.entry)) continue;
        // Zeros are enough for this test: whether a template is accepted depends on its text and
        // the number of arguments, not on their values.
        std::vector<int> zeros(size_t(t.args), 0);
        if (!FormatNameTemplate(t.list->Name(t.entry), zeros)) ListError(t.file);
    }
    return 0;
}

void FreeListFiles() {
    for (const auto& l : kLists) l.list->Clear();
}

// Plain text is copied and each conversion is rebuilt in spec, so snprintf sees only what was
// checked here. "f%02d_%d" with 3 and 12 gives "f03_12"; with a single argument it is refused at
// the second conversion.
std::optional<std::string> FormatNameTemplate(std::string_view tmpl, std::span<const int> args) {
    std::string out;
    size_t used = 0;
    for (size_t i = 0; i < tmpl.size(); ++i) {
        char c = tmpl[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= tmpl.size()) return std::nullopt;
        if (tmpl[i] == '%') {
            out += '%';
            continue;
        }
        std::string spec = "%";
        while (i < tmpl.size() && (tmpl[i] == '0' || tmpl[i] == '-')) spec += tmpl[i++];
        int widthDigits = 0;
        while (i < tmpl.size() && tmpl[i] >= '0' && tmpl[i] <= '9') {
            // Zeros right after the percent sign were taken as flags, so "%012d" has the two width
            // digits 1 and 2. A width of at most 99 keeps the result within buf.
            if (++widthDigits > 2) return std::nullopt;
            spec += tmpl[i++];
        }
        if (i >= tmpl.size()) return std::nullopt;
        char conv = tmpl[i];
        if (conv != 'd' && conv != 'i' && conv != 'u' && conv != 'x' && conv != 'X')
            return std::nullopt;
        if (used >= args.size()) return std::nullopt;
        spec += conv;
        char buf[128];
        int value = args[used++];
        int n = (conv == 'd' || conv == 'i')
                    ? std::snprintf(buf, sizeof buf, spec.c_str(), value)
                    : std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned>(value));
        if (n < 0 || size_t(n) >= sizeof buf) return std::nullopt;
        out.append(buf, size_t(n));
    }
    // Arguments the template does not use are left over, as a C formatter leaves them.
    return out;
}

std::string ModelVariantName(const NameList& list, int index, int variant) {
    if (!list.Entry(index)) return {};
    char hex[16];
    // The 2 is a minimum width: variant 10 gives "0a" and 300 gives "12c". A negative variant
    // gives eight digits, which still fit.
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(variant));
    return std::string(list.Name(index)) + hex;
}

std::optional<std::string> FaceFileName(int a, int b) {
    return FormatFrom(FaceList, 0, {a, b});
}

std::optional<std::string> EquipmentModelName(int itemId) {
    return FormatFrom(DataList, 2, {itemId});
}

std::optional<std::string> EffectModelName(int number) {
    return FormatFrom(DataList, 3, {number});
}

}  // namespace qv
