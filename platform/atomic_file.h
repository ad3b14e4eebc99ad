#pragma once
// Settings and saves are replaced whole: written to a temporary file in the same folder,
// flushed to disk, renamed over the old file, and the folder flushed, so a crash leaves
// either the old file or the new one.
#include <cstdint>
#include <filesystem>
#include <span>

namespace qv::platform {

bool WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes);

}  // namespace qv::platform
