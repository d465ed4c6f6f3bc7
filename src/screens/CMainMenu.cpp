/*
 * Drives the title screen: UpdateWelcome rebuilds the greeting on construction and on each attach,
 * Tick animates the shared particle system, and OnClick turns button names into screen requests or
 * dialogs. dialogOpen links them: the player and name dialogs set it, UpdateWelcome clears it, and
 * while it is set Tick neither moves the particles nor reopens the name dialog.
 */
#include "screens/CMainMenu.h"

#include "app/GameApp.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/PlayerFiles.h"
#include "scene/CFade.h"
#include "scene/SceneArchive.h"
#include "scene/sObjProgress.h"
#include "screens/CDialogExit.h"
#include "screens/CDialogName.h"
#include "screens/CDialogOptions.h"
#include "screens/CDialogPlayer.h"
#include "screens/DialogIds.h"
#include "screens/ScreenHelpers.h"

namespace Tovo {

CMainMenu::CMainMenu(const std::string& sceneName) : CBaseMenu(sceneName) {
    UpdateWelcome();
}

CMainMenu::~CMainMenu() = default;

void CMainMenu::OnAttached(WidgetManager* m) {
    CBaseMenu::OnAttached(m);
    UpdateWelcome();
}

void CMainMenu::UpdateWelcome() {
    // Cleared here so the particles resume and the missing-name check in Tick runs again once the
    // greeting is refreshed.
    dialogOpen = false;
    auto* welcome = dynamic_cast<sObjText*>(Find("welcome"));
    if (welcome == nullptr) {
        return;
    }
    // Taken once: an empty greeting must not pick up the name shown since.
    if (!welcomeCaptured) {
        welcomeBase = welcome->text;
        welcomeCaptured = true;
    }
    const PlayerRecord* player = CurrentPlayer();
    // With no player to name, the scene's own greeting is restored unchanged.
    if (Players().Count() == 0 || player == nullptr) {
        welcome->text = welcomeBase;
        return;
    }
    std::string greeting = welcomeBase;
    // A player whose furthest progress is chapter 0, level 0 counts as new; an empty "welcome_new"
    // text keeps the base greeting.
    if (player->maxArticle == 0 && player->maxEpisode == 0) {
        if (std::string first = GetText("welcome_new"); !first.empty()) {
            greeting = first;
        }
    }
    const std::string name(player->Name());
    // For example the base "Hello" and the name "Ann" give "Hello Ann"; an empty greeting leaves
    // only the name, with no leading space.
    welcome->text = greeting.empty() ? name : greeting + " " + name;
}

void CMainMenu::OpenPlayerDialog() {
    (new CDialogPlayer("dlgPlayer", DialogId::Player, nullptr))->Show();
    dialogOpen = true;
}

void CMainMenu::OpenNameDialog() {
    (new CDialogName("dlgName", DialogId::Name, nullptr))->Show();
    dialogOpen = true;
}

void CMainMenu::Tick() {
    CBaseMenu::Tick();
    if (dialogOpen) {
        return;
    }
    TheParticleSystem().Tick();
    // Asks for a name only after the fade-in has ended; dialogOpen then stops this from firing
    // again on every following tick.
    if (Players().Count() == 0 && CFade::IsFinishedNow()) {
        OpenNameDialog();
    }
}

void CMainMenu::Paint(Graphics& g) {
    // The particles are drawn after the menu, so they appear above it.
    CBaseMenu::Paint(g);
    TheParticleSystem().Draw(g);
}

// Only the player and name dialogs set dialogOpen; the options, exit and credits dialogs leave it
// alone, so the particles keep moving behind them.
void CMainMenu::OnClick(std::string name) {
    PlayClickSound();
    if (name == "btnStart") {
        // The map shows and changes the current player's progress: without
        // one the player is asked to choose or create one first.
        if (CurrentPlayer() == nullptr) {
            if (Players().Count() == 0) {
                OpenNameDialog();
            } else {
                OpenPlayerDialog();
            }
            return;
        }
        RequestScreen(SCREEN_MAP, SCREEN_MAIN_MENU, 0);
    } else if (name == "btnOptions") {
        (new CDialogOptions("dlgOptions", DialogId::Options, nullptr))->Show();
    } else if (name == "btnExit") {
        (new CDialogExit("dlgExit", DialogId::Exit, nullptr))->Show();
    } else if (name == "btnWelcome") {
        OpenPlayerDialog();
    } else if (name == "btnCredits") {
        (new CBaseDialog("dlgCredits", DialogId::Credits, nullptr))->Show();
    } else if (name == "btnVellora") {
        // The link is opened only while the app object exists.
        if (gAppBase != nullptr) {
            gAppBase->OpenLink("website.url", false);
        }
    }
}

} // namespace Tovo
