#pragma once

#include <atomic>
#include <cstdint>

namespace Tovo {

// Millisecond clock used by the main loop, timers and every tick count of the
// program. Values are 32-bit and wrap around after about 49.7 days, so callers
// compare times by unsigned (or signed) difference, never by ordering.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start; wraps around at 2^32.
    virtual uint32_t NowMs() = 0;

    // Waits for the given number of milliseconds.
    virtual void SleepMs(uint32_t ms) = 0;

    // True for simulated time, where sleeping only advances the clock.
    virtual bool IsVirtual() const { return false; }
};

// Wall-clock time from a monotonic source; sleeping really waits.
class RealClock : public Clock {
public:
    RealClock();
    uint32_t NowMs() override;
    void SleepMs(uint32_t ms) override;

private:
    int64_t originNs_;
};

// Simulated time for headless runs and tests: the clock stands still until
// something sleeps or advances it, and a sleep returns at once after moving
// the clock forward by the requested time. Safe to use from several threads.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(uint32_t start = 1) : now_(start) {}
    uint32_t NowMs() override { return now_.load(std::memory_order_acquire); }
    void SleepMs(uint32_t ms) override;
    bool IsVirtual() const override { return true; }

    // Moves simulated time forward (wrapping like the real tick count).
    void Advance(uint32_t ms) { now_.fetch_add(ms, std::memory_order_acq_rel); }
    void Set(uint32_t value) { now_.store(value, std::memory_order_release); }

private:
    std::atomic<uint32_t> now_;
};

// The process-wide clock. On first use it is a VirtualClock when the
// environment variable TOVO_CLOCK is "virtual", else a RealClock.
Clock& GetClock();

// Replaces the process-wide clock (tests); the caller keeps ownership and must
// keep it alive while in use. nullptr restores the default clock.
void SetClock(Clock* clock);

// Shorthands for GetClock().NowMs() and GetClock().SleepMs(ms).
uint32_t TickCount();
void SleepMs(uint32_t ms);

// Signed distance from `earlier` to `later`, correct across the wrap-around.
inline int32_t ClockDiff(uint32_t later, uint32_t earlier) {
    return static_cast<int32_t>(later - earlier);
}

} // namespace Tovo
