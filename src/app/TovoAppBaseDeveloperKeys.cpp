// Developer keys: Ctrl+Alt+D switches them on and off (the chord is handled
// where key records are dispatched). While they are on, the frame rate and
// the loop's statistics are drawn in the top-left corner of every frame, and
// F12 writes a numbered PNG screenshot into "_screenshots" in the
// application-data folder.
#include "app/TovoAppBase.h"

#include "graphics/Graphics.h"
#include "graphics/SoftwareDisplay.h"
#include "graphics/fonts/SysFont.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/VirtualKeys.h"
#include "widgets/WidgetManager.h"

#include <cstdio>
#include <filesystem>

namespace Tovo {

namespace fs = std::filesystem;

bool TovoAppBase::OnDebugKey(int key) {
    if (key == VK_F12) {
        WriteDeveloperScreenshot();
        return true;
    }
    return false;
}

void TovoAppBase::SetDeveloperKeys(bool on) {
    debugKeysEnabled = on;
    std::fprintf(stderr, "Developer keys %s\n", on ? "on" : "off");
    statistics = LoopStatistics{};
    statistics.windowStart = GetClock().NowMs();
    statistics.windowUpdates = updateCount;
    statistics.windowRenders = renderCount;
    // The corner the statistics covered is drawn anew without them.
    if (!on)
        widgetManager->InvalidateAll();
}

void TovoAppBase::WriteDeveloperScreenshot() {
    if (!display || !display->IsInitialised())
        return;
    const fs::path folder = fs::path(applicationDataFolder) / "_screenshots";
    EnsureFolder(folder);
    // The first free number, so that earlier screenshots are kept.
    fs::path file;
    std::error_code ec;
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshot%04d.png", n);
        file = folder / name;
        if (!fs::exists(file, ec))
            break;
    }
    std::string error;
    if (display->SaveScreenshotPng(file.string(), &error))
        std::fprintf(stderr, "Screenshot written: %s\n", file.string().c_str());
    else
        std::fprintf(stderr, "Screenshot %s not written: %s\n", file.string().c_str(),
                     error.c_str());
}

void TovoAppBase::DrawLoopStatistics() {
    if (!debugKeysEnabled || !widgetManager->screenImage)
        return;
    // Rates over the last whole second.
    const uint32_t now = GetClock().NowMs();
    const uint32_t span = now - statistics.windowStart;
    if (span >= 1000) {
        statistics.framesPerSecond = (renderCount - statistics.windowRenders) * 1000.0 / span;
        statistics.updatesPerSecond = (updateCount - statistics.windowUpdates) * 1000.0 / span;
        statistics.windowStart = now;
        statistics.windowRenders = renderCount;
        statistics.windowUpdates = updateCount;
    }
    if (!statisticsFont)
        statisticsFont = std::make_unique<SysFont>(9, "DejaVu Sans Mono");
    char lines[4][96];
    std::snprintf(lines[0], sizeof lines[0], "FPS %.1f  updates/s %.1f", statistics.framesPerSecond,
                  statistics.updatesPerSecond);
    std::snprintf(lines[1], sizeof lines[1], "updates %d  draws %d  sleeps %d", updateCount,
                  renderCount.load(), sleepCount);
    std::snprintf(lines[2], sizeof lines[2], "drawing %d ms in all  present %d ms  debt %.0f ms",
                  renderTime, presentTime, timeDebt);
    std::snprintf(lines[3], sizeof lines[3], "queued input %zu  F12: screenshot",
                  inputQueue.size());

    const int lineHeight = statisticsFont->IsValid() ? statisticsFont->LineSpacing() : 12;
    const int boxHeight = 4 * lineHeight + 8;
    Graphics g(widgetManager->screenImage);
    g.SetCurrentColor(Color{0, 0, 0, 255});
    g.FillArea(0, 0, 330, boxHeight);
    g.SetCurrentFont(statisticsFont.get());
    g.SetCurrentColor(Color{255, 255, 160, 255});
    for (int i = 0; i < 4; ++i)
        g.PutText(lines[i], 6, 4 + statisticsFont->Ascent() + i * lineHeight);
}

} // namespace Tovo
