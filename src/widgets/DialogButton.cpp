/*
 * Paints a dialog button by stretching one region of frameImage over the button, chosen by its
 * state, then centring the label on top. A pressed button shifts by the press offsets: with
 * regions only the label moves, without them the frame moves too. The shift is undone before Paint
 * returns.
 */
#include "widgets/DialogButton.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/fonts/SysFont.h"

namespace Tovo {

namespace {
constexpr int kDefaultCharset = 1;
} // namespace

// Turns on the hand cursor on hover and sets six default colours; Paint uses colour 0 for the
// label and colour 1 for the label under the pointer.
DialogButton::DialogButton(int buttonId, Image* frame, ButtonListener* buttonListener)
    : ButtonWidget(buttonId, buttonListener), frameImage(frame) {
    handOnHover = true;
    SetColour(0, Color(255, 255, 255));
    SetColour(1, Color(255, 255, 255));
    SetColour(2, Color(0, 0, 0));
    SetColour(3, Color(255, 255, 255));
    SetColour(4, Color(132, 132, 132));
    SetColour(5, Color(212, 212, 212));
}

void DialogButton::Paint(Graphics& g) {
    if (noDraw) {
        return;
    }
    if (frameImage == nullptr) {
        ButtonWidget::Paint(g);
        return;
    }
    // Made on the first framed paint and then kept in font for later paints.
    if (font == nullptr) {
        font = new SysFont("Arial Unicode MS", 12, kDefaultCharset);
    }
    bool pressed = IsShownPressed();
    const Rect whole(0, 0, width, height);
    int shiftX = 0;
    int shiftY = 0;
    auto shift = [&]() {
        if (pressed) {
            shiftX = pressOffsetX;
            shiftY = pressOffsetY;
            g.Shift(shiftX, shiftY);
        }
    };

    // States are tried in this order: disabled (only when disabledRect has area), pressed, fading
    // hover, hover, normal.
    if (normalRect.width != 0) {
        if (disabled && disabledRect.width > 0 && disabledRect.height > 0) {
            g.PutImageFramed(frameImage, whole, disabledRect);
        } else if (pressed) {
            g.PutImageFramed(frameImage, whole, downRect);
        } else if (overAlpha > 0.0) {
            // Below full hover alpha the normal frame goes underneath and the hover frame is
            // blended over it; e.g. overAlpha 0.5 gives alpha 127. Tint and colour are restored
            // afterwards.
            if (overAlpha < 1.0) {
                g.PutImageFramed(frameImage, whole, normalRect);
            }
            bool tint = g.TintImages();
            Color colour = g.CurrentColor();
            g.SetTintImages(true);
            g.SetCurrentColor(Color(255, 255, 255, int(overAlpha * 255)));
            g.PutImageFramed(frameImage, whole, overRect);
            g.SetTintImages(tint);
            g.SetCurrentColor(colour);
        } else if (isOver) {
            g.PutImageFramed(frameImage, whole, overRect);
        } else {
            g.PutImageFramed(frameImage, whole, normalRect);
        }
        shift();
    } else {
        shift();
        g.PutImageFramed(frameImage, whole);
    }

    if (font != nullptr && !label.empty()) {
        g.SetCurrentFont(font);
        g.SetCurrentColor(ColourAt(isOver ? 1 : 0));
        int ascent = font->Ascent();
        int lx = (width - font->TextWidth(label)) / 2 + textOffsetX;
        // Example: width 100 and text width 40 give x 30; height 24, ascent 12 and padding 0 give
        // baseline (12 + 24 - 2 - 0 - 1) / 2 = 16.
        int ly = textOffsetY + (ascent + height - ascent / 6 - font->AscentPadding() - 1) / 2;
        g.PutText(label, lx, ly);
    }
    // Moves the origin back so the caller's graphics state is left as it was.
    if (shiftX != 0 || shiftY != 0) {
        g.Shift(-shiftX, -shiftY);
    }
}

} // namespace Tovo
