#include "AppFixture.h"
#include "audio/MixerSoundManager.h"
#include "audio/MusicInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace Tovo {
namespace {

TEST_F(AppTest, SlowRenderingStillGivesOneHundredUpdatesPerSecond) {
    StartUp();
    app->loadingFinishedHandled = true;
    ProbeWidget* w = AddProbe();
    int sinceRender = 0;
    int mostInARow = 0;
    w->onTick = [&] {
        ++sinceRender;
        w->Invalidate();
    };
    // Every frame takes 45 ms to draw.
    w->onPaint = [&] {
        mostInARow = std::max(mostInARow, sinceRender);
        sinceRender = 0;
        clock.Advance(45);
    };
    RunFor(3000);
    EXPECT_NEAR(app->updateCount, 300, 3);
    EXPECT_LE(mostInARow, 10);
    EXPECT_GT(app->renderCount, 30);
}

TEST_F(AppTest, AtMostTenUpdatesBeforeARenderOnceLoadingHasFinished) {
    StartUp();
    ProbeWidget* w = AddProbe();
    int sinceRender = 0;
    int mostInARow = 0;
    w->onTick = [&] {
        ++sinceRender;
        w->Invalidate();
    };
    w->onPaint = [&] {
        mostInARow = std::max(mostInARow, sinceRender);
        sinceRender = 0;
        clock.Advance(150); // drawing is slower than ten updates
    };
    app->loadingFinishedHandled = true;
    RunFor(2000);
    EXPECT_LE(mostInARow, 10);
    EXPECT_GE(mostInARow, 9);
}

TEST_F(AppTest, AStallIsCaughtUpByAtMostTwentyUpdates) {
    StartUp();
    app->loadingFinishedHandled = true;
    ProbeWidget* w = AddProbe();
    int ticks = 0;
    w->onTick = [&] {
        if (++ticks == 50)
            clock.Advance(2000); // the process was blocked for two seconds
    };
    RunFor(3000);
    // 50 updates before, 20 caught up, then 500 ms at the normal rate.
    EXPECT_NEAR(app->updateCount, 120, 3);
}

TEST_F(AppTest, AnUnchangingScreenIsPresentedOncePerSecondAndTheLoopSleeps) {
    StartUp();
    app->loadingFinishedHandled = true;
    const int presentsBefore = app->presentCount;
    RunFor(5000);
    const int presents = app->presentCount - presentsBefore;
    EXPECT_GE(presents, 4);
    EXPECT_LE(presents, 6);
    EXPECT_NEAR(app->updateCount, 500, 3);
    // Simulated time only moves while the loop sleeps, so getting here at all
    // shows that it slept; one sleep per update at most, a few steps each.
    EXPECT_GE(app->sleepCount, 450);
    EXPECT_LE(app->steps, app->updateCount * 10);
}

// Where input ends the loop's sleep at once, a screen at rest wakes the
// process for every fifth update only and catches the updates up; once
// something is drawn again it goes back to one update per wake.
TEST_F(AppTest, AtRestTheLoopSleepsThroughSeveralUpdatesWhenInputEndsItsSleep) {
    StartUp();
    app->loadingFinishedHandled = true;
    app->sleepEndsOnInput = true;
    ProbeWidget* w = AddProbe();
    // Sleeps counted at chosen updates.
    std::map<int, int> sleepsAt;
    int drawnAt = -1;
    w->onTick = [&] {
        const int update = app->updateCount;
        sleepsAt[update] = app->sleepCount;
        if (update >= 520 && update < 620)
            w->Invalidate(); // something moves
        if (update == 620)
            app->sleepEndsOnInput = false;
    };
    w->onPaint = [&] {
        if (app->updateCount >= 520 && drawnAt < 0)
            drawnAt = app->updateCount;
    };
    RunFor(7705);
    ASSERT_NEAR(app->updateCount, 770, 3);
    // At rest: one wake for five updates.
    EXPECT_GE(sleepsAt[520] - sleepsAt[20], 95);
    EXPECT_LE(sleepsAt[520] - sleepsAt[20], 110);
    // Moving: drawn within the batch it started in, one wake per update.
    EXPECT_GE(drawnAt, 520);
    EXPECT_LE(drawnAt, 525);
    EXPECT_GE(sleepsAt[620] - sleepsAt[530], 85);
    // Without a sleep that input ends, one wake per update at rest as well.
    EXPECT_GE(sleepsAt[770] - sleepsAt[670], 95);
}

TEST_F(AppTest, QuitRequestedByTheLoadingThreadEndsTheLoopOnTheMainThread) {
    StartUp();
    std::atomic<bool> quitSeenOnLoader{true};
    app->loadingTask = [&] {
        app->RequestQuit();
        quitSeenOnLoader = app->quitRequested.load();
    };
    app->startLoadingThreadOnRun = true;
    RunFor(60000);
    EXPECT_FALSE(quitSeenOnLoader);
    EXPECT_TRUE(app->loadingFailed);
    EXPECT_TRUE(app->quitRequested);
    EXPECT_TRUE(app->loadingThreadDone);
    EXPECT_LT(static_cast<uint32_t>(TickCount() - app->startClock), 60000u);
}

TEST_F(AppTest, LoadingFinishedIsHandledOnceOnTheMainThread) {
    StartUp();
    app->loadingTask = [&] { app->loadingTaskCount = 3; };
    app->startLoadingThreadOnRun = true;
    RunFor(20000);
    EXPECT_TRUE(app->loadingFinishedHandled);
    EXPECT_EQ(app->loadingFinishedCalls, 1);
    EXPECT_TRUE(app->loadingFinishedOnMainThread);
    EXPECT_FALSE(app->yieldToLoader);
    EXPECT_EQ(app->GetLoadingProgress(), 1.0);
}

// On a simulated clock the loading takes no simulated time: the first update
// waits for the loading thread, so a run does the same updates in the same
// simulated time whether the thread is quick or slow, and waiting for the
// thread at the end adds none either.
TEST_F(AppTest, OnASimulatedClockASlowLoadingThreadChangesNothing) {
    struct Outcome {
        int loadingFinishedAt;
        int updates;
        uint32_t elapsed;
    };
    std::vector<Outcome> outcomes;
    for (const int loaderMs : {0, 300}) {
        app.reset();
        app = std::make_unique<TestApp>();
        StartUp();
        int finishedAt = -1;
        app->loadingTask = [loaderMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(loaderMs));
        };
        app->startLoadingThreadOnRun = true;
        AddProbe()->onTick = [&] {
            if (finishedAt < 0 && app->loadingFinishedHandled)
                finishedAt = app->updateCount;
        };
        RunFor(2000);
        outcomes.push_back({finishedAt, app->updateCount, TickCount() - app->startClock});
        app->widgetManager->Detach(probes.back().get());
        probes.clear();
    }
    for (const Outcome& o : outcomes) {
        EXPECT_EQ(o.loadingFinishedAt, 1);
        EXPECT_NEAR(o.updates, 200, 2);
        EXPECT_LE(o.elapsed, 2020u);
    }
    EXPECT_EQ(outcomes[0].updates, outcomes[1].updates);
    EXPECT_EQ(outcomes[0].elapsed, outcomes[1].elapsed);
}

