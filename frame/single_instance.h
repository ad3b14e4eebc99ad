#pragma once
// One running game per user. The running game listens on a local socket named after its
// title, in the user's own runtime folder (only that user can reach it); a second start
// connects, asks the running game to come forward and gives up. The same socket carries the
// private debug-unlock message.
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class QLocalServer;

namespace qv {

inline constexpr uint32_t kBringForwardMessage = 0;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for a title: the user's runtime folder, else a private folder of the
    // user's own under the temporary folder.
    static QString ServerName(const QString& title);
    // Tests point the socket at a folder of their own.
    static void SetFolderForTests(const QString& folder);

    // True when a game with this title runs already; it has been asked to come forward.
    static bool NotifyRunning(const QString& title);
    // Sends one message (number, two parameters) to the running game; false when none runs.
    static bool Send(const QString& title, uint32_t message, uint32_t wParam, uint32_t lParam);
    // Starts listening; false when the name cannot be taken.
    bool Listen(const QString& title);

signals:
    void MessageReceived(uint32_t message, uint32_t wParam, uint32_t lParam);

private:
    void OnNewConnection();
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace qv
