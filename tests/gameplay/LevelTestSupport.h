#pragma once

// Level screens driven headless in virtual time: a small archive compiled
// from JSON scenes through the scene compiler, drawn images, a game
// application whose screen switch builds the level under test and records
// every other screen, and helpers to tick, click, type and take screenshots.

#include "SceneSources.h"

#include "app/GameApp.h"
#include "app/ResourceIds.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/Random.h"
#include "graphics/MemoryImage.h"
#include "graphics/ScreenImage.h"
#include "graphics/SoftwareDisplay.h"
#include "graphics/fonts/SysFont.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "resources/ImageLoader.h"
#include "scene/CBaseDialog.h"
#include "scene/CFade.h"
#include "scene/MessageBanner.h"
#include "scene/SceneArchive.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tovo::Test {

using Json = SceneCompiler::Json;

// An image the test loader draws: size, cel grid and a pixel function.
struct DrawnImage {
    int width = 8;
    int height = 8;
    int columns = 1;
    int rows = 1;
    std::function<uint32_t(int, int)> pixel;
};

inline uint32_t Argb(int a, int r, int g, int b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// A disc of `colour` on a transparent square: the pixel hit test finds the
// centre and misses the corners.
inline DrawnImage Disc(int size, uint32_t colour) {
    return {size, size, 1, 1, [size, colour](int x, int y) {
                const float r = float(size) / 2.0f;
                const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d > r) {
                    return 0u;
                }
                // Darker towards the rim.
                const float shade = 1.0f - 0.4f * d / r;
                const auto c = [&](int shift) {
                    return int(float((colour >> shift) & 255) * shade);
                };
                return Argb(255, c(16), c(8), c(0));
            }};
}

inline DrawnImage Solid(int w, int h, uint32_t colour) {
    return {w, h, 1, 1, [colour](int, int) { return colour; }};
}

// The sources of a level archive. Scenes are JSON object trees as the scene
// compiler reads them; texts are UTF-8; each image key gets the path
// "img\<key>.png" and is drawn by the test loader.
class LevelArchive {
public:
    // The panels, the level dialogs and the images and texts they use.
    LevelArchive() { AddStandardScenes(); }

    void AddScene(const std::string& name, const std::string& json) { scenes[name] = json; }
    void AddText(const std::string& key, const std::string& utf8) { texts[key] = utf8; }
    void AddImage(const std::string& key, DrawnImage image) { images[key] = std::move(image); }

    SceneCompiler::Binary Compile() const {
        SceneCompiler::Sources s;
        Json entries = Json::array();
        for (const auto& [name, json] : scenes) {
            entries.push_back({{"name", name}, {"file", "scenes/" + name + ".json"}});
            s.files["scenes/" + name + ".json"] = Json::parse(json);
        }
        s.files["archive.json"] = Json{{"header", {0, 0, 0}}, {"entries", entries}};
        Json records = Json::array();
        for (const auto& [key, image] : images) {
            records.push_back({{"key", key},
                               {"path", "img\\" + key + ".png"},
                               {"preload", "0"},
                               {"column", std::to_string(image.columns)},
                               {"row", std::to_string(image.rows)}});
        }
        s.files["images.json"] = Json{{"records", records}};
        Json table = Json::object();
        for (const auto& [key, text] : texts) {
            table[key] = text;
        }
        s.files["texts.json"] = Json{{"header", {0, 0}}, {"texts", table}};
        return SceneCompiler::Compile(s);
    }

    // Opens the compiled archive as the application's archive, with the
    // images drawn on demand.
    void Open() const {
        const SceneCompiler::Binary binary = Compile();
        auto drawn = std::make_shared<std::map<std::string, DrawnImage>>(images);
        TheSceneArchive().SetImageLoader(
            [drawn](const std::string& name) -> std::unique_ptr<Image> {
                const size_t slash = name.find_last_of("\\/");
                const std::string key = slash == std::string::npos ? name : name.substr(slash + 1);
                const auto it = drawn->find(key);
                if (it == drawn->end()) {
                    return nullptr;
                }
                const DrawnImage& d = it->second;
                auto image = std::make_unique<MemoryImage>(d.width, d.height);
                uint32_t* p = image->Pixels();
                for (int y = 0; y < d.height; ++y) {
                    for (int x = 0; x < d.width; ++x) {
                        p[y * d.width + x] = d.pixel ? d.pixel(x, y) : 0xFFFFFFFFu;
                    }
                }
                image->MarkPixelsChanged();
                return image;
            });
        TheSceneArchive().SetMessageSink([](const std::string&, const std::string&) {});
        ASSERT_TRUE(TheSceneArchive().OpenFromMemory(binary.archive, binary.texts))
            << TheSceneArchive().LastError();
    }

