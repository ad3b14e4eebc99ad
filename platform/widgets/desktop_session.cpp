#include "platform/widgets/desktop_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/sound_device.h"

namespace qv::platform {

namespace {

// A standard icon read from its files the first time it is drawn or measured: every game
// window asks for several as it is made, and most are never shown.
class LazyIconEngine : public QIconEngine {
public:
    explicit LazyIconEngine(std::function<QIcon()> make) : make_(std::move(make)) {}
    void paint(QPainter* p, const QRect& r, QIcon::Mode mode, QIcon::State state) override {
        Real().paint(p, r, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return Real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Real().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("qv-lazy"); }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

private:
    QIcon& Real() {
        if (make_) {
            real_ = make_();
            make_ = nullptr;
        }
        return real_;
    }
    std::function<QIcon()> make_;
    QIcon real_;
};

class IconCachingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override {
        // A standard icon depends only on its kind and the direction of writing: the option's,
        // else the widget's, else the application's.
        const bool rtl = option   ? option->direction == Qt::RightToLeft
                         : widget ? widget->isRightToLeft()
                                  : QGuiApplication::isRightToLeft();
        QIcon& icon = cache_[int(sp) * 2 + (rtl ? 1 : 0)];
        if (icon.isNull())
            icon = QIcon(new LazyIconEngine([this, sp, rtl] {
                QStyleOption written;
                written.direction = rtl ? Qt::RightToLeft : Qt::LeftToRight;
                return QProxyStyle::standardIcon(sp, &written, nullptr);
            }));
        return icon;
    }

private:
    mutable std::map<int, QIcon> cache_;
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
