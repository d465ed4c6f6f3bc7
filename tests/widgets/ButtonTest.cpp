// ButtonWidget: picture choice, the bevelled look, hover fades and clicks
// through a real manager; mouse code mapping of the widget base.

#include "WidgetProbe.h"

#include "graphics/MemoryImage.h"
#include "widgets/ButtonListener.h"
#include "widgets/ButtonWidget.h"
#include "widgets/DialogButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace Tovo::Testing {
namespace {

// Colours are 0xAARRGGBB with full alpha, matching the shift that reads red from bits 16 to 23
// below. kBackground differs from every picture colour, so pixels left untouched can be
// recognised.
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kBackground = 0xFF102030u;

// MarkPixelsChanged and AnalyseAlpha are called only after the last pixel write, the same order
// PaintButton keeps for its target.
std::unique_ptr<MemoryImage> Solid(int w, int h, uint32_t colour) {
    auto image = std::make_unique<MemoryImage>(w, h);
    uint32_t* p = image->Pixels();
    for (int i = 0; i < w * h; ++i) {
        p[i] = colour;
    }
    image->MarkPixelsChanged();
    image->AnalyseAlpha();
    return image;
}

// Records each callback as a string such as "pressed:7:1", so a whole sequence of events can be
// compared as one vector.
struct ButtonLog : ButtonListener {
    void OnButtonPressed(int id, int clickCount) override {
        events.push_back("pressed:" + std::to_string(id) + ":" + std::to_string(clickCount));
    }
    void OnButtonReleased(int id) override { events.push_back("released:" + std::to_string(id)); }
    void OnButtonHeld(int id) override { events.push_back("held:" + std::to_string(id)); }
    void OnButtonEnter(int id) override { events.push_back("enter:" + std::to_string(id)); }
    void OnButtonLeave(int id) override { events.push_back("leave:" + std::to_string(id)); }
    std::vector<std::string> events;
};

class Buttons : public ::testing::Test {
protected:
    // The 12 x 12 target is two pixels larger than the 10 x 10 button, so a picture shifted by one
    // pixel can be checked, and so can pixel (10, 10) outside the button. The button's id 7
    // appears in every logged event.
    Buttons() : manager(nullptr), target(12, 12), button(7, &listener) {
        manager.SetScreenRects(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        button.SetBounds(0, 0, 10, 10);
    }
    // Paints the button alone onto a fresh target.
    void PaintButton() {
        uint32_t* p = target.Pixels();
        for (int i = 0; i < 12 * 12; ++i) {
            p[i] = kBackground;
        }
        target.MarkPixelsChanged();
        target.AnalyseAlpha(); // opaque: pictures are copied, not blended
        Graphics g(&target);
        button.Paint(g);
    }

    WidgetManager manager;
    MemoryImage target;
    ButtonLog listener;
    ButtonWidget button;
};

TEST_F(Buttons, PressedPictureChoice) {
    auto normal = Solid(10, 10, kGreen);
    auto over = Solid(10, 10, kBlue);
    auto down = Solid(10, 10, kRed);
    struct Case {
        const char* what;
        Image* over;
        Image* down;
        uint32_t colour;
        int offset;
    };
    // With the button both down and over, a down picture is drawn unshifted at (0, 0). Without
    // one, the over picture, or else the normal one, is drawn one pixel right and down. In that
    // case (0, 0) keeps the background and (10, 10) is the picture's far corner.
    const Case cases[] = {
        {"down picture at 0,0", over.get(), down.get(), kRed, 0},
        {"over picture at 1,1", over.get(), nullptr, kBlue, 1},
        {"normal picture at 1,1", nullptr, nullptr, kGreen, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button.normalImage = normal.get();
        button.overImage = c.over;
        button.downImage = c.down;
        button.isDown = true;
        button.isOver = true;
        PaintButton();
        EXPECT_EQ(target.PixelAt(c.offset, c.offset), c.colour);
        EXPECT_EQ(target.PixelAt(c.offset + 9, c.offset + 9), c.colour);
        if (c.offset == 1) {
            EXPECT_EQ(target.PixelAt(0, 0), kBackground);
        }
    }
    // Inverted shows the pressed look when not pressed.
    button.isDown = false;
    button.isOver = false;
    button.inverted = true;
    button.downImage = down.get();
    PaintButton();
    EXPECT_EQ(target.PixelAt(0, 0), kRed);
}

TEST_F(Buttons, UnpressedPictureChoice) {
    auto strip = std::make_unique<MemoryImage>(40, 10);
    const uint32_t colours[] = {kGreen, kBlue, kRed, kGrey};
    for (int yy = 0; yy < 10; ++yy) {
        for (int xx = 0; xx < 40; ++xx) {
            // xx / 10 picks the band: columns 0 to 9 are green, 10 to 19 blue, 20 to 29 red and 30
            // to 39 grey, matching the four state rectangles set next.
            strip->Pixels()[yy * 40 + xx] = colours[xx / 10];
        }
    }
    strip->MarkPixelsChanged();
    strip->AnalyseAlpha();
    // One picture holds all four states.
    button.normalImage = strip.get();
    button.normalRect = Rect(0, 0, 10, 10);
    button.overRect = Rect(10, 0, 10, 10);
    button.downRect = Rect(20, 0, 10, 10);
    button.disabledRect = Rect(30, 0, 10, 10);
    struct Case {
        bool over, down, disabled;
        uint32_t colour;
    };
    // Disabled wins over both over and down (grey), and down shows the down rectangle only when
    // the pointer is over as well.
    const Case cases[] = {
        {false, false, false, kGreen}, {true, false, false, kBlue},
        {false, true, false, kBlue}, // held but pointer off: over look, not pressed
        {true, true, false, kRed},     {true, true, true, kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.over << c.down << c.disabled);
        button.isOver = c.over;
        button.isDown = c.down;
        button.disabled = c.disabled;
        PaintButton();
        EXPECT_EQ(target.PixelAt(0, 0), c.colour);
    }
}

TEST_F(Buttons, FadingOverPictureBlendsOverTheNormalOne) {
    auto normal = Solid(10, 10, 0xFF000000u);
    auto over = Solid(10, 10, 0xFFFFFFFFu);
    button.normalImage = normal.get();
    button.overImage = over.get();
    button.overAlpha = 0.5;
    PaintButton();
    // White at half strength over black gives about 255 x 0.5 = 127.5 in each channel; the
    // tolerance of 2 allows for rounding either way.
    uint32_t p = target.PixelAt(5, 5);
    int red = int((p >> 16) & 0xFF);
    EXPECT_NEAR(red, 127, 2);
    button.overAlpha = 1.0; // full strength: the normal picture is not drawn
    PaintButton();
    EXPECT_EQ(target.PixelAt(5, 5), 0xFFFFFFFFu);
}

TEST_F(Buttons, BevelWithoutPictures) {
    struct Case {
        bool pressed;
        uint32_t topLeft, bottomRight, inner;
    };
    // Colours: 2 dark edge black, 3 light edge white, 4 shade (132), 5 body (212).
    const uint32_t black = 0xFF000000u, white = 0xFFFFFFFFu, shade = 0xFF848484u,
                   body = 0xFFD4D4D4u;
    // Unpressed, the light edge is at top-left and the dark edge at bottom-right, with body just
    // inside. Pressed, the edges swap and the pixel inside the top-left corner takes the shade.
    // The centre is body in both cases, and (10, 10), outside the bounds, stays background.
    const Case cases[] = {
        {false, white, black, body},
        {true, black, white, shade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressed);
        button.isDown = c.pressed;
        button.isOver = c.pressed;
        PaintButton();
        EXPECT_EQ(target.PixelAt(0, 0), c.topLeft);
        EXPECT_EQ(target.PixelAt(9, 9), c.bottomRight);
        EXPECT_EQ(target.PixelAt(1, 1), c.inner);
        EXPECT_EQ(target.PixelAt(5, 5), body);
        EXPECT_EQ(target.PixelAt(10, 10), kBackground);
    }
    // With noFrame set nothing is drawn over the centre, which keeps the background.
    button.noFrame = true;
    PaintButton();
    EXPECT_EQ(target.PixelAt(5, 5), kBackground);
}

TEST_F(Buttons, HoverFadesAdvanceOncePerUpdate) {
    struct Case {
        const char* what;
        double fadeIn, fadeOut;
        bool over; // pointer over the button during the updates
        std::vector<double> alphas;
    };
    // Fade-out at 0.25 per frame starts from 1.0, which leaving sets, and stops at 0 instead of
    // going negative. Fade-in at 0.5 starts from 0 and stops at 1.
    const Case cases[] = {
        {"fade out after leaving", 0.0, 0.25, false, {0.75, 0.5, 0.25, 0.0, 0.0}},
        {"fade in while over", 0.5, 0.0, true, {0.5, 1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The button is attached inside the loop, then moved off and detached at its end, so each
        // case starts with the button outside the manager and not hovered.
        manager.Attach(&button);
        button.fadeInSpeed = c.fadeIn;
        button.fadeOutSpeed = c.fadeOut;
        button.overAlpha = 0.0;
        manager.PointerMoved(5, 5);
        if (!c.over) {
            manager.PointerMoved(50, 50);
            EXPECT_EQ(button.overAlpha, 1.0);
        }
        for (double expected : c.alphas) {
            // overAlpha changes on TickFrame, not on the pointer move, which is why it still reads
            // 1.0 right after leaving.
            manager.TickFrame();
            EXPECT_DOUBLE_EQ(button.overAlpha, expected);
        }
        manager.PointerMoved(50, 50);
        manager.Detach(&button);
    }
    // Leaving without a fade-out drops the hover look at once.
    button.fadeOutSpeed = 0.0;
    button.overAlpha = 0.6;
    button.OnMouseLeave();
    EXPECT_EQ(button.overAlpha, 0.0);
}

TEST_F(Buttons, ClickNeedsThePointerOverAndTheApplicationFocus) {
    // A full click reports enter, then pressed with one click, then held on the next frame tick,
    // then released when the release lands on the button.
    manager.Attach(&button);
    manager.PointerMoved(5, 5);
    manager.PointerPressed(5, 5, 1);
    manager.TickFrame();
    manager.PointerReleased(5, 5, 1);
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"enter:7", "pressed:7:1", "held:7", "released:7"}));
    listener.events.clear();

    manager.PointerPressed(5, 5, 1); // released off the button: no click
    manager.PointerMoved(50, 50);
    manager.PointerReleased(50, 50, 1);
    // A release off the button gives no released event; the leave comes from the pointer move.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"pressed:7:1", "leave:7"}));
    listener.events.clear();

    manager.PointerMoved(5, 5);
    // After the application loses focus a press is still reported, but its release is not.
    manager.ApplicationLostFocus();
    manager.PointerPressed(5, 5, 1);
    manager.PointerReleased(5, 5, 1);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"enter:7", "pressed:7:1"}));
    manager.Detach(&button);
}

