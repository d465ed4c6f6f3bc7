#include "app/GameApp.h"

#include "app/ResourceIds.h"
#include "audio/MusicInterface.h"
#include "gameplay/CGame.h"
#include "gameplay/CGameBonus.h"
#include "gameplay/ParticleEffect.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/PlayerFiles.h"
#include "gameplay/Random.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/Clock.h"
#include "platform/Timings.h"
#include "resources/manager/ResourceManager.h"
#include "scene/CBaseMenu.h"
#include "scene/CFade.h"
#include "scene/GameSettings.h"
#include "scene/SceneArchive.h"
#include "scene/sObj.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSprite.h"
#include "screens/CLoadingMenuGame.h"
#include "screens/CMainMenu.h"
#include "screens/CMapMenu.h"
#include "screens/CMenuWin.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Tovo {

GameApp* theGame = nullptr;
std::atomic<int> loadingComplete{0};
std::vector<int> levelsPerLocation;
Image* customCursorImage = nullptr;
Image* cardImages[8] = {};
Image* glowSpotImage = nullptr;
bool fullScreenOption = false;
bool customCursorsOption = false;
bool accelerationOption = false;
Matrices3D sharedCamera;

namespace {

// "Level%d%d" or "LevelBonus%d%d" of a 0-based location and level.
std::string LevelSlotName(int location, int level, bool bonus) {
    char name[64];
    std::snprintf(name, sizeof name, bonus ? "LevelBonus%d%d" : "Level%d%d", location + 1,
                  level + 1);
    return name;
}

} // namespace

GameApp::GameApp() {
    startLoadingThreadOnRun = true;

    // Identity and screen size until the game's settings object provides them.
    width = 800;
    height = 600;
    productName = "Tovo";
    windowTitle = "Tovo";
    registryKey = "Tovo";

    // Identity and screen size from the scene archive's settings object.
    if (sObjMain* settings = ReadGameSettings(mainObjects)) {
        ApplyGameSettings(*this, *settings);
        gameDataOpen = true;
    }
    ReadStartLevelSwitch();

    BuildScreenMatrices();
}

std::optional<GameApp::StartLevel> GameApp::FindStartLevel(const std::string& name,
                                                           const std::vector<int>& levels) {
    for (int location = 0; location < int(levels.size()); ++location) {
        for (int level = 0; level < levels[size_t(location)]; ++level) {
            for (const bool bonus : {false, true}) {
                if (name == LevelSlotName(location, level, bonus))
                    return StartLevel{name, location, level, bonus, false};
            }
        }
    }
    return std::nullopt;
}

void GameApp::ReadStartLevelSwitch() {
    std::optional<std::string> requested;
    for (const auto& [name, value] : ProcessCommandSwitches()) {
        if (name == "-level")
            requested = value;
    }
    if (!requested)
        return;
    std::string problem;
    if (requested->empty()) {
        problem = "-level needs a level name, for example -level=Level11";
    } else if (!gameDataOpen || !gameSettingsObject) {
        problem = "-level=" + *requested + ": no game data in the working folder";
    } else {
        // The levels the map offers: "LevelNM" or "LevelBonusNM" for each
        // location N and level M that the settings count and the archive holds.
        const std::vector<int> levels = ReadLevelsPerLocation(*gameSettingsObject);
        startLevel = FindStartLevel(*requested, levels);
        if (startLevel && SceneExists(startLevel->name))
            return;
        startLevel.reset();
        std::string known;
        for (int location = 0; location < int(levels.size()); ++location) {
            for (int level = 0; level < levels[size_t(location)]; ++level) {
                for (const bool bonus : {false, true}) {
                    const std::string slot = LevelSlotName(location, level, bonus);
                    if (SceneExists(slot))
                        known += (known.empty() ? "" : " ") + slot;
                }
            }
        }
        problem = "-level=" + *requested + ": no such level in the game's data; its levels are: " +
                  (known.empty() ? std::string("none") : known);
    }
    ShowFatalError(problem);
    ExitNow(kExitUnknownLevel);
}

void GameApp::ApplyCommandSwitch(const std::string& name, const std::string& value) {
    if (name != "-level")
        TovoAppBase::ApplyCommandSwitch(name, value);
}

void GameApp::ShowStartLevel() {
    // A first start has no player: the level is played by a developer
    // player, so that no one else's progress or options change.
    if (!CurrentPlayer()) {
        if (FindPlayer(kDeveloperPlayer))
            SelectPlayer(kDeveloperPlayer);
        else
            AddPlayer(kDeveloperPlayer);
    }
    std::fprintf(stderr,
                 "Starting level %s for player %s; the run changes no progress or best time\n",
                 startLevel->name.c_str(),
                 CurrentPlayer() ? std::string(CurrentPlayer()->Name()).c_str() : "(none)");
    ChangeScreen(SCREEN_LEVEL, SCREEN_LOADING, 0);
}

