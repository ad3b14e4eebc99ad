// The sample's maps: every SAMPLEDIR/maps/<name>.txt becomes MAP\<NAME>.PTB ... .PAL, named
// as map.lst names it (upper case).
#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/gamedata/files.h"
#include "tools/gamedata/game_build.h"
#include "tools/gamedata/map_files.h"
#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {

// A sample without a maps folder is fine and adds nothing. The first map that fails ends the step,
// with its path and reason in *error; maps handled before it have already been added to the build.
bool BuildSampleMaps(GameBuild& build, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path dir = build.source / "maps";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return true;
    std::vector<fs::path> sources;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".txt") sources.push_back(e.path());
    // Directory order is unspecified, so sorting keeps the order of the maps, and which bad map is
    // reported first, the same on every run.
    std::sort(sources.begin(), sources.end());
    for (const auto& src : sources) {
        auto text = ReadFileText(src);
        std::string name = src.stem().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        MapPicture picture;
        MapFileSet files;
        // Doubles as the failure flag: the parser runs only while it is empty, and text left in it
        // by reading, parsing or tiling fails the map below.
        std::string why;
        if (!text) why = "cannot read";
        if (why.empty() && ParseMapText(*text, picture, &why)) {
            ApplyModelRamps(picture.palette);  // models keep their colours on every map
            BuildMapFiles(picture, files, &why);
        }
        if (!why.empty()) {
            if (error) *error = src.string() + ": " + why;
            return false;
        }
        const std::pair<const char*, std::vector<uint8_t>*> parts[] = {
            {".PTB", &files.ptb}, {".PTM", &files.ptm}, {".MPB", &files.mpb}, {".MPM", &files.mpm},
            {".MPZ", &files.mpz}, {".MPH", &files.mph}, {".PAL", &files.pal}};
        // For town.txt the first entry is TOWN.PTB. The table points into files, which is fresh
        // for each map, so moving the bytes out takes nothing from the next one.
        for (const auto& [ext, bytes] : parts) build.Add("MAP", name + ext, std::move(*bytes));
    }
    return true;
}

}  // namespace qv::gamedata
