#include "platform/Timings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace Tovo {

namespace {

// The process's start in CLOCK_BOOTTIME milliseconds (field 22 of
// /proc/self/stat counts clock ticks since boot), or the first call's time
// when it cannot be read.
double ProcessStartMs() {
    static const double start = [] {
        std::ifstream in("/proc/self/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The command name may hold spaces; the fields after it are counted
        // from its closing parenthesis (field 2 ends there, field 3 follows).
        const size_t close = stat.rfind(')');
        if (close != std::string::npos) {
            std::istringstream rest(stat.substr(close + 1));
            std::string field;
            for (int i = 3; i <= 22 && rest >> field; ++i) {
                if (i == 22) {
                    const double ticks = std::strtod(field.c_str(), nullptr);
                    const long hz = sysconf(_SC_CLK_TCK);
                    if (hz > 0)
                        return ticks * 1000.0 / double(hz);
                }
            }
        }
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    }();
    return start;
}

} // namespace

bool TimingsEnabled() {
    static const bool enabled = [] {
        const char* v = std::getenv("TOVO_TIMINGS");
        return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
    }();
    return enabled;
}

double MsSinceProcessStart() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - ProcessStartMs();
}

void NoteTiming(const std::string& what) {
    if (!TimingsEnabled())
        return;
    static std::mutex lock;
    const double ms = MsSinceProcessStart();
    // The processor time of all threads so far: unlike the wall-clock time
    // it hardly depends on what else the machine runs.
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    const double cpuMs = double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6;
    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "timing: %.1f ms %s (cpu %.1f ms)\n", ms, what.c_str(), cpuMs);
    std::fflush(stderr);
}

} // namespace Tovo
