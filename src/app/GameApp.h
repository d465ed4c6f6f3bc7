#pragma once

#include "app/TovoAppBase.h"
#include "graphics/Geometry.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace Tovo {

class CFade;
class Image;
class Widget;
class sObj;

// Screen types: indexes into GameApp::screens and the values ChangeScreen
// takes.
enum ScreenType : int {
    SCREEN_LOADING = 1,
    SCREEN_MAIN_MENU = 2,
    SCREEN_MAP = 4,
    SCREEN_WIN = 5,
    SCREEN_LEVEL = 6,
    SCREEN_QUIT = 11,
};

// The game's application: identity and screen size from the scene archive,
// the two resource groups, and every full screen, switched behind the fade.
class GameApp : public TovoAppBase {
public:
    static constexpr int kScreenSlots = 14;
    // The ids of the game's dialogs (exit 100 ... tutorials 111).
    static constexpr int kFirstGameDialogId = 100;
    static constexpr int kLastGameDialogId = 111;

    GameApp();
    ~GameApp() override;

    void StartUp() override;
    void LoadingTask() override;
    void OnLoadingFinished() override;
    void TickWidgets() override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    // "-level" was read when the application was made; the others go to the
    // base.
    void ApplyCommandSwitch(const std::string& name, const std::string& value) override;

    // Asks for a screen change behind the fade: the fade darkens, calls
    // ShowScreen at full black and brightens again.
    void ChangeScreen(int type, int removeType, int param);
    // The switch itself (called by the fade): removes the screen of
    // `removeType` (when >= 0), creates the screen of `type` unless it exists,
    // and brings the fade to the front. Type 11 requests the quit.
    void ShowScreen(int type, int removeType, int param);

    // The running level's song, or the menu song (which goes on when it
    // already plays); the song played before fades out, so only one plays.
    void PlayLocationMusic();
    void PlayMenuMusic();

    // "Level%d%d" or "LevelBonus%d%d" of the current location and level.
    std::string LevelSceneName(bool bonus) const;
    // Music track of the current location: 1, 2 or 3.
    int LocationTrack() const;
    // The song a level plays: in a bonus level the bonus levels' tracker
    // module when the data has one, else the location's track.
    int LevelSong() const;

    // The screen of a type, or null.
    Widget* GetScreen(int type) const;

    // A level started by "-level=NAME" (a game maker trying one level): it
    // opens right after loading for the current player, or for the player
    // kDeveloperPlayer when there is none. It is played like any level but
    // leaves progress and best times as they were: when it is won the map
    // opens at the player's own level, as after leaving it.
    struct StartLevel {
        std::string name;
        int location = 0; // 0-based
        int level = 0;    // 0-based
        bool bonus = false;
        // Set once the level screen was made; the start level ends with the
        // first screen that replaces it (a replay makes it again).
        bool shown = false;
    };
    static constexpr const char* kDeveloperPlayer = "Developer";
    // Exit code when "-level" names no level of the game.
    static constexpr int kExitUnknownLevel = 2;
    std::optional<StartLevel> startLevel;
    // The location and level that `name` (for example "Level21" or
    // "LevelBonus14") starts in a game with `levels` levels per location;
    // nullopt when the name is none of them.
    static std::optional<StartLevel> FindStartLevel(const std::string& name,
                                                    const std::vector<int>& levels);
    // Whether the running level is the start level: nothing of it is kept.
    bool PlayingStartLevel() const { return startLevel && startLevel->shown; }

    // Whether the scene archive with the game's settings object was opened;
    // without it the application runs as an empty framework window.
    bool gameDataOpen = false;
    // The current player's location index (0-based), chooses the level music.
    int currentLocation = 0;
    // The current player's level index within the location (0-based).
    int currentLevel = 0;
    // Whether the running level is a bonus level (set when it is created).
    bool bonusLevel = false;
    // Whether song kBonusSong loaded from "data/sound/bonus.xm" (optional).
    bool bonusSongLoaded = false;
    // The song the running level started, -1 before any.
    int levelSong = -1;
    // The song last started and not faded out since, -1 for none.
    int playingSong = -1;
    static constexpr int kMenuSong = 0;
    static constexpr int kBonusSong = 4;

    CFade* fade = nullptr;
    std::array<Widget*, kScreenSlots> screens{};
    std::vector<sObj*> mainObjects;
    // Identity, orthographic projection for (width, height, 0, 1), identity.
    std::array<Matrix4, 3> screenMatrices{};

protected:
    // Fades `song` in from its start, fading out the song played before
    // when it is another one.
    void StartSong(int song, double fadeInStep);
    // Creates the screen widget of a type (null for an unknown type or a
    // missing level); the level may fall back to the main menu, which is then
    // reported through `typeOut`.
    virtual Widget* CreateScreen(int type, int param, int* typeOut);
    // Sizes a new screen to the logical screen and attaches it.
    void AttachScreen(int type, Widget* screen);
    void BuildScreenMatrices();
    // The level of the current player's location and level: the hidden-object
    // level, else the bonus level; null when the archive has neither.
    Widget* CreateLevel();
    // Reads "-level=NAME" from the command line and checks it against the
    // scene archive; a name that is no level ends the process with
    // kExitUnknownLevel before any window opens.
    void ReadStartLevelSwitch();
    // After loading: the start level for the current or the developer player.
    void ShowStartLevel();
    // Sets the loading screen's bar (loading thread).
    void ShowLoadingProgress(float value);

    // TOVO_TIMINGS: the application's fade was finished after the last update.
    bool fadeWasFinished = false;
};

// The game's pointer to its application (set at the start of StartUp).
extern GameApp* theGame;

// Process-wide game state owned by the application.
// 0 at start; 1 once loading has finished; the loading screen sets 2.
extern std::atomic<int> loadingComplete;
// Levels of each location (filled by the loading task).
extern std::vector<int> levelsPerLocation;
extern Image* customCursorImage;
extern Image* cardImages[8];
extern Image* glowSpotImage;
// Player options mirrored from the current player record.
extern bool fullScreenOption;
extern bool customCursorsOption;
extern bool accelerationOption;
// The shared perspective camera of the level screens and the map.
extern Matrices3D sharedCamera;

} // namespace Tovo
