/*
 * Runs a push button's states and drawing. The widget base tracks isOver and isDown; the mouse
 * handlers forward enter, leave, move, press and click to the listener and ask for redraws, while
 * Tick reports holds and steps overAlpha, which Paint uses to blend the hover picture over the
 * normal one. Buttons with a normal or down image draw pictures, falling back from down to over to
 * normal; others draw a bevelled box from the colour table.
 */
#include "widgets/ButtonWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/fonts/SysFont.h"
#include "widgets/ButtonListener.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Tovo {

namespace {
constexpr int kAnsiCharset = 0;
} // namespace

ButtonWidget::ButtonWidget(int buttonId, ButtonListener* buttonListener)
    : id(buttonId), listener(buttonListener) {
    translucent = true;
    SetColour(0, Color(0, 0, 0));
    SetColour(1, Color(0, 0, 0));
    SetColour(2, Color(0, 0, 0));
    SetColour(3, Color(255, 255, 255));
    SetColour(4, Color(132, 132, 132));
    SetColour(5, Color(212, 212, 212));
}

ButtonWidget::~ButtonWidget() {
    // The button owns its label font, whether cloned in SetLabelFont or created by Paint.
    delete font;
}

void ButtonWidget::Tick() {
    Widget::Tick();
    // Reported on every update while held over the button, so the listener gets a steady stream
    // until release or the pointer leaves.
    if (isDown && isOver && listener != nullptr) {
        listener->OnButtonHeld(id);
    }
    // With a fade-out speed, alpha drops by that much per update, clamped at 0; without one it
    // drops to 0 at once.
    if (!isDown && !isOver && overAlpha > 0.0) {
        overAlpha = fadeOutSpeed > 0.0 ? std::max(0.0, overAlpha - fadeOutSpeed) : 0.0;
        Invalidate();
    }
    // Example: a fade-in speed of 0.1 brings the hover picture from 0 to full strength in ten
    // updates.
    if (isOver && fadeInSpeed > 0.0 && overAlpha < 1.0) {
        overAlpha = std::min(1.0, overAlpha + fadeInSpeed);
        Invalidate();
    }
}

void ButtonWidget::InvalidateForHover() {
    // Enter and leave change the look only when the button is held, has a hover picture or uses a
    // different label colour under the pointer.
    if (isDown || HasOverPicture() || !(ColourAt(0) == ColourAt(1))) {
        Invalidate();
    }
}

void ButtonWidget::OnMouseEnter() {
    // Without a fade-in, leftover alpha from a fade-out is dropped so Paint takes the plain hover
    // branch and shows the over picture at full strength.
    if (fadeInSpeed == 0.0 && overAlpha > 0.0) {
        overAlpha = 0.0;
    }
    InvalidateForHover();
    if (listener != nullptr) {
        listener->OnButtonEnter(id);
    }
}

void ButtonWidget::OnMouseLeave() {
    if (fadeOutSpeed == 0.0 && overAlpha > 0.0) {
        overAlpha = 0.0;
    } else if (fadeOutSpeed > 0.0 && overAlpha == 0.0) {
        overAlpha = 1.0; // the fade-out starts from full strength
    }
    InvalidateForHover();
    if (listener != nullptr) {
        listener->OnButtonLeave(id);
    }
}

void ButtonWidget::OnMouseMove(int mx, int my) {
    if (listener != nullptr) {
        listener->OnButtonPointerMove(id, mx, my);
    }
}

void ButtonWidget::OnMouseButtonDown(int mx, int my, int button, int clickCount) {
    (void)mx;
    (void)my;
    (void)button;
    if (listener != nullptr) {
        listener->OnButtonPressed(id, clickCount);
    }
    Invalidate();
}

void ButtonWidget::OnMouseButtonUp(int mx, int my, int button, int clickCount) {
    (void)mx;
    (void)my;
    (void)button;
    (void)clickCount;
    // A release only counts as a click while the pointer is still over the
    // button and the application has the input focus.
    if (isOver && manager != nullptr && manager->appHasFocus && listener != nullptr) {
        listener->OnButtonReleased(id);
    }
    Invalidate();
}

void ButtonWidget::SetDisabledState(bool disable) {
    // Taken before the base call, which updates disabled.
    bool changed = disabled != disable;
    Widget::SetDisabledState(disable);
    if (changed && HasDisabledPicture()) {
        Invalidate();
    }
}

void ButtonWidget::PutButtonImage(Graphics& g, Image* image, const Rect& source, int px, int py) {
    if (source.width != 0) {
        if (normalImage != nullptr) {
            g.PutImageRegion(normalImage, px, py, source);
        }
    } else if (image != nullptr) {
        g.PutImage(image, px, py);
    }
}

