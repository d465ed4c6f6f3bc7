#pragma once

#include "graphics/Types.h"
#include "scene/sObj.h"

#include <array>

namespace Tovo {

class Font;

// Returns whether `self` is (or has become) its parent's hot object: an
// existing hot sibling is asked to pass the role on, otherwise the object
// takes it when the parent has none.
bool ClaimHot(sObj& self);
// Like ClaimHot, but only asks an existing hot sibling; never takes the role
// when the parent has none.
bool AskHot(sObj& self);

// A push button drawn from a cel image with an optional caption. Reports a
// click (press and release while hovered) as OnClick.
class sObjButton : public sObj {
public:
    enum State { Disabled = 0, Normal = 1, Hover = 2, Pressed = 3 };

    ~sObjButton() override = default;
    virtual void Click();

    void Load() override;
    void ReleaseImage() override;
    void SetListener(sListener* l) override;
    void Draw(Graphics& g) override;
    // Draw is the image, then the caption over it; a screen may draw the
    // two apart, with its effects between them.
    void DrawImage(Graphics& g);
    void DrawCaption(Graphics& g);
    void OnPointerMove(int x, int y) override;
    bool OnPointerDown(int x, int y, int clickCount) override;
    bool OnPointerUp(int x, int y, int clickCount) override;
    void OnPointerLeaveCheck(int x, int y) override;

    Image* image = nullptr;
    // The key under which Load took `image` (empty when it holds none).
    std::string imageKey;
    std::string caption;
    Font* font = nullptr;
    std::string fontName;
    int32_t captionDx = 0;
    int32_t captionDy = 0;
    // Cel column drawn in each state; 0 draws no image in that state.
    std::array<int32_t, 4> cels{1, 1, 1, 1};
    int32_t state = Normal;
};

// A check box drawn from a cel image; each press while hovered toggles it and
// reports OnCheck.
class sObjCheck : public sObj {
public:
    enum State { Disabled = 0, Unchecked = 1, Checked = 2 };

    ~sObjCheck() override = default;
    virtual void Notify();
    // Sets the state without notifying.
    void SetChecked(bool checked) { state = checked ? Checked : Unchecked; }
    bool IsChecked() const { return state == Checked; }

    void Load() override;
    void ReleaseImage() override;
    void SetListener(sListener* l) override;
    void Draw(Graphics& g) override;
    void OnPointerMove(int x, int y) override;
    bool OnPointerDown(int x, int y, int clickCount) override;
    bool OnPointerUp(int x, int y, int clickCount) override;

    Image* image = nullptr;
    // The key under which Load took `image` (empty when it holds none).
    std::string imageKey;
    std::array<int32_t, 3> cels{1, 1, 1};
    int32_t state = Unchecked;
    bool hover = false;
    // A frame drawn around the box when highlighted (set by screens).
    Color highlightColour{255, 255, 255, 255};
    bool highlighted = false;
    int32_t highlightMargin = 0;
};

} // namespace Tovo
