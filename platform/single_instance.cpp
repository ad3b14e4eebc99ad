#include "platform/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/byte_reader.h"

namespace qv::platform {
namespace {

// A message on the socket: number, then two parameters, each a little-endian 32-bit word.
constexpr size_t kMessageBytes = 12;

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

// A stream socket descriptor, closed with its owner.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            Reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// False when the path does not fit a socket address.
bool Address(const std::string& path, sockaddr_un* addr) {
    *addr = {};
    addr->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.data(), path.size());
    return true;
}

// True when the process at the other end of a connected socket runs as this user: messages
// drive the frame, so nobody else's may reach it, and ours go to nobody else.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

// A connection to the window's socket; none when no window of this user listens there.
Fd ConnectTo(std::string_view title) {
    sockaddr_un addr;
    if (!Address(SingleInstanceName(title), &addr)) return Fd();
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fd();
    if (!PeerIsThisUser(fd.Get())) return Fd();
    return fd;
}

}  // namespace

// One sender: its descriptor, the watch on it and what came of a message so far.
struct SingleInstanceListener::Connection {
    Fd fd;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<uint8_t> pending;
    ~Connection() {
        // Possibly from inside the watch's own signal: it goes once that has returned.
        if (notifier) {
            notifier->setEnabled(false);
            notifier.release()->deleteLater();
        }
    }
};

void SetSingleInstanceFolderForTests(const std::filesystem::path& folder) {
    gTestFolder = QString::fromStdString(folder.string());
}

std::string SingleInstanceName(std::string_view title) {
    return (UserFolder() + "/" + QString::fromUtf8(title.data(), qsizetype(title.size())))
        .toStdString();
}

bool SendToTopLevelWindow(std::string_view title, uint32_t message, uint32_t wParam,
                          uint32_t lParam) {
    Fd fd = ConnectTo(title);
    if (!fd) return false;
    uint8_t bytes[kMessageBytes];
    PutU32(bytes, message);
    PutU32(bytes + 4, wParam);
    PutU32(bytes + 8, lParam);
    // A dozen bytes go at once into an empty socket; a window that went away takes none.
    return ::send(fd.Get(), bytes, kMessageBytes, MSG_NOSIGNAL) == ssize_t(kMessageBytes);
}

bool FindTopLevelWindow(std::string_view title, bool bringToFront) {
    if (bringToFront) return SendToTopLevelWindow(title, kBringForwardMessage, 0, 0);
    return bool(ConnectTo(title));
}

SingleInstanceListener::SingleInstanceListener(std::string_view title, OnMessage onMessage)
    : onMessage_(std::move(onMessage)) {
    // A live owner answers; a dead one only left its socket file behind. Ask first: the socket
    // is put in place by renaming, which would replace a live one.
    if (FindTopLevelWindow(title, false)) return;
    const std::string name = SingleInstanceName(title);
    // Made under a name of its own and reachable by its user alone before it takes the name.
    const std::string made = name + "." + std::to_string(::getpid());
    sockaddr_un addr;
    if (!Address(made, &addr)) return;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return;
    ::unlink(made.c_str());
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
    if (::chmod(made.c_str(), 0600) != 0 || ::listen(fd.Get(), 8) != 0 || ::rename(made.c_str(), name.c_str()) != 0) {
        ::unlink(made.c_str());
        return;
    }
    path_ = name;
    listenFd_ = fd.Release();
    acceptor_ = std::make_unique<QSocketNotifier>(listenFd_, QSocketNotifier::Read);
    QObject::connect(acceptor_.get(), &QSocketNotifier::activated, acceptor_.get(), [this] { Accept(); });
}

void SingleInstanceListener::Accept() {
    for (;;) {
        Fd fd(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) return;
        if (!PeerIsThisUser(fd.Get())) continue;
        auto c = std::make_unique<Connection>();
        c->notifier = std::make_unique<QSocketNotifier>(fd.Get(), QSocketNotifier::Read);
        c->fd = std::move(fd);
        Connection* raw = c.get();
        QObject::connect(raw->notifier.get(), &QSocketNotifier::activated, raw->notifier.get(),
                         [this, raw] { Read(raw); });
        connections_.push_back(std::move(c));
    }
}

void SingleInstanceListener::Read(Connection* c) {
    // A handler may run a dialog of its own, in whose loop this is called again: take the
    // messages out first and hand them on last, once nothing of the connection is touched.
    std::vector<std::array<uint32_t, 3>> messages;
    bool ended = false;
    uint8_t buf[512];
    // A bounded helping per call; the watch calls again for whatever is left.
    for (int chunk = 0; chunk < 64; ++chunk) {
        const ssize_t n = ::recv(c->fd.Get(), buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        c->pending.insert(c->pending.end(), buf, buf + n);
        size_t at = 0;
        for (; c->pending.size() - at >= kMessageBytes; at += kMessageBytes) {
            ByteReader r(std::span<const uint8_t>(c->pending.data() + at, kMessageBytes));
            uint32_t m = r.U32(), w = r.U32(), l = r.U32();
            messages.push_back({m, w, l});
        }
        c->pending.erase(c->pending.begin(), c->pending.begin() + ptrdiff_t(at));
    }
    if (ended) std::erase_if(connections_, [c](const auto& p) { return p.get() == c; });
    for (const auto& [m, w, l] : messages)
        if (onMessage_) onMessage_(m, w, l);
}

SingleInstanceListener::~SingleInstanceListener() {
    connections_.clear();
    acceptor_.reset();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
}

bool SingleInstanceListener::Listening() const { return listenFd_ >= 0; }

}  // namespace qv::platform
