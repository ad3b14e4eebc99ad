#pragma once
// Placing one file: copied under a temporary name in the destination folder, flushed, then
// renamed, so a copy cut short never leaves a half file under the real name.
#include <filesystem>
#include <string>

namespace qv::installer {

enum class CopyOutcome { Copied, OutOfSpace, Failed };

CopyOutcome InstallOneFile(const std::filesystem::path& source,
                           const std::filesystem::path& destination);

// The path checks of the folder dialog, in the order they are made.
enum class PathProblem { None, NoDrive, DriveUnusable, NotFromRoot, BadCharacter };
PathProblem CheckInstallPath(std::string_view path);

// The nearest folder at or above path that exists.
std::filesystem::path NearestExistingFolder(const std::filesystem::path& path);

// Enters or creates every level of an absolute path; false at the first level that can be
// neither. The last level entered becomes CurrentFolder.
bool MakeFolderLevels(std::string_view path);

}  // namespace qv::installer
