#include "engine/lists.h"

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

std::vector<ListEntry> ParseListFile(std::span<const uint8_t> bytes) {
    std::vector<ListEntry> entries;
    TextLineReader lines(bytes);
    std::string_view line;
    bool endedWithLf = false;
    while (lines.Next(line, endedWithLf)) {
        // A last line without its line feed never made it into the lists.
        if (!endedWithLf) break;
        if (line.empty() || line[0] == '#') continue;
        std::string_view word =
            CutSjis(FirstWord(line.substr(0, kEntryLineCut)), kListEntrySize - 1);
        ListEntry e;
        std::memcpy(e.name.data(), word.data(), word.size());
        entries.push_back(e);
    }
    return entries;
}

int LoadListFile(std::string_view path, NameList& list) {
    auto bytes = PakReadWhole(path);
    if (!bytes) return 0;
    list.Assign(ParseListFile(*bytes));
    return 1;
}

int LoadListFiles() {
    for (const auto& l : kLists)
        if (!LoadListFile(l.path, *l.list)) ListError(l.file);
    // A template that would not format safely is as bad as a missing list.
    for (const auto& t : kTemplates) {
        if (!t.list->Entry(t.entry)) continue;
        std::vector<int> zeros(size_t(t.args), 0);
        if (!FormatNameTemplate(t.list->Name(t.entry), zeros)) ListError(t.file);
    }
    return 0;
}

void FreeListFiles() {
    for (const auto& l : kLists) l.list->Clear();
}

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
    if (used != args.size()) return std::nullopt;
    return out;
}

std::string ModelVariantName(const NameList& list, int index, int variant) {
    if (!list.Entry(index)) return {};
    char hex[16];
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
