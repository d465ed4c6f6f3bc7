/*
 * Renders one scene of a data folder without a window and records what its objects report.
 * Session::Open enters the data folder, opens the scene archive and reads the screen size from the
 * "Main" scene. It then sets up a software display and the widget manager, loads the manifest
 * groups, binds the fonts, and builds the scene as a logging menu or dialog. Update, Move and
 * Click drive the widget manager, SavePng repaints the whole screen and writes it, and PixelAt
 * reads it back. Impl's destructor undoes Open in a fixed order, and RunCommandLine runs Open,
 * updates, clicks, event printing and the PNG save in sequence.
 */
#include "SceneRender.h"

#include "app/ResourceIds.h"
#include "app/TovoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/ScreenImage.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/MessageBox.h"
#include "resources/PakInterface.h"
#include "resources/manager/ResourceManager.h"
#include "scene/CBaseDialog.h"
#include "scene/CBaseMenu.h"
#include "scene/SceneArchive.h"
#include "scene/sObjSprite.h"
#include "widgets/WidgetManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tovo::SceneRender {

namespace {

using EventLog = std::vector<std::string>;

// Screens and dialogs that write down the events of their objects.
class LoggingMenu : public CBaseMenu {
public:
    // Both logging classes keep a reference to the event list owned by Session::Impl, so that list
    // must outlive them; each override turns one callback into one text line.
    LoggingMenu(const std::string& name, EventLog& log) : CBaseMenu(name), events(log) {}
    void OnClick(std::string n) override { events.push_back("OnClick " + n); }
    void OnCheck(std::string n, bool c) override {
        events.push_back("OnCheck " + n + (c ? " 1" : " 0"));
    }
    void OnValue(std::string n, float v) override {
        // std::to_string prints six decimals, so a value of 0.5 is logged as "OnValue <n>
        // 0.500000".
        events.push_back("OnValue " + n + " " + std::to_string(v));
    }
    void OnSelect(std::string n, std::string t) override {
        events.push_back("OnSelect " + n + " " + t);
    }
    void OnItemEvent(std::string n, int i) override {
        events.push_back("OnItemEvent " + n + " " + std::to_string(i));
    }
    EventLog& events;
};

// Of its overrides, only OnClick also calls the base class after logging, so a dialog click keeps
// the base dialog's own handling.
class LoggingDialog : public CBaseDialog {
public:
    LoggingDialog(const std::string& name, EventLog& log)
        : CBaseDialog(name, 0, nullptr), events(log) {}
    void OnClick(std::string n) override {
        events.push_back("OnClick " + n);
        CBaseDialog::OnClick(n);
    }
    void OnCheck(std::string n, bool c) override {
        events.push_back("OnCheck " + n + (c ? " 1" : " 0"));
    }
    void OnValue(std::string n, float v) override {
        events.push_back("OnValue " + n + " " + std::to_string(v));
    }
    void OnSelect(std::string n, std::string t) override {
        events.push_back("OnSelect " + n + " " + t);
    }
    // The renderer keeps the dialog on screen after its fade-out.
    void OnFadeOutDone(std::string n) override { events.push_back("OnFadeOutDone " + n); }
    EventLog& events;
};

// Pairs a font id with the global pointer it fills; kFonts drives both the binding in Open and the
// clearing in Impl's destructor.
struct FontBinding {
    const char* name;
    Font** variable;
};

const FontBinding kFonts[] = {
    {"FONT_GENERAL", &FONT_GENERAL}, {"FONT_GENERAL_BLACK", &FONT_GENERAL_BLACK},
    {"FONT_STAGE", &FONT_STAGE},     {"FONT_TUTORIAL", &FONT_TUTORIAL},
    {"FONT_TEXT", &FONT_TEXT},
};

} // namespace

// Impl owns the application and the display; menu is held here only for screens, since a dialog is
// left to the application.
struct Session::Impl {
    std::unique_ptr<TovoAppBase> app;
    std::unique_ptr<SoftwareDisplay> display = std::make_unique<SoftwareDisplay>();
    CBaseMenu* menu = nullptr;
    bool archiveOpen = false;
    EventLog events;

