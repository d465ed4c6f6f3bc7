#pragma once

#include "scene/CBaseMenu.h"

namespace Tovo {

// The closing screen after the last level: a candle-fire effect about once a
// second and "btnMenu" back to the main menu.
class CMenuWin : public CBaseMenu {
public:
    explicit CMenuWin(const std::string& sceneName);
    ~CMenuWin() override;

    void Tick() override;
    void Paint(Graphics& g) override;
    void OnClick(std::string name) override;
};

} // namespace Tovo
