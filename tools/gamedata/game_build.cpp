/*
 * Makes the game folder in two phases: the steps run in order and collect their files in
 * build.folders, and RunGameBuild writes them out only after every step has succeeded.
 * BuildDataLists is one such step, which converts the list texts to Shift-JIS and checks them
 * before adding them. Errors travel upwards as text, with the file or step put in front on the
 * way, until GameBuildCommand prints them and returns 1.
 */
#include "tools/gamedata/game_build.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/lists.h"
#include "field/catalogues.h"
#include "field/items.h"
#include "platform/sjis.h"
#include "tools/gamedata/files.h"
#include "tools/gamedata/pak_writer.h"

namespace qv::gamedata {

namespace fs = std::filesystem;

namespace {


using CatalogueCheck = std::function<bool(std::span<const uint8_t>, std::string&)>;

// Parses with the game's own reader and throws the records away.
template <typename Record>
CatalogueCheck Check(bool (*parse)(std::span<const uint8_t>, std::vector<Record>&, std::string&)) {
    // The lambda hides the Record type, so parsers with different records fit into one array of
    // Catalogue.
    return [parse](std::span<const uint8_t> b, std::string& e) {
        std::vector<Record> records;
        return parse(b, records, e);
    };
}

struct Catalogue {
    const char* file;
    CatalogueCheck check;
};

// The list entries the game formats numbers into, with their number of arguments.
struct Template {
    const char* file;
    int entry;
    int args;
};
// Entries count from 0, so {"data.lst", 3, 1} means the fourth entry, formatted with one number.
const Template kTemplates[] = {{"face.lst", 0, 2}, {"data.lst", 2, 1}, {"data.lst", 3, 1}};

}  // namespace

bool ListTextToGame(std::string_view utf8, std::vector<uint8_t>& out, std::string* error) {
    // Drops a UTF-8 byte order mark, which would otherwise be converted as part of the first line.
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    auto sjis = platform::Utf8ToSjis(utf8);
    if (!sjis) {
        if (error) *error = "text that Shift-JIS cannot hold";
        return false;
    }
    out.assign(sjis->begin(), sjis->end());
    // The game never reads a last line that has no line feed.
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
    return true;
}

bool BuildDataLists(GameBuild& build, std::string* error) {
    const fs::path dir = build.source / "data";
    const Catalogue catalogues[] = {
        {"item.lst", Check(ParseItemCatalogue)},
        {"Magic.lst", Check(ParseMagicCatalogue)},
        {"Level.lst", Check(ParseLevelTable)},
        {"Exp.lst", Check(ParseExpTable)},
        {"monster.lst", Check(ParseMonsterCatalogue)},
        {"group.lst", Check(ParseFormationCatalogue)},
        {"area.lst", Check(ParseAreaCatalogue)},
    };
    // Leaves the text in bytes as the game will read it, so the checks in both loops below run on
    // exactly what is added to the build.
    auto convert = [&](const std::string& file, std::vector<uint8_t>& bytes) {
        auto text = ReadFileText(dir / file);
        if (!text) {
            if (error) *error = (dir / file).string() + ": missing";
            return false;
        }
        std::string why;
        if (!ListTextToGame(*text, bytes, &why)) {
            if (error) *error = (dir / file).string() + ": " + why;
            return false;
        }
        return true;
    };
    for (const auto& l : CatalogueLists()) {
        std::vector<uint8_t> bytes;
        if (!convert(l.file, bytes)) return false;
        auto entries = ParseListFile(bytes);
        if (entries.empty()) {
            if (error) *error = std::string(l.file) + ": no entries";
            return false;
        }
        for (const auto& t : kTemplates) {
            if (std::string_view(t.file) != l.file) continue;
            std::vector<int> zeros(size_t(t.args), 0);
            // A trial run with as many zeros as the entry takes numbers. The index is tested
            // first, so a list that is too short is reported instead of read past its end.
            if (size_t(t.entry) >= entries.size() ||
                !FormatNameTemplate(entries[size_t(t.entry)].View(), zeros)) {
                if (error)
                    *error = std::string(l.file) + ": entry " + std::to_string(t.entry) +
                             " must be a name with " + std::to_string(t.args) +
                             " integer conversions";
                return false;
            }
        }
        // bytes is moved away here, so all checks on it have to come before.
        build.Add("data", l.file, std::move(bytes));
    }
    for (const auto& c : catalogues) {
        std::vector<uint8_t> bytes;
        if (!convert(c.file, bytes)) return false;
        std::string why;
        if (!c.check(bytes, why)) {
            if (error) *error = std::string(c.file) + ": " + why;
            return false;
        }
        build.Add("data", c.file, std::move(bytes));
    }
    return true;
}

bool RunGameBuild(GameBuild& build, std::string* error) {
    for (const auto& step : GameBuildSteps()) {
        std::string why;
        if (!step.run(build, &why)) {
            if (error) *error = std::string(step.name) + ": " + why;
            return false;
        }
    }
    std::error_code ec;
    // This also creates build.out itself, which the packed form needs because it writes its .pak
    // files straight into it.
    fs::create_directories(build.out / "SAVE", ec);
    // The maps are sorted by name, so the writing order does not depend on the order in which
    // steps added files.
    for (const auto& [folder, files] : build.folders) {
        if (build.pack) {
            std::vector<PakMember> members;
            for (const auto& [name, bytes] : files) members.push_back({name, bytes});
            std::string why;
            auto pak = WritePak(members, &why);
            if (!pak || !WriteFileBytes(build.out / (folder + ".pak"), *pak)) {
                // Without a pak the reason is in why; with one, it was the writing that failed.
                if (error) *error = folder + ".pak: " + (pak ? "cannot write" : why);
                return false;
            }
            // A plain folder left from an earlier build would not be read anyway; clear it.
            fs::remove_all(build.out / folder, ec);
            continue;
        }
        // The result in ec is not tested: if the folder cannot be made, the first file written
        // into it fails and is named in the error.
        fs::create_directories(build.out / folder, ec);
        for (const auto& [name, bytes] : files) {
            if (!WriteFileBytes(build.out / folder / name, bytes)) {
                if (error) *error = "cannot write " + (build.out / folder / name).string();
                return false;
            }
        }
        // A pack left from an earlier build with --pack has to go, since the game would read it in
        // place of the plain files just written.
        fs::remove(build.out / (folder + ".pak"), ec);
    }
    return true;
}

int GameBuildCommand(const Args& args) {
    GameBuild build;
    std::vector<std::string> paths;
    for (const auto& a : args) {
        if (a == "--pack")
            build.pack = true;
        else
            paths.push_back(a);
    }
    // The limits in the command table count --pack as a word, so "DIR --pack" gets this far with
    // only one path and is turned away here.
    if (paths.size() != 2) return Usage("game build");
    build.source = paths[0];
    build.out = paths[1];
    std::string error;
    if (!RunGameBuild(build, &error)) {
        std::fprintf(stderr, "game build: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace qv::gamedata
