#pragma once
// Writers for the seven field map files, a readable text form to author a map from, and a
// picture of a map's whole background.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::gamedata {

inline constexpr int kMapPixels = 4096;  // 256 tiles of 16 pixels

// A whole map before it is cut into tiles: palette indices as shown (10..245), depth bytes,
// the 8192 cell records and the palette planes (R, G, B; plane entry i is colour 10 + i).
struct MapPicture {
    std::vector<uint8_t> color = std::vector<uint8_t>(size_t(kMapPixels) * kMapPixels, 10);
    std::vector<uint8_t> depth = std::vector<uint8_t>(size_t(kMapPixels) * kMapPixels, 0x80);
    std::vector<uint8_t> cells = std::vector<uint8_t>(131072);
    std::array<uint8_t, 768> palette{};
};

struct MapFileSet {
    std::vector<uint8_t> ptb, ptm, mpb, mpm, mpz, mph, pal;
};

// Cuts the picture into unique tiles. Fails (false, reason in *error) when it needs more than
// 2559 colour or depth tiles.
bool BuildMapFiles(const MapPicture& picture, MapFileSet& out, std::string* error);
// Writes NAME.PTB ... NAME.PAL into dir.
bool WriteMapFiles(const std::filesystem::path& dir, const std::string& name, const MapFileSet& files,
                   std::string* error);

// The readable map text (see ParseMapText in map_text.cpp for the format).
bool ParseMapText(const std::string& text, MapPicture& out, std::string* error);

struct GameBuild;
// Sample builder step: the title screen's pictures into FACE\.
bool BuildTitlePictures(GameBuild& build, std::string* error);

int MapBuildCommand(const std::vector<std::string>& args);
int MapRenderCommand(const std::vector<std::string>& args);

}  // namespace qv::gamedata
