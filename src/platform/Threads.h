// Naming and scheduling of the calling thread.
#pragma once

namespace Tovo {

// Gives the calling thread a name that profilers and debuggers show (the
// system keeps at most 15 bytes of it).
void NameCurrentThread(const char* name);

// Lets the calling thread run only when the other threads of the process
// leave the processor free, or nearly so: for background work such as
// loading, which must not hold up the drawing of frames on a machine with a
// single free core. Only the calling thread is affected. False when the
// system refused.
bool LowerCurrentThreadPriority();

} // namespace Tovo
