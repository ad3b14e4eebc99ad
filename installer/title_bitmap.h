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

// The file after its 14-byte header (file size - 14 bytes, as the header says), or nullopt.
// A file that cannot be opened is reported with "File Open Error".
std::optional<std::vector<uint8_t>> ReadBitmapFile(const std::filesystem::path& file);

// The backdrop: screen pixel (x, y) is picture pixel (x mod w, y mod h), rows from the top,
// with the picture's 256 colours. nullopt when the picture is not one we can tile.
std::optional<QImage> BuildBackdrop(std::span<const uint8_t> dib, int screenWidth,
                                    int screenHeight);

}  // namespace qv::installer