GameApp::~GameApp() {
    // Screens removed during the last update go first, while the archive and
    // the resources they release are still there.
    updateDepth = 0;
    FlushDeferredDeletes();
    // Dialogs, screens and effects hold images of the scene archive: they go
    // before it closes.
    for (int id = kFirstGameDialogId; id <= kLastGameDialogId; ++id)
        CloseDialog(id);
    for (Widget*& screen : screens) {
        if (screen) {
            widgetManager->Detach(screen);
            delete screen;
            screen = nullptr;
        }
    }
    if (fade) {
        widgetManager->Detach(fade);
        delete fade;
        fade = nullptr;
    }
    TheParticleSystem().Clear();
    FreeGameEffects();
    for (sObj* object : mainObjects)
        delete object;
    mainObjects.clear();
    gameSettingsObject = nullptr;
    if (gameDataOpen)
        CloseSceneArchive();
    // The screen mode the player ended in is kept for the next start; the
    // player list is written and released.
    if (PlayerRecord* player = CurrentPlayer(); player && fullScreenOption == wantWindowed) {
        fullScreenOption = !wantWindowed;
        player->fullScreen = fullScreenOption ? 1 : 0;
    }
    ClearPlayers();
    if (gameDataOpen && resourceManager)
        resourceManager->DeleteGroup("");
    // Only the publisher's internet shortcut is opened, when it exists; the
    // companion program the original data names is never started.
    if (gameDataOpen)
        OpenLink("play.url", false);
    if (theGame == this)
        theGame = nullptr;
}

void GameApp::BuildScreenMatrices() {
    const float nearZ = 0.0f;
    const float farZ = 1.0f;
    screenMatrices[0].Identity();
    Matrix4& ortho = screenMatrices[1];
    ortho.Zero();
    ortho.m[0][0] = 2.0f / static_cast<float>(width);
    ortho.m[1][1] = 2.0f / static_cast<float>(height);
    ortho.m[2][2] = 1.0f / (farZ - nearZ);
    ortho.m[3][2] = nearZ / (nearZ - farZ);
    ortho.m[3][3] = 1.0f;
    screenMatrices[2].Identity();
}

void GameApp::StartUp() {
    TovoAppBase::StartUp();
    theGame = this;
    if (quitRequested)
        return;
    if (!gameDataOpen) {
        // Without the game's data the framework runs on its own: an empty
        // window of the default size that quits when closed.
        std::fprintf(stderr, "No game data in the working folder; running without a game\n");
        sharedCamera = Matrices3D::PerspectiveCamera(width, height);
        return;
    }

    // The current player's options, or those of a first start.
    // The working folder, or a demo playback's scratch folder.
    const std::filesystem::path playerFolder = PreparePlayerFiles();
    const StartUpOptions options = LoadPlayerFilesAtStartUp(playerFolder);
    fullScreenOption = options.fullScreen;
    customCursorsOption = options.ownCursors;
    accelerationOption = options.acceleration;
    SetMusicLevel(options.musicVolume);
    SetSoundLevel(options.soundVolume);
    ChangeDisplayMode(!fullScreenOption, accelerationOption, false);
    EnsureLogFile(playerFolder / "game.log");
    LoadLegacyTable(playerFolder / "highscore.dat");

    SeedRandom(StartUpRandomSeed(TickCount() * 12345u));

    fade = new CFade();
    fade->SetBounds(0, 0, width, height);
    widgetManager->Attach(fade);

    if (!resourceManager->ParseManifest("data/data.xml")) {
        ShowFatalError(resourceManager->ErrorText());
        ExitNow(0);
    }
    NoteTiming("player files read, display mode set, manifest read");
    if (!resourceManager->LoadGroup("Loading") || !BindLoadingGroupIds(*resourceManager)) {
        loadingFailed = true;
        ShowFatalError(resourceManager->ErrorText());
        ExitNow(0);
    }
    NoteTiming("resource group Loading loaded");
    fade->StartFadingIn(SCREEN_LOADING);
    ShowScreen(SCREEN_LOADING, -1, 0);
    sharedCamera = Matrices3D::PerspectiveCamera(width, height);
}