    // The menu leaves the widget manager before it is deleted, so the manager keeps no pointer to
    // a destroyed widget.
    ~Impl() {
        if (menu != nullptr && app) {
            app->widgetManager->Detach(menu);
            delete menu;
        }
        // Images register with the application: the archive closes first.
        if (archiveOpen) {
            CloseSceneArchive();
        }
        // The font globals are cleared before app.reset() so none of them outlives the session.
        for (const FontBinding& f : kFonts) {
            *f.variable = nullptr;
        }
        if (app) {
            // The screen image comes from the display, which is destroyed on the next line, so the
            // manager's pointer to it is dropped first.
            app->widgetManager->screenImage = nullptr;
        }
        display.reset();
        app.reset();
    }
};

Session::Session() : impl(std::make_unique<Impl>()) {}

Session::~Session() = default;

const std::vector<std::string>& Session::Events() const {
    return impl->events;
}

bool Session::Open(const std::filesystem::path& dataFolder, const std::string& sceneName,
                   std::string& error) {
    std::error_code ec;
    // This changes the process-wide working folder, and the archive and "data/data.xml" paths
    // resolve against it, which is why RunCommandLine makes the output path absolute first.
    std::filesystem::current_path(dataFolder, ec);
    if (ec) {
        error = "cannot enter " + dataFolder.string() + ": " + ec.message();
        return false;
    }
    impl->app = std::make_unique<TovoAppBase>();
    SetMessageBoxesSilent(true);
    TovoAppBase& app = *impl->app;

    if (!OpenSceneArchive()) {
        error = "cannot open the scene archive: " + TheSceneArchive().LastError();
        return false;
    }
    // Set only after a successful open, so the destructor closes the archive only when it was
    // opened, including after a later failure in Open.
    impl->archiveOpen = true;
    {
        // If "Main" loads and its first object is an sObjMain with positive xRes and yRes, those
        // replace the 800 x 600 defaults; xRes 1024 with yRes 0 keeps 800 x 600. FreeScene runs
        // whether or not the load succeeded.
        Scene main;
        if (LoadScene("Main", main)) {
            if (auto* settings = dynamic_cast<sObjMain*>(main.front().get())) {
                if (settings->xRes > 0 && settings->yRes > 0) {
                    width = settings->xRes;
                    height = settings->yRes;
                }
            }
        }
        FreeScene(main);
    }
    // Checked before the display is made, so a missing scene costs no screen setup.
    if (!SceneExists(sceneName)) {
        error = "the archive has no scene \"" + sceneName + "\"";
        return false;
    }
    app.width = width;
    app.height = height;
    // A non-zero result from Init counts as failure.
    if (impl->display->Init(width, height, true, nullptr) != 0) {
        error =
            "cannot make a " + std::to_string(width) + " x " + std::to_string(height) + " screen";
        return false;
    }
    ScreenImage* screen = impl->display->GetScreenImage();
    screen->PaintRect(Rect(0, 0, width, height), Color::Black, BlendNormal);
    app.widgetManager->screenImage = screen;
    app.widgetManager->SetScreenRects(Rect(0, 0, width, height), Rect(0, 0, width, height));

    // Fonts and other resources, as far as they exist.
    ResourceManager& resources = *app.resourceManager;
    // A missing manifest or group only adds a warning; the run continues with whatever resources
    // did load.
    if (!resources.ParseManifest("data/data.xml")) {
        warnings.push_back("no resources: " + resources.ErrorText());
    } else {
        for (const char* group : {"Loading", "Game"}) {
            if (!resources.LoadGroup(group)) {
                warnings.push_back(std::string("group ") + group + ": " + resources.ErrorText());
            }
        }
    }
    // Each global is set from the resource manager whatever the loads above gave.
    for (const FontBinding& f : kFonts) {
        *f.variable = resources.FindFont(f.name);
    }

    // A listed scene that cannot be read leaves the screen without objects;
    // that is reported with the reader's message, not drawn as black.
    bool loaded = false;
    // rfind with position 0 is a starts-with test: "dlgOptions" becomes a dialog, "Title" becomes
    // a screen.
    if (sceneName.rfind("dlg", 0) == 0) {
        auto* dialog = new LoggingDialog(sceneName, impl->events);
        // An empty scene after construction means the reader could not load it.
        loaded = !dialog->scene.empty();
        dialog->Show(); // registered with (and owned by) the application
    } else {
        // Kept in Impl so the destructor can detach and delete it; it fills the screen and gets
        // focus so pointer input reaches it.
        impl->menu = new LoggingMenu(sceneName, impl->events);
        loaded = !impl->menu->scene.empty();
        impl->menu->SetBounds(0, 0, width, height);
        app.widgetManager->Attach(impl->menu);
        app.widgetManager->FocusWidget(impl->menu);
    }
    // On failure the menu or dialog already created stays in place and is cleaned up with the
    // session.
    if (!loaded) {
        error = "cannot load the scene: " + TheSceneArchive().LastError();
        return false;
    }
    return true;
}

