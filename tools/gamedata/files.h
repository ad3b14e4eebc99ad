#pragma once
// The plain files qvdata reads and writes, each whole.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv::gamedata {

// Nothing when the file cannot be read.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& p);
std::optional<std::string> ReadFileText(const std::filesystem::path& p);
// Replaces the file; false when it could not be written.
bool WriteFileBytes(const std::filesystem::path& p, std::span<const uint8_t> bytes);

}  // namespace qv::gamedata
