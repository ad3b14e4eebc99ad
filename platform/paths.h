#pragma once
// The game names its files by relative backslash paths ("MAP\X.PTB", "SAVE\SAVEDATA.000").
// They resolve under the game folder, letter case ignored as on the original file system.
// A path that climbs out ("..") or names an absolute place or a drive is refused.
#include <filesystem>
#include <optional>
#include <string_view>

namespace qv::platform {

// The folder game paths resolve under; the working directory until set.
void SetGameFolder(const std::filesystem::path& folder);
std::filesystem::path GameFolder();
// The folder of the running program (where the songs and the installer's CD files are); a
// program or test may set another.
std::filesystem::path ProgramFolder();
void SetProgramFolder(const std::filesystem::path& folder);
// The folder a started game plays from: the program's own when it holds the game's data (an
// installed game started from any folder), else the working folder.
std::filesystem::path ChooseGameFolder(const std::filesystem::path& programFolder);

// True when the path is relative, has no "." or ".." part, no drive letter and no empty part.
bool IsSafeRelativePath(std::string_view gamePath);

// An existing file or folder, matched part by part without regard to letter case.
std::optional<std::filesystem::path> ResolveGamePath(std::string_view gamePath);
// For writing: the folders must exist; the last part is the existing entry of that name in any
// case, or the name as written.
std::optional<std::filesystem::path> ResolveGamePathForWrite(std::string_view gamePath);

// Same rules under another root (the installer's CD and target folders).
std::optional<std::filesystem::path> ResolveUnder(const std::filesystem::path& root,
                                                  std::string_view relPath, bool forWrite);

}  // namespace qv::platform