void GameApp::LoadingTask() {
    if (!gameDataOpen)
        return;
    ShowLoadingProgress(0.2f);
    if (gameSettingsObject)
        levelsPerLocation = ReadLevelsPerLocation(*gameSettingsObject);
    PreloadImages(0.2f, 0.4f);
    ShowLoadingProgress(0.5f);
    ShowLoadingProgress(0.55f);

    resourceManager->StartLoading("Game");
    loadingTaskCount = resourceManager->CountSounds("Game");
    while (resourceManager->LoadNextInGroup()) {
        ++loadingTasksDone;
        if (quitRequested)
            return;
        if (loadingTaskCount > 0)
            ShowLoadingProgress(0.5f + 0.3f * float(loadingTasksDone) / float(loadingTaskCount));
    }
    if (resourceManager->Failed() || !BindGameGroupIds(*resourceManager)) {
        ShowFatalError(resourceManager->ErrorText());
        loadingFailed = true;
        return;
    }

    for (int i = 0; i < 8; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "card%d", i + 1);
        cardImages[i] = GetImageByKey(key);
    }
    glowSpotImage = GetImageByKey("glow_spot");

    TheParticleSystem().Init(ParticleSystem::kGameParticles, ParticleSystem::kGameEmitters);
    LoadGameEffects();

    if (musicPlayer) {
        static const char* const tracks[] = {"data/sound/menu.ogg", "data/sound/music1.ogg",
                                             "data/sound/music2.ogg", "data/sound/music3.ogg"};
        for (int i = 0; i < 4; ++i)
            musicPlayer->LoadSong(i, tracks[i]);
        // The bonus levels' song is a tracker module, played through the
        // module path; a game without one plays the location's track there.
        bonusSongLoaded = musicPlayer->LoadSong(kBonusSong, "data/sound/bonus.xm");
    }
    ShowLoadingProgress(1.0f);
    PlayMenuMusic();
}

void GameApp::ShowLoadingProgress(float value) {
    // The loading screen registered its bar with the archive; the value is a
    // single float the main thread reads when drawing.
    if (sObjProgress* bar = TheSceneArchive().ProgressBar())
        bar->SetValue(std::clamp(value, 0.0f, 1.0f));
}

void GameApp::TickWidgets() {
    TovoAppBase::TickWidgets();
    // For measuring: the moment a screen change's fade has brightened again.
    if (TimingsEnabled() && fade) {
        const bool finished = CFade::IsFinishedNow();
        if (finished && !fadeWasFinished)
            NoteTiming("fade finished");
        fadeWasFinished = finished;
    }
}

void GameApp::OnLoadingFinished() {
    if (loadingFailed)
        return;
    if (gameDataOpen) {
        customCursorImage = GetImageByKey("cust_cursor");
        for (int i = 0; i < 4; ++i)
            customCursorImages[i] = customCursorImage;
        SetCustomCursorsEnabled(customCursorsOption);
        ApplyCursor();
    }
    loadingComplete = 1;
    if (gameDataOpen && startLevel)
        ShowStartLevel();
}

int GameApp::LocationTrack() const {
    // Locations 1, 4, 7 ... play track 1, 2, 5, 8 ... track 2, the rest track 3.
    const float third = static_cast<float>(static_cast<unsigned>(currentLocation)) / 3.0f;
    const float fraction = third - std::floor(third);
    if (fraction == 0.0f)
        return 1;
    return fraction < 0.66f ? 2 : 3;
}

int GameApp::LevelSong() const {
    return bonusLevel && bonusSongLoaded ? kBonusSong : LocationTrack();
}

void GameApp::StartSong(int song, double fadeInStep) {
    if (!musicPlayer)
        return;
    if (playingSong >= 0 && playingSong != song)
        musicPlayer->FadeOutSong(playingSong, true, 0.1);
    musicPlayer->FadeInSong(song, 0, fadeInStep, false);
    playingSong = song;
}

void GameApp::PlayLocationMusic() {
    levelSong = LevelSong();
    StartSong(levelSong, 0.005);
}

void GameApp::PlayMenuMusic() {
    // The menus share the menu song: one already playing goes on.
    if (playingSong != kMenuSong)
        StartSong(kMenuSong, 0.02);
}

void GameApp::OnFocusGained() {
    if (auto* level = dynamic_cast<CBaseMenu*>(screens[SCREEN_LEVEL]))
        level->SetAppInactive(false);
}

void GameApp::OnFocusLost() {
    if (auto* level = dynamic_cast<CBaseMenu*>(screens[SCREEN_LEVEL]))
        level->SetAppInactive(true);
}

Widget* GameApp::GetScreen(int type) const {
    return (type >= 0 && type < kScreenSlots) ? screens[type] : nullptr;
}

