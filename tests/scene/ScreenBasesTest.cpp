#include "SceneTestUtil.h"

#include "app/TovoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/CBaseDialog.h"
#include "scene/CBaseMenu.h"
#include "scene/CFade.h"
#include "scene/MessageBanner.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tovo;
using namespace Tovo::Test;

namespace {

class TestDialog : public CBaseDialog {
public:
    using CBaseDialog::CBaseDialog;
    void OnFadeOutDone(std::string name) override { done.push_back(name); }
    std::vector<std::string> done;
};

// An application without a window, an archive with a dialog scene (a root
// with two buttons and a half-transparent sprite) and an empty screen scene.
class ScreenBasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<TovoAppBase>();
        app->width = 800;
        app->height = 600;
        images.Install(TheSceneArchive());
        const ArchiveRecord dialog =
            Rec("dlgTest", 1, {},
                {Rec("btnYes", 4, {}, {}, {0, 0, 100, 0, 100, 40, 0, 40}),
                 Rec("btnNo", 4, {}, {}, {200, 0, 300, 0, 300, 40, 200, 40}),
                 Rec("pic", 3, {{"_keyImg", "pic"}, {"_iAlph", "128"}})},
                {0, 0, 800, 0, 800, 600, 0, 600});
        const ArchiveRecord rest = Rec("mnRest", 1, {}, {Rec("pic", 3, {{"_keyImg", "pic"}})},
                                       {0, 0, 800, 0, 800, 600, 0, 600});
        const ArchiveBytes bytes = BuildArchive({dialog, Rec("mnEmpty", 1), rest},
                                                {ImageRecord("pic", "pic.png", "0")}, {});
        ASSERT_TRUE(TheSceneArchive().OpenFromMemory(bytes.archive, bytes.texts));
    }
    void TearDown() override {
        // Images belong to the archive and register with the application, so
        // the archive closes first; objects released later find no entry.
        CloseSceneArchive();
        app.reset();
        TheSceneArchive().SetImageLoader(nullptr);
        TheSceneArchive().SetMessageSink(nullptr);
    }
    void TickDialog(CBaseDialog& d, int n) {
        for (int i = 0; i < n; ++i) {
            d.Tick();
        }
    }

    std::unique_ptr<TovoAppBase> app;
    FakeImages images;
};

TEST_F(ScreenBasesTest, DialogActsOnTheFirstClickAfterItsFadeOut) {
    auto* d = new TestDialog("dlgTest", 107, nullptr);
    d->Show();
    EXPECT_EQ(app->FindDialog(107), d);
    ASSERT_EQ(d->scene.size(), 4u);
    TickDialog(*d, 51);
    EXPECT_EQ(d->fader.direction, DialogFader::Idle);
    EXPECT_EQ(d->fader.backdrop, 100);

    d->OnClick("btnYes");
    TickDialog(*d, 10);
    d->OnClick("btnNo"); // during the fade-out: ignored
    TickDialog(*d, 40);
    EXPECT_TRUE(d->done.empty());
    TickDialog(*d, 1); // the 51st step ends the fade-out
    EXPECT_EQ(d->done, std::vector<std::string>{"btnYes"});
    TickDialog(*d, 20);
    EXPECT_EQ(d->done.size(), 1u);
    EXPECT_EQ(d->fader.backdrop, 0);
}

TEST_F(ScreenBasesTest, ButtonClickThroughTheDialogReachesItsListener) {
    auto* d = new TestDialog("dlgTest", 107, nullptr);
    d->Show();
    d->OnMouseMove(250, 20);
    d->OnMouseDown(250, 20, 1);
    d->OnMouseUp(250, 20, 1);
    EXPECT_EQ(d->clickedName, "btnNo");
    EXPECT_EQ(d->fader.direction, DialogFader::Out);
}

TEST_F(ScreenBasesTest, ShowingADialogWithATakenIdReplacesIt) {
    auto* first = new TestDialog("dlgTest", 108, nullptr);
    first->Show();
    auto* second = new TestDialog("dlgTest", 108, nullptr);
    second->Show();
    EXPECT_EQ(app->FindDialog(108), second);
    EXPECT_EQ(app->DialogCount(), 1);
}

TEST_F(ScreenBasesTest, ClosingGivesTheFocusBackToTheOpener) {
    auto* opener = new TestDialog("dlgTest", 101, nullptr);
    opener->Show();
    auto* child = new TestDialog("dlgTest", 104, opener);
    child->Show();
    EXPECT_EQ(app->widgetManager->focusWidget, child);
    child->Close();
    EXPECT_EQ(app->FindDialog(104), nullptr);
    EXPECT_EQ(app->widgetManager->focusWidget, opener);
}

