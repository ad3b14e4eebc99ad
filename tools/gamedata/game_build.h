#pragma once
// The sample game's builder: `qvdata game build SAMPLEDIR OUTDIR [--pack]` turns the readable
// sources under SAMPLEDIR into a game folder. Every file format is one step that adds the files
// it makes to a folder of the game (data, MAP, CHR, ...); the last step writes each folder
// either as plain files or, with --pack, as FOLDER.pak.
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "tools/gamedata/commands.h"

namespace qv::gamedata {

struct GameBuild {
    std::filesystem::path source;  // the sample's sources
    std::filesystem::path out;     // the game folder being made
    bool pack = false;
    // Game folder -> file name -> bytes.
    std::map<std::string, std::map<std::string, std::vector<uint8_t>>> folders;

    void Add(const std::string& folder, const std::string& name, std::vector<uint8_t> bytes) {
        folders[folder][name] = std::move(bytes);
    }
};

struct GameBuildStep {
    const char* name;
    // False with a reason in *error stops the build.
    bool (*run)(GameBuild& build, std::string* error);
};

// In order; each format adds its row in game_build_steps.cpp.
std::span<const GameBuildStep> GameBuildSteps();

// The steps this file provides: the name lists and game catalogues from SAMPLEDIR/data/*.lst
// (UTF-8 text, converted to Shift-JIS and checked with the game's own readers).
bool BuildDataLists(GameBuild& build, std::string* error);

// The field maps from SAMPLEDIR/maps/*.txt into MAP.
bool BuildSampleMaps(GameBuild& build, std::string* error);

// Runs every step and writes OUT: its folders and an empty SAVE folder.
bool RunGameBuild(GameBuild& build, std::string* error);
int GameBuildCommand(const Args& args);

// UTF-8 list text as the game reads it: Shift-JIS, every line ending in a line feed.
bool ListTextToGame(std::string_view utf8, std::vector<uint8_t>& out, std::string* error);

}  // namespace qv::gamedata
