// Drawing fingerprints: a pass over a widget's drawing code that draws
// nothing tells whether drawing it again would change the screen.

#include "WidgetProbe.h"

#include "graphics/MemoryImage.h"
#include "widgets/DrawingFingerprint.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace Tovo::Testing {
namespace {

// Numbers images as the application's image host does, but only those the
// test registers; counts the look-ups.
class FakeSerials : public ImageSerialSource {
public:
    FakeSerials() { SetImageSerialSource(this); }
    ~FakeSerials() override { SetImageSerialSource(nullptr); }
    uint64_t SerialOf(const MemoryImage* image) override {
        ++lookUps;
        const auto found = serials.find(image);
        return found != serials.end() ? found->second : 0;
    }
    uint64_t LastSerial() override { return last; }
    uint64_t FreedCount() override { return freed; }
    void Register(const MemoryImage* image) { serials[image] = ++last; }

    std::map<const MemoryImage*, uint64_t> serials;
    uint64_t last = 0;
    uint64_t freed = 0;
    int lookUps = 0;
};

uint64_t Fingerprint(const std::function<void(Graphics&)>& draw,
                     FingerprintSerialCache* cache = nullptr, bool screen3D = false) {
    FingerprintImage image(100, 80, screen3D, cache);
    Graphics g(&image);
    draw(g);
    return image.Value();
}

TEST(FingerprintImage, TheSameDrawingGivesTheSameValueAndAnyChangeAnother) {
    MemoryImage sprite(8, 8);
    auto draw = [&](int x, const Color& colour, MemoryImage* image) {
        return [=](Graphics& g) {
            g.SetCurrentColor(colour);
            g.FillArea(1, 2, 30, 40);
            g.PutImage(image, x, 5);
        };
    };
    const uint64_t base = Fingerprint(draw(10, Color(1, 2, 3), &sprite));
    EXPECT_EQ(Fingerprint(draw(10, Color(1, 2, 3), &sprite)), base);
    EXPECT_NE(Fingerprint(draw(11, Color(1, 2, 3), &sprite)), base);
    EXPECT_NE(Fingerprint(draw(10, Color(1, 2, 4), &sprite)), base);
    MemoryImage other(8, 8);
    EXPECT_NE(Fingerprint(draw(10, Color(1, 2, 3), &other)), base);
    // New pixels in the same image.
    sprite.Pixels()[0] = 0xFF00FF00u;
    sprite.MarkPixelsChanged();
    EXPECT_NE(Fingerprint(draw(10, Color(1, 2, 3), &sprite)), base);
    // The same arguments given to two operations differ.
    EXPECT_NE(Fingerprint([](Graphics& g) { g.FillArea(1, 2, 3, 4); }),
              Fingerprint([](Graphics& g) { g.FrameArea(1, 2, 3, 4); }));
}

TEST(FingerprintImage, ThreeDStripsCountEveryVertex) {
    MemoryImage texture(16, 16);
    auto quad = [&](float corner) {
        return [&texture, corner](Graphics& g) {
            Matrices3D m = Matrices3D::Screen(100, 80);
            g.Begin3D(m);
            g.PutImageOnQuad(&texture, Quad(0, 0, 10, 0, 10, 10, 0, corner));
            g.End3D();
        };
    };
    EXPECT_EQ(Fingerprint(quad(10.0f), nullptr, true), Fingerprint(quad(10.0f), nullptr, true));
    EXPECT_NE(Fingerprint(quad(10.0f), nullptr, true), Fingerprint(quad(10.5f), nullptr, true));
}

TEST(FingerprintImage, AnImageMadeInThePlaceOfAFreedOneIsAnotherImage) {
    FakeSerials serials;
    MemoryImage sprite(8, 8);
    serials.Register(&sprite);
    FingerprintSerialCache cache;
    auto draw = [&](Graphics& g) { g.PutImage(&sprite, 1, 1); };
    const uint64_t first = Fingerprint(draw, &cache);
    EXPECT_EQ(Fingerprint(draw, &cache), first);
    // Looked up once: the cache holds the number while no image was freed.
    EXPECT_EQ(serials.lookUps, 1);
    // The image was freed and another one, of the same size and pixel
    // version, got its address.
    ++serials.freed;
    serials.Register(&sprite);
    EXPECT_NE(Fingerprint(draw, &cache), first);
    EXPECT_EQ(serials.lookUps, 2);
}

TEST(FingerprintImage, ImagesMadeDuringThePassCountByTheirPixels) {
    FakeSerials serials;
    // What a system font does: rasterises the text into a new image for the
    // one call and draws it.
    auto drawText = [&](uint32_t ink) {
        return [&serials, ink](Graphics& g) {
            MemoryImage text(4, 2);
            serials.Register(&text);
            std::fill(text.Pixels(), text.Pixels() + 8, ink);
            text.MarkPixelsChanged();
            g.PutImage(&text, 3, 3);
        };
    };
    const uint64_t first = Fingerprint(drawText(0xFFFFFFFFu));
    EXPECT_EQ(Fingerprint(drawText(0xFFFFFFFFu)), first);
    EXPECT_NE(Fingerprint(drawText(0xFF000000u)), first);
}

class DrawingChangedTest : public ::testing::Test {
protected:
    DrawingChangedTest() : manager(nullptr), screen(100, 80) {
        manager.SetScreenRects(Rect(0, 0, 100, 80), Rect(0, 0, 100, 80));
        manager.screenImage = &screen;
        probe.tracksDrawing = true;
        probe.onPaint = [this](Graphics& g) {
            g.SetCurrentColor(Color(colour));
            g.FillArea(0, 0, 10, 10);
            if (overlay) {
                probe.RequestOverlay(0);
            }
        };
        probe.onOverlay = [this](Graphics& g) {
            g.SetCurrentColor(Color(overlayColour));
            g.FillArea(0, 0, 5, 5);
        };
        manager.Attach(&probe);
    }
    ~DrawingChangedTest() override { manager.Detach(&probe); }

