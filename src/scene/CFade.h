#pragma once

#include "widgets/Widget.h"

#include <functional>

namespace Tovo {

// The full-screen black fade behind which screens change: it darkens, calls
// the screen switch at full black and brightens again. The application keeps
// exactly one in the widget manager for the whole run.
class CFade : public Widget {
public:
    enum State { FadingIn = 0, FadingOut = 1, Finished = 3 };

    // Switches screens at full black: (newScreen, oldScreen, argument).
    using SwitchFunction = std::function<void(int, int, int)>;
    // The widget of a screen type, which gets the focus when the fade ends.
    using ScreenLookup = std::function<Widget*(int)>;

    // Without functions the fade uses the game application's ShowScreen and
    // GetScreen.
    CFade(SwitchFunction switchScreens = nullptr, ScreenLookup lookup = nullptr);
    ~CFade() override;

    // Starts a screen change: darken, switch, brighten.
    void Start(int newScreenType, int oldScreenType, int argumentValue);
    // Starts brightening from the current level towards a shown screen
    // (start-up: nothing to remove).
    void StartFadingIn(int newScreenType);

    void Tick() override;
    void Paint(Graphics& g) override;

    bool IsFinished() const { return state == Finished; }
    // Whether the application's fade is finished (true when there is none).
    static bool IsFinishedNow();
    // The fade level shared by all fades: 0 clear .. 255 black.
    static int Level();
    static void SetLevel(int level);

    int32_t state = Finished;
    int32_t oldScreen = -1;
    int32_t newScreen = 0;
    int32_t argument = 0;

private:
    SwitchFunction switchScreens;
    ScreenLookup lookup;
};

} // namespace Tovo
