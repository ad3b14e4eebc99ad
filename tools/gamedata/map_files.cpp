/*
 * Turns a whole map picture into the seven map files and, going the other way, draws the
 * background of finished files as a PNG. BuildMapFiles cuts the picture into 256 by 256 tiles and
 * passes each through two TileSets, one for colour and one for depth, so that a repeated tile is
 * stored once and named by number in the grids. WriteMapFiles then puts the results on disk.
 * MapBuildCommand chains parsing, cutting and writing, while MapRenderCommand reads the colour
 * tiles, their grid and the palette back.
 */
#include "tools/gamedata/map_files.h"

#include <QImage>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/byte_reader.h"
#include "tools/gamedata/files.h"

namespace qv::gamedata {

namespace {

constexpr int kTiles = 256;
constexpr int kMaxTiles = 2559;
using TileBytes = std::array<uint8_t, 256>;

// Numbers each distinct tile in the order it is first met.
class TileSet {
public:
    // The candidate number is the count so far, so a new tile gets the next free number and a
    // known one keeps its first. Numbers run from 0 to 2558. A set that has refused a tile is
    // finished, as its index already holds that tile; BuildMapFiles gives up at that point.
    bool Add(const TileBytes& t, uint16_t& number) {
        auto [it, fresh] = index_.try_emplace(t, uint16_t(tiles_.size()));
        if (fresh) {
            if (tiles_.size() >= size_t(kMaxTiles)) return false;
            tiles_.push_back(t);
        }
        number = it->second;
        return true;
    }
    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out;
        out.reserve(tiles_.size() * 256);
        for (const auto& t : tiles_) out.insert(out.end(), t.begin(), t.end());
        return out;
    }

private:
    // Each number here is the tile's position in tiles_, which keeps the order that Bytes() writes
    // out.
    std::map<TileBytes, uint16_t> index_;
    std::vector<TileBytes> tiles_;
};

// NAME.EXT in dir, letter case of the extension ignored.
std::optional<std::vector<uint8_t>> ReadMapFile(const std::filesystem::path& dir, const std::string& name,
                                                const std::string& ext) {
    // Tries the extension as given, then wholly in lower case. It must be a dot and three letters,
    // because positions 1 to 3 are read; the case of name is left alone.
    for (const auto& e : {ext, std::string(".") + char(std::tolower(ext[1])) + char(std::tolower(ext[2])) +
                                   char(std::tolower(ext[3]))})
        if (auto f = ReadFileBytes(dir / (name + e))) return f;
    return std::nullopt;
}

}  // namespace

bool BuildMapFiles(const MapPicture& picture, MapFileSet& out, std::string* error) {
    TileSet colors, depths;
    out.mpb.assign(131072, 0);
    out.mpm.assign(131072, 0);
    out.mpz.assign(65536, 0);
    for (int r = 0; r < kTiles; ++r) {
        for (int c = 0; c < kTiles; ++c) {
            TileBytes ct{}, dt{};
            size_t first = size_t(r) * 16 * kMapPixels + size_t(c) * 16;
            // The tile's top left pixel sets its base depth. Storing the other pixels relative to
            // it lets tiles of the same relief share one depth tile wherever they stand.
            uint8_t base = picture.depth[first];
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    size_t p = first + size_t(y) * kMapPixels + x;
                    uint8_t v = picture.color[p];
                    // Index 10 becomes 0 and 245 becomes 235; indices below 10 also become 0.
                    // MapRenderCommand adds the 10 back.
                    ct[size_t(y * 16 + x)] = v >= 10 ? uint8_t(v - 10) : 0;  // stored 0-based
                    // The difference wraps modulo 256, so base 0x80 and depth 0x7E give 0xFE, and
                    // adding the base again restores 0x7E.
                    dt[size_t(y * 16 + x)] = uint8_t(picture.depth[p] - base);
                }
            uint16_t cn = 0, dn = 0;
            if (!colors.Add(ct, cn) || !depths.Add(dt, dn)) {
                if (error) *error = "the map needs more than 2559 distinct tiles";
                return false;
            }
            int i = r * kTiles + c;
            platform::PutU16(out.mpb.data() + size_t(i) * 2, cn);
            platform::PutU16(out.mpm.data() + size_t(i) * 2, dn);
            out.mpz[size_t(i)] = base;
        }
    }
    out.ptb = colors.Bytes();
    out.ptm = depths.Bytes();
    out.mph = picture.cells;
    // Guarantees 8192 records of 16 bytes: a shorter vector is padded with zeros and a longer one
    // cut.
    out.mph.resize(131072);
    out.pal.assign(picture.palette.begin(), picture.palette.end());
    return true;
}

