/*
 * Builds a whole game data folder for the screen tests from code. TestScenes describes each scene
 * as JSON through the Obj, Root, Button and Text helpers. MakeGameDataFolder hands those scenes,
 * an image table and a text table to SceneCompiler, then writes the archive pair, the images, two
 * splash screens, a font, a WAV file and an XML manifest. TestGameOptions chooses the first
 * chapter's level count, an optional story dialog and the greeting texts. Compilation and font
 * failures come back as an error string, and the function stops at the first one.
 */
#pragma once

// A small game data folder made for the screen tests: a scene archive
// compiled from JSON sources (every screen and dialog the start-up, the menus
// and the map use), its images, one bitmap font bound to every FONT_* id, a
// click sound bound to every SOUND_* id, and the manifest.

#include "FontBuilder.h"
#include "SceneSources.h"
#include "support/SceneJson.h"

#include "resources/ImageLoader.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Tovo::Test {

using SceneCompiler::Json;

// The TrueType face that MakeGameDataFolder builds the bitmap font from.
inline const char kTestFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The level menus' button names: "кнВыход", "кнПереигр", "кнНастр" (UTF-8
// here; the archive holds them in code page 1251).
inline const std::string kTestLeave = "\xD0\xBA\xD0\xBD\xD0\x92\xD1\x8B\xD1\x85\xD0\xBE\xD0\xB4";
inline const std::string kTestReplay =
    "\xD0\xBA\xD0\xBD\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB8\xD0\xB3\xD1\x80";
inline const std::string kTestSettings = "\xD0\xBA\xD0\xBD\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80";
// The same names in code page 1251, as the game compares them.
inline const std::string kLeave1251 = "\xEA\xED\xC2\xFB\xF5\xEE\xE4";
inline const std::string kReplay1251 = "\xEA\xED\xCF\xE5\xF0\xE5\xE8\xE3\xF0";

// Every button is 40 pixels high, uses the image key "button" and FONT_GENERAL, and is 160 pixels
// wide unless w says otherwise.
inline Json Button(const std::string& name, int x, int y, const std::string& textKey, int w = 160) {
    return Obj(name, "button", {x, y, w, 40},
               {{"_keyImg", "button"}, {"_keyText", textKey}, {"_sFont", "FONT_GENERAL"}});
}

// Text objects are 40 pixels high; the alignment is stored as its decimal string in _iAlign.
inline Json Text(const std::string& name, int x, int y, int w, const std::string& textKey,
                 int align = 0) {
    return Obj(
        name, "text", {x, y, w, 40},
        {{"_keyText", textKey}, {"_sFont", "FONT_GENERAL"}, {"_iAlign", std::to_string(align)}});
}

// Puts a background sprite ahead of the children: for a dialog, a 400 by 360 "panel" at (200,
// 120); otherwise an 800 by 600 "background". Either way the enclosing group spans the whole 800
// by 600 screen.
inline Json Root(const std::string& name, std::vector<Json> children, bool dialog = false) {
    std::vector<Json> all;
    all.push_back(
        Obj("bg", "sprite",
            dialog ? std::array<int, 4>{200, 120, 400, 360} : std::array<int, 4>{0, 0, 800, 600},
            {{"_keyImg", dialog ? "panel" : "background"}}));
    // children is a by-value copy, so its elements are moved rather than copied.
    for (auto& c : children) {
        all.push_back(std::move(c));
    }
    return Obj(name, "group", {0, 0, 800, 600}, {}, all);
}

// What a test may change in the test game.
struct TestGameOptions {
    // Levels of the first location (the second has one).
    int firstChapterLevels = 2;
    // A story page scene "dlgStory" (the map then opens it once per chapter).
    bool storyPages = false;
    // The main menu's greeting, and the one for a player who has won nothing
    // yet (none when empty).
    std::string welcome = "Welcome,";
    std::string welcomeNew;
};

