#pragma once

#include <cstdint>
#include <string>

namespace Tovo {

// Start-up and screen-change milestones for measuring (TOVO_TIMINGS=1): each
// note is written to stderr as "timing: <ms since the process started> ms
// <what> (cpu <ms> ms)", the time read from the system's monotonic clock, so
// that notes from any thread line up, and the processor time the process has
// used so far. Nothing is written without the variable.
bool TimingsEnabled();
void NoteTiming(const std::string& what);
// Milliseconds since the process started (from its start time in /proc).
double MsSinceProcessStart();

} // namespace Tovo
