#pragma once

#include "widgets/ButtonWidget.h"

namespace Tovo {

// Button of a framework dialog, drawn as a nine-part frame from frameImage
// (or regions of it); without a frame image it draws as a ButtonWidget.
class DialogButton : public ButtonWidget {
public:
    DialogButton(int id, Image* frameImage, ButtonListener* listener);

    void Paint(Graphics& g) override;

    Image* frameImage = nullptr;
    int32_t pressOffsetX = 1;
    int32_t pressOffsetY = 1;
    int32_t textOffsetX = 0;
    int32_t textOffsetY = 0;
};

} // namespace Tovo
