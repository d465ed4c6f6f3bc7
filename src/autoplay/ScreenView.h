#pragma once

#include <string>

namespace Tovo {

class CBaseDialog;
class CBaseMenu;
class CGame;
class CGameBonus;
class GameApp;
class sObj;

// What the player sees: the screen in front, the dialog over it, and whether
// both have finished fading in so that they take clicks.
struct ScreenView {
    enum class Screen { None, Loading, MainMenu, Map, Level, Bonus, Win };

    Screen screen = Screen::None;
    CBaseMenu* screenWidget = nullptr;
    // The front game dialog, or null.
    CBaseDialog* dialog = nullptr;
    // The screen fade and the dialog's own fade are over.
    bool settled = false;

    CGame* Level() const;
    CGameBonus* Bonus() const;
    // "mainmenu", "map", "Level12", "LevelBonus14", ... and, with a dialog,
    // "+" and the dialog's scene name ("map+dlgGame").
    std::string Name() const;
    // An object of the dialog (when one is open) or else of the screen,
    // null when absent.
    sObj* Find(const std::string& objectName) const;
};

// Reads the application's widgets as they stand.
ScreenView ReadScreen(const GameApp& app);

// The scene name of a game dialog, known by its id (and, for the level menu,
// by whether the level was lost); "dialog<id>" for others.
std::string DialogSceneName(const CBaseDialog& dialog, const CBaseMenu* screen);

} // namespace Tovo