// The scenes of the test game: two locations, the first with two levels (or
// options.firstChapterLevels) and the second with one.
inline std::vector<Json> TestScenes(const TestGameOptions& options = {}) {
    // "ОконРежим" and "своиКурсоры" (UTF-8 here, code page 1251 in the archive).
    const std::string windowMode = "\xD0\x9E\xD0\xBA\xD0\xBE\xD0\xBD\xD0\xA0\xD0\xB5\xD0\xB6\xD0"
                                   "\xB8\xD0\xBC";
    const std::string ownCursors = "\xD1\x81\xD0\xB2\xD0\xBE\xD0\xB8\xD0\x9A\xD1\x83\xD1\x80\xD1"
                                   "\x81\xD0\xBE\xD1\x80\xD1\x8B";
    std::vector<Json> scenes;
    // The settings object has a zero-sized rectangle. _iNumLev1 follows the options, but the level
    // scenes built below are always Level11, Level12 and Level21.
    scenes.push_back(Obj("Main", "main", {0, 0, 0, 0},
                         {{"_sNameGame", "Tovo Screens Test"},
                          {"_sCompany", "Tovo"},
                          {"_sVersion", "1.0"},
                          {"_sPathData", "data"},
                          {"_iXRes", "800"},
                          {"_iYRes", "600"},
                          {"_iNumLocations", "2"},
                          {"_iNumLev1", std::to_string(options.firstChapterLevels)},
                          {"_iNumLev2", "1"}}));
    // The full-screen logo sprite is the last child, after the bar, the text and the button.
    scenes.push_back(Root(
        "mnLoading",
        {Obj("loadingBar", "progress", {200, 500, 400, 30},
             {{"_keyImgBack", "barBack"}, {"_keyImg", "barFill"}, {"_fSpeed", "0.05"}}),
         Text("txtLoading", 200, 460, 400, "loading"), Button("btnClickHere", 320, 540, "click"),
         Obj("logo_izdatel", "sprite", {0, 0, 800, 600}, {{"_keyImg", "logo"}})}));
    scenes.push_back(
        Root("mnMainMenu",
             {Text("welcome", 200, 60, 400, "welcome"), Button("btnWelcome", 320, 110, "change"),
              Button("btnStart", 320, 200, "start"), Button("btnOptions", 320, 260, "options"),
              Button("btnCredits", 320, 320, "credits"), Button("btnExit", 320, 380, "exit"),
              Button("btnVellora", 320, 440, "web")}));
    // The two stage check boxes share one rectangle inside the slide bar's area, and so do the two
    // hero sprites. The colour in _colObj is given in decimal.
    scenes.push_back(
        Root("mnMapMenu",
             {Obj("slideName", "slidebar", {100, 40, 600, 200},
                  {{"_iGap", "20"}, {"_fDamp", "0.9"}, {"_fVelSlide", "20"}}),
              Obj("1stage", "check", {100, 40, 260, 200}, {{"_keyImg", "stageLocked"}}),
              Obj("2stage", "check", {100, 40, 260, 200}, {{"_keyImg", "stageLocked"}}),
              Obj("progressBar", "progress", {100, 250, 600, 20},
                  {{"_keyImgBack", "barBack"},
                   {"_keyImg", "barFill"},
                   {"_keyImgCenter", "marker"},
                   {"_fSpeed", "1"}}),
              Button("btnLeft", 40, 120, "left", 50),
              Button("btnRight", 710, 120, "right", 50),
              Button("btnLev1", 100, 290, "lev1", 80),
              Button("btnLev2", 200, 290, "lev2", 80),
              Button("btnLev3", 300, 290, "lev3", 80),
              Button("btnLev4", 400, 290, "lev4", 80),
              Obj("sprDynPicOld", "sprite", {560, 340, 160, 160}, {{"_keyImg", "heroNone"}}),
              Obj("sprDynPic", "sprite", {560, 340, 160, 160}, {{"_keyImg", "heroNone"}}),
              Obj("txtDyn", "text", {60, 340, 480, 60},
                  {{"_sFont", "FONT_GENERAL"}, {"_iAlign", "0"}, {"_colObj", "16776960"}}),
              Text("txtGlava", 60, 410, 240, ""),
              Text("txtEpisode", 300, 410, 240, ""),
              Text("txtGlava2", 60, 440, 240, ""),
              Text("txtEpisode2", 300, 440, 240, ""),
              Text("txtBest", 60, 470, 100, "best_time"),
              Text("txtTime2", 160, 470, 140, ""),
              Text("txtName2", 300, 470, 240, ""),
              Text("txtGlava1", 60, 500, 240, ""),
              Text("txtEpisode1", 300, 500, 240, ""),
              Text("txtTime1", 60, 530, 240, ""),
              Text("txtName1", 300, 530, 240, ""),
              Button("btnMenu", 40, 550, "menu"),
              Button("btnContinue", 600, 550, "continue")}));
    scenes.push_back(
        Root("mnWin", {Text("txtWin", 100, 200, 600, "won"), Button("btnMenu", 320, 500, "menu")}));
    // The list box takes three colours in decimal: normal, selected and pressed.
    scenes.push_back(
        Root("dlgPlayer",
             {Text("txtTitle", 220, 130, 360, "players"),
              Obj("listPlayers", "listbox", {240, 180, 320, 180},
                  {{"_sFont", "FONT_GENERAL"},
                   {"_colObjNorm", "16777215"},
                   {"_colObjSel", "65535"},
                   {"_colObjPress", "16776960"}}),
              Button("btnUp", 570, 180, "up", 30), Button("btnDown", 570, 330, "down", 30),
              Button("btnCreate", 220, 380, "create", 110),
              Button("btnDelete", 345, 380, "delete", 110), Button("btnOk", 470, 380, "ok", 110)},
             true));
    // The edit box gets its character limit through _intNumChar.
    scenes.push_back(Root("dlgName",
                          {Text("txtTitle", 220, 150, 360, "enterName"),
                           Obj("editBox", "editbox", {240, 220, 320, 40},
                               {{"_sFont", "FONT_GENERAL"}, {"_intNumChar", "19"}}),
                           Button("btnYes", 320, 380, "ok")},
                          true));
    scenes.push_back(Root("dlgDelete",
                          {Text("txtTitle", 220, 150, 360, "sure"),
                           Button("btnYes", 230, 380, "yes"), Button("btnNo", 410, 380, "no")},
                          true));
    scenes.push_back(
        Root("dlgDublicate",
             {Text("txtTitle", 220, 200, 360, "taken"), Button("btnOk", 320, 380, "ok")}, true));
    // The two check boxes are named by the strings declared above; their labels use alignment 2.
    scenes.push_back(
        Root("dlgOptions",
             {Text("txtSound", 220, 150, 120, "sound"),
              Obj("progSound", "progress", {350, 150, 220, 24},
                  {{"_keyImgBack", "barBack"},
                   {"_keyImg", "barFill"},
                   {"_keyImgCenter", "marker"},
                   {"_fSpeed", "1"}}),
              Text("txtMusic", 220, 200, 120, "music"),
              Obj("progMusic", "progress", {350, 200, 220, 24},
                  {{"_keyImgBack", "barBack"},
                   {"_keyImg", "barFill"},
                   {"_keyImgCenter", "marker"},
                   {"_fSpeed", "1"}}),
              Obj(windowMode, "check", {240, 260, 32, 32}, {{"_keyImg", "check"}}),
              Text("txtWindow", 280, 260, 280, "fullscreen", 2),
              Obj(ownCursors, "check", {240, 310, 32, 32}, {{"_keyImg", "check"}}),
              Text("txtCursors", 280, 310, 280, "cursors", 2), Button("btnOk", 320, 400, "ok")},
             true));
    scenes.push_back(Root("dlgExit",
                          {Text("txtTitle", 220, 200, 360, "quit"),
                           Button("btnYes", 230, 380, "yes"), Button("btnNo", 410, 380, "no")},
                          true));
    // The level screens: three small hidden-object levels with one object
    // each, the top panel and the level dialogs.
    for (const char* level : {"Level11", "Level12", "Level21"}) {
        // Each level is a full-screen group with a five-minute limit, a task text and a single
        // findable object using the "ball" image, at (300, 300).
        scenes.push_back(
            Obj(level, "group", {0, 0, 800, 600}, {{"_iMinut", "5"}, {"_keyText", "task"}},
                {Obj("sprBack", "sprite", {0, 0, 800, 600}, {{"_keyImg", "background"}}),
                 Obj("obj1", "findable", {300, 300, 40, 40},
                     {{"_keyImg", "ball"}, {"_keyText", "thing"}, {"_iGroup", "0"}})}));
    }
    // Built directly with Obj rather than Root, so this panel has no background sprite beneath its
    // children.
    scenes.push_back(
        Obj("mnTopGame", "group", {0, 0, 800, 600}, {},
            {Obj("sprTop", "sprite", {0, 0, 800, 30}, {{"_keyImg", "panel"}}),
             Button("btnMenu", 4, 2, "menu", 70), Text("txtNumLeft", 80, 4, 130, ""),
             Obj("progrTime", "progress", {215, 9, 150, 12},
                 {{"_keyImgBack", "barBack"}, {"_keyImg", "barFill"}}),
             Text("txtTimeLeft", 370, 4, 90, ""), Button("btnHint", 470, 2, "hint", 70),
             Obj("progrHint", "progress", {545, 12, 60, 8},
                 {{"_keyImgBack", "barBack"}, {"_keyImg", "barFill"}}),
             Button("btnPurpose", 720, 2, "goal", 76), Text("txtLine1", 635, 50, 155, ""),
             Text("txtLine2", 635, 90, 155, ""), Text("txtLine3", 635, 130, 155, ""),
             Text("txtLine4", 635, 170, 155, ""), Text("txtLine5", 635, 210, 155, ""),
             Text("txtLine6", 635, 250, 155, "")}));
    scenes.push_back(Root(
        "dlgGame", {Text("txtDlg", 220, 200, 360, ""), Button("btnOk", 320, 400, "ok")}, true));
    // The four tutorial dialogs share one layout and differ only in their scene names.
    for (const char* tutor : {"dlgTutHint", "dlgTutPurpose", "dlgTutStay", "dlgTutTime"}) {
        scenes.push_back(
            Root(tutor, {Text("txtTutor", 220, 200, 360, "tutor"), Button("btnOk", 320, 400, "ok")},
                 true));
    }
    // The button names come from the constants at the top, so tests can refer to the same names.
    scenes.push_back(
        Root("dlgGameMenu",
             {Button(kTestLeave, 320, 200, "leave"), Button(kTestReplay, 320, 260, "replay"),
              Button(kTestSettings, 320, 320, "options"), Button("btnBack", 320, 380, "continue")},
             true));
    scenes.push_back(
        Root("dlgDefeatMenu",
             {Text("txtTitle", 220, 150, 360, "defeat"), Button(kTestLeave, 320, 260, "leave"),
              Button(kTestReplay, 320, 320, "replay")},
             true));
    scenes.push_back(Root(
        "dlgCredits",
        {Text("txtTitle", 220, 200, 360, "creditsText"), Button("btnOk", 320, 400, "ok")}, true));
    // Added only when storyPages is set. Its sprite reuses the "1stage" image key.
    if (options.storyPages) {
        scenes.push_back(
            Root("dlgStory",
                 {Text("txtTitle", 220, 130, 360, ""),
                  Obj("sprStory", "sprite", {240, 180, 320, 160}, {{"_keyImg", "1stage"}}),
                  Text("txtStory", 220, 350, 360, ""), Button("btnOk", 320, 400, "ok")},
                 true));
    }
    return scenes;
}

