#pragma once

#include "scene/CBaseMenu.h"

namespace Tovo {

// The title screen: greets the current player, starts the game through the
// map and opens the options, exit, player and credits dialogs. Without any
// player it asks for a name as soon as its fade-in has ended.
class CMainMenu : public CBaseMenu {
public:
    explicit CMainMenu(const std::string& sceneName);
    ~CMainMenu() override;

    void OnAttached(WidgetManager* m) override;
    void Tick() override;
    void Paint(Graphics& g) override;
    void OnClick(std::string name) override;

    // Shows the greeting with the current player's name and lets the menu
    // ask for a name again when no player exists. A player who has not won a
    // level yet gets the "welcome_new" greeting when the texts have one.
    void UpdateWelcome();

    // Set while the player dialog or the automatic name dialog is open; the
    // menu's particles stand still meanwhile.
    bool dialogOpen = false;
    // The greeting as the scene has it, before any name was added.
    std::string welcomeBase;
    // welcomeBase has been taken from the scene (it may be empty).
    bool welcomeCaptured = false;

private:
    void OpenPlayerDialog();
    void OpenNameDialog();
};

} // namespace Tovo
