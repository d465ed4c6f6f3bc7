/*
 * Implements the default behaviour of Widget: a colour palette, bounds and visibility changes,
 * focus links between widgets, conversion of manager mouse codes into button and click-count
 * handlers, and helpers that draw text and numbers. Most input handlers are empty hooks for
 * subclasses to override. State changes call Invalidate or InvalidateFully on the WidgetContainer
 * base, which passes repaint marks up to the parent. manager is null while the widget is detached,
 * so every call into the manager is guarded.
 */
#include "widgets/Widget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/AppLink.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Tovo {

void MouseCodeToButton(int code, int& button, int& clickCount) {
    // Code 3 is tested before the sign, so it never falls into the left-button branch. For
    // example, code -2 gives button 1 with clickCount 2, and code 2 gives button 0 with clickCount
    // 2.
    if (code == 3) {
        button = 2;
        clickCount = 1;
    } else if (code < 0) {
        button = 1;
        clickCount = -code;
    } else {
        button = 0;
        clickCount = code;
    }
}

Widget::Widget() = default;

Widget::~Widget() = default;

void Widget::OnOrderChanged() {}

bool Widget::DrawingChanged() {
    // A change is reported whenever no comparison is possible: the widget is detached, is not a
    // direct child of the manager, or has no recorded fingerprint yet.
    if (manager == nullptr || parent != manager || !hasPaintedFingerprint) {
        return true;
    }
    return manager->DrawingFingerprint(this) != paintedFingerprint;
}

void Widget::SetShown(bool show) {
    if (visible == show) {
        return;
    }
    visible = show;
    // Showing marks only this widget. Hiding uses InvalidateFully, so the siblings it was covering
    // are repainted as well.
    if (show) {
        Invalidate();
    } else {
        InvalidateFully();
    }
    if (manager != nullptr) {
        manager->RecheckHover();
    }
}

void Widget::SetColoursRgba(const int* values, int count) {
    // Clearing first drops any entries beyond count. With null values the palette ends up empty,
    // and the final Invalidate still runs.
    colours.clear();
    for (int i = 0; values != nullptr && i < count; ++i) {
        // Entry i reads values[4i] to values[4i+3], so i = 1 reads indexes 4 to 7. The caller must
        // supply 4 * count ints.
        SetColour(i, Color(values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]));
    }
    Invalidate();
}

void Widget::SetColoursRgb(const int* values, int count) {
    colours.clear();
    for (int i = 0; values != nullptr && i < count; ++i) {
        SetColour(i, Color(values[3 * i], values[3 * i + 1], values[3 * i + 2], 255));
    }
    Invalidate();
}

void Widget::SetColour(int index, const Color& c) {
    if (index < 0) {
        return;
    }
    // Growing the palette fills the gap with opaque black. SetColour(3, c) on an empty palette
    // creates indexes 0 to 2 as black, then sets index 3. Negative indexes are ignored.
    if (colours.size() < size_t(index) + 1) {
        colours.resize(size_t(index) + 1, Color(0, 0, 0, 255));
    }
    colours[size_t(index)] = c;
    Invalidate();
}

Color Widget::ColourOr(int index, const Color& fallback) {
    // Indexes that are negative or past the end return the fallback and never grow the palette.
    if (index < 0 || size_t(index) >= colours.size()) {
        return fallback;
    }
    return colours[size_t(index)];
}

Color Widget::ColourAt(int index) {
    return ColourOr(index, Color(0, 0, 0, 255));
}

void Widget::SetDisabledState(bool disable) {
    if (disabled == disable) {
        return;
    }
    disabled = disable;
    // Disabling removes this widget from the references the manager tracks, through ForgetWidget.
    if (disable && manager != nullptr) {
        manager->ForgetWidget(this);
    }
    Invalidate();
    // Re-enabling refreshes hover only when the manager's last mouse position falls inside this
    // widget's bounds.
    if (!disable && manager != nullptr && ContainsPoint(manager->lastMouseX, manager->lastMouseY)) {
        manager->RefreshHover(manager->lastMouseX, manager->lastMouseY);
    }
}

void Widget::ShowHandCursor(bool on) {
    if (manager != nullptr) {
        // Does nothing while detached.
        AppLink::SelectCursor(on ? 1 : 0);
    }
}

