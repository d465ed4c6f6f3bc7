#pragma once

#include "gameplay/Countdown.h"
#include "scene/CBaseMenu.h"

#include <memory>

namespace Tovo {

class Image;
class sObjProgress;
class sObjSprite;

// The first screen: two splash pictures shown in turn through black while the
// loading thread advances the loading bar; once both have finished it offers
// "btnClickHere", which leads to the main menu.
class CLoadingMenuGame : public CBaseMenu {
public:
    explicit CLoadingMenuGame(const std::string& sceneName);
    ~CLoadingMenuGame() override;

    void OnAttached(WidgetManager* m) override;
    void Tick() override;
    void OnClick(std::string name) override;

    // Puts the next splash picture on the splash sprite, or marks the splash
    // sequence done when none is left.
    void NextSplash();

    sObjProgress* loadingBar = nullptr;
    sObj* clickHere = nullptr;
    Countdown fadeOut{1.0f, 0.0f, 0.01f};
    Countdown fadeIn{1.0f, 0.0f, 0.01f};
    Countdown hold{2.0f, 2.0f, 0.01f};
    std::unique_ptr<Image> splash1;
    std::unique_ptr<Image> splash2;
    sObjSprite* splashSprite = nullptr;
    bool splashesDone = false;
    int32_t splashLevel = 255;

private:
    // Whether the sprite currently shows one of our splash pictures (owned
    // here) rather than its archive image.
    bool showingSplash = false;
    // TOVO_TIMINGS: the end of the splashes was noted.
    bool splashesNoted = false;
};

} // namespace Tovo
