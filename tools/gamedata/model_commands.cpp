/*
 * Command-line tools that write generated character files and render tables, and one that draws a
 * finished model to a PNG. The writing commands get their bytes from the shape and table
 * generators and hand them to WriteCharacterFiles. RenderModelCommand works out the game folder
 * from the model's path, starts the caches on it, points the field renderer at two local buffers,
 * draws eight views and turns the colour indices into a picture. The renderer and cache state is
 * global, so set-up, drawing and release have to keep their order.
 */
#include "tools/gamedata/model_commands.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/anim_cache.h"
#include "engine/memory.h"
#include "engine/model_cache.h"
#include "engine/pak.h"
#include "engine/render_state.h"
#include "engine/scene.h"
#include "field/field_view.h"
#include "field/map.h"
#include "platform/paths.h"
#include "tools/gamedata/model_shapes.h"

namespace qv::gamedata {
namespace {

namespace fs = std::filesystem;

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Gives nothing when the file is missing or under 768 bytes, and the caller then falls back to
// ModelPalette(). Bytes past 768 are ignored.
std::optional<std::array<uint8_t, 768>> ReadGamePalette() {
    auto bytes = PakReadWhole("data\\global.pal");
    if (!bytes || bytes->size() < 768) return std::nullopt;
    std::array<uint8_t, 768> p;
    std::copy_n(bytes->begin(), 768, p.begin());
    return p;
}

}  // namespace

// RenderModelCommand calls this before MimLoad and before it reads the palette, as both depend on
// the game folder set here.
void StartCharacterCaches(const fs::path& game) {
    platform::SetGameFolder(game);
    PakInit();
    TmdCacheInit();
    TimCacheInit();
    VdfCacheInit();
    NdfCacheInit();
    MimCacheInit();
}

// Takes the kind, the CHR folder and the name. The upper-case name goes both to the shape
// generator and into the files, so the two agree.
int ModelShapeCommand(const Args& args) {
    static const std::map<std::string, ShapeKind> kinds = {{"figure", ShapeKind::Figure},
                                                           {"door", ShapeKind::Door},
                                                           {"box", ShapeKind::Box},
                                                           {"marker", ShapeKind::Marker},
                                                           {"shadow", ShapeKind::Shadow},
                                                           {"well", ShapeKind::Well}};
    if (!kinds.count(args[0])) return Usage("model");
    std::string name = Upper(args[2]);
    if (!WriteCharacterFiles(args[1], CharacterFileBytes(name, MakeShape(kinds.at(args[0]), name)))) {
        std::fprintf(stderr, "qvdata: cannot write %s in %s\n", name.c_str(), args[1].c_str());
        return 1;
    }
    return 0;
}

int ModelSampleCommand(const Args& args) {
    if (!WriteCharacterFiles(args[0], SampleCharacterFiles())) {
        std::fprintf(stderr, "qvdata: cannot write the sample characters in %s\n", args[0].c_str());
        return 1;
    }
    return 0;
}

int ModelPaletteCommand(const Args& args) {
    // The command is given the game folder, and the tables go into its data subfolder.
    fs::path data = fs::path(args[0]) / "data";
    bool ok = WriteCharacterFiles(data.string(), ModelTableFiles());
    if (!ok) std::fprintf(stderr, "qvdata: cannot write the tables in %s\n", data.string().c_str());
    return ok ? 0 : 1;
}

// Draws the model through the field renderer: the top row turned to four facings at the
// given frame, the bottom row four frames of its animation, then the picture doubled.
int RenderModelCommand(const Args& args) {
    fs::path mimPath = fs::absolute(args[0]);
    // The game folder holds CHR; the descriptor's name is its path under CHR.
    fs::path game;
    std::string name;
    // Climbs from the file towards the root and stops at the nearest folder called CHR in any
    // letter case. GAME/CHR/NPC/BOB.MIM gives the game folder GAME and the name NPC\BOB. The root
    // is its own parent, which ends the climb.
    for (fs::path p = mimPath.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path())
        if (Upper(p.filename().string()) == "CHR") {
            game = p.parent_path();
            fs::path rel = fs::relative(mimPath, p).replace_extension();
            for (const auto& part : rel) name += (name.empty() ? "" : "\\") + part.string();
            break;
        }
    if (name.empty()) {
        std::fprintf(stderr, "qvdata: %s is not under a CHR folder\n", args[0].c_str());
        return 1;
    }
    // Text that is not a number counts as frame 0.
    int frame = args.size() >= 3 ? std::atoi(args[2].c_str()) : 0;
    int32_t scale = args.size() >= 4 ? std::atoi(args[3].c_str()) : 8192;  // the maps' scale

    StartCharacterCaches(game);
    MimEntry* mim = MimLoad(name);
    if (!mim) {
        std::fprintf(stderr, "qvdata: cannot load %s from %s\n", name.c_str(), game.string().c_str());
        return 1;
    }
    std::array<uint8_t, 768> palette = ReadGamePalette().value_or(ModelPalette());
    // Without the game's tables the model ramps' own stand in.
    auto& rs = gRenderState;
    // If either table is missing, both are generated, so a table from the game is never paired
    // with a made one.
    if (!platform::ResolveGamePath("data\\shade.tbl") || !platform::ResolveGamePath("data\\trans.tbl")) {
        auto shade = ModelShadeTable();
        // The generated shades are 0-based palette entries, while the buffers hold indices that
        // start at 10. The blend table is copied without a shift.
        for (size_t i = 0; i < shade.size(); ++i) rs.ShadeTable[i] = uint8_t(shade[i] + 10);
        auto blend = ModelBlendTable(palette);
        std::copy(blend.begin(), blend.end(), rs.BlendTable.begin());
        rs.TablesLoaded = true;
    }

    // The background is index 70, which is palette entry 60. gFieldBuffers keeps raw pointers into
    // these two vectors, so neither may be resized or destroyed before the last draw.
    std::vector<uint8_t> colour(size_t(kFieldBufferWidth) * kFieldBufferHeight, 10 + 60);
    std::vector<uint8_t> depth(colour.size(), 0x80);  // the nearest background hides nothing
    gFieldBuffers.color = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, colour.data()};
    gFieldBuffers.depth = {kFieldBufferWidth, kFieldBufferHeight, kFieldBufferWidth, depth.data()};
    InitFieldRenderer();
    SetModelScale(scale);
    AllocModelScratch();

