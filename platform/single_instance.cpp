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

bool ConnectTo(QLocalSocket& socket, std::string_view title) {
    socket.connectToServer(QString::fromStdString(SingleInstanceName(title)));
    return socket.waitForConnected(kConnectTimeoutMs);
}

}  // namespace

void SetSingleInstanceFolderForTests(const std::filesystem::path& folder) {
    gTestFolder = QString::fromStdString(folder.string());
}

std::string SingleInstanceName(std::string_view title) {
    return (UserFolder() + "/" + QString::fromUtf8(title.data(), qsizetype(title.size())))
        .toStdString();
}

bool SendToTopLevelWindow(std::string_view title, uint32_t message, uint32_t wParam,
                          uint32_t lParam) {
    QLocalSocket socket;
    if (!ConnectTo(socket, title)) return false;
    uint8_t bytes[kMessageBytes];
    PutU32(bytes, message);
    PutU32(bytes + 4, wParam);
    PutU32(bytes + 8, lParam);
    socket.write(reinterpret_cast<const char*>(bytes), kMessageBytes);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool FindTopLevelWindow(std::string_view title, bool bringToFront) {
    if (bringToFront) return SendToTopLevelWindow(title, kBringForwardMessage, 0, 0);
    QLocalSocket socket;
    if (!ConnectTo(socket, title)) return false;
    socket.disconnectFromServer();
    return true;
}

SingleInstanceListener::SingleInstanceListener(std::string_view title, OnMessage onMessage)
    : server_(std::make_unique<QLocalServer>()), onMessage_(std::move(onMessage)) {
    // A live owner answers; a dead one only left its socket file behind. Ask first: a socket
    // reachable by its user alone is put in place by renaming, which would replace a live one.
    if (FindTopLevelWindow(title, false)) return;
    QString name = QString::fromStdString(SingleInstanceName(title));
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) return;
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [this, s] {
                while (s->bytesAvailable() >= kMessageBytes) {
                    QByteArray b = s->read(kMessageBytes);
                    ByteReader r(std::span(reinterpret_cast<const uint8_t*>(b.constData()),
                                           size_t(b.size())));
                    uint32_t m = r.U32(), w = r.U32(), l = r.U32();
                    if (onMessage_) onMessage_(m, w, l);
                }
            });
        }
    });
}

SingleInstanceListener::~SingleInstanceListener() = default;

bool SingleInstanceListener::Listening() const { return server_ && server_->isListening(); }

}  // namespace qv::platform