// The objects take each faded step's alpha, whichever frames were drawn, so a
// run looks the same in a window, headless or played back; the step that
// ends the fade-in leaves them opaque, so nothing below shows through.
TEST_F(ScreenBasesTest, AFadedInDialogIsOpaqueWhetherDrawnOrNot) {
    auto* d = new TestDialog("dlgTest", 107, nullptr);
    d->Show();
    sObj* pic = d->Find("pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->alpha, 128);
    MemoryImage target(800, 600);
    Graphics g(&target);
    TickDialog(*d, 10);
    EXPECT_EQ(pic->alpha, 50);
    d->Paint(g);
    EXPECT_EQ(pic->alpha, 50);
    TickDialog(*d, 41); // the fade-in ends without another frame drawn
    EXPECT_EQ(d->fader.direction, DialogFader::Idle);
    EXPECT_EQ(pic->alpha, 255);
    d->Paint(g);
    EXPECT_EQ(pic->alpha, 255);
}

TEST_F(ScreenBasesTest, ScreenAtRestRedrawsOnEvenCountsOnly) {
    auto* screen = new CBaseMenu("mnEmpty");
    app->widgetManager->Attach(screen);
    ASSERT_TRUE(CFade::IsFinishedNow());
    std::vector<bool> dirtyAfter;
    for (int i = 0; i < 4; ++i) {
        screen->dirty = false;
        screen->Tick();
        dirtyAfter.push_back(screen->dirty);
    }
    // tickCount runs 1, 2, 3, 4.
    EXPECT_EQ(dirtyAfter, (std::vector<bool>{false, true, false, true}));

    // While the application's fade runs, every step redraws.
    CFade fade([](int, int, int) {}, [](int) -> Widget* { return nullptr; });
    fade.Start(2, 1, 0);
    screen->dirty = false;
    screen->Tick();
    EXPECT_TRUE(screen->dirty);
    app->widgetManager->Detach(screen);
    delete screen;
}

// At rest a screen is drawn again on an even step only when that would
// change the screen: its objects (and so what it draws) changed since it was
// last drawn.
TEST_F(ScreenBasesTest, ScreenAtRestIsDrawnAgainOnlyWhenItsDrawingChanged) {
    MemoryImage screenImage(800, 600);
    Image* savedScreen = app->widgetManager->screenImage;
    app->widgetManager->screenImage = &screenImage;
    auto* screen = new CBaseMenu("mnRest");
    app->widgetManager->Attach(screen);
    ASSERT_TRUE(CFade::IsFinishedNow());
    sObj* pic = screen->Find("pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_TRUE(app->widgetManager->PaintDirty());
    auto dirtyAfterTicks = [&](int n) {
        std::vector<bool> out;
        for (int i = 0; i < n; ++i) {
            screen->Tick();
            out.push_back(screen->dirty);
        }
        return out;
    };
    EXPECT_EQ(dirtyAfterTicks(4), (std::vector<bool>{false, false, false, false}));
    pic->alpha = 100; // tickCount is 4: the next step is odd
    EXPECT_EQ(dirtyAfterTicks(2), (std::vector<bool>{false, true}));
    EXPECT_TRUE(app->widgetManager->PaintDirty());
    EXPECT_EQ(dirtyAfterTicks(2), (std::vector<bool>{false, false}));
    pic->quad[0] += 1.0f;
    EXPECT_EQ(dirtyAfterTicks(2), (std::vector<bool>{false, true}));
    app->widgetManager->PaintDirty();
    // Input still redraws at once.
    screen->OnMouseMove(5, 5);
    EXPECT_TRUE(screen->dirty);

    app->widgetManager->Detach(screen);
    delete screen;
    app->widgetManager->screenImage = savedScreen;
}

// A dialog that fades redraws itself on every second step (the screen under
// it no longer does so at rest); one at rest is not drawn again.
TEST_F(ScreenBasesTest, FadingDialogRedrawsItselfAndOneAtRestDoesNot) {
    MemoryImage screenImage(800, 600);
    Image* savedScreen = app->widgetManager->screenImage;
    app->widgetManager->screenImage = &screenImage;
    auto* d = new TestDialog("dlgTest", 107, nullptr);
    d->Show();
    app->widgetManager->PaintDirty();
    int redraws = 0;
    for (int i = 0; i < 52; ++i) {
        d->Tick();
        if (d->dirty) {
            ++redraws;
            app->widgetManager->PaintDirty();
        }
    }
    EXPECT_EQ(d->fader.direction, DialogFader::Idle);
    EXPECT_GE(redraws, 25);
    for (int i = 0; i < 10; ++i) {
        d->Tick();
        EXPECT_FALSE(d->dirty);
    }
    app->widgetManager->screenImage = savedScreen;
}

TEST_F(ScreenBasesTest, MissingSceneGivesAnEmptyScreenThatIgnoresPresses) {
    CBaseMenu screen("noSuchScene");
    EXPECT_TRUE(screen.scene.empty());
    screen.OnMouseDown(10, 10, 1);
    screen.OnMouseWheel(1);
    screen.OnMouseUp(10, 10, 1);
}

TEST(FadeTest, SwitchesAtFullBlackThenBrightens) {
    std::vector<std::tuple<int, int, int>> switches;
    CFade fade([&](int n, int o, int a) { switches.emplace_back(n, o, a); },
               [](int) -> Widget* { return nullptr; });
    CFade::SetLevel(255);
    fade.Start(4, 2, 1);
    fade.Tick(); // already black: the switch happens on the first step
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0], std::make_tuple(4, 2, 1));
    EXPECT_EQ(fade.state, CFade::FadingIn);
    for (int i = 0; i < 50; ++i) {
        fade.Tick();
    }
    EXPECT_EQ(CFade::Level(), 5);
    fade.Tick();
    EXPECT_EQ(CFade::Level(), 0);
    EXPECT_TRUE(fade.IsFinished());
    fade.Tick();
    EXPECT_EQ(CFade::Level(), 0);

    fade.Start(2, 4, 0); // from clear: 51 steps to black
    for (int i = 0; i < 50; ++i) {
        fade.Tick();
    }
    EXPECT_EQ(switches.size(), 1u);
    fade.Tick();
    EXPECT_EQ(switches.size(), 2u);
}

