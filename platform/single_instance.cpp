#include "platform/single_instance.h"

#include <unistd.h>

#include <cstdlib>

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>

namespace qv::platform {
namespace {

constexpr int kConnectTimeoutMs = 500;
constexpr char kBringToFront[] = "front\n";

std::string gScope;

}  // namespace

void SetSingleInstanceScope(std::string scope) { gScope = std::move(scope); }

std::string SingleInstanceName(std::string_view title) {
    // Socket names go into the file system: the title is spelled in hex. The user's runtime
    // folder is private to them; the shared temporary folder is the fall-back.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "quorvan-" + std::to_string(::getuid()) + "-";
    if (!gScope.empty()) name += gScope + "-";
    for (unsigned char c : title) {
        name += kHex[c >> 4];
        name += kHex[c & 15];
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && ::access(runtime, W_OK | X_OK) == 0)
        return std::string(runtime) + "/" + name;
    return name;
}

bool FindTopLevelWindow(std::string_view title, bool bringToFront) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(SingleInstanceName(title)));
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    if (bringToFront) {
        socket.write(kBringToFront);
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
                if (s->readAll().contains(kBringToFront[0]) && onBringToFront_)
                    onBringToFront_();
            });
        }
    });
}

SingleInstanceListener::~SingleInstanceListener() = default;

bool SingleInstanceListener::Listening() const { return server_ && server_->isListening(); }

}  // namespace qv::platform
