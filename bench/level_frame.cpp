// A real level frame of the demo game: the application started headless on
// the built demo data (TOVO_BENCH_DEMO_DIR, the build's demo folder), a level
// shown the way the game shows it (behind the fade, the goal dialog closed),
// a few hundred updates run so that the ambient animation moves, objects
// found so that their flights are under way, and particle effects spawned
// until about 500 particles live. Then one frame is timed:
// - full: the whole widget tree drawn into the 800 x 600 screen image with
//   everything dirty (the worst case);
// - typical: one update and the redraw of what it made dirty, as the main
//   loop does it.
#include "app/GameApp.h"
#include "gameplay/CGame.h"
#include "gameplay/CGameBonus.h"
#include "gameplay/LevelScreen.h"
#include "gameplay/ParticleSystem.h"
#include "gameplay/sObjGameSprite.h"
#include "graphics/SoftwareDisplay.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "scene/CBaseDialog.h"
#include "scene/CFade.h"
#include "widgets/WidgetManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

using namespace Tovo;
namespace fs = std::filesystem;

#ifdef TOVO_BENCH_DEMO_DIR
constexpr const char* kDemoDir = TOVO_BENCH_DEMO_DIR;
#else
constexpr const char* kDemoDir = "";
#endif

// The game application with the level of our choice in the level slot and
// no sound.
class BenchGame : public GameApp {
public:
    BenchGame() { SetSettingsStore(std::make_unique<SettingsStore>()); }
    bool SkipDirectoryChange(const std::string&) override { return true; }
    Widget* CreateScreen(int type, int param, int* typeOut) override {
        if (type != SCREEN_LEVEL || levelName.empty()) {
            return GameApp::CreateScreen(type, param, typeOut);
        }
        *typeOut = type;
        LevelScreen* level = nullptr;
        bonusLevel = levelName.rfind("LevelBonus", 0) == 0;
        if (bonusLevel) {
            level = new CGameBonus(levelName);
        } else {
            level = new CGame(levelName);
        }
        level->BeginLevel();
        return level;
    }
    void PlaySoundEffect(int) override {}
    void PlaySoundEffectPanned(int, int) override {}

    std::string levelName;
};

// One application for the whole process, started on a scratch folder that
// links to the demo's data (the game writes its player files and log beside
// the data, never into the build's demo folder).
class DemoGame {
public:
    static DemoGame* Get(std::string& error) {
        static DemoGame* game = nullptr;
        static std::string startError;
        if (!game && startError.empty()) {
            auto* g = new DemoGame();
            startError = g->Start();
            if (startError.empty()) {
                game = g;
            }
            // A failed start keeps its half-made application: the process
            // only reports the error.
        }
        error = startError;
        return game;
    }

    // Shows `name` in the level slot and plays it into the state to time.
    // Returns an error text, empty on success.
    std::string PrepareLevel(const std::string& name) {
        Enter();
        app->levelName = name;
        if (app->GetScreen(SCREEN_LEVEL)) {
            app->ChangeScreen(SCREEN_LEVEL, SCREEN_LEVEL, 0);
        } else {
            app->ChangeScreen(SCREEN_LEVEL, SCREEN_LOADING, 0);
        }
        // Through black to the new level, then the goal dialog (and the
        // tutorial offer after it) is closed like a player closes it.
        Updates(20);
        if (!RunUntil([&] { return app->fade->IsFinished() && Level(); }, 1000)) {
            return "the level " + name + " did not come up";
        }
        for (int id : {LevelScreen::kGoalDialogId, LevelScreen::kTutorialDialogId}) {
            RunUntil([&] { return app->FindDialog(id) != nullptr; },
                     id == LevelScreen::kGoalDialogId ? 300 : 60);
            if (auto* dialog = dynamic_cast<CBaseDialog*>(app->FindDialog(id))) {
                Updates(60); // the dialog's fade-in
                if (sObj* ok = dialog->Find("btnOk")) {
                    Click(int(ok->cx), int(ok->cy));
                }
                Updates(60);
            }
        }
        TheParticleSystem().KillAll();
        if (Level()->DialogStateValue() != LevelScreen::DialogClosed) {
            return "the goal dialog of " + name + " did not close";
        }
        // A few hundred updates: the start delay runs out, clouds, water
        // and leaves move.
        Updates(300);
        // Objects found: their flights head for the list and their effects
        // burst.
        if (auto* game = dynamic_cast<CGame*>(Level())) {
            for (int found = 0; found < 3; ++found) {
                if (!FindOne(*game)) {
                    break;
                }
                Updates(12);
            }
        }
        // The pointer rests over the scene.
        app->widgetManager->PointerMoved(420, 330);
        TopUpParticles(true);
        Leave();
        return {};
    }

