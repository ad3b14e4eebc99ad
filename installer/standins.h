#pragma once
// Stand-ins until their owners land them.
#include <filesystem>
#include <string>
#include <string_view>

namespace qv::platform {

// platform/profile (INI files): the folder INI files live in, "the Windows directory".
std::filesystem::path ProfileFolder();
// The value of key in section of the INI file, or def when there is none.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, const std::filesystem::path& file);
// Sets key in section, creating the file, the section or the key as needed.
bool WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

}  // namespace qv::platform
