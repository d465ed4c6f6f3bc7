#include "platform/Clock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Tovo {

namespace {

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Clock& DefaultClock() {
    static Clock* clock = []() -> Clock* {
        const char* mode = std::getenv("TOVO_CLOCK");
        if (mode && std::strcmp(mode, "virtual") == 0)
            return new VirtualClock();
        return new RealClock();
    }();
    return *clock;
}

std::atomic<Clock*> gOverride{nullptr};

} // namespace

RealClock::RealClock() : originNs_(SteadyNs()) {}

uint32_t RealClock::NowMs() {
    // Start at 1 so that 0 can mean "not set yet" in callers' bookkeeping.
    return static_cast<uint32_t>((SteadyNs() - originNs_) / 1000000 + 1);
}

void RealClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::SleepMs(uint32_t ms) {
    Advance(ms);
    // Let other threads run so that simulated waits for them make progress.
    std::this_thread::yield();
}

Clock& GetClock() {
    Clock* c = gOverride.load(std::memory_order_acquire);
    return c ? *c : DefaultClock();
}

void SetClock(Clock* clock) {
    gOverride.store(clock, std::memory_order_release);
}

uint32_t TickCount() {
    return GetClock().NowMs();
}

void SleepMs(uint32_t ms) {
    GetClock().SleepMs(ms);
}

} // namespace Tovo
