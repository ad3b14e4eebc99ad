#pragma once
// One running window per title and user. A window that must stay single listens on a local
// socket named after its title in the user's runtime folder (only that user can reach it);
// another process finds it there and may send it 12-byte messages: a number, then two
// parameters. Message 0 asks the window to come forward; the game also takes its private
// debug-unlock message this way.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

namespace qv::platform {

inline constexpr uint32_t kBringForwardMessage = 0;

// The socket path of a window title (UTF-8): the user's runtime folder, else a private folder
// of the user's own under the temporary folder; per user, so two users never meet.
std::string SingleInstanceName(std::string_view title);

// Sends one message to the window with this title; false when none is open.
bool SendToTopLevelWindow(std::string_view title, uint32_t message, uint32_t wParam,
                          uint32_t lParam);

// True when a window with this title is open in a running process. With bringToFront the
// window is asked to come to the top and take the focus.
bool FindTopLevelWindow(std::string_view title, bool bringToFront);

// Held by the window while it exists: answers FindTopLevelWindow for its title and hands every
// message sent to it to onMessage. A socket left behind by a crashed run is taken over; one
// held by a live process is not.
class SingleInstanceListener {
public:
    using OnMessage = std::function<void(uint32_t message, uint32_t wParam, uint32_t lParam)>;
    SingleInstanceListener(std::string_view title, OnMessage onMessage);
    ~SingleInstanceListener();
    SingleInstanceListener(const SingleInstanceListener&) = delete;
    SingleInstanceListener& operator=(const SingleInstanceListener&) = delete;
    bool Listening() const;

private:
    struct Connection;
    void Accept();
    void Read(Connection* c);

    int listenFd_ = -1;
    std::string path_;  // the socket file, once it is ours
    std::unique_ptr<QSocketNotifier> acceptor_;
    std::vector<std::unique_ptr<Connection>> connections_;
    OnMessage onMessage_;
};

// Tests give their sockets a folder of their own so parallel runs never see each other.
// An empty path restores the real folders.
void SetSingleInstanceFolderForTests(const std::filesystem::path& folder);

}  // namespace qv::platform