// On a real machine, while the loading thread runs, the main thread leaves
// it time: it sleeps twice what each pass worked and presents at most every
// 50 ms. Simulated time here stands in for the real clock.
class WhileLoadingTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app->loadingOutsideSimulatedTime = false;
        StartUp();
        app->loadingTask = [this] {
            while (!releaseLoader)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        app->startLoadingThreadOnRun = true;
        probe = AddProbe();
    }
    void TearDown() override {
        releaseLoader = true;
        AppTest::TearDown();
    }
    uint32_t RunTime() const { return TickCount() - app->startClock; }

    std::atomic<bool> releaseLoader{false};
    ProbeWidget* probe = nullptr;
};

TEST_F(WhileLoadingTest, TheMainThreadSleepsTwiceWhatItWorked) {
    int updatesWhileLoading = -1;
    probe->onTick = [&] {
        clock.Advance(5); // each update works 5 ms
        if (updatesWhileLoading < 0 && RunTime() >= 1500) {
            updatesWhileLoading = app->updateCount;
            releaseLoader = true;
        }
    };
    RunFor(2000);
    // 5 ms of work and 10 ms left to the loader: one update per 15 ms, where
    // the loop alone would run one per 10 ms.
    EXPECT_NEAR(updatesWhileLoading, 100, 6);
}

TEST_F(WhileLoadingTest, PresentsAreAtLeastFiftyMillisecondsApart) {
    int presentsWhileLoading = -1;
    const int presentsBefore = app->presentCount;
    int presentsWhenLoaded = -1;
    uint32_t loadedAt = 0;
    probe->onTick = [&] {
        probe->Invalidate();
        if (presentsWhileLoading < 0 && RunTime() >= 1000) {
            presentsWhileLoading = app->presentCount - presentsBefore;
            releaseLoader = true;
        }
        // Simulated time outruns the real thread: wait for it to end.
        if (releaseLoader && !app->loadingThreadDone)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (presentsWhenLoaded < 0 && app->loadingFinishedHandled) {
            presentsWhenLoaded = app->presentCount;
            loadedAt = RunTime();
        }
    };
    RunFor(2000);
    EXPECT_GE(presentsWhileLoading, 15);
    EXPECT_LE(presentsWhileLoading, 21);
    // Once loading is over every update's change is shown, after the pause
    // the last present made while loading asked for (up to 50 ms, five
    // updates; how much of it is left depends on when the real thread ended).
    ASSERT_GE(presentsWhenLoaded, 0);
    const int presentsAfter = app->presentCount - presentsWhenLoaded;
    EXPECT_GE(presentsAfter, int(2000 - loadedAt) / 10 - 6);
    EXPECT_LE(presentsAfter, int(2000 - loadedAt) / 10 + 1);
}

