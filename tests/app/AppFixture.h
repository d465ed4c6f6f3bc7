/*
 * Test harness for the application. TestApp runs headless with in-memory settings, counts loop
 * steps and loading-finished calls, and can record command switches instead of applying them.
 * ProbeWidget counts paints, collects wheel, key and character input, and runs optional hooks.
 * AppTest installs a virtual clock before creating the application and removes it after. Probes
 * are detached before they are deleted.
 */
#pragma once

#include "app/TovoAppBase.h"
#include "platform/Clock.h"
#include "platform/SettingsStore.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Tovo {

// An application that never changes the working folder and keeps its
// settings in memory.
class TestApp : public TovoAppBase {
public:
    TestApp() { SetSettingsStore(std::make_unique<SettingsStore>()); }
    bool SkipDirectoryChange(const std::string&) override { return true; }
    void LoadingTask() override {
        if (loadingTask)
            loadingTask();
    }
    void ApplyCommandSwitch(const std::string& name, const std::string& value) override {
        // When recordSwitches is set, switches are only recorded and the base class never sees
        // them.
        if (recordSwitches)
            switches.emplace_back(name, value);
        else
            TovoAppBase::ApplyCommandSwitch(name, value);
    }
    bool AdvanceStep(bool* updatedOut) override {
        ++steps;
        return TovoAppBase::AdvanceStep(updatedOut);
    }
    void OnLoadingFinished() override {
        ++loadingFinishedCalls;
        // Tests check this to see on which thread the loading-finished notification arrived.
        loadingFinishedOnMainThread = IsMainThread();
    }

    std::function<void()> loadingTask;
    bool recordSwitches = false;
    std::vector<std::pair<std::string, std::string>> switches;
    int steps = 0;
    int loadingFinishedCalls = 0;
    bool loadingFinishedOnMainThread = false;
};

// A widget with hooks for its update and drawing.
class ProbeWidget : public Widget {
public:
    ~ProbeWidget() override {
        // Lets a test see that the widget was deleted, through a flag that outlives it.
        if (destroyed)
            *destroyed = true;
    }
    void Tick() override {
        Widget::Tick();
        if (onTick)
            onTick();
    }
    void Paint(Graphics&) override {
        ++paints;
        if (onPaint)
            onPaint();
    }
    void OnMouseWheel(int delta) override { wheel.push_back(delta); }
    void OnChar(char ch) override { chars.push_back(ch); }
    void OnKeyDown(int key) override { keys.push_back(key); }

    std::function<void()> onTick;
    std::function<void()> onPaint;
    bool* destroyed = nullptr;
    int paints = 0;
    std::vector<int> wheel;
    std::vector<int> keys;
    std::string chars;
};

// Every application test runs on simulated time with a headless application.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(&clock);
        app = std::make_unique<TestApp>();
    }
    void TearDown() override {
        // Each probe is detached before probes.clear() deletes it, because the manager never
        // deletes widgets and would keep pointers to them.
        for (auto& p : probes) {
            if (p && app->widgetManager->IsAttached(p.get()))
                app->widgetManager->Detach(p.get());
        }
        probes.clear();
        // The application goes before the clock is removed, since it was created after the clock
        // was set.
        app.reset();
        SetClock(nullptr);
    }
    void StartUp() {
        app->StartUp();
        ASSERT_TRUE(app->initialised);
    }
    // Attaches a full-screen probe widget.
    ProbeWidget* AddProbe() {
        auto* w = new ProbeWidget();
        w->SetBounds(0, 0, app->width, app->height);
        app->widgetManager->Attach(w);
        probes.emplace_back(w);
        return w;
    }
    // Runs the loop for `ms` of simulated time.
    void RunFor(uint32_t ms) {
        // Run returns after the given span of simulated time.
        app->quitAfterMs = ms;
        app->Run();
    }

    VirtualClock clock{1000};
    std::unique_ptr<TestApp> app;
    std::vector<std::unique_ptr<ProbeWidget>> probes;
};

} // namespace Tovo
