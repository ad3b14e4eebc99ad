#include "platform/widgets/desktop_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sound_device.h"

namespace qv::platform {

void PrepareDesktopSession() {
    QuietSoundLibraries();
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return;
    std::error_code ec;
    const auto folder = std::filesystem::temp_directory_path(ec) / ("runtime-" + std::to_string(::getuid()));
    if (ec) return;
    ::mkdir(folder.c_str(), 0700);
    // Only a folder that is ours alone will do; anything else is left for Qt to report.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0777) != 0700)
        return;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

void InstallJapaneseTexts() {
    static QTranslator texts;  // outlives the application, which forgets it as it goes
    if (QCoreApplication::instance() && texts.isEmpty() &&
        texts.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&texts);
}

}  // namespace qv::platform
