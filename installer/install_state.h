#pragma once
// The installer's state, filled at start-up and by the folder dialog, read by the copy.
#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "installer/install_inf.h"

namespace qv::installer {

inline constexpr char kInstallerTitle[] = "クォルベーン インストーラ";
inline constexpr char kGameTitle[] = "クォルベーン";
inline constexpr char kFormatWrong[] =
    "INSTALL.INF の書式が誤っています。インストールを終了します。";

extern InstallInf InstallInfStream;
extern std::filesystem::path SourceFolder;  // the installer's folder, then the files' folder
extern std::string IniFileName;             // a plain name in the profile folder (UTF-8)
extern std::string DefaultDir;              // below the home folder, "/" between levels
extern int32_t FileCount;
extern std::string InstallFolder;  // as accepted by the folder dialog (UTF-8, absolute)
// Yes to the previous-installation question: the old INI file goes once the new one is done.
extern bool ReplaceOldInstallation;

// The installer's own program file; SourceFolder and title.bmp are found beside it.
void SetProgramPath(const std::filesystem::path& path);
std::filesystem::path ProgramFolder();

// The current folder of the folder checks and the browser.
extern std::filesystem::path CurrentFolder;

void ResetInstallState();

// What the installer asks of the machine, replaceable for tests.
struct InstallHooks {
    // Bytes free for the folder (or the nearest existing folder above it).
    std::function<std::optional<uint64_t>(const std::filesystem::path&)> freeSpace;
    std::function<bool()> soundSupport;  // a sound device can be opened
    std::function<bool()> videoCodec;    // the opening movie's decoder is present
    // Starts a program in place of the installer; false when it cannot be started.
    std::function<bool(const std::filesystem::path&)> startProgram;
    // Runs once each modal dialog is up (tests drive the dialogs from here).
    std::function<void(QDialog&)> dialogShown;
};
InstallHooks& Hooks();
void ResetHooks();

// exec() with the test driver called once the dialog is up.
int RunModal(QDialog& dialog);

}  // namespace qv::installer
