#pragma once
// title.bmp, the installer's backdrop: an 8-bit picture tiled over the whole screen.
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace qv::installer {

inline constexpr uint32_t kMaxBitmapBytes = 64u << 20;

// The whole file (its header holds where the pixels start), or nullopt. A file that cannot be
// opened is reported with "File Open Error".
std::optional<std::vector<uint8_t>> ReadBitmapFile(const std::filesystem::path& file);

// The backdrop: screen pixel (x, y) is picture pixel (x mod w, y mod h), rows from the top,
// with the picture's colours. nullopt when the file is not an 8-bit picture we can read.
std::optional<QImage> BuildBackdrop(std::span<const uint8_t> file, int screenWidth,
                                    int screenHeight);

}  // namespace qv::installer