TEST(BannerTest, AlphaAndWaveFollowTheCountdown) {
    MemoryImage text(200, 40);
    MessageBanner banner;
    banner.Start(MessageBanner::FadeOut, 10, 5.0f, 50.0f, &text, 100.0f, 50.0f, 1.0f, 20.0f);
    ASSERT_TRUE(banner.IsActive());
    ASSERT_EQ(banner.strips.size(), 11u);
    EXPECT_FLOAT_EQ(banner.strips[10].topX, 300.0f);
    EXPECT_FLOAT_EQ(banner.strips[10].u, 1.0f);

    banner.Update(0); // t = 1.5 * 0.01
    EXPECT_EQ(banner.alpha, int(0.015f * 255.0f));
    // Amplitude (1 - t) * 20 at phase 0: edge 3 at sin(0.3).
    EXPECT_NEAR(banner.strips[3].topY, 50.0f + 0.985f * 20.0f * std::sin(0.3f), 1e-3f);
    EXPECT_FLOAT_EQ(banner.strips[3].bottomY - banner.strips[3].topY, 40.0f);
    for (int i = 1; i < 67; ++i) {
        banner.Update(i); // t passes 1: no more wave, full alpha
    }
    EXPECT_EQ(banner.alpha, 255);
    EXPECT_FLOAT_EQ(banner.strips[5].topY, 50.0f);
    int appearing = 67;
    while (!banner.fadingOut && appearing < 200) {
        banner.Update(appearing++);
    }
    // The appearance lasts the duration (float steps may need one more).
    EXPECT_NEAR(appearing, 100, 1);
    EXPECT_TRUE(banner.IsActive());
    int steps = 0;
    while (banner.IsActive() && steps < 200) {
        banner.Update(steps++);
    }
    // Fading out, alpha falls below 1 once t passes 1 - 1/255 (two thirds of
    // the duration).
    EXPECT_NEAR(steps, 67, 1);
    banner.Start(0, 4, 1.0f, 10.0f, nullptr, 0, 0, 1.0f, 0.0f);
    EXPECT_FALSE(banner.IsActive()); // no image: nothing starts
}

TEST(BannerTest, RollsAwayToTheRight) {
    MemoryImage text(100, 20);
    MessageBanner banner;
    banner.Start(MessageBanner::Roll, 5, 10.0f, 20.0f, &text, 100.0f, 0.0f, 0.1f, 0.0f);
    int steps = 0;
    while (banner.IsActive() && steps < 1000) {
        banner.Update(steps++);
    }
    EXPECT_LT(steps, 1000);
    EXPECT_GT(banner.originX - banner.rollRadius, 800.0f);
    EXPECT_LT(banner.strips[0].angle, -std::acos(0.0f)); // the first edge has turned
}

} // namespace
