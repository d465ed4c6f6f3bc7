#pragma once

#include "widgets/WidgetContainer.h"

#include <string>
#include <vector>

namespace Tovo {

class Font;
class Image;

// Base of everything the widget manager shows and routes input to. Mouse
// positions passed to the handlers are relative to the widget. Mouse codes:
// 1 left, 2 left double click, -1 right, -2 right double click, 3 middle;
// buttons: 0 left, 1 right, 2 middle.
class Widget : public WidgetContainer {
public:
    Widget();
    ~Widget() override;

    virtual void OnOrderChanged();
    virtual void SetShown(bool show);
    // values holds count entries of four (red, green, blue, alpha).
    virtual void SetColoursRgba(const int* values, int count);
    // values holds count entries of three (red, green, blue); alpha is 255.
    virtual void SetColoursRgb(const int* values, int count);
    virtual void SetColour(int index, const Color& c);
    virtual Color ColourOr(int index, const Color& fallback);
    virtual Color ColourAt(int index);
    virtual void SetDisabledState(bool disable);
    virtual void ShowHandCursor(bool on);
    virtual void SetBounds(const Rect& r);
    virtual void SetBounds(int nx, int ny, int w, int h);
    virtual void MoveTo(int nx, int ny);
    virtual bool TakesFocus();
    virtual void PaintOverlay(Graphics& g, int priority);
    virtual void PaintOverlay(Graphics& g);
    virtual void OnGotFocus();
    virtual void OnLostFocus();
    virtual void OnChar(char ch);
    virtual void OnKeyDown(int key);
    virtual void OnKeyUp(int key);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnMouseMove(int mx, int my);
    virtual void OnMouseButtonDown(int mx, int my, int button, int clickCount);
    virtual void OnMouseDown(int mx, int my, int code);
    virtual void OnMouseButtonUp(int mx, int my, int button, int clickCount);
    virtual void OnMouseUp(int mx, int my, int code);
    virtual void OnMouseUpAt(int mx, int my);
    virtual void OnMouseDrag(int mx, int my);
    virtual void OnMouseWheel(int delta);
    // Subclasses may make parts of their rectangle click-through.
    virtual bool IsPointOpaque(int px, int py);
    // Draws text centred on the widget's width at baseline y, first in the
    // shadow colour shifted by shadowOffset; returns the covered rectangle.
    virtual Rect PutCentredLineShadowed(Graphics& g, int baseline, const std::string& text,
                                        const Color& colour, const Color& shadowColour,
                                        const Point& shadowOffset);
    // Draws text centred on the widget's width at baseline y in the current
    // font; returns the covered rectangle.
    virtual Rect PutCentredLine(Graphics& g, int baseline, const std::string& text);
    virtual int PutColouredText(Graphics& g, const std::string& text, int tx, int ty, int w,
                                int justification, bool draw, int start, int length);
    // Word-wrapped text in r with colour codes; returns the height used.
    virtual int PutWrappedText(Graphics& g, const Rect& r, const std::string& text, int lineSpacing,
                               int justification);
    virtual int WrappedTextHeight(Graphics& g, int w, const std::string& text, int lineSpacing);
    virtual int DigitCount(int n);
    // Draws n with digit glyphs cut from `strip` (0-9 side by side).
    virtual void PutNumberFromStrip(Graphics& g, int n, int nx, int ny, Image* strip, int spacing);
    // In parent coordinates.
    virtual bool ContainsPoint(int px, int py);
    // The hit-tested area in parent coordinates: the rectangle less `insets`.
    virtual Rect InnerRect();

    // Asks the manager, while drawing, for PaintOverlay(g, priority) later in
    // the same pass.
    void RequestOverlay(int priority);

    bool visible = true;
    bool mouseVisible = true;
    bool disabled = false;
    bool focused = false;
    bool isDown = false;
    bool isOver = false;
    bool partlyTransparent = false;
    std::vector<Color> colours;
    Insets insets{};
    bool handOnHover = false;
    bool wantsFocus = false;
    Widget* tabPrevious = nullptr;
    Widget* tabNext = nullptr;

    // Widgets that redraw at rest (screens and scene dialogs) set
    // `tracksDrawing`: the manager then keeps the fingerprint of what it last
    // drew of them (`paintedFingerprint`), and DrawingChanged() tells whether
    // drawing them now would change the screen. Top-level widgets only.
    bool tracksDrawing = false;
    bool hasPaintedFingerprint = false;
    uint64_t paintedFingerprint = 0;
    // True unless this widget is attached at the top level and drawing it now
    // would give the same pixels as the last time it was drawn.
    bool DrawingChanged();
};

// Maps a manager mouse code to (button, clickCount): 3 -> (2, 1), a negative
// code c -> (1, -c), any other c -> (0, c).
void MouseCodeToButton(int code, int& button, int& clickCount);

} // namespace Tovo
