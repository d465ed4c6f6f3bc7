#include "AppFixture.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"
#include "platform/WindowMessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace Tovo {
namespace {

TEST_F(AppTest, BoxesAskedForOffTheMainThreadHaveNoOwnerWindow) {
    // A box owned by a window must run on that window's thread; the loading
    // thread's error boxes are shown without an owner.
    PlatformWindow::Options options;
    options.width = 64;
    options.height = 48;
    std::string error;
    app->mainWindow = PlatformWindow::Create(options, &error);
    if (!app->mainWindow)
        GTEST_SKIP() << "no window: " << error;
    std::vector<void*> owners;
    SetMessageBoxHandler([&](const std::string&, const std::string&, int, void* window) {
        owners.push_back(window);
        return IDOK;
    });
    app->ShowFatalError("on the main thread");
    std::thread([&] {
        app->ShowFatalError("from the loading thread");
        app->AskUser("Go on?", "Question", MB_YESNO);
    }).join();
    SetMessageBoxHandler({});
    ASSERT_EQ(owners.size(), 3u);
    EXPECT_EQ(owners[0], app->mainWindow->NativeHandle());
    EXPECT_EQ(owners[1], nullptr);
    EXPECT_EQ(owners[2], nullptr);
    app->mainWindow.reset();
}

} // namespace
} // namespace Tovo
