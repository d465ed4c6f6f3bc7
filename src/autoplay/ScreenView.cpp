/*
 * Works out what is in front of the player from the widget manager's children and the
 * application's screen slots. ReadScreen walks the children from front to back. It keeps the first
 * dialog it meets before any screen, and stops at the first child that fills a screen slot. The
 * resulting ScreenView then names the scene, finds objects in it and gives typed access to the
 * level or bonus screen.
 */
#include "autoplay/ScreenView.h"

#include "app/GameApp.h"
#include "gameplay/CGame.h"
#include "gameplay/CGameBonus.h"
#include "scene/CBaseDialog.h"
#include "scene/CFade.h"
#include "screens/CDialogStory.h"
#include "screens/CMapMenu.h"
#include "widgets/WidgetManager.h"

#include <iterator>

namespace Tovo {

namespace {

ScreenView::Screen ScreenOfType(int type, Widget* widget) {
    switch (type) {
    case SCREEN_LOADING:
        return ScreenView::Screen::Loading;
    case SCREEN_MAIN_MENU:
        return ScreenView::Screen::MainMenu;
    case SCREEN_MAP:
        return ScreenView::Screen::Map;
    case SCREEN_WIN:
        return ScreenView::Screen::Win;
    case SCREEN_LEVEL:
        // Both kinds of level share the level slot; only the widget's dynamic type tells a bonus
        // game from a hidden-object level.
        return dynamic_cast<CGameBonus*>(widget) != nullptr ? ScreenView::Screen::Bonus
                                                            : ScreenView::Screen::Level;
    default:
        return ScreenView::Screen::None;
    }
}

} // namespace

CGame* ScreenView::Level() const {
    return dynamic_cast<CGame*>(screenWidget);
}

CGameBonus* ScreenView::Bonus() const {
    return dynamic_cast<CGameBonus*>(screenWidget);
}

std::string ScreenView::Name() const {
    std::string name;
    switch (screen) {
    case Screen::None:
        name = "none";
        break;
    case Screen::Loading:
        name = "loading";
        break;
    case Screen::MainMenu:
        name = "mainmenu";
        break;
    case Screen::Map:
        name = "map";
        break;
    case Screen::Win:
        name = "win";
        break;
    case Screen::Level:
        // Level and bonus names come from the running game; without it a fixed generic name stands
        // in.
        name = theGame != nullptr ? theGame->LevelSceneName(false) : "level";
        break;
    case Screen::Bonus:
        name = theGame != nullptr ? theGame->LevelSceneName(true) : "bonus";
        break;
    }
    if (dialog != nullptr) {
        name += "+" + DialogSceneName(*dialog, screenWidget);
    }
    return name;
}

sObj* ScreenView::Find(const std::string& objectName) const {
    if (dialog != nullptr) {
        // While a dialog is open only the dialog is searched, so an object of the screen behind it
        // is reported as absent.
        return dialog->Find(objectName);
    }
    return screenWidget != nullptr ? screenWidget->Find(objectName) : nullptr;
}

std::string DialogSceneName(const CBaseDialog& dialog, const CBaseMenu* screen) {
    switch (dialog.dialogId) {
    case 100:
        return "dlgExit";
    case 101:
        return "dlgPlayer";
    case 103:
        return "dlgOptions";
    case 104:
        return "dlgName";
    case 105:
        return "dlgDelete";
    case 106:
        return "dlgDublicate";
    case 107:
        return "dlgGame";
    case 108: {
        const auto* level = dynamic_cast<const LevelScreen*>(screen);
        // Both in-level menus share id 108; the screen's lost flag picks the defeat scene, and a
        // screen that is not a level gives the normal menu.
        return level != nullptr && level->lost ? "dlgDefeatMenu" : "dlgGameMenu";
    }
    case 109:
        return "dlgCredits";
    case CMapMenu::kStoryDialogId:
        return CDialogStory::kSceneName;
    case 111:
        return "dlgTutorial";
    default:
        // Unknown ids still get a distinct name, for example "dialog112".
        return "dialog" + std::to_string(dialog.dialogId);
    }
}

ScreenView ReadScreen(const GameApp& app) {
    ScreenView view;
    if (app.widgetManager == nullptr) {
        return view;
    }
    const auto& children = app.widgetManager->children;
    // Front to back: the first game dialog over the front screen.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        Widget* widget = *it;
        // A dialog counts only if it lies in front of every screen found so far; a dialog behind
        // the front screen is ignored.
        if (view.dialog == nullptr && view.screenWidget == nullptr) {
            view.dialog = dynamic_cast<CBaseDialog*>(widget);
            if (view.dialog != nullptr) {
                continue;
            }
        }
        // Widgets that are neither a dialog nor in a screen slot are passed over and the walk goes
        // on behind them.
        for (int type = 0; type < GameApp::kScreenSlots; ++type) {
            if (app.screens[size_t(type)] == widget && widget != nullptr) {
                view.screen = ScreenOfType(type, widget);
                view.screenWidget = dynamic_cast<CBaseMenu*>(widget);
                break;
            }
        }
        if (view.screenWidget != nullptr) {
            break;
        }
    }
    // Clicks are only useful once the global fade has finished and any dialog's own fader is idle;
    // with no dialog only the fade counts.
    view.settled = CFade::IsFinishedNow() &&
                   (view.dialog == nullptr || view.dialog->fader.direction == DialogFader::Idle);
    return view;
}

} // namespace Tovo
