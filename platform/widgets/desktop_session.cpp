#include "platform/widgets/desktop_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QTranslator>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sound_device.h"

namespace qv::platform {

namespace {

class IconCachingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override {
        // The title bar's buttons (not its menu button, which is the window's own icon) look
        // the same whoever asks.
        if (option || sp <= SP_TitleBarMenuButton || sp > SP_TitleBarContextHelpButton)
            return QProxyStyle::standardIcon(sp, option, widget);
        QIcon& icon = cache_[size_t(sp)];
        if (icon.isNull()) icon = QProxyStyle::standardIcon(sp, option, widget);
        return icon;
    }

private:
    mutable std::array<QIcon, SP_TitleBarContextHelpButton + 1> cache_;
};

}  // namespace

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

void InstallIconCachingStyle() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setStyle(new IconCachingStyle(QApplication::style()->name()));
}

std::future<void> PrepareFonts() {
    // The font database is safe to use from any thread; the list is read once per process.
    return std::async(std::launch::async, [] { QFontDatabase::families(); });
}

void InstallJapaneseTexts() {
    static QTranslator texts;  // outlives the application, which forgets it as it goes
    if (QCoreApplication::instance() && texts.isEmpty() &&
        texts.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&texts);
}

}  // namespace qv::platform
