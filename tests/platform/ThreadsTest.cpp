/*
 * Checks that NameCurrentThread shortens a name the system cannot hold rather than failing. The
 * name is read back with pthread_getname_np on the same thread.
 */
#include "platform/Threads.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

namespace Tovo {
namespace {

std::string NameOfCallingThread() {
    // The longest shown name is 15 characters, so 32 bytes hold it with its terminator.
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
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
        // Each case runs on its own thread, so the test runner's thread keeps its name.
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