    for (int i = 0; i < 8; ++i) {
        SceneObject o;
        o.descriptor = mim;
        // Columns fall at 88, 248, 408 and 568 and rows at 188 and 388. The leading 8 is the
        // buffer's border, which the copy below skips.
        o.screenX = int16_t(8 + 80 + 160 * (i % 4));
        o.screenY = int16_t(8 + (i < 4 ? 180 : 380));
        // The top row turns by 64 for each view; the bottom row stays at 32, halfway between the
        // first two facings.
        o.yaw = uint16_t(i < 4 ? 64 * i : 32);
        // Time is in hundredths of a frame. With frame 5 the top row is drawn at 500 and the
        // bottom row at 500, 1300, 2100 and 2900.
        o.animTime = uint32_t(i < 4 ? frame : frame + (i - 4) * 8) * 100;
        DrawFieldModel(&o);
    }

    QImage image(kFieldViewWidth, kFieldViewHeight, QImage::Format_RGB32);
    for (int y = 0; y < kFieldViewHeight; ++y)
        for (int x = 0; x < kFieldViewWidth; ++x) {
            int p = colour[size_t(y + 8) * kFieldBufferWidth + x + 8];
            // Only indices 10 to 245 have a palette entry; the rest come out black. The three
            // colour planes lie 256 bytes apart.
            QRgb c = p >= 10 && p < 246 ? qRgb(palette[size_t(p - 10)], palette[size_t(256 + p - 10)],
                                              palette[size_t(512 + p - 10)])
                                        : qRgb(0, 0, 0);
            image.setPixel(x, y, c);
        }
    // The model is released before the cache it came from is freed. The picture is already
    // complete, so saving needs none of this.
    MimRelease(mim);
    FreeModelScratch();
    MimCacheFree();
    if (!image.scaled(image.width() * 2, image.height() * 2).save(QString::fromStdString(args[1]), "PNG")) {
        std::fprintf(stderr, "qvdata: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace qv::gamedata
