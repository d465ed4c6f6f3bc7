#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace Tovo {
namespace {

int NiceOfCallingThread() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

std::string NameOfCallingThread() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// A background thread yields to the thread that draws, and only it does: a
// lowered process would draw its frames as late as the loading.
TEST(Threads, LoweringAffectsOnlyTheCallingThreadAndIsKept) {
    const int mainBefore = NiceOfCallingThread();
    int workerBefore = 0;
    int workerAfter = 0;
    int workerAgain = 0;
    bool lowered = false;
    std::thread worker([&] {
        workerBefore = NiceOfCallingThread();
        lowered = LowerCurrentThreadPriority();
        workerAfter = NiceOfCallingThread();
        // A second call neither fails nor lowers further.
        LowerCurrentThreadPriority();
        workerAgain = NiceOfCallingThread();
    });
    worker.join();
    ASSERT_TRUE(lowered);
    EXPECT_GT(workerAfter, workerBefore);
    EXPECT_EQ(workerAgain, workerAfter);
    EXPECT_EQ(NiceOfCallingThread(), mainBefore);
}

TEST(Threads, NamesLongerThanTheSystemKeepsAreCutNotRefused) {
    struct Case {
        const char* given;
        const char* shown;
    };
    const Case cases[] = {
        {"tovo-loading", "tovo-loading"},
        {"tovo-a-very-long-thread-name", "tovo-a-very-lon"},
    };
    for (const Case& c : cases) {
        std::string shown;
        std::thread worker([&] {
            NameCurrentThread(c.given);
            shown = NameOfCallingThread();
        });
        worker.join();
        EXPECT_EQ(shown, c.shown) << c.given;
    }
}

} // namespace
} // namespace Tovo