    // Spawns effects at changing places until about 500 particles live.
    // With `settle` the updates needed to reach the count run here; without,
    // one effect is spawned when the count is below `below` (its emitters
    // go on emitting for a while, so the count overshoots a little).
    void TopUpParticles(bool settle, int below = kParticles) {
        ParticleSystem& ps = TheParticleSystem();
        for (int guard = 0; guard < 400 && ps.LiveParticleCount() < below; ++guard) {
            const float x = float(60 + (spawnCount * 173) % 680);
            const float y = float(80 + (spawnCount * 97) % 460);
            static const char* const effects[] = {"platefly", "magicwand", "fw1", "recolor"};
            LevelScreen::SpawnEffect(effects[spawnCount % 4], x, y);
            ++spawnCount;
            if (!settle) {
                break;
            }
            Updates(1);
        }
    }

    void Enter() {
        saved = fs::current_path();
        fs::current_path(folder);
    }
    void Leave() {
        std::error_code ec;
        fs::current_path(saved, ec);
    }

    // The frame with everything dirty, as after a screen change.
    void FullFrame() {
        app->widgetManager->InvalidateAll();
        app->widgetManager->PaintDirty();
    }
    // One update and the redraw of what it made dirty.
    void TypicalFrame() {
        Updates(1);
        app->widgetManager->PaintDirty();
    }

    LevelScreen* Level() const { return dynamic_cast<LevelScreen*>(app->GetScreen(SCREEN_LEVEL)); }
    int LiveParticles() const { return TheParticleSystem().LiveParticleCount(); }

    static constexpr int kParticles = 500;
    std::unique_ptr<BenchGame> app;

private:
    std::string Start() {
        if (*kDemoDir == '\0' || !fs::exists(fs::path(kDemoDir) / "data" / "data.dtm")) {
            return std::string("no demo data (built into ") +
                   (*kDemoDir ? kDemoDir : "<build>/demo") + ")";
        }
        std::error_code ec;
        folder = fs::temp_directory_path() / ("tovo-level-frame-" + std::to_string(::getpid()));
        fs::remove_all(folder, ec);
        fs::create_directories(folder / "home", ec);
        fs::create_directory_symlink(fs::absolute(fs::path(kDemoDir) / "data"), folder / "data",
                                     ec);
        if (ec) {
            return "cannot make the scratch folder " + folder.string() + ": " + ec.message();
        }
        std::atexit([] {
            std::error_code e;
            fs::remove_all(
                fs::temp_directory_path() / ("tovo-level-frame-" + std::to_string(::getpid())), e);
        });
        const std::string home = (folder / "home").string();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("TOVO_HEADLESS", "1", 1);
        SetClock(&clock);

        Enter();
        app = std::make_unique<BenchGame>();
        if (!app->gameDataOpen) {
            Leave();
            return "the demo's scene archive did not open";
        }
        app->StartUp();
        if (!app->initialised || !app->display || !app->widgetManager->screenImage) {
            Leave();
            return "the application did not start";
        }
        // The loading thread's work, here on the main thread.
        app->LoadingTask();
        if (app->loadingFailed) {
            Leave();
            return "loading the game's resources failed";
        }
        app->loadingFinishedHandled = true;
        app->OnLoadingFinished();
        Updates(10);
        Leave();
        return {};
    }

