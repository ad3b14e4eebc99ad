#include "platform/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/byte_reader.h"

namespace qv::platform {
namespace {

constexpr int kConnectTimeoutMs = 500;
// A message on the socket: number, then two parameters, each a little-endian 32-bit word.
constexpr int kMessageBytes = 12;
constexpr uint32_t kBringForwardMessage = 0;

QString gTestFolder;

// The user's runtime folder (private to them), else a folder of their own under the
// temporary folder.
QString UserFolder() {
    if (!gTestFolder.isEmpty()) return gTestFolder;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
    QString own = QDir::tempPath() + QStringLiteral("/quorvan-%1").arg(::getuid());
    QDir().mkpath(own);
    ::chmod(own.toLocal8Bit().constData(), 0700);
    return own;
}

}  // namespace

void SetSingleInstanceFolderForTests(const std::filesystem::path& folder) {
    gTestFolder = QString::fromStdString(folder.string());
}

std::string SingleInstanceName(std::string_view title) {
    return (UserFolder() + "/" + QString::fromUtf8(title.data(), qsizetype(title.size())))
        .toStdString();
}

bool FindTopLevelWindow(std::string_view title, bool bringToFront) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SingleInstanceName(title)));
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    if (bringToFront) {
        uint8_t bytes[kMessageBytes];
        PutU32(bytes, kBringForwardMessage);
        PutU32(bytes + 4, 0);
        PutU32(bytes + 8, 0);
        socket.write(reinterpret_cast<const char*>(bytes), kMessageBytes);
        socket.waitForBytesWritten(kConnectTimeoutMs);
    }
    socket.disconnectFromServer();
    return true;
}

SingleInstanceListener::SingleInstanceListener(std::string_view title,
                                               std::function<void()> onBringToFront)
    : server_(std::make_unique<QLocalServer>()), onBringToFront_(std::move(onBringToFront)) {
    QString name = QString::fromStdString(SingleInstanceName(title));
    if (!server_->listen(name)) {
        // A live owner answers; a dead one only left its socket file behind.
        if (FindTopLevelWindow(title, false)) return;
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) return;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] {
                while (s->bytesAvailable() >= kMessageBytes) {
                    QByteArray b = s->read(kMessageBytes);
                    ByteReader r(std::span(reinterpret_cast<const uint8_t*>(b.constData()),
                                           size_t(b.size())));
                    if (r.U32() == kBringForwardMessage && onBringToFront_) onBringToFront_();
                }
            });
        }
    });
}

SingleInstanceListener::~SingleInstanceListener() = default;

bool SingleInstanceListener::Listening() const { return server_ && server_->isListening(); }

}  // namespace qv::platform