bool WriteMapFiles(const std::filesystem::path& dir, const std::string& name, const MapFileSet& files,
                   std::string* error) {
    const std::pair<const char*, const std::vector<uint8_t>*> parts[] = {
        {".PTB", &files.ptb}, {".PTM", &files.ptm}, {".MPB", &files.mpb}, {".MPM", &files.mpm},
        {".MPZ", &files.mpz}, {".MPH", &files.mph}, {".PAL", &files.pal}};
    // The result of creating the folder is not looked at; if it cannot be made, the first file
    // write fails and reports it.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const auto& [ext, bytes] : parts) {
        if (!WriteFileBytes(dir / (name + ext), *bytes)) {
            if (error) *error = "cannot write " + (dir / (name + ext)).string();
            return false;
        }
    }
    return true;
}

// Takes the text file, the output folder and the map name. The stages are joined by ||, so each
// one runs only if the one before succeeded, and error holds the reason of the stage that stopped.
int MapBuildCommand(const std::vector<std::string>& args) {
    auto text = ReadFileBytes(args[0]);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
        return 1;
    }
    MapPicture picture;
    MapFileSet files;
    std::string error;
    if (!ParseMapText(std::string(text->begin(), text->end()), picture, &error) ||
        !BuildMapFiles(picture, files, &error) || !WriteMapFiles(args[1], args[2], files, &error)) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// Takes the map folder, the map name and the PNG to write. The depth files are not needed for the
// background.
int MapRenderCommand(const std::vector<std::string>& args) {
    const std::filesystem::path dir = args[0];
    auto ptb = ReadMapFile(dir, args[1], ".PTB");
    auto mpb = ReadMapFile(dir, args[1], ".MPB");
    auto pal = ReadMapFile(dir, args[1], ".PAL");
    if (!ptb || !mpb || !pal || mpb->size() < 131072 || pal->size() < 768) {
        std::fprintf(stderr, "%s: map %s is incomplete\n", args[0].c_str(), args[1].c_str());
        return 1;
    }
    // An incomplete tile at the end of the file is not counted. Grid entries at or above this
    // count are drawn as index 0, which is black.
    const size_t tiles = std::min<size_t>(ptb->size() / 256, kMaxTiles);
    QImage image(kMapPixels, kMapPixels, QImage::Format_Indexed8);
    QList<QRgb> table(256, qRgb(0, 0, 0));
    // The planes lie 256 bytes apart, so entry 5 takes its red from byte 5, green from 261 and
    // blue from 517, and colours index 15. Indices 0 to 9 and 246 to 255 stay black.
    for (int i = 0; i < 236; ++i) table[10 + i] = qRgb((*pal)[size_t(i)], (*pal)[size_t(256 + i)], (*pal)[size_t(512 + i)]);
    image.setColorTable(table);
    for (int r = 0; r < kTiles; ++r)
        for (int c = 0; c < kTiles; ++c) {
            uint16_t t = platform::GetU16(mpb->data() + size_t(r * kTiles + c) * 2);
            for (int y = 0; y < 16; ++y) {
                uchar* line = image.scanLine(r * 16 + y) + c * 16;
                for (int x = 0; x < 16; ++x)
                    line[x] = t < tiles ? uchar((*ptb)[size_t(t) * 256 + size_t(y * 16 + x)] + 10) : 0;
            }
        }
    if (!image.save(QString::fromStdString(args[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", args[2].c_str());
        return 1;
    }
    return 0;
}

}  // namespace qv::gamedata
