#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Tovo {

// A signal given once, which other threads may wait for: the loading thread
// waits for the loading screen's first frame with it, the main thread for the
// end of the loading.
class OnceSignal {
public:
    // Gives the signal; every wait, present and future, ends.
    void Give();
    bool Given() const;
    // Waits until the signal is given or `limit` has passed; true when given.
    bool WaitFor(std::chrono::milliseconds limit);
    // Waits until the signal is given.
    void Wait();

private:
    mutable std::mutex lock_;
    std::condition_variable given_;
    bool isGiven_ = false;
};

} // namespace Tovo
