#include "app/OnceSignal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Tovo {
namespace {

using std::chrono::milliseconds;

// The loading thread waits on the signal for the first frame: a signal given
// before the wait, or while it lasts from another thread, must end it, and
// one never given must not hold the waiter past its limit.
TEST(OnceSignal, AWaitEndsWhenGivenBeforeOrDuringItAndAtItsLimitOtherwise) {
    enum class When { Before, FromAnotherThread, Never };
    struct Case {
        const char* name;
        When when;
        milliseconds limit;
        bool expected;
    };
    const Case cases[] = {
        {"given before the wait", When::Before, milliseconds(0), true},
        {"given while waiting", When::FromAnotherThread, milliseconds(60000), true},
        {"never given", When::Never, milliseconds(20), false},
    };
    for (const Case& c : cases) {
        OnceSignal signal;
        if (c.when == When::Before)
            signal.Give();
        std::thread giver;
        if (c.when == When::FromAnotherThread) {
            giver = std::thread([&signal] {
                std::this_thread::sleep_for(milliseconds(20));
                signal.Give();
            });
        }
        EXPECT_EQ(signal.WaitFor(c.limit), c.expected) << c.name;
        EXPECT_EQ(signal.Given(), c.expected) << c.name;
        if (giver.joinable())
            giver.join();
    }
}

TEST(OnceSignal, GivingAgainKeepsItGivenForEveryLaterWait) {
    OnceSignal signal;
    signal.Give();
    signal.Give();
    EXPECT_TRUE(signal.WaitFor(milliseconds(0)));
    EXPECT_TRUE(signal.WaitFor(milliseconds(0)));
    EXPECT_TRUE(signal.Given());
}

} // namespace
} // namespace Tovo
