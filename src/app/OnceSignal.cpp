/*
 * A one-shot latch. Give sets the flag under the mutex and wakes every waiter, and both waits use
 * that flag as their predicate, so a wait that begins after Give returns at once.
 */
#include "app/OnceSignal.h"

namespace Tovo {

void OnceSignal::Give() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (isGiven_)
            return;
        isGiven_ = true;
    }
    // Called after the lock is released. Waiters recheck isGiven_ under the lock, so none misses
    // the change.
    given_.notify_all();
}

bool OnceSignal::Given() const {
    std::lock_guard<std::mutex> guard(lock_);
    return isGiven_;
}

bool OnceSignal::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(lock_);
    return given_.wait_for(guard, limit, [this] { return isGiven_; });
}

void OnceSignal::Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    given_.wait(guard, [this] { return isGiven_; });
}

} // namespace Tovo
