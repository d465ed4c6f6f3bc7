#include "platform/Threads.h"

#include <pthread.h>

#include <string>

namespace Tovo {

void NameCurrentThread(const char* name) {
    if (!name)
        return;
    // Longer names are refused, not cut.
    const std::string shortName = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), shortName.c_str());
}

} // namespace Tovo
