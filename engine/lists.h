#pragma once
// The nineteen name catalogues under data\: numbers from maps, scripts and records turn into
// file and display names here. Each list keeps its count; a number outside it names nothing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pak.h"

namespace qv {

inline constexpr size_t kListEntrySize = 32;

// One name: at most 31 bytes (Shift-JIS allowed), zero-terminated, zero-filled behind.
struct ListEntry {
    std::array<char, kListEntrySize> name{};
    std::string_view View() const;
};

class NameList {
public:
    size_t Count() const { return entries_.size(); }
    // The name of entry n; empty for a number outside the list.
    std::string_view Name(int n) const;
    const ListEntry* Entry(int n) const;
    void Assign(std::vector<ListEntry> entries) { entries_ = std::move(entries); }
    void Clear() { entries_.clear(); }

private:
    std::vector<ListEntry> entries_;
};

extern NameList MapList;
extern NameList MapNameList;
extern NameList WaveList;
extern NameList MidiList;
extern NameList DoorList;
extern NameList TreasureBoxList;
extern NameList TalkerList;
extern NameList ObjectList;
extern NameList UserModelList;
extern NameList EnemyModelList;
extern NameList StageTopList;
extern NameList StageSideList;
extern NameList StageBackList;
extern NameList StageForeList;
extern NameList SpriteList;
extern NameList DataList;
extern NameList UserNameList;
extern NameList FaceList;
extern NameList BitmapList;

struct CatalogueList {
    const char* path;  // "data\map.lst"
    const char* file;  // "map.lst", the name the error message shows
    NameList* list;
};
// The nineteen, in loading order.
std::span<const CatalogueList> CatalogueLists();

// The number of entry lines from the handle's position to its end; rewinds the handle.
int CountListEntries(PakHandle h);
// Skips to the next entry line and stores its first word; false when no entry line is left.
bool ReadListEntry(PakHandle h, ListEntry& entry);
// The entries of a list file's bytes, read by the same line rules.
std::vector<ListEntry> ParseListFile(std::span<const uint8_t> bytes);
// 1 when loaded, 0 when the file cannot be read.
int LoadListFile(std::string_view path, NameList& list);
// Loads all nineteen; a list that cannot be loaded is reported and ends the program.
int LoadListFiles();
void FreeListFiles();

// Formats a file-name template taken from a list: only integer conversions (d, i, u, x, X with
// an optional 0 or - flag and a width of at most two digits) and "%%" are accepted, and no more
// conversions than there are arguments; fewer leave the rest unused. Anything else is refused.
std::optional<std::string> FormatNameTemplate(std::string_view tmpl, std::span<const int> args);

// "%s%02x" of a model base name and its variant; empty when the index names nothing.
std::string ModelVariantName(const NameList& list, int index, int variant);
// The face picture of a face code (face.lst entry 0 with the two numbers).
std::optional<std::string> FaceFileName(int a, int b);
// An equipment model (data.lst entry 2 with the item id).
std::optional<std::string> EquipmentModelName(int itemId);
// An effect model (data.lst entry 3 with the model number).
std::optional<std::string> EffectModelName(int number);

}  // namespace qv
