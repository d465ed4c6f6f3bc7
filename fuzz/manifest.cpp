// Resource manifest parser on arbitrary bytes (no resources are loaded).
#include "resources/manager/ResourceManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tovo::ResourceManager manager(nullptr);
    manager.allowRedefinition = size > 0 && (data[0] & 1);
    manager.ParseManifestBuffer(data, size, "fuzz.xml");
    manager.CountSounds("");
    manager.FindFont("x");
    return 0;
}