    void Updates(int n) {
        for (int i = 0; i < n; ++i) {
            clock.Advance(10);
            app->TickWidgets();
            app->FlushDeferredDeletes();
        }
    }
    template <typename Done> bool RunUntil(Done done, int maxUpdates) {
        for (int i = 0; i < maxUpdates && !done(); ++i) {
            Updates(1);
        }
        return done();
    }
    void Click(int x, int y) {
        WidgetManager& m = *app->widgetManager;
        m.PointerMoved(x - 1, y);
        m.PointerMoved(x, y);
        m.PointerPressed(x, y, 1);
        m.PointerReleased(x, y, 1);
    }
    // Clicks a point of the first listed object that is not in flight and
    // that a click there finds.
    bool FindOne(CGame& game) {
        // In the list mode only the listed names count.
        const size_t listed =
            game.mode == FindMode::ByList ? size_t(CGame::kListLines) : game.objectsToFind.size();
        for (size_t i = 0; i < listed && i < game.objectsToFind.size(); ++i) {
            sObjGameSprite* entry = game.objectsToFind[i];
            if (!entry->visible) {
                continue;
            }
            float x0 = entry->quad[0], y0 = entry->quad[1], x1 = x0, y1 = y0;
            for (size_t c = 1; c < 4; ++c) {
                x0 = std::min(x0, entry->quad[c * 2]);
                x1 = std::max(x1, entry->quad[c * 2]);
                y0 = std::min(y0, entry->quad[c * 2 + 1]);
                y1 = std::max(y1, entry->quad[c * 2 + 1]);
            }
            const size_t before = game.objectsToFind.size();
            for (float y = y0 + 1; y < y1; y += 3) {
                for (float x = x0 + 1; x < x1; x += 3) {
                    if (!entry->Hit(x, y)) {
                        continue;
                    }
                    Click(int(x), int(y));
                    // Found: the object is hidden and its flight starts.
                    if (!entry->visible || game.objectsToFind.size() != before) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    VirtualClock clock{1000};
    fs::path folder;
    fs::path saved;
    int spawnCount = 0;
};

DemoGame* Prepared(benchmark::State& state, const char* level) {
    std::string error;
    DemoGame* game = DemoGame::Get(error);
    if (!game) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    error = game->PrepareLevel(level);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    return game;
}

void Report(benchmark::State& state, DemoGame& game) {
    state.counters["particles"] = double(game.LiveParticles());
    if (auto* level = dynamic_cast<CGame*>(game.Level())) {
        int flying = 0;
        for (const FoundFlight& flight : level->flights) {
            flying += flight.InUse() ? 1 : 0;
        }
        state.counters["flights"] = flying;
    }
}

// The whole widget tree into the screen image, everything dirty.
void BM_LevelFrameFull(benchmark::State& state, const char* level) {
    DemoGame* game = Prepared(state, level);
    if (!game) {
        return;
    }
    game->Enter();
    for (auto _ : state) {
        game->FullFrame();
    }
    Report(state, *game);
    game->Leave();
}

// One update and the redraw of what it made dirty; an effect is spawned
// whenever fewer than about 500 particles live (the counter gives the mean
// count over the timed frames).
void BM_LevelFrameTypical(benchmark::State& state, const char* level) {
    DemoGame* game = Prepared(state, level);
    if (!game) {
        return;
    }
    game->Enter();
    double live = 0;
    for (auto _ : state) {
        game->TypicalFrame();
        game->TopUpParticles(false, DemoGame::kParticles - 100);
        live += game->LiveParticles();
    }
    state.counters["particles"] = state.iterations() ? live / double(state.iterations()) : 0.0;
    game->Leave();
}

// The harbour quay (animated water and clouds, a list of names to find), the
// first level (a list too) and the first bonus level.
BENCHMARK_CAPTURE(BM_LevelFrameFull, Level21, "Level21")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelFrameTypical, Level21, "Level21")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_LevelFrameFull, Level11, "Level11")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LevelFrameFull, LevelBonus14, "LevelBonus14")->Unit(benchmark::kMillisecond);

} // namespace
