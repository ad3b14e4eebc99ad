#pragma once
// One running window per title and user. A window that must stay single listens on a local
// socket named after its title in the user's runtime folder; another process finds it there
// and may ask it to come forward (message 0 of the 12-byte messages the socket carries).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QLocalServer;

namespace qv::platform {

// The socket path of a window title (UTF-8); per user, so two users never meet.
std::string SingleInstanceName(std::string_view title);

// True when a window with this title is open in a running process. With bringToFront the
// window is asked to come to the top and take the focus.
bool FindTopLevelWindow(std::string_view title, bool bringToFront);

// Held by the window while it exists: answers FindTopLevelWindow for its title and runs
// onBringToFront when asked to come forward. A socket left behind by a crashed run is taken
// over; one held by a live process is not.
class SingleInstanceListener {
public:
    SingleInstanceListener(std::string_view title, std::function<void()> onBringToFront);
    ~SingleInstanceListener();
    SingleInstanceListener(const SingleInstanceListener&) = delete;
    SingleInstanceListener& operator=(const SingleInstanceListener&) = delete;
    bool Listening() const;

private:
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> onBringToFront_;
};

// Tests give their sockets a folder of their own so parallel runs never see each other.
// An empty path restores the real folders.
void SetSingleInstanceFolderForTests(const std::filesystem::path& folder);

}  // namespace qv::platform