    EventLog log;
    WidgetManager manager;
    MemoryImage screen;
    Probe probe{"P", &log, Rect(10, 10, 40, 30)};
    uint32_t colour = 0xFFFF0000u;
    bool overlay = false;
    uint32_t overlayColour = 0xFF0000FFu;
};

TEST_F(DrawingChangedTest, AWidgetComparesAgainstWhatWasLastDrawnOfIt) {
    // Never drawn: anything may be on the screen.
    EXPECT_TRUE(probe.DrawingChanged());
    manager.PaintDirty();
    // Drawn through the fingerprint: the pixels are there all the same.
    EXPECT_EQ(screen.PixelAt(10, 10), 0xFFFF0000u);
    EXPECT_EQ(screen.PixelAt(9, 10), 0u);
    EXPECT_TRUE(probe.hasPaintedFingerprint);
    EXPECT_FALSE(probe.DrawingChanged());
    colour = 0xFF00FF00u;
    EXPECT_TRUE(probe.DrawingChanged());
    // Changed back before it was drawn: the screen shows this already.
    colour = 0xFFFF0000u;
    EXPECT_FALSE(probe.DrawingChanged());
    colour = 0xFF00FF00u;
    probe.Invalidate();
    manager.PaintDirty();
    EXPECT_FALSE(probe.DrawingChanged());
    // Moved: the same drawing lands elsewhere.
    probe.x = 12;
    EXPECT_TRUE(probe.DrawingChanged());
}

TEST_F(DrawingChangedTest, TheOverlaysAWidgetAsksForCountAndTheRealQueueIsLeftAlone) {
    overlay = true;
    manager.PaintDirty();
    EXPECT_FALSE(probe.DrawingChanged());
    overlayColour = 0xFF00FFFFu;
    EXPECT_TRUE(probe.DrawingChanged());

    // A pass taken while the manager's own pass has overlays queued keeps
    // them, and draws nothing into the screen.
    manager.QueueOverlay(&probe, 3);
    screen.Pixels()[0] = 0x12345678u;
    probe.DrawingChanged();
    ASSERT_EQ(manager.overlayQueue.size(), 1u);
    EXPECT_EQ(manager.overlayQueue[0].priority, 3);
    EXPECT_EQ(manager.lowestOverlayPriority, 3);
    EXPECT_EQ(screen.Pixels()[0], 0x12345678u);
    manager.overlayQueue.clear();
    manager.lowestOverlayPriority = WidgetManager::kNoOverlay;
}

TEST_F(DrawingChangedTest, APassLeavesTheChildrensDirtyFlags) {
    Probe child("C", &log, Rect(1, 1, 5, 5));
    probe.Attach(&child);
    manager.PaintDirty();
    child.dirty = true;
    probe.DrawingChanged();
    EXPECT_TRUE(child.dirty);
    probe.Detach(&child);
}

TEST_F(DrawingChangedTest, OnlyTopLevelWidgetsHaveAFingerprint) {
    Probe child("C", &log, Rect(1, 1, 5, 5));
    child.tracksDrawing = true;
    probe.Attach(&child);
    manager.PaintDirty();
    EXPECT_EQ(manager.DrawingFingerprint(&child), 0u);
    EXPECT_TRUE(child.DrawingChanged());
    probe.Detach(&child);
}

} // namespace
} // namespace Tovo::Testing
