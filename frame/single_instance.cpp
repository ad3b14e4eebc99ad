/*
 * Lets a newly started game pass a message to one already running, over a local socket in a folder
 * of the user's. NotifyRunning connects and sends; the listening side emits MessageReceived for
 * each message. Call NotifyRunning first and Listen only if it returned false, because Listen
 * removes a name it cannot bind and takes it over.
 */
#include "frame/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_reader.h"

namespace qv {
namespace {

QString gTestFolder;
constexpr int kMessageBytes = 12;
constexpr int kConnectMs = 500;

// Both processes must arrive at the same folder to meet. The user id in the fallback name keeps
// different users' games apart.
QString UserFolder() {
    if (!gTestFolder.isEmpty()) return gTestFolder;
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime;
    QString own = QDir::tempPath() + QStringLiteral("/quorvan-%1").arg(getuid());
    QDir().mkpath(own);
    chmod(own.toLocal8Bit().constData(), 0700);
    return own;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}
SingleInstance::~SingleInstance() = default;

// Qt on Unix takes a name starting with a slash as the socket's full path.
QString SingleInstance::ServerName(const QString& title) { return UserFolder() + "/" + title; }

void SingleInstance::SetFolderForTests(const QString& folder) { gTestFolder = folder; }

// Uses blocking waits, so it needs no running event loop. True means the connection was made, not
// that the message was acted on.
bool SingleInstance::Send(const QString& title, uint32_t message, uint32_t wParam,
                          uint32_t lParam) {
    QLocalSocket socket;
    socket.connectToServer(ServerName(title));
    if (!socket.waitForConnected(kConnectMs)) return false;
    uint8_t bytes[kMessageBytes];
    platform::PutU32(bytes, message);
    platform::PutU32(bytes + 4, wParam);
    platform::PutU32(bytes + 8, lParam);
    socket.write(reinterpret_cast<const char*>(bytes), kMessageBytes);
    socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::NotifyRunning(const QString& title) {
    return Send(title, kBringForwardMessage, 0, 0);
}

bool SingleInstance::Listen(const QString& title) {
    server_ = std::make_unique<QLocalServer>();
    // Takes effect only if set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QString name = ServerName(title);
    if (!server_->listen(name)) {
        // Nobody answered on it, so the name is left over from a game that ended abruptly.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    return true;
}

void SingleInstance::OnNewConnection() {
    // One signal can stand for several waiting connections, so all are drained.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A socket is a byte stream without message bounds: with 20 bytes waiting, one message
            // is read and 8 bytes stay for the next readyRead.
            while (socket->bytesAvailable() >= kMessageBytes) {
                QByteArray b = socket->read(kMessageBytes);
                platform::ByteReader r(std::span(reinterpret_cast<const uint8_t*>(b.constData()),
                                                 size_t(b.size())));
                // Separate initialisers run left to right; as function arguments the three reads
                // would have no fixed order.
                uint32_t m = r.U32(), w = r.U32(), l = r.U32();
                emit MessageReceived(m, w, l);
            }
        });
    }
}

}  // namespace qv
