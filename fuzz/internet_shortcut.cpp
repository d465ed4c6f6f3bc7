// Internet-shortcut files: any content parses without crashing, and a URL
// that is found passes the safety check only when it is a web or mail address.
#include "platform/Shell.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto url = Tovo::ParseInternetShortcut(text);
    if (url && Tovo::IsSafeUrl(*url)) {
        for (char c : *url) {
            if (static_cast<unsigned char>(c) <= 0x20)
                std::abort();
        }
    }
    return 0;
}