void Widget::SetBounds(const Rect& r) {
    SetBounds(r.x, r.y, r.width, r.height);
}

void Widget::SetBounds(int nx, int ny, int w, int h) {
    // Unchanged bounds skip all invalidation and the hover recheck.
    if (x == nx && y == ny && width == w && height == h) {
        return;
    }
    // InvalidateFully runs while the old bounds are still set, so it marks the siblings around the
    // old rectangle. The later Invalidate reaches the parent only if this widget was not already
    // marked dirty.
    InvalidateFully();
    x = nx;
    y = ny;
    width = w;
    height = h;
    Invalidate();
    if (manager != nullptr) {
        manager->RecheckHover();
    }
}

void Widget::MoveTo(int nx, int ny) {
    // Keeps the current size and goes through SetBounds, so the same invalidation applies.
    SetBounds(nx, ny, width, height);
}

bool Widget::TakesFocus() {
    return wantsFocus;
}

// The priority overload forwards to the single-argument one, so a subclass may override either of
// them.
void Widget::PaintOverlay(Graphics& g, int priority) {
    (void)priority;
    PaintOverlay(g);
}

void Widget::PaintOverlay(Graphics& g) {
    (void)g;
}

void Widget::OnGotFocus() {
    focused = true;
}

void Widget::OnLostFocus() {
    focused = false;
}

void Widget::OnChar(char ch) {
    (void)ch;
}

void Widget::OnKeyDown(int key) {
    // Only key code 9 is handled. It moves focus to tabNext, or to tabPrevious while key 16 is
    // held. A null link leaves focus unchanged.
    if (key != 9 || manager == nullptr) {
        return;
    }
    Widget* target = manager->IsKeyDown(16) ? tabPrevious : tabNext;
    if (target != nullptr) {
        manager->FocusWidget(target);
    }
}

void Widget::OnKeyUp(int key) {
    (void)key;
}

void Widget::OnMouseEnter() {}

void Widget::OnMouseLeave() {}

void Widget::OnMouseMove(int mx, int my) {
    (void)mx;
    (void)my;
}

void Widget::OnMouseButtonDown(int mx, int my, int button, int clickCount) {
    (void)mx;
    (void)my;
    (void)button;
    (void)clickCount;
}

// Decodes the raw code and dispatches it, so subclasses can override either the code form or the
// button form.
void Widget::OnMouseDown(int mx, int my, int code) {
    int button = 0;
    int clickCount = 0;
    MouseCodeToButton(code, button, clickCount);
    OnMouseButtonDown(mx, my, button, clickCount);
}

void Widget::OnMouseButtonUp(int mx, int my, int button, int clickCount) {
    (void)mx;
    (void)my;
    (void)button;
    (void)clickCount;
}

void Widget::OnMouseUp(int mx, int my, int code) {
    // The position-only hook runs before the button-specific handler.
    OnMouseUpAt(mx, my);
    int button = 0;
    int clickCount = 0;
    MouseCodeToButton(code, button, clickCount);
    OnMouseButtonUp(mx, my, button, clickCount);
}

void Widget::OnMouseUpAt(int mx, int my) {
    (void)mx;
    (void)my;
}

void Widget::OnMouseDrag(int mx, int my) {
    (void)mx;
    (void)my;
}

void Widget::OnMouseWheel(int delta) {
    (void)delta;
}

bool Widget::IsPointOpaque(int px, int py) {
    (void)px;
    (void)py;
    // By default every point counts as opaque.
    return true;
}

Rect Widget::PutCentredLineShadowed(Graphics& g, int baseline, const std::string& text,
                                    const Color& colour, const Color& shadowColour,
                                    const Point& shadowOffset) {
    // Without a current font nothing is drawn and an empty Rect is returned.
    Font* font = g.CurrentFont();
    if (font == nullptr) {
        return Rect();
    }
    int w = font->TextWidth(text);
    // Centres the text in widget-local coordinates. With width 200 and text width 50, left is 75.
    // Odd differences round toward zero.
    int left = (width - w) / 2;
    // The shadow is drawn first so the main text lands on top of it.
    g.SetCurrentColor(shadowColour);
    g.PutText(text, left + shadowOffset.x, baseline + shadowOffset.y);
    g.SetCurrentColor(colour);
    g.PutText(text, left, baseline);
    // The returned rectangle covers both copies. With offset (2, -1), left 75, baseline 30, ascent
    // 10, height 14 and w 50, it gives (75, 19, 52, 15).
    int dx = shadowOffset.x < 0 ? -shadowOffset.x : shadowOffset.x;
    int dy = shadowOffset.y < 0 ? -shadowOffset.y : shadowOffset.y;
    return Rect(left + std::min(shadowOffset.x, 0),
                baseline - font->Ascent() + std::min(shadowOffset.y, 0), w + dx,
                font->Height() + dy);
}

