#include "AppFixture.h"
#include "graphics/MemoryImage.h"
#include "graphics/PresentTarget.h"
#include "graphics/SoftwareDisplay.h"
#include "resources/ImageLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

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