TEST_F(AppTest, LoadingProgressFollowsThePublishedCounts) {
    struct Case {
        bool started;
        int count;
        int done;
        bool handled;
        double expected;
    };
    const Case cases[] = {
        {false, 4, 2, false, 0.0}, {true, 0, 3, false, 0.0}, {true, 4, 1, false, 0.25},
        {true, 4, 6, false, 1.0},  {true, 0, 0, true, 1.0},  {false, 0, 0, true, 1.0},
    };
    for (const Case& c : cases) {
        app->loadingThreadStarted = c.started;
        app->loadingTaskCount = c.count;
        app->loadingTasksDone = c.done;
        app->loadingFinishedHandled = c.handled;
        EXPECT_DOUBLE_EQ(app->GetLoadingProgress(), c.expected)
            << c.started << " " << c.count << " " << c.done << " " << c.handled;
    }
    app->loadingThreadStarted = false;
}

TEST_F(AppTest, AWidgetDeletedDuringItsUpdateLivesUntilTheUpdateReturns) {
    StartUp();
    bool destroyed = false;
    bool aliveAfterNestedLoop = false;
    auto* w = new ProbeWidget();
    w->destroyed = &destroyed;
    w->SetBounds(0, 0, 10, 10);
    app->widgetManager->Attach(w);
    bool done = false;
    w->onTick = [&] {
        if (done)
            return;
        done = true;
        app->widgetManager->Detach(w);
        app->DeleteWidgetLater(w);
        app->DeleteWidgetLater(w); // a second request must not delete twice
        // A nested loop (as a modal wait runs) flushes at a deeper level.
        bool updated = false;
        for (int i = 0; i < 50; ++i)
            app->AdvanceStep(&updated);
        aliveAfterNestedLoop = !destroyed;
    };
    RunFor(200);
    EXPECT_TRUE(aliveAfterNestedLoop);
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(app->deferredDeletes.empty());
}

// A music player that keeps the overall volume it was given.
class VolumeRecorder : public MusicInterface {
public:
    void SetOverallMusicVolume(double v) override { volume = v; }
    double volume = -1.0;
};

TEST_F(AppTest, SilenceCountsAndLevels) {
    StartUp();
    auto* sounds = dynamic_cast<MixerSoundManager*>(app->soundManager.get());
    ASSERT_NE(sounds, nullptr);
    auto recorder = std::make_unique<VolumeRecorder>();
    VolumeRecorder* music = recorder.get();
    app->musicPlayer = std::move(recorder);

    app->SetMusicLevel(0.6);
    app->SetSoundLevel(0.4);
    app->Silence(false);
    app->Silence(true);
    EXPECT_TRUE(app->IsSilenced());
    EXPECT_EQ(app->silenceCount, 2);
    EXPECT_EQ(app->autoSilenceCount, 1);
    EXPECT_DOUBLE_EQ(app->GetMusicLevel(), 0.6);
    // Silenced: the players get nothing, whatever level is set meanwhile.
    app->SetSoundLevel(0.5);
    EXPECT_EQ(music->volume, 0.0);
    EXPECT_EQ(sounds->MasterLevel(), 0.0);
    app->Unsilence(true);
    EXPECT_EQ(music->volume, 0.0);
    app->Unsilence(false);
    EXPECT_DOUBLE_EQ(music->volume, 0.6);
    EXPECT_DOUBLE_EQ(sounds->MasterLevel(), 0.5);
    app->Unsilence(false); // never below zero
    EXPECT_EQ(app->silenceCount, 0);
    EXPECT_EQ(app->autoSilenceCount, 0);
    EXPECT_FALSE(app->IsSilenced());
}

TEST_F(AppTest, DialogButtonsBecomeApplicationButtonIds) {
    struct Recorder : TestApp {
        std::vector<int> pressed;
        std::vector<int> released;
        void OnButtonPressed(int id) override { pressed.push_back(id); }
        void OnButtonReleased(int id) override { released.push_back(id); }
    };
    app.reset();
    auto recorder = std::make_unique<Recorder>();
    recorder->OnDialogButtonPressed(101, 1000);
    recorder->OnDialogButtonPressed(101, 1001);
    recorder->OnDialogButtonPressed(101, 5);
    recorder->OnDialogButtonReleased(104, 1000);
    recorder->OnDialogButtonReleased(104, 1001);
    EXPECT_EQ(recorder->pressed, (std::vector<int>{2101, 3101}));
    EXPECT_EQ(recorder->released, (std::vector<int>{2104, 3104}));
    recorder.reset();
    app = std::make_unique<TestApp>();
}

} // namespace
} // namespace Tovo
