// Naming of the calling thread.
#pragma once

namespace Tovo {

// Gives the calling thread a name that profilers and debuggers show (the
// system keeps at most 15 bytes of it).
void NameCurrentThread(const char* name);

} // namespace Tovo
