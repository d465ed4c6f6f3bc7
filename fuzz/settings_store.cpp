// Settings file parser: any text parses without crashing, and what the store
// writes back parses to the same content.
#include "platform/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > Tovo::SettingsStore::kMaxFileSize)
        return 0;
    Tovo::SettingsStore store;
    store.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = store.Serialise();
    Tovo::SettingsStore again;
    if (!again.Parse(written) || again.Serialise() != written)
        std::abort();
    return 0;
}
