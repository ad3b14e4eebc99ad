#pragma once
// Settings, saves, the installer's record and its menu entries are replaced whole: written to a
// temporary file in the same folder, flushed to disk, renamed over the old file, and the folder
// flushed, so a crash leaves either the old file or the new one. The new file keeps the mode of
// the one it replaces, and temporaries a crash left of that file are removed on the next write.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace qv::platform {

bool WriteFileAtomically(const std::filesystem::path& file, std::span<const uint8_t> bytes);
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text);

// Removes a file and flushes its folder; true when the file is gone for good.
bool RemoveFileDurably(const std::filesystem::path& file);

// Flushes a folder, so a rename or removal in it survives a power cut.
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace qv::platform