// Fills a row-major buffer from pixel and writes it with a stride of w. The result of WritePng is
// dropped.
inline void WriteTestImage(const std::filesystem::path& path, int w, int h,
                           const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
        }
    }
    WritePng(path.string(), pixels.data(), w, h, w);
}

// Writes the bytes as they are; stream errors are not reported.
inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A short 16-bit mono WAV tone.
inline std::vector<uint8_t> TestWav() {
    // 441 samples at 44100 Hz last 10 ms.
    const int samples = 441;
    std::vector<uint8_t> b;
    // Appends v in little-endian byte order, as WAV requires.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after its own field: 36 header bytes plus 882 data bytes,
    // 918 in all.
    u32(36 + samples * 2);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A 16-byte fmt chunk: PCM format 1, one channel, 44100 Hz, a byte rate of 44100 × 2, a block
    // align of 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(samples * 2);
    // A square wave with a period of 100 samples, 50 at +3000 and then 50 at −3000. The
    // int16_t-to-uint16_t cast keeps the two's-complement bits.
    for (int i = 0; i < samples; ++i)
        u16(uint16_t(int16_t((i % 100) < 50 ? 3000 : -3000)));
    return b;
}

// Writes the whole data folder; returns an error text, empty on success.
inline std::string MakeGameDataFolder(const std::filesystem::path& folder,
                                      const TestGameOptions& options = {}) {
    namespace fs = std::filesystem;
    // data/effect is created but nothing is written into it.
    for (const char* sub : {"data/img", "data/fonts", "data/splash", "data/sound", "data/effect"}) {
        fs::create_directories(folder / sub);
    }
    SceneCompiler::Sources sources;
    Json entries = Json::array();
    // Each scene goes to scenes/N.json, where N is its position, and the entries keep the same
    // order; the third scene, for example, becomes scenes/2.json. Each scene must carry a "name"
    // field.
    for (const Json& scene : TestScenes(options)) {
        const std::string name = scene["name"];
        const std::string file = "scenes/" + std::to_string(entries.size()) + ".json";
        entries.push_back({{"name", name}, {"file", file}});
        sources.files[file] = scene;
    }
    sources.files["archive.json"] = {{"header", {0, 0, 0}}, {"entries", entries}};
    // Each row gives the image key, the file stem, the size and the fill colour. Each image is
    // written as a solid fill with a 2-pixel white border, and its record path uses backslash
    // separators.
    const std::vector<std::tuple<std::string, std::string, int, int, uint32_t>> images = {
        {"background", "background", 800, 600, 0xFF203050u},
        {"panel", "panel", 400, 360, 0xFF605030u},
        {"button", "button", 160, 40, 0xFF8090A0u},
        {"logo", "logo", 800, 600, 0xFFFFFFFFu},
        {"barBack", "bar_back", 400, 30, 0xFF303030u},
        {"barFill", "bar_fill", 400, 30, 0xFF20E020u},
        {"marker", "marker", 12, 30, 0xFFFF4040u},
        {"check", "check", 32, 32, 0xFFE0E0E0u},
        {"stageLocked", "stage_locked", 260, 200, 0xFF505050u},
        {"1stage", "stage1", 260, 200, 0xFF40A040u},
        {"2stage", "stage2", 260, 200, 0xFF4040C0u},
        {"heroNone", "hero_none", 160, 160, 0xFF000000u},
        {"hero_10", "hero_10", 160, 160, 0xFFC08040u},
        {"hero_11", "hero_11", 160, 160, 0xFF80C040u},
        {"hero_20", "hero_20", 160, 160, 0xFF4080C0u},
        {"cust_cursor", "cursor", 16, 16, 0xFFFFFF00u},
        {"ball", "ball", 40, 40, 0xFFE04040u},
    };
    Json records = Json::array();
    for (const auto& [key, file, w, h, colour] : images) {
        records.push_back({{"key", key},
                           {"path", "data\\img\\" + file + ".png"},
                           {"preload", "0"},
                           {"column", "1"},
                           {"row", "1"}});
        const uint32_t c = colour;
        WriteTestImage(folder / "data/img" / (file + ".png"), w, h, [c, w, h](int x, int y) {
            const bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            return border ? 0xFFFFFFFFu : c;
        });
    }
    sources.files["images.json"] = {{"records", records}};
    // The welcome text comes from options.welcome, and the other texts are fixed.
    sources.files["texts.json"] = {{"header", {0, 0}},
                                   {"texts",
                                    {{"loading", "Loading..."},
                                     {"click", "Click here"},
                                     {"welcome", options.welcome},
                                     {"change", "Change player"},
                                     {"start", "Play"},
                                     {"options", "Options"},
                                     {"credits", "Credits"},
                                     {"exit", "Exit"},
                                     {"web", "Website"},
                                     {"left", "<"},
                                     {"right", ">"},
                                     {"lev1", "1"},
                                     {"lev2", "2"},
                                     {"lev3", "3"},
                                     {"lev4", "4"},
                                     {"menu", "Menu"},
                                     {"continue", "Continue"},
                                     {"won", "The whole story is told!"},
                                     {"players", "Players"},
                                     {"up", "^"},
                                     {"down", "v"},
                                     {"create", "New"},
                                     {"delete", "Delete"},
                                     {"ok", "OK"},
                                     {"enterName", "Your name:"},
                                     {"sure", "Delete this player?"},
                                     {"yes", "Yes"},
                                     {"no", "No"},
                                     {"taken", "That name is taken"},
                                     {"sound", "Sound"},
                                     {"music", "Music"},
                                     {"fullscreen", "Full screen"},
                                     {"cursors", "Game cursors"},
                                     {"quit", "Quit the game?"},
                                     {"creditsText", "Made by the Tovo team"},
                                     {"article", "Chapter"},
                                     {"episode", "Level"},
                                     {"no_record", "---"},
                                     {"best_time", "Best:"},
                                     {"best_time_relaxed", "Relaxed best:"},
                                     {"txtLev10", "The old mill"},
                                     {"txtLev11", "The bridge"},
                                     {"txtLev20", "The tower"},
                                     {"task", "Find the red ball"},
                                     {"thing", "Red ball"},
                                     {"hint", "Hint"},
                                     {"goal", "Goal"},
                                     {"leave", "Leave"},
                                     {"replay", "Play again"},
                                     {"defeat", "The time is up"},
                                     {"tutor", "Click the objects named in the list"},
                                     {"chapter1", "The mill"},
                                     {"chapter2", "The river"},
                                     {"story1", "Tovo: the mill first!"},
                                     {"story2", "Tovo: on to the river!"}}}};
    // welcome_new is present only when the option is non-empty; otherwise the table has no such
    // key.
    if (!options.welcomeNew.empty()) {
        sources.files["texts.json"]["texts"]["welcome_new"] = options.welcomeNew;
    }
    // Compile reports bad sources by throwing. The message is returned with a prefix, and nothing
    // after this point is written.
    try {
        const auto binary = SceneCompiler::Compile(sources);
        WriteFile(folder / "data/data.dtm", binary.archive);
        WriteFile(folder / "data/data.dtt", binary.texts);
    } catch (const std::exception& e) {
        return std::string("scene sources: ") + e.what();
    }

    // Two full-screen splash images, one split into left and right halves and the other into top
    // and bottom halves.
    WriteTestImage(folder / "data/splash/splash1.png", 800, 600,
                   [](int x, int) { return x < 400 ? 0xFFC04040u : 0xFFE08080u; });
    WriteTestImage(folder / "data/splash/splash2.png", 800, 600,
                   [](int, int y) { return y < 300 ? 0xFF4040C0u : 0xFF8080E0u; });

    FontBuilder::Options fontOptions;
    fontOptions.fontFile = kTestFace;
    fontOptions.pixelSize = 20;
    FontBuilder::BuiltFont font;
    std::string error;
    // WritePng runs only after Build succeeds, and error holds the message from whichever step
    // failed.
    if (!FontBuilder::Build(fontOptions, font, error) ||
        !FontBuilder::WritePng((folder / "data/fonts/general.png").string(), font, error)) {
        return "font: " + error;
    }
    std::ofstream(folder / "data/fonts/general.txt", std::ios::binary)
        << FontBuilder::Descriptor(font, "general.png");
    WriteFile(folder / "data/sound/click.wav", TestWav());

    // The manifest has two resource groups. "Loading" binds five FONT_ ids to the same font
    // descriptor. "Game" binds nine SOUND_ ids to the one click file, named without its extension
    // under data/sound/.
    std::ofstream manifest(folder / "data/data.xml", std::ios::binary);
    manifest << "<ResourceManifest>\n<Resources id=\"Loading\">\n"
                "  <SetDefaults path=\"data/fonts/\" idprefix=\"FONT_\"/>\n";
    for (const char* id : {"GENERAL", "GENERAL_BLACK", "STAGE", "TUTORIAL", "TEXT"}) {
        manifest << "  <Font id=\"" << id << "\" path=\"general.txt\"/>\n";
    }
    manifest << "</Resources>\n<Resources id=\"Game\">\n"
                "  <SetDefaults path=\"data/sound/\" idprefix=\"SOUND_\"/>\n";
    for (const char* id : {"BTN_CLK", "CARD_FLIP", "DEFEAT", "FIND", "HINT_FULL", "HINT_USE",
                           "LEVELUP", "MISS", "TIMEUP"}) {
        manifest << "  <Sound id=\"" << id << "\" path=\"click\"/>\n";
    }
    manifest << "</Resources>\n</ResourceManifest>\n";
    // An empty string means the folder was written.
    return {};
}

} // namespace Tovo::Test
