// Developer keys: the Ctrl+Alt+D chord switches the loop statistics on and
// off, and F12 writes numbered screenshots into "_screenshots" without
// overwriting earlier ones.
#include "app/TovoAppBase.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "platform/VirtualKeys.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace Tovo {
namespace {

namespace fs = std::filesystem;

// XDG_DATA_HOME points at the temp folder and the virtual clock is installed before StartUp.
// TearDown destroys the app before removing the clock.
class DeveloperKeys : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("tovo-devkeys-" + std::to_string(rd()));
        fs::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        SetClock(&clock);
        app = std::make_unique<TovoAppBase>();
        app->SetSettingsStore(std::make_unique<SettingsStore>());
        app->StartUp();
    }
    void TearDown() override {
        app.reset();
        SetClock(nullptr);
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // All keys go down before any come up, so the keys are held together as a chord. The loop then
    // dispatches until the queue is empty.
    void Press(std::initializer_list<int> keys) {
        for (int key : keys)
            app->PostInputRecord({kMainWindow, WM_KEYDOWN, static_cast<uintptr_t>(key), 0});
        for (int key : keys)
            app->PostInputRecord({kMainWindow, WM_KEYUP, static_cast<uintptr_t>(key), 0});
        while (app->DispatchQueuedMessage()) {
        }
    }
    // The pixel in column 2 of row 2. It is 0 when the screen image is not a MemoryImage.
    uint32_t CornerPixel() {
        auto* screen = dynamic_cast<MemoryImage*>(app->widgetManager->screenImage);
        return screen ? screen->Pixels()[2 * screen->width + 2] : 0;
    }

    VirtualClock clock{1000};
    fs::path folder;
    std::unique_ptr<TovoAppBase> app;
};

TEST_F(DeveloperKeys, TheChordShowsTheStatisticsAndF12WritesNumberedScreenshots) {
    const fs::path shots = fs::path(app->applicationDataFolder) / "_screenshots";
    Press({VK_F12});
    EXPECT_FALSE(fs::exists(shots)) << "F12 is an ordinary key while developer keys are off";

    Press({VK_CONTROL, VK_MENU, 'D'});
    ASSERT_TRUE(app->debugKeysEnabled);
    app->RenderFrame();
    EXPECT_EQ(CornerPixel(), 0xFF000000u) << "the statistics box is drawn in the corner";

    Press({VK_F12});
    Press({VK_F12});
    EXPECT_TRUE(fs::exists(shots / "screenshot0001.png"));
    EXPECT_TRUE(fs::exists(shots / "screenshot0002.png"));
    // With number 1 deleted and number 2 still present, the next F12 takes number 1 again rather
    // than 3.
    fs::remove(shots / "screenshot0001.png");
    Press({VK_F12});
    EXPECT_TRUE(fs::exists(shots / "screenshot0001.png")) << "the first free number is taken";
    EXPECT_FALSE(fs::exists(shots / "screenshot0003.png"));

    Press({VK_CONTROL, VK_MENU, 'D'});
    EXPECT_FALSE(app->debugKeysEnabled);
}

} // namespace
} // namespace Tovo