Rect Widget::PutCentredLine(Graphics& g, int baseline, const std::string& text) {
    Font* font = g.CurrentFont();
    if (font == nullptr) {
        return Rect();
    }
    int w = font->TextWidth(text);
    int left = (width - w) / 2;
    g.PutText(text, left, baseline);
    return Rect(left, baseline - font->Ascent(), w, font->Height());
}

int Widget::PutColouredText(Graphics& g, const std::string& text, int tx, int ty, int w,
                            int justification, bool draw, int start, int length) {
    // Saves the graphics colour-code flag, forces it on for this call and then restores it, so the
    // caller's setting is unchanged.
    bool codes = g.State().colorCodes;
    g.SetColorCodes(true);
    int result = g.PutTextColored(text, tx, ty, w, justification, draw, start, length, -1);
    g.SetColorCodes(codes);
    return result;
}

int Widget::PutWrappedText(Graphics& g, const Rect& r, const std::string& text, int lineSpacing,
                           int justification) {
    bool codes = g.State().colorCodes;
    g.SetColorCodes(true);
    int result = g.PutTextWrapped(r, text, lineSpacing, justification, nullptr, -1, nullptr);
    g.SetColorCodes(codes);
    return result;
}

int Widget::WrappedTextHeight(Graphics& g, int w, const std::string& text, int lineSpacing) {
    // Uses whatever colour-code setting g currently has, unlike PutWrappedText.
    return g.MeasureTextWrapped(w, text, lineSpacing);
}

int Widget::DigitCount(int n) {
    // Counts decimal digits. For 1000, powers 10, 100 and 1000 pass the test, giving 4. Any n
    // below 10, including zero and negatives, gives 1.
    int count = 1;
    // 64-bit so that the power above the largest int does not overflow.
    for (int64_t power = 10; power <= n; power *= 10) {
        ++count;
    }
    return count;
}

void Widget::PutNumberFromStrip(Graphics& g, int n, int nx, int ny, Image* strip, int spacing) {
    // Each digit cell is strip->width / 10 pixels wide, and any remainder is ignored.
    if (strip == nullptr || strip->width < 10) {
        return;
    }
    int digitWidth = strip->width / 10;
    int count = DigitCount(n);
    int64_t divisor = 1;
    // The divisor starts at 10^(count-1), for example 100 when n is 305.
    for (int i = 1; i < count; ++i) {
        divisor *= 10;
    }
    // Negative values are clamped to 0. DigitCount gives 1 for them, so a single 0 is drawn.
    int64_t value = n < 0 ? 0 : n;
    int s = 0;
    for (int i = 0; i < count; ++i) {
        int digit = int((value / divisor) % 10);
        divisor /= 10;
        // A fresh copy per digit keeps the clip narrowing from accumulating. The strip is shifted
        // left by digitWidth * digit so that digit's glyph lands in the clip window. With
        // digitWidth 8 and digit 3, the strip is shifted 24 pixels left.
        Graphics cell(g);
        cell.NarrowClip(nx + s, ny, digitWidth, strip->height);
        cell.PutImage(strip, nx + s - digitWidth * digit, ny);
        s += digitWidth + spacing;
    }
}

bool Widget::ContainsPoint(int px, int py) {
    // Half-open: the right and bottom edges are outside.
    return px >= x && px < x + width && py >= y && py < y + height;
}

Rect Widget::InnerRect() {
    return Rect(x + insets.left, y + insets.top, width - insets.left - insets.right,
                height - insets.top - insets.bottom);
}

void Widget::RequestOverlay(int priority) {
    // A detached widget queues nothing.
    if (manager != nullptr) {
        manager->QueueOverlay(this, priority);
    }
}

} // namespace Tovo
