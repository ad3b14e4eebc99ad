#pragma once
// One running window per title and user. A window that must stay single listens on a local
// socket named after its title; another process finds it there and may ask it to come forward.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QLocalServer;

namespace qv::platform {

// The socket name of a window title (UTF-8); per user, so two users never meet.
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

// Tests give their sockets a scope of their own so parallel runs never see each other.
void SetSingleInstanceScope(std::string scope);

}  // namespace qv::platform