void ButtonWidget::SetLabelFont(Font* f) {
    // Cloning before deleting lets the button's own font be passed in.
    Font* copy = f != nullptr ? f->Clone() : nullptr;
    delete font;
    font = copy;
    Invalidate();
}

bool ButtonWidget::IsShownPressed() {
    // Dragging off a held button shows it raised again, and a disabled button never looks pressed.
    return isDown && isOver && !disabled;
}

void ButtonWidget::Paint(Graphics& g) {
    if (noDraw) {
        return;
    }
    if (!label.empty() && font == nullptr) {
        font = new SysFont("Arial Unicode MS", 10, kAnsiCharset);
    }
    // inverted swaps the pressed and raised looks.
    bool pressed = IsShownPressed() != inverted;

    int labelX = 0;
    int labelY = 0;
    if (font != nullptr) {
        int textWidth = font->TextWidth(label);
        // Centred example: width 100 and text 40 give labelX 30; right alignment gives 60; other
        // alignments keep 0.
        if (labelAlignment == 0) {
            labelX = (width - textWidth) / 2;
        } else if (labelAlignment == 1) {
            labelX = width - textWidth;
        }
        int ascent = font->Ascent();
        // Centres on the ascent trimmed by a sixth: ascent 12 in height 30 gives (12 + 30 - 2 - 1)
        // / 2 = 19.
        labelY = (ascent + height - ascent / 6 - 1) / 2;
        g.SetCurrentFont(font);
    }
    auto drawLabel = [&](int colourIndex, int dx, int dy) {
        if (font == nullptr || label.empty()) {
            return;
        }
        g.SetCurrentColor(ColourAt(colourIndex));
        g.PutText(label, labelX + labelOffsetX + dx, labelY + labelOffsetY + dy);
    };

    bool hasNormal = normalImage != nullptr || normalRect.width != 0;
    if (normalImage != nullptr || downImage != nullptr) {
        if (tintPictures) {
            g.SetTintImages(true);
            g.SetCurrentColor(imageColour);
        }
        if (pressed) {
            if (HasDownPicture()) {
                PutButtonImage(g, downImage, downRect, 0, 0);
            } else if (HasOverPicture()) {
                // Without a down picture, the over or normal picture moves one pixel down and
                // right to suggest the press, as does the label.
                PutButtonImage(g, overImage, overRect, 1, 1);
            } else if (hasNormal) {
                PutButtonImage(g, normalImage, normalRect, 1, 1);
            }
            drawLabel(1, 1, 1);
        } else {
            if (disabled && HasDisabledPicture()) {
                PutButtonImage(g, disabledImage, disabledRect, 0, 0);
            } else if (overAlpha > 0.0 && HasOverPicture()) {
                // While partly faded, the normal picture lies underneath and the over picture goes
                // on top with alpha overAlpha * 255, so 0.5 gives 127.
                if (overAlpha < 1.0) {
                    PutButtonImage(g, normalImage, normalRect, 0, 0);
                }
                g.SetTintImages(true);
                g.SetCurrentColor(Color(255, 255, 255, int(overAlpha * 255)));
                PutButtonImage(g, overImage, overRect, 0, 0);
                g.SetTintImages(false);
            } else if ((isOver || isDown) && HasOverPicture()) {
                PutButtonImage(g, overImage, overRect, 0, 0);
            } else {
                PutButtonImage(g, normalImage, normalRect, 0, 0);
            }
            drawLabel(isOver ? 1 : 0, 0, 0);
        }
        if (tintPictures) {
            g.SetTintImages(false);
        }
        return;
    }

    const int w = width;
    const int h = height;
    auto line = [&](int colourIndex, int lx, int ly, int lw, int lh) {
        g.SetCurrentColor(ColourAt(colourIndex));
        g.FillArea(lx, ly, lw, lh);
    };
    if (!noFrame) {
        line(5, 0, 0, w, h);
    }
    if (pressed) {
        if (!noFrame) {
            // Pressed: dark edges top and left, light ones bottom and right, shade inside the
            // top-left, so the box looks sunken; the raised branch mirrors this.
            line(2, 0, 0, w - 1, 1);
            line(2, 0, 0, 1, h - 1);
            line(3, 0, h - 1, w, 1);
            line(3, w - 1, 0, 1, h);
            line(4, 1, 1, w - 3, 1);
            line(4, 1, 1, 1, h - 3);
        }
        drawLabel(isOver ? 1 : 0, 1, 1);
    } else {
        if (!noFrame) {
            line(3, 0, 0, w - 1, 1);
            line(3, 0, 0, 1, h - 1);
            line(2, 0, h - 1, w, 1);
            line(2, w - 1, 0, 1, h);
            line(4, 1, h - 2, w - 2, 1);
            line(4, w - 2, 1, 1, h - 2);
        }
        drawLabel(isOver ? 1 : 0, 0, 0);
    }
}

} // namespace Tovo