    std::map<std::string, std::string> scenes;
    std::map<std::string, std::string> texts;
    std::map<std::string, DrawnImage> images;

private:
    void AddStandardScenes();
};

// A dialog scene: a framed box with a text and the named buttons in a row.
inline std::string DialogScene(const std::string& name, const std::vector<std::string>& buttons,
                               const std::string& textKey = "") {
    Json children = Json::array();
    // The box is named after the scene, so tests can tell dialogs apart.
    children.push_back({{"name", "box_" + name},
                        {"type", "sprite"},
                        {"rect", {200, 170, 400, 260}},
                        {"properties", {{"_keyImg", "dlg_box"}}}});
    children.push_back(
        {{"name", "txtDlg"},
         {"type", "text"},
         {"rect", {220, 190, 360, 150}},
         {"properties", {{"_keyText", textKey}, {"_sFont", "FONT_GENERAL"}, {"_iAlign", "0"}}}});
    int x = 400 - int(buttons.size()) * 55;
    for (const std::string& button : buttons) {
        children.push_back(
            {{"name", button},
             {"type", "button"},
             {"rect", {x, 370, 100, 40}},
             {"properties",
              {{"_keyImg", "button"}, {"_keyText", button}, {"_sFont", "FONT_GENERAL"}}}});
        x += 110;
    }
    return Json{
        {"name", name}, {"type", "group"}, {"rect", {0, 0, 800, 600}}, {"children", children}}
        .dump();
}

// Names of the game-menu buttons as the compiler reads them (UTF-8).
inline const char* const kLeaveButton = "кнВыход";
inline const char* const kReplayButton = "кнПереигр";
inline const char* const kSettingsButton = "кнНастр";
// The same names as the scenes hold them (code page 1251).
inline const char* const kLeaveName = "\xEA\xED\xC2\xFB\xF5\xEE\xE4";
inline const char* const kReplayName = "\xEA\xED\xCF\xE5\xF0\xE5\xE8\xE3\xF0";
inline const char* const kSettingsName = "\xEA\xED\xCD\xE0\xF1\xF2\xF0";

