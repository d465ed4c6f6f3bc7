#pragma once

#include "scene/sObjSprite.h"

#include <atomic>
#include <memory>

namespace Tovo {

// A bar whose filled part follows a value between 0 and 1, optionally with a
// marker at the value; screens can make it a slider the player drags, which
// reports OnValue.
class sObjProgress : public sObj {
public:
    sObjProgress();
    ~sObjProgress() override;
    // Sets the value from the pointer's projection onto the bar's axis.
    virtual void SetFromPoint(int x, int y);
    virtual void SetValue(float v);
    virtual bool IsFull() { return shown == 1.0f; }
    virtual float GetValue() { return shown; }
    // Shows the value moved to at once instead of moving towards it.
    void ShowTarget() { shown = target; }
    void SetDraggable(bool on) { draggable = on; }

    void Load() override;
    void ReleaseImage() override;
    void Draw(Graphics& g) override;
    void Update(int updateCount) override;
    void OnPointerMove(int x, int y) override;
    bool OnPointerDown(int x, int y, int clickCount) override;
    bool OnPointerUp(int x, int y, int clickCount) override;
    bool PassHotTo(sObj* other) override;
    void UpdateCentre() override;

    float speed = 0.0f;
    Image* fillImage = nullptr;
    Image* backImage = nullptr;
    // The keys the images are held under (empty when none is held).
    std::string fillKey;
    std::string backKey;
    std::unique_ptr<sObjSprite> marker;
    // The value moved to; written by the loading thread, read when drawing.
    std::atomic<float> target{0.0f};
    float leftMidX = 0.0f, leftMidY = 0.0f;
    float rightMidX = 0.0f, rightMidY = 0.0f;
    bool dragging = false;
    bool draggable = false;
    float shown = 0.0f;

private:
    bool Grabbed(int x, int y) const;
};

// A word-wrapped text block.
class Font;

class sObjText : public sObj {
public:
    ~sObjText() override = default;

    void Load() override;
    void Draw(Graphics& g) override;

    std::string text;
    Font* font = nullptr;
    std::string fontName;
    // 0 centred, 1 right-aligned, any other value left-aligned.
    int32_t align = -1;
    // Pixels from one line to the next; -1 for the font's own spacing.
    int32_t lineSpacing = -1;
};

} // namespace Tovo
