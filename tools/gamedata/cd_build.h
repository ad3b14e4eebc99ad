#pragma once
// The installer's CD folder: install.inf, title.bmp and the game's files, laid out from a
// built game folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gamedata/commands.h"

namespace qv::gamedata {

// An 8-bit uncompressed BMP file (rows bottom first, 256 colours).
std::vector<uint8_t> WriteBmp8(int width, int height, const std::vector<uint32_t>& rgbColours,
                               const std::vector<uint8_t>& topDownPixels);

// install.inf text for the game files (relative paths, "/" between levels) under directory.
std::string WriteInstallInf(const std::string& iniFileName, const std::string& defaultDir,
                            const std::string& directory, uint64_t installSizeMiB,
                            const std::vector<std::string>& folders,
                            const std::vector<std::string>& files);

// qvdata cd build GAMEDIR OUTDIR [PROGRAM]
int CdBuildCommand(const Args& args);

}  // namespace qv::gamedata
