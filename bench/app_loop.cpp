// Cost of the application's own work: one simulated second of the idle main
// loop (100 updates, timer records, pacing), the settings file round trip
// and text conversion.
#include "app/TovoAppBase.h"
#include "platform/Clock.h"
#include "platform/Cp1251.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class BenchApp : public Tovo::TovoAppBase {
public:
    bool SkipDirectoryChange(const std::string&) override { return true; }
};

// SetClock installs the virtual clock for the app. The inner block destroys the app while that
// clock is still installed, and only then is the clock removed again at the end.
void BM_IdleLoopSimulatedSecond(benchmark::State& state) {
    Tovo::VirtualClock clock;
    Tovo::SetClock(&clock);
    Tovo::SetMessageBoxesSilent(true);
    {
        // Headless and with loading marked as handled and running set, each AdvanceOneUpdate steps
        // the idle loop without a window or a loading screen.
        BenchApp app;
        app.headless = true;
        app.StartUp();
        app.loadingFinishedHandled = true;
        app.running = true;
        for (auto _ : state) {
            // The target is taken relative to the current updateCount, so every iteration runs
            // exactly 100 updates, whatever count earlier iterations left.
            const int target = app.updateCount + 100;
            while (app.updateCount < target)
                app.AdvanceOneUpdate();
        }
        app.running = false;
    }
    Tovo::SetClock(nullptr);
}
BENCHMARK(BM_IdleLoopSimulatedSecond);

void BM_SettingsStoreParseAndSerialise(benchmark::State& state) {
    Tovo::SettingsStore store;
    // Writes 64 four-byte little-endian DWORD values spread over four keys (i % 4). For example, i
    // = 63 gives v = 441, stored as bytes {0xB9, 0x01, 0, 0}.
    for (int i = 0; i < 64; ++i) {
        const uint32_t v = static_cast<uint32_t>(i * 7);
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), 0, 0};
        store.Write("SOFTWARE\\Game\\Sub" + std::to_string(i % 4), "Value" + std::to_string(i),
                    Tovo::SETTING_DWORD, bytes, 4);
    }
    // The text is serialised once, outside the loop. Each iteration parses it into a fresh store
    // and serialises again, so one iteration times a full round trip.
    const std::string text = store.Serialise();
    for (auto _ : state) {
        Tovo::SettingsStore parsed;
        parsed.Parse(text);
        benchmark::DoNotOptimize(parsed.Serialise());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SettingsStoreParseAndSerialise);

void BM_Utf8ToCp1251(benchmark::State& state) {
    // The input is 200 copies of the same line, which gives the conversion a sizeable buffer.
    // Bytes processed counts the input length once per iteration.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, world! ";
    for (auto _ : state)
        benchmark::DoNotOptimize(Tovo::Utf8ToCp1251(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8ToCp1251);

} // namespace
