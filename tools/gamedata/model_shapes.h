#pragma once
// Small procedural characters and objects for tests and the sample game, and the colours
// their textures use.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/gamedata/model_files.h"

namespace qv::gamedata {

// Model textures use nine colour ramps of eight shades at game colours 136 to 207 (palette
// entries 146 to 217, clear of the picture panels' slots). Texel = kRampBase + 8 * ramp + shade.
inline constexpr int kRampBase = 136;
inline constexpr int kRampShades = 8;
enum Ramp { kSkin, kHair, kRed, kBlue, kWood, kMetal, kGold, kGreen, kDark, kRampCount };

// Palette planes (R[256], G[256], B[256]; plane entry i is palette entry 10 + i) with the ramps,
// and a grey ramp over the other game colours.
std::array<uint8_t, 768> ModelPalette();
// shade.tbl: 16 levels of 256 game colours; a ramp colour darkens with the level, others stay.
std::array<uint8_t, 4096> ModelShadeTable();
// trans.tbl: the nearest game colour to the even mix of two palette entries.
std::vector<uint8_t> ModelBlendTable(const std::array<uint8_t, 768>& palette);

struct CharacterFileSet {
    TmdModel tmd;
    TimImage tim;
    std::vector<DiffBlock> vdf, ndf;  // empty = no key shapes
    MimDescriptor mim;
};

enum class ShapeKind { Figure, Door, Box, Marker, Shadow, Well };
// A figure's colours: shirt and sleeves, trousers, hair.
struct Outfit {
    Ramp body = kRed;
    Ramp legs = kBlue;
    Ramp hair = kHair;
};
// The descriptor of one walker animation of a figure (0 stand, 1 walk, 2 and 3 turns, 4 walk
// backward, 5 fall, 6 run, 15 land; 7 to 14 a gesture for scripts); names left empty.
MimDescriptor FigureAnimation(int variant);
// The files of one shape; the descriptor names them all after `name`.
CharacterFileSet MakeShape(ShapeKind kind, const std::string& name);
// A figure of about `triangles` triangles (its boxes cut into strips), for measuring draws.
CharacterFileSet MakeDenseFigure(const std::string& name, int triangles);

// The sample's walking figure in an outfit, with its key shapes and texture.
CharacterFileSet MakeFigure(const Outfit& outfit);
// Adds to a model a box of six faces painted with a ramp's band.
void AddPaintedBox(TmdModel& model, std::array<double, 3> centre, std::array<double, 3> half, Ramp ramp);
// Adds an attachment frame for a slot: the apex and the two ends of the short edge.
void AddAttachMarker(TmdModel& model, int slot, std::array<double, 3> apex, std::array<double, 3> a,
                     std::array<double, 3> b, std::array<double, 3> normal);

// File name -> bytes.
using CharacterFiles = std::map<std::string, std::vector<uint8_t>>;
// NAME.TMD, .TIM, .MIM and, with key shapes, .VDF and .NDF.
CharacterFiles CharacterFileBytes(const std::string& name, const CharacterFileSet& set);
bool WriteCharacterFiles(const std::string& folder, const CharacterFiles& files);
inline bool WriteCharacterFiles(const std::string& folder, const std::string& name, const CharacterFileSet& set) {
    return WriteCharacterFiles(folder, CharacterFileBytes(name, set));
}
// The sample game's CHR folder under the names its lists give: the party figures pc0 to pc5
// and the talkers villager and elder (descriptors NAME00 to NAME0f, one per animation), the
// object well (well00 to well0f), and door, box, marker and shadow.
CharacterFiles SampleCharacterFiles();
// data\global.pal, shade.tbl and trans.tbl made for the model ramps.
CharacterFiles ModelTableFiles();
// A map palette (planes as in ModelPalette) gets the model ramps, so that models keep their
// colours on every map.
void ApplyModelRamps(std::array<uint8_t, 768>& planes);

}  // namespace qv::gamedata
