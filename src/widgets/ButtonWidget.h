#pragma once

#include "widgets/Widget.h"

#include <string>

namespace Tovo {

class ButtonListener;

// Push button drawn from pictures (separate images or regions of one image,
// with a fading hover picture) or, without pictures, as a bevelled box.
// Colours: 0 label, 1 label under the pointer, 2 dark edge, 3 light edge,
// 4 shade, 5 body.
class ButtonWidget : public Widget {
public:
    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    void Tick() override;
    void Paint(Graphics& g) override;
    void SetDisabledState(bool disable) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(int mx, int my) override;
    void OnMouseButtonDown(int mx, int my, int button, int clickCount) override;
    void OnMouseButtonUp(int mx, int my, int button, int clickCount) override;

    // Draws region `source` of normalImage when its width is not 0, else the
    // whole image, at (px, py).
    virtual void PutButtonImage(Graphics& g, Image* image, const Rect& source, int px, int py);
    // Keeps a copy of f (none clears the font).
    virtual void SetLabelFont(Font* f);
    virtual bool IsShownPressed();

    bool HasOverPicture() const { return overImage != nullptr || overRect.width != 0; }
    bool HasDownPicture() const { return downImage != nullptr || downRect.width != 0; }
    bool HasDisabledPicture() const { return disabledImage != nullptr || disabledRect.width != 0; }

    int32_t id = 0;
    std::string label;
    int32_t labelAlignment = 0; // 0 centred, 1 right, other values left
    Font* font = nullptr;       // owned
    Image* normalImage = nullptr;
    Image* overImage = nullptr;
    Image* downImage = nullptr;
    Image* disabledImage = nullptr;
    Rect normalRect{};
    Rect overRect{};
    Rect downRect{};
    Rect disabledRect{};
    bool inverted = false;
    bool noDraw = false;
    bool noFrame = false;
    ButtonListener* listener = nullptr;
    double overAlpha = 0.0;
    double fadeOutSpeed = 0.0;
    double fadeInSpeed = 0.0;
    int32_t labelOffsetY = 0;
    int32_t labelOffsetX = 0;
    Color imageColour{255, 255, 255, 255};
    bool tintPictures = false;

protected:
    // Redraw after an enter or leave when the look changes.
    void InvalidateForHover();
};

} // namespace Tovo
