#include "AppFixture.h"
#include "app/AppImageHost.h"
#include "graphics/MemoryImage.h"
#include "graphics/PresentTarget.h"
#include "graphics/SoftwareDisplay.h"
#include "resources/ImageLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace Tovo {
namespace {

TEST_F(AppTest, SharedImagesAreLoadedOnceAndFreedWhenUnused) {
    StartUp();
    const auto file = std::filesystem::temp_directory_path() /
                      ("tovo-shared-" + std::to_string(std::random_device{}()) + ".png");
    const uint32_t pixels[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                0x80FFFFFF, 0x00000000, 0xFF123456};
    ASSERT_TRUE(WritePng(file.string(), pixels, 3, 2, 3));

    bool isNew = false;
    SharedImageHandle a = app->AcquireSharedImage(file.string(), "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width, 3);
    EXPECT_EQ(a->height, 2);
    // The key ignores letter case of the path and the variant.
    SharedImageHandle b = app->AcquireSharedImage(file.string(), "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(a.GetImage(), b.GetImage());
    SharedImageHandle other = app->AcquireSharedImage(file.string(), "mirror", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(other.GetImage(), a.GetImage());

    // A "!" name makes an empty image without reading anything.
    SharedImageHandle blank = app->AcquireSharedImage("!scratch", "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->width, 0);

    SharedImageHandle missing = app->AcquireSharedImage("no/such/file", "", &isNew);
    EXPECT_FALSE(missing);

    EXPECT_EQ(app->sharedImages.size(), 4u);
    a.Release();
    b.Release();
    blank.Release();
    missing.Release();
    app->TickWidgets();
    EXPECT_EQ(app->sharedImages.size(), 1u);
    other.Release();
    app->TickWidgets();
    EXPECT_TRUE(app->sharedImages.empty());
    std::filesystem::remove(file);
}

TEST_F(AppTest, CustomCursorImagesReplaceTheSystemCursorOnlyWhenEnabled) {
    StartUp();
    MemoryImage cursor(8, 8);
    app->customCursorImages[1] = &cursor;
    app->mouseInWindow = true;
    app->SelectCursor(1);
    EXPECT_TRUE(app->systemCursorShown);

    app->SetCustomCursorsEnabled(true);
    EXPECT_FALSE(app->systemCursorShown);
    EXPECT_TRUE(app->cursorImageChanged);

    app->SelectCursor(0); // no custom image for the arrow
    EXPECT_TRUE(app->systemCursorShown);

    // Cursor 12 exists only as a custom image and shows even when disabled.
    app->SetCustomCursorsEnabled(false);
    app->customCursorImages[12] = &cursor;
    app->SelectCursor(12);
    EXPECT_FALSE(app->systemCursorShown);
    app->mouseInWindow = false;
    app->ApplyCursor();
    EXPECT_TRUE(app->systemCursorShown);
    for (Image*& image : app->customCursorImages)
        image = nullptr;
    app->ApplyCursor();
}

TEST_F(AppTest, AnImageDeletedOnAnotherThreadWaitsForTheImageWalk) {
    // The loading thread may delete an image while the main thread walks the
    // live images (releasing display data after Alt+Enter): every image the
    // walk hands out must still be alive.
    auto* first = new MemoryImage(2, 2);
    auto* second = new MemoryImage(2, 2);
    std::atomic<MemoryImage*> deleted{nullptr};
    std::thread deleter;
    bool visitedADeletedImage = false;
    app->GetImageHost()->ForEachImage([&](MemoryImage* image) {
        if (image != first && image != second)
            return;
        if (!deleter.joinable()) {
            MemoryImage* other = image == first ? second : first;
            deleter = std::thread([other, &deleted] {
                delete other;
                deleted = other;
            });
            // Time enough for the other thread to delete it, unless it waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else {
            visitedADeletedImage = deleted.load() == image;
        }
    });
    ASSERT_TRUE(deleter.joinable());
    deleter.join();
    EXPECT_FALSE(visitedADeletedImage);
    delete (deleted.load() == first ? second : first);
}

// A window that counts what is presented.
class CountingTarget : public PresentTarget {
public:
    bool Present(const uint32_t*, int, int, int, const Rect&) override {
        ++presents;
        return true;
    }
    std::atomic<int> presents{0};
};

TEST_F(AppTest, TheSoftwareCursorWaitsWhileTheScreenIsPainted) {
    StartUp();
    CountingTarget target;
    app->display->SetPresentTarget(&target);
    MemoryImage cursor(4, 4);
    app->display->SetCursorImage(&cursor);

    // Long after the last present the cursor thread draws at once ...
    clock.Advance(1000);
    app->MoveSoftwareCursor(Point{10, 10});
    EXPECT_EQ(target.presents, 1);

    // ... but not while the main thread paints into the screen: it would copy
    // half-painted pixels. The position waits for the present after the paint.
    ProbeWidget* w = AddProbe();
    int presentsDuringPaint = -1;
    w->onPaint = [&] {
        const int before = target.presents;
        std::thread([&] { app->MoveSoftwareCursor(Point{20, 20}); }).join();
        presentsDuringPaint = target.presents - before;
    };
    clock.Advance(1000);
    EXPECT_TRUE(app->RenderFrame());
    EXPECT_EQ(presentsDuringPaint, 0);
    EXPECT_EQ(app->display->LastCursorPosition().x, 20);
    EXPECT_EQ(target.presents, 2); // the frame, with the cursor at its new place

    app->display->SetCursorImage(nullptr);
    app->display->SetPresentTarget(nullptr);
}

// A screen at rest is not drawn again, so a cursor position the cursor thread
// recorded for the next present (one was due soon) makes that present happen
// on the next render, although nothing was drawn.
TEST_F(AppTest, ARecordedCursorPositionIsPresentedByTheNextRender) {
    StartUp();
    CountingTarget target;
    app->display->SetPresentTarget(&target);
    MemoryImage cursor(4, 4);
    app->display->SetCursorImage(&cursor);
    AddProbe();
    clock.Advance(1000);
    EXPECT_TRUE(app->RenderFrame());
    const int afterFrame = target.presents;

    // Right after a present: the position waits for the next one.
    app->MoveSoftwareCursor(Point{30, 30});
    EXPECT_EQ(target.presents, afterFrame);
    clock.Advance(10);
    EXPECT_TRUE(app->RenderFrame());
    EXPECT_EQ(target.presents, afterFrame + 1);
    EXPECT_EQ(app->display->LastCursorPosition().x, 30);
    // Then nothing more until the once-a-second present.
    clock.Advance(10);
    EXPECT_FALSE(app->RenderFrame());
    EXPECT_EQ(target.presents, afterFrame + 1);

    app->display->SetCursorImage(nullptr);
    app->display->SetPresentTarget(nullptr);
}

// A window whose surfaces are lost for the next `failures` presents.
class FlakyTarget : public PresentTarget {
public:
    bool Present(const uint32_t*, int, int, int, const Rect&) override {
        ++presents;
        return failures-- <= 0;
    }
    int failures = 1;
    int presents = 0;
};

TEST_F(AppTest, ALostDisplayIsRecoveredAndRepainted) {
    StartUp();
    FlakyTarget target;
    app->display->SetPresentTarget(&target);
    ProbeWidget* w = AddProbe();
    app->PresentScreen(nullptr);
    EXPECT_EQ(target.presents, 1);
    // The display was initialised again and the screen will be repainted in
    // full; the next render only retries the present, which clears the mark.
    EXPECT_TRUE(app->displayLost);
    EXPECT_EQ(app->widgetManager->screenImage, app->display->GetScreenImage());
    EXPECT_TRUE(w->dirty);
    EXPECT_FALSE(app->RenderFrame());
    EXPECT_FALSE(app->displayLost);
    EXPECT_TRUE(app->RenderFrame());
    EXPECT_GT(w->paints, 0);
    app->display->SetPresentTarget(nullptr);
}

} // namespace
} // namespace Tovo
