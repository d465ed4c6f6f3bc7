#include "platform/Threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace Tovo {

namespace {

// Niceness for background work: a thread at 10 gets about a tenth of a core
// while a thread at 0 wants it, and the whole of it otherwise.
constexpr int kBackgroundNice = 10;

} // namespace

void NameCurrentThread(const char* name) {
    if (!name)
        return;
    // Longer names are refused, not cut.
    const std::string shortName = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), shortName.c_str());
}

bool LowerCurrentThreadPriority() {
    // On Linux the niceness belongs to each thread: setting it for the
    // thread's own id leaves the rest of the process as it was.
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return false;
    if (current >= kBackgroundNice)
        return true;
    return setpriority(PRIO_PROCESS, tid, kBackgroundNice) == 0;
}

} // namespace Tovo