void GameApp::ChangeScreen(int type, int removeType, int param) {
    if (!fade) {
        // Without the fade overlay the switch happens at once.
        ShowScreen(type, removeType, param);
        return;
    }
    widgetManager->MoveToFront(fade);
    fade->Start(type, removeType, param);
}

void GameApp::ShowScreen(int type, int removeType, int param) {
    if (removeType >= 0 && removeType < kScreenSlots && screens[removeType]) {
        // The screen may be the one whose handler asked for this change (a
        // change without the fade runs at once): it is deleted after the
        // update, when no handler of it runs any more. Its effects go now,
        // before the new screen starts its own.
        widgetManager->Detach(screens[removeType]);
        DeleteWidgetLater(screens[removeType]);
        screens[removeType] = nullptr;
        TheParticleSystem().Clear();
    }
    if (type == SCREEN_QUIT) {
        RequestQuit();
        return;
    }
    if (type < 0 || type >= kScreenSlots) {
        std::fprintf(stderr, "ShowScreen: unknown screen type %d\n", type);
        return;
    }
    if (PlayingStartLevel() && removeType == SCREEN_LEVEL && type != SCREEN_LEVEL) {
        // The start level ends: the map opens at the player's own level
        // without counting the win, and the game goes on as usual.
        startLevel.reset();
        if (type == SCREEN_MAP)
            param = 0;
    }
    // The level and its music follow the current player's progress, or the
    // start level.
    if (startLevel && type == SCREEN_LEVEL) {
        currentLocation = startLevel->location;
        currentLevel = startLevel->level;
        startLevel->shown = true;
    } else if (const PlayerRecord* player = CurrentPlayer()) {
        currentLocation = player->article;
        currentLevel = player->episode;
    }
    if (!screens[type]) {
        const double started = TimingsEnabled() ? MsSinceProcessStart() : 0.0;
        int createdType = type;
        Widget* screen = CreateScreen(type, param, &createdType);
        if (screen && createdType >= 0 && createdType < kScreenSlots && !screens[createdType])
            AttachScreen(createdType, screen);
        else
            delete screen;
        if (TimingsEnabled()) {
            char text[80];
            std::snprintf(text, sizeof text, "screen %d made in %.1f ms", createdType,
                          MsSinceProcessStart() - started);
            NoteTiming(text);
        }
    }
    if (fade)
        widgetManager->MoveToFront(fade);
}

std::string GameApp::LevelSceneName(bool bonus) const {
    return LevelSlotName(currentLocation, currentLevel, bonus);
}

Widget* GameApp::CreateScreen(int type, int param, int* typeOut) {
    *typeOut = type;
    if (!gameDataOpen)
        return nullptr;
    // The map and the levels show and change the current player's progress;
    // without a current player the main menu, which asks for one, comes
    // instead.
    const bool playerChosen = CurrentPlayer() != nullptr;
    switch (type) {
    case SCREEN_LOADING:
        return new CLoadingMenuGame("mnLoading");
    case SCREEN_MAIN_MENU:
        return new CMainMenu("mnMainMenu");
    case SCREEN_MAP:
        if (playerChosen)
            return new CMapMenu("mnMapMenu", param != 0);
        break;
    case SCREEN_WIN:
        return new CMenuWin("mnWin");
    case SCREEN_LEVEL:
        if (playerChosen) {
            if (Widget* level = CreateLevel())
                return level;
        }
        break;
    default:
        return nullptr;
    }
    *typeOut = SCREEN_MAIN_MENU;
    if (screens[SCREEN_MAIN_MENU])
        return nullptr;
    return new CMainMenu("mnMainMenu");
}

Widget* GameApp::CreateLevel() {
    LevelScreen* level = nullptr;
    bonusLevel = false;
    if (startLevel && startLevel->bonus) {
        // The bonus level asked for, also where a hidden-object level of the
        // same number exists.
        level = new CGameBonus(startLevel->name);
        bonusLevel = true;
    } else if (const std::string name = LevelSceneName(false); SceneExists(name))
        level = new CGame(name);
    else if (const std::string bonus = LevelSceneName(true); SceneExists(bonus)) {
        level = new CGameBonus(bonus);
        bonusLevel = true;
    }
    if (!level)
        return nullptr;
    level->BeginLevel();
    // The menu song fades out; the level starts its own when it begins.
    if (musicPlayer && playingSong == kMenuSong) {
        musicPlayer->FadeOutSong(kMenuSong, true, 0.1);
        playingSong = -1;
    }
    return level;
}

void GameApp::AttachScreen(int type, Widget* screen) {
    screen->SetBounds(0, 0, width, height);
    widgetManager->Attach(screen);
    screens[type] = screen;
}

} // namespace Tovo
