#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace qv::platform {

namespace {

constexpr int kStep = 2;  // nice steps either side of the thread's starting value

int Tid() { return static_cast<int>(syscall(SYS_gettid)); }

int BaseNice() {
    static const int base = [] {
        errno = 0;
        int n = getpriority(PRIO_PROCESS, static_cast<id_t>(Tid()));
        return errno ? 0 : n;
    }();
    return base;
}

// Whether this process may return to its starting nice value after raising it.
bool CanComeBack() {
    if (geteuid() == 0) return true;
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0) return false;
    return limit.rlim_cur != RLIM_INFINITY ? 20 - static_cast<int>(limit.rlim_cur) <= BaseNice() : true;
}

}  // namespace

void SetGameThreadPriority(ThreadPriority priority) {
    int base = BaseNice();
    id_t tid = static_cast<id_t>(Tid());
    if (priority == ThreadPriority::Lowest) {
        if (CanComeBack()) setpriority(PRIO_PROCESS, tid, base + kStep);
        return;
    }
    if (setpriority(PRIO_PROCESS, tid, base - kStep) != 0) setpriority(PRIO_PROCESS, tid, base);
}

}  // namespace qv::platform
