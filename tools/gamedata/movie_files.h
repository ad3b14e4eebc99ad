#pragma once
// AVI files the game's movie player reads: 8-bit frames run-length coded (BI_RLE8) with one
// colour table, and 16-bit PCM sound, interleaved one frame at a time, with an index.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/commands.h"

namespace qv::gamedata {

struct AviMovie {
    int width = 320;
    int height = 200;
    uint32_t framesPerSecond = 10;
    std::array<uint32_t, 256> colours{};        // 0xRRGGBB
    std::vector<std::vector<uint8_t>> frames;   // width x height indices each, rows top-down
    uint32_t soundRate = 22050;
    uint16_t soundChannels = 1;
    std::vector<int16_t> sound;                 // interleaved
};

std::vector<uint8_t> WriteAvi(const AviMovie& movie);
// One frame's rows as BI_RLE8: runs of one value, each row ended, the picture ended.
std::vector<uint8_t> EncodeRle8(int width, int height, const std::vector<uint8_t>& topDown);

struct GameBuild;
// The sample game's opening: a few seconds of a sunrise over the village title with a chord.
AviMovie SampleOpeningMovie();
// The builder step: QUORVAN\AVI\OPENING.AVI in the game folder, never packed.
bool BuildOpeningMovie(GameBuild& build, std::string* error);

// `qvdata movie build OUT.avi`: the sample's opening movie on its own.
int MovieBuildCommand(const Args& args);
// `qvdata debug unlock`: sends the running game the message that adds its debug commands.
int DebugUnlockCommand(const Args& args);

}  // namespace qv::gamedata