TEST_F(Buttons, DialogButtonFramesComeFromTheStateRegion) {
    // Four uniform 3 x 3 regions side by side: normal, over, down, disabled.
    auto frame = std::make_unique<MemoryImage>(12, 3);
    const uint32_t colours[] = {kGreen, kBlue, kRed, kGrey};
    for (int yy = 0; yy < 3; ++yy) {
        for (int xx = 0; xx < 12; ++xx) {
            // xx / 3 picks the region: columns 0 to 2 are green, 3 to 5 blue, 6 to 8 red and 9 to
            // 11 grey.
            frame->Pixels()[yy * 12 + xx] = colours[xx / 3];
        }
    }
    frame->MarkPixelsChanged();
    frame->AnalyseAlpha();
    // The 3 x 3 region is expected to cover the whole 10 x 10 bounds: (0, 0) and (9, 9) take its
    // colour, while (10, 10) stays background.
    DialogButton framed(1000, frame.get(), &listener);
    framed.SetBounds(0, 0, 10, 10);
    framed.normalRect = Rect(0, 0, 3, 3);
    framed.overRect = Rect(3, 0, 3, 3);
    framed.downRect = Rect(6, 0, 3, 3);
    struct Case {
        bool over, down, disabled;
        Rect disabledRect;
        uint32_t colour;
    };
    const Case cases[] = {
        {false, false, false, Rect(9, 0, 3, 3), kGreen},
        {true, false, false, Rect(9, 0, 3, 3), kBlue},
        {true, true, false, Rect(9, 0, 3, 3), kRed},
        {false, false, true, Rect(9, 0, 3, 3), kGrey},
        {false, false, true, Rect(9, 0, 0, 3), kGreen}, // an empty disabled region is unused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.over << c.down << c.disabled);
        framed.isOver = c.over;
        framed.isDown = c.down;
        framed.disabled = c.disabled;
        framed.disabledRect = c.disabledRect;
        // The target is refilled before each paint, so every case starts from plain background.
        uint32_t* p = target.Pixels();
        for (int i = 0; i < 12 * 12; ++i) {
            p[i] = kBackground;
        }
        target.MarkPixelsChanged();
        target.AnalyseAlpha();
        Graphics g(&target);
        framed.Paint(g);
        EXPECT_EQ(target.PixelAt(0, 0), c.colour);
        EXPECT_EQ(target.PixelAt(9, 9), c.colour);
        EXPECT_EQ(target.PixelAt(10, 10), kBackground);
    }
}

TEST(MouseCodes, MapToButtonAndClickCount) {
    struct Case {
        int code, button, clicks;
    };
    // Codes 1 and 2 map to button 0 and codes -1 and -2 to button 1, each with the code's absolute
    // value as the click count; code 3 maps to button 2 with one click.
    const Case cases[] = {{1, 0, 1}, {2, 0, 2}, {-1, 1, 1}, {-2, 1, 2}, {3, 2, 1}};
    WidgetManager manager(nullptr);
    manager.SetScreenRects(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100));
    Probe probe("p", nullptr, Rect(0, 0, 50, 50));
    manager.Attach(&probe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        manager.PointerPressed(5, 5, c.code);
        // Double-click codes are released with their single-click code, 2 with 1 and -2 with -1.
        manager.PointerReleased(5, 5, c.code == 2 ? 1 : c.code == -2 ? -1 : c.code);
        EXPECT_EQ(probe.lastButton, c.button);
        EXPECT_EQ(probe.lastClickCount, c.clicks);
    }
    manager.Detach(&probe);
}

} // namespace
} // namespace Tovo::Testing
