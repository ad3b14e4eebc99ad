/*
 * Defines the globals that the installer's steps share, and the replaceable hooks through which
 * they ask about the machine. ResetInstallState and ResetHooks are separate, so clearing the state
 * leaves substituted hooks in place.
 */
#include "installer/install_state.h"

#include <AL/alc.h>
extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QProcess>
#include <QTimer>
#include <system_error>

#include "platform/paths.h"

namespace qv::installer {
namespace fs = std::filesystem;

InstallInf InstallInfStream;
fs::path SourceFolder;
std::string IniFileName;
std::string DefaultDir;
int32_t FileCount = 0;
std::string InstallFolder;
bool ReplaceOldInstallation = false;
fs::path CurrentFolder;

namespace {


// Climbs to the nearest existing parent, as the target folder may not exist yet: with only /home/u
// present, /home/u/Games/Q is measured at /home/u. The climb ends at the root.
std::optional<uint64_t> RealFreeSpace(const fs::path& p) {
    std::error_code ec;
    fs::path at = p;
    while (!fs::exists(at, ec) && at.has_relative_path()) at = at.parent_path();
    auto info = fs::space(at, ec);
    if (ec) return std::nullopt;
    return uint64_t(info.available);
}

bool RealSoundSupport() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    alcCloseDevice(device);
    return true;
}

// The opening movie is Microsoft Video 1.
bool RealVideoCodec() { return avcodec_find_decoder(AV_CODEC_ID_MSVIDEO1) != nullptr; }

bool RealStartProgram(const fs::path& program) {
    return QProcess::startDetached(QString::fromStdString(program.string()), {},
                                   QString::fromStdString(program.parent_path().string()));
}

InstallHooks RealHooks() {
    return {RealFreeSpace, RealSoundSupport, RealVideoCodec, RealStartProgram, {}};
}

InstallHooks gHooks = RealHooks();

}  // namespace

void SetProgramPath(const fs::path& path) { platform::SetProgramFolder(path.parent_path()); }

fs::path ProgramFolder() { return platform::ProgramFolder(); }

void ResetInstallState() {
    InstallInfStream.Close();
    SourceFolder.clear();
    IniFileName.clear();
    DefaultDir.clear();
    FileCount = 0;
    InstallFolder.clear();
    ReplaceOldInstallation = false;
    std::error_code ec;
    // If the process folder cannot be read, this becomes an empty path.
    CurrentFolder = fs::current_path(ec);
}

InstallHooks& Hooks() { return gHooks; }
void ResetHooks() { gHooks = RealHooks(); }

int RunModal(QDialog& dialog) {
    // The zero timer is queued before exec() blocks and fires inside the dialog's own event loop.
    // Having the dialog as context cancels the call if the dialog is destroyed first.
    if (Hooks().dialogShown)
        QTimer::singleShot(0, &dialog, [&dialog] { Hooks().dialogShown(dialog); });
    return dialog.exec();
}

}  // namespace qv::installer