inline void LevelArchive::AddStandardScenes() {
    AddScene("mnTopGame", R"({
      "name": "mnTopGame", "type": "group", "rect": [0, 0, 800, 600],
      "children": [
        {"name": "sprTop", "type": "sprite", "rect": [0, 0, 800, 30], "properties": [["_keyImg", "panel"]]},
        {"name": "sprListBack", "type": "sprite", "rect": [630, 40, 165, 230],
         "properties": [["_keyImg", "list_back"]]},
        {"name": "raduga", "type": "sprite", "rect": [630, 40, 165, 230],
         "properties": [["_keyImg", "glow"], ["_sModeDraw", "ADD"]]},
        {"name": "btnMenu", "type": "button", "rect": [4, 2, 70, 26],
         "properties": [["_keyImg", "button"], ["_keyText", "menu"], ["_sFont", "FONT_GENERAL"]]},
        {"name": "txtNumLeft", "type": "text", "rect": [80, 4, 130, 24],
         "properties": [["_keyText", "num_left"], ["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]},
        {"name": "progrTime", "type": "progress", "rect": [215, 9, 150, 12],
         "properties": [["_keyImgBack", "bar_back"], ["_keyImg", "bar_fill"], ["_fSpeed", "1"]]},
        {"name": "txtTimeLeft", "type": "text", "rect": [370, 4, 90, 24],
         "properties": [["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]},
        {"name": "btnHint", "type": "button", "rect": [470, 2, 70, 26],
         "properties": [["_keyImg", "button"], ["_keyText", "hint"], ["_sFont", "FONT_GENERAL"]]},
        {"name": "progrHint", "type": "progress", "rect": [545, 12, 60, 8],
         "properties": [["_keyImgBack", "bar_back"], ["_keyImg", "bar_fill"], ["_fSpeed", "1"]]},
        {"name": "btnPurpose", "type": "button", "rect": [720, 2, 76, 26],
         "properties": [["_keyImg", "button"], ["_keyText", "goal"], ["_sFont", "FONT_GENERAL"]]},
        {"name": "txtLine1", "type": "text", "rect": [635, 50, 155, 30],
         "properties": [["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]},
        {"name": "txtLine2", "type": "text", "rect": [635, 90, 155, 30],
         "properties": [["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]},
        {"name": "txtLine3", "type": "text", "rect": [635, 130, 155, 30],
         "properties": [["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]},
        {"name": "txtLine4", "type": "text", "rect": [635, 170, 155, 30],
         "properties": [["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]},
        {"name": "txtLine5", "type": "text", "rect": [635, 210, 155, 30],
         "properties": [["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]},
        {"name": "txtLine6", "type": "text", "rect": [635, 250, 155, 30],
         "properties": [["_sFont", "FONT_GENERAL"], ["_iAlign", "0"]]}
      ]})");
    AddScene("dlgGame", DialogScene("dlgGame", {"btnOk"}));
    AddScene("dlgGameMenu",
             DialogScene("dlgGameMenu", {kLeaveButton, kReplayButton, kSettingsButton, "btnBack"},
                         "menu_title"));
    AddScene("dlgDefeatMenu",
             DialogScene("dlgDefeatMenu", {kLeaveButton, kReplayButton, "btnDefeatBack"},
                         "defeat_title"));
    for (const char* tutor : {"dlgTutHint", "dlgTutPurpose", "dlgTutStay", "dlgTutTime"}) {
        AddScene(tutor, DialogScene(tutor, {"btnOk"}, "tutor"));
    }
    AddScene("dlgOptions", DialogScene("dlgOptions", {"btnOptionsOk"}));

    AddText("num_left", "Left: %d");
    AddText("btnOk", "OK");
    AddText(kLeaveButton, "Leave");
    AddText(kReplayButton, "Replay");
    AddText(kSettingsButton, "Options");
    AddText("btnBack", "Continue");
    AddText("btnDefeatBack", "Close");
    AddText("btnOptionsOk", "OK");
    AddText("menu", "Menu");
    AddText("hint", "Hint");
    AddText("goal", "Goal");
    AddText("article", "Chapter");
    AddText("episode", "Level");
    AddText("last_minut", "Last minute!");
    AddText("hurry_up", "Hurry up!");
    AddText("straf", "Too many wrong clicks!");
    AddText("level_up", "Well done!");
    AddText("congra", "Everything found");
    AddText("no_time", "Time is up");
    AddText("repeat_game", "Try again");
    AddText("menu_title", "Paused");
    AddText("defeat_title", "The time is up");
    AddText("tutor", "Click the objects named in the list");

    AddImage("panel", Solid(800, 30, Argb(220, 40, 30, 60)));
    AddImage("list_back", Solid(165, 230, Argb(170, 20, 20, 40)));
    AddImage("glow", Solid(8, 8, Argb(255, 120, 90, 20)));
    AddImage("dlg_box", {400, 260, 1, 1, [](int x, int y) {
                             const bool edge = x < 4 || y < 4 || x >= 396 || y >= 256;
                             return edge ? Argb(255, 230, 200, 120) : Argb(235, 60, 45, 80);
                         }});
    AddImage("button", {300, 26, 3, 1, [](int x, int y) {
                            const uint32_t cel[3] = {Argb(255, 90, 70, 120),
                                                     Argb(255, 130, 100, 170),
                                                     Argb(255, 60, 40, 90)};
                            const bool edge = y < 2 || y >= 24 || x % 100 < 2 || x % 100 >= 98;
                            return edge ? Argb(255, 230, 200, 120) : cel[x / 100];
                        }});
    AddImage("bar_back", Solid(150, 12, Argb(255, 50, 50, 50)));
    AddImage("bar_fill", Solid(150, 12, Argb(255, 90, 200, 90)));
    AddImage("cross", {32, 32, 1, 1, [](int x, int y) {
                           const bool on = std::abs(x - y) < 3 || std::abs(x + y - 31) < 3;
                           return on ? Argb(255, 255, 40, 40) : 0u;
                       }});
    AddImage("custom_pointer", Disc(16, Argb(255, 255, 255, 255)));
    AddImage("invglow_spot", {80, 60, 1, 1, [](int x, int y) {
                                  const float dx = float(x - 40) / 6.0f, dy = float(y - 30) / 6.0f;
                                  const float d = std::sqrt(dx * dx + dy * dy);
                                  const int a =
                                      d < 1.0f ? 0 : (d > 2.0f ? 245 : int((d - 1.0f) * 245));
                                  return Argb(a, 0, 0, 0);
                              }});
    AddImage("bg", {800, 600, 1, 1, [](int x, int y) {
                        // A sky over a meadow with a few stripes.
                        if (y < 330) {
                            return Argb(255, 90 + y / 6, 140 + y / 8, 220);
                        }
                        const int stripe = ((x / 40 + y / 30) & 1) * 12;
                        return Argb(255, 60 + stripe, 130 + y / 20, 50);
                    }});
}

// A findable object of a level scene as JSON.
inline Json Findable(const std::string& name, int x, int y, const std::string& image,
                     const std::string& textKey, int group = 0, bool vertex = false,
                     int size = 40) {
    Json properties =
        Json::array({Json::array({"_keyImg", image}), Json::array({"_keyText", textKey}),
                     Json::array({"_iGroup", std::to_string(group)})});
    if (vertex) {
        properties.push_back(Json::array({"_iVertex", "1"}));
    }
    return {{"name", name},
            {"type", "findable"},
            {"rect", {x, y, size, size}},
            {"properties", properties}};
}

// A level scene: the background and the given objects under a root with the
// level properties.
inline std::string LevelScene(const std::string& name,
                              const std::vector<std::pair<std::string, std::string>>& properties,
                              const std::vector<Json>& objects) {
    Json children = Json::array();
    children.push_back({{"name", "sprBack"},
                        {"type", "sprite"},
                        {"rect", {0, 0, 800, 600}},
                        {"properties", {{"_keyImg", "bg"}}}});
    for (const Json& object : objects) {
        children.push_back(object);
    }
    Json props = Json::array();
    for (const auto& [key, value] : properties) {
        props.push_back(Json::array({key, value}));
    }
    return Json{{"name", name},
                {"type", "group"},
                {"rect", {0, 0, 800, 600}},
                {"properties", props},
                {"children", children}}
        .dump();
}

// A screen other than the level: records its type and argument and the game
// clock when it was made.
class RecordedScreen : public Widget {
public:
    RecordedScreen(int t, int p) : type(t), param(p), clockAtCreation(GameClock) {}
    int type;
    int param;
    uint32_t clockAtCreation;
};

// The game application of the level tests: an in-memory settings store, the
// level under test built by `makeLevel` for the level screen type, every
// other screen recorded, and sound effects written down.
class LevelTestApp : public GameApp {
public:
    LevelTestApp() { SetSettingsStore(std::make_unique<SettingsStore>()); }
    Widget* CreateScreen(int type, int param, int* typeOut) override {
        *typeOut = type;
        if (type == SCREEN_LEVEL && makeLevel) {
            ++levelsBuilt;
            LevelScreen* level = makeLevel();
            level->BeginLevel();
            return level;
        }
        return new RecordedScreen(type, param);
    }
    void PlaySoundEffect(int id) override { sounds.push_back(id); }
    int SoundCount(int id) const { return int(std::count(sounds.begin(), sounds.end(), id)); }

    std::function<LevelScreen*()> makeLevel;
    std::vector<int> sounds;
    int levelsBuilt = 0;
};

// Runs a level in a headless game application on the virtual clock.
class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock);
        SeedRandom(12345u);
        ClearTypedWords();
        // Distinct sound ids, so the recorded sounds can be told apart.
        int id = 1;
        for (int* sound : {&SOUND_BTN_CLK, &SOUND_DEFEAT, &SOUND_FIND, &SOUND_LEVELUP, &SOUND_MISS,
                           &SOUND_TIMEUP, &SOUND_HINT_FULL, &SOUND_HINT_USE, &SOUND_CARD_FLIP}) {
            *sound = id++;
        }
        if (std::filesystem::exists(kFace)) {
            font = std::make_unique<SysFont>(12, "DejaVu Sans", true);
            bigFont = std::make_unique<SysFont>(30, "DejaVu Sans", true);
            FONT_GENERAL = font.get();
            FONT_TEXT = font.get();
            FONT_STAGE = bigFont.get();
        }
    }
    void TearDown() override {
        StopApp();
        MessageBanner::Instance().Stop();
        MessageBanner::Instance().image = nullptr;
        TheSceneArchive().SetImageLoader(nullptr);
        TheSceneArchive().SetMessageSink(nullptr);
        FONT_GENERAL = FONT_TEXT = FONT_STAGE = nullptr;
        font.reset();
        bigFont.reset();
        display.reset();
        SetClock(nullptr);
    }

    // Opens the archive, creates the application with its fade and shows
    // the level built by `make` as the game's screen switch does.
    void Start(const LevelArchive& archive, std::function<LevelScreen*()> make) {
        archive.Open();
        TheParticleSystem().Init(ParticleSystem::kGameParticles, ParticleSystem::kGameEmitters);
        app = std::make_unique<LevelTestApp>();
        theGame = app.get();
        app->makeLevel = std::move(make);
        app->widgetManager->SetScreenRects(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        app->fade = new CFade();
        app->fade->SetBounds(0, 0, app->width, app->height);
        app->widgetManager->Attach(app->fade);
        app->ShowScreen(SCREEN_LEVEL, -1, 0);
        // The game fades in from black over a new screen.
        CFade::SetLevel(255);
        app->fade->StartFadingIn(SCREEN_LEVEL);
    }

    // Ends the application and closes the archive. Images register with the
    // application: particles and the archive let go of theirs first; objects
    // released later find no entry.
    void StopApp() {
        TheParticleSystem().Clear();
        CloseSceneArchive();
        display.reset();
        app.reset();
    }

    LevelScreen* Level() const { return dynamic_cast<LevelScreen*>(app->GetScreen(SCREEN_LEVEL)); }

    // Fixed-rate updates as the main loop runs them.
    void Step(int updates = 1) {
        for (int i = 0; i < updates; ++i) {
            app->TickWidgets();
            app->FlushDeferredDeletes();
        }
    }
    void Seconds(float s) { Step(int(std::lround(s * 100.0f))); }

    // Clicks a dialog's object by name and waits for its fade-out.
    void ClickDialog(int id, const std::string& objectName) {
        auto* dialog = dynamic_cast<CBaseDialog*>(app->FindDialog(id));
        ASSERT_NE(dialog, nullptr) << "no dialog " << id;
        sObj* object = dialog->Find(objectName);
        ASSERT_NE(object, nullptr) << objectName;
        Step(51); // the fade-in
        Click(int(object->cx), int(object->cy));
    }

    // Runs until the dialog of `id` is open (the goal dialog waits for the
    // fade-in of the screen).
    void WaitForDialog(int id) {
        for (int i = 0; i < 300 && app->FindDialog(id) == nullptr; ++i) {
            Step();
        }
        ASSERT_NE(app->FindDialog(id), nullptr) << "no dialog " << id;
    }

    // Closes the goal dialog (and the tutorial after it) and runs the start
    // delay, so that the level accepts finds.
    void StartPlaying() {
        WaitForDialog(107);
        for (int id : {107, 111}) {
            if (app->FindDialog(id) != nullptr) {
                ClickDialog(id, "btnOk");
                Step(52);
            }
        }
        ASSERT_EQ(Level()->DialogStateValue(), LevelScreen::DialogClosed);
        Seconds(2.0f);
        ASSERT_TRUE(Level()->AcceptsPlay());
    }

    void Click(int x, int y, int code = 1) {
        // A move first, so that the objects under the pointer see it even when
        // the pointer is already there.
        app->widgetManager->PointerMoved(x - 1, y);
        app->widgetManager->PointerMoved(x, y);
        app->widgetManager->PointerPressed(x, y, code);
        app->widgetManager->PointerReleased(x, y, code);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            app->widgetManager->CharTyped(c);
        }
    }

    // Draws the screen and writes it as PNG under the test's temporary
    // folder (or $TOVO_LEVEL_SHOTS when set); returns the file's path.
    std::string Screenshot(const std::string& name) {
        if (!display) {
            display = std::make_unique<SoftwareDisplay>();
            EXPECT_EQ(display->Init(800, 600, true, nullptr), 0);
        }
        ScreenImage* screen = display->GetScreenImage();
        screen->PaintRect(Rect(0, 0, 800, 600), Color::Black, BlendNormal);
        app->widgetManager->screenImage = screen;
        for (Widget* w : app->widgetManager->children) {
            w->Invalidate();
        }
        app->widgetManager->PaintDirty();
        app->widgetManager->screenImage = nullptr;
        const char* folder = std::getenv("TOVO_LEVEL_SHOTS");
        const std::string path =
            (folder != nullptr ? std::string(folder) : ::testing::TempDir()) + "/" + name + ".png";
        std::vector<uint32_t> pixels(800 * 600);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                pixels[size_t(y) * 800 + size_t(x)] = screen->PixelAt(x, y) | 0xFF000000u;
            }
        }
        EXPECT_TRUE(WritePng(path, pixels.data(), 800, 600, 800));
        return path;
    }

    static constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    VirtualClock clock{1000};
    std::unique_ptr<LevelTestApp> app;
    std::unique_ptr<SysFont> font;
    std::unique_ptr<SysFont> bigFont;
    std::unique_ptr<SoftwareDisplay> display;
};

} // namespace Tovo::Test