// Does nothing before Open has created the application; count 0 or below runs no ticks.
void Session::Update(int count) {
    if (!impl->app) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        impl->app->widgetManager->TickFrame();
    }
}

void Session::Move(int x, int y) {
    if (impl->app) {
        impl->app->widgetManager->PointerMoved(x, y);
    }
}

// A click is a move followed by a press and release of button 1 at one point, so hover state is
// current before the press.
void Session::Click(int x, int y) {
    if (!impl->app) {
        return;
    }
    WidgetManager& widgets = *impl->app->widgetManager;
    widgets.PointerMoved(x, y);
    widgets.PointerPressed(x, y, 1);
    widgets.PointerReleased(x, y, 1);
}

// Clearing to black and invalidating everything makes each PNG a full redraw rather than paint
// layered over the previous frame.
bool Session::SavePng(const std::string& path, std::string& error) {
    if (!impl->app) {
        error = "no scene is open";
        return false;
    }
    ScreenImage* screen = impl->display->GetScreenImage();
    screen->PaintRect(Rect(0, 0, width, height), Color::Black, BlendNormal);
    impl->app->widgetManager->InvalidateAll();
    impl->app->widgetManager->PaintDirty();
    return impl->display->SaveScreenshotPng(path, &error);
}

// Returns 0 outside the screen or before a screen exists; an opaque black pixel reads 0xFF000000,
// so 0 is distinguishable from it.
uint32_t Session::PixelAt(int x, int y) const {
    ScreenImage* screen = impl->display->GetScreenImage();
    if (screen == nullptr || x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    return screen->PixelAt(x, y);
}

// Exit codes: 0 for help or success, 2 for usage errors, 1 when opening or saving fails.
int RunCommandLine(int argc, char** argv) {
    const char* usage =
        "Usage: scenerender <data-folder> <scene-name> <output.png> [--updates N] "
        "[--click X,Y]...\n"
        "Loads the scene archive (data/data.dtm, data/data.dtt) and the manifest\n"
        "(data/data.xml, groups \"Loading\" and \"Game\" as far as they exist) of the data\n"
        "folder, shows the scene in a screen (a dialog for names starting with \"dlg\"),\n"
        "runs N updates (default 1), clicks where asked, prints the events of the scene's\n"
        "objects and writes the screen as PNG.\n";
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    int updates = 1;
    std::vector<std::pair<int, int>> clicks;
    // Options start after the three positional arguments; a flag with no value left falls into the
    // usage branch, and a non-numeric --updates value gives 0 through atoi.
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--updates" && i + 1 < argc) {
            updates = std::atoi(argv[++i]);
        } else if (arg == "--click" && i + 1 < argc) {
            int x = 0, y = 0;
            if (std::sscanf(argv[++i], "%d,%d", &x, &y) != 2) {
                std::fprintf(stderr, "scenerender: --click needs X,Y\n");
                return 2;
            }
            clicks.emplace_back(x, y);
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // The output path is taken before the data folder becomes current.
    const std::filesystem::path output = std::filesystem::absolute(argv[3]);
    Session session;
    std::string error;
    if (!session.Open(argv[1], argv[2], error)) {
        std::fprintf(stderr, "scenerender: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& warning : session.Warnings()) {
        std::fprintf(stderr, "scenerender: warning: %s\n", warning.c_str());
    }
    // Each click is followed by one update so its effects run before the next click; events are
    // printed only after all clicks.
    session.Update(updates);
    for (const auto& [x, y] : clicks) {
        session.Click(x, y);
        session.Update(1);
    }
    for (const std::string& event : session.Events()) {
        std::printf("%s\n", event.c_str());
    }
    if (!session.SavePng(output.string(), error)) {
        std::fprintf(stderr, "scenerender: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace Tovo::SceneRender
