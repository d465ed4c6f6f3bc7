// Command-line splitting: any text splits into switches without crashing;
// unknown switches are collected instead of ending the process.
#include "app/TovoAppBase.h"
#include "platform/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class SplitOnly : public Tovo::TovoAppBase {
public:
    void ApplyCommandSwitch(const std::string& name, const std::string& value) override {
        if (name.empty())
            __builtin_trap();
        count += value.size() + 1;
    }
    size_t count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SplitOnly* app = [] {
        Tovo::SetMessageBoxesSilent(true);
        return new SplitOnly();
    }();
    app->SplitCommandLine(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
