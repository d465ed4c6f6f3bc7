/*
 * Provides two test helpers. Probe is a widget whose input, paint, focus and order callbacks
 * append one "name:event[:args]" line to a shared EventLog and may call an optional hook. Where it
 * overrides Tick, mouse down and up, key down and focus changes, it still runs the base widget
 * behaviour, so manager state stays real. FixedFont reports the same advance for every character
 * and paints each rendered string as one solid block, recording the call in `rendered`, so tests
 * can check text placement from pixels or from the list.
 */
#pragma once

// Shared fixtures of the widget tests: a widget that records what the
// manager does to it, and a font with fixed metrics.

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Types.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

#include <functional>
#include <string>
#include <vector>

namespace Tovo::Testing {

using EventLog = std::vector<std::string>;

// Records every input and traversal call as "name:event[:args]".
class Probe : public Widget {
public:
    // Copies the rectangle into the widget's position and size; a null `eventLog` makes every
    // Record a no-op, which lets tests build probes they never inspect.
    Probe(std::string probeName, EventLog* eventLog, Rect r = Rect(0, 0, 10, 10))
        : name(std::move(probeName)), log(eventLog) {
        x = r.x;
        y = r.y;
        width = r.width;
        height = r.height;
    }

    // The base Tick runs first, so its counters are already updated when onTick runs; onTick may
    // detach or move widgets mid-traversal, which the tree tests rely on.
    void Tick() override {
        Widget::Tick();
        Record("tick");
        if (onTick) {
            onTick();
        }
    }
    void Paint(Graphics& g) override {
        Record("paint");
        if (onPaint) {
            onPaint(g);
        }
    }
    void PaintOverlay(Graphics& g, int priority) override {
        Record("overlay:" + std::to_string(priority));
        if (onOverlay) {
            onOverlay(g);
        }
    }
    void OnMouseEnter() override { Record("enter"); }
    void OnMouseLeave() override { Record("leave"); }
    void OnMouseMove(int mx, int my) override { Record("move", mx, my); }
    void OnMouseDown(int mx, int my, int code) override {
        Record("down", mx, my, code);
        Widget::OnMouseDown(mx, my, code);
    }
    void OnMouseUp(int mx, int my, int code) override {
        Record("up", mx, my, code);
        Widget::OnMouseUp(mx, my, code);
    }
    // Not logged: it only keeps the latest button and click count for tests to read.
    void OnMouseButtonDown(int, int, int button, int clickCount) override {
        lastButton = button;
        lastClickCount = clickCount;
    }
    void OnMouseDrag(int mx, int my) override { Record("drag", mx, my); }
    void OnMouseWheel(int delta) override { Record("wheel", delta); }
    void OnKeyDown(int key) override {
        Record("keydown", key);
        Widget::OnKeyDown(key);
    }
    void OnKeyUp(int key) override { Record("keyup", key); }
    // Cast through unsigned char so bytes above 127 log as 128 to 255 rather than as negative
    // numbers.
    void OnChar(char ch) override { Record("char", int(static_cast<unsigned char>(ch))); }
    // The base runs before the entry is logged, so the focus state has already changed when
    // "gotfocus" appears; OnLostFocus keeps the same order.
    void OnGotFocus() override {
        Widget::OnGotFocus();
        Record("gotfocus");
    }
    void OnLostFocus() override {
        Widget::OnLostFocus();
        Record("lostfocus");
    }
    void OnOrderChanged() override { Record("order"); }

    // INT32_MIN marks an absent argument and is skipped, so a real value of INT32_MIN cannot be
    // logged; e.g. probe "field" calling Record("up", 5, 5, 1) appends "field:up:5:5:1".
    void Record(const std::string& what, int a = INT32_MIN, int b = INT32_MIN, int c = INT32_MIN) {
        if (log == nullptr) {
            return;
        }
        std::string entry = name + ":" + what;
        for (int v : {a, b, c}) {
            if (v != INT32_MIN) {
                entry += ":" + std::to_string(v);
            }
        }
        log->push_back(entry);
    }

    std::string name;
    EventLog* log;
    std::function<void()> onTick;
    std::function<void(Graphics&)> onPaint;
    std::function<void(Graphics&)> onOverlay;
    int lastButton = -1;
    int lastClickCount = -1;
};

// Fixed metrics; every character is `advance` pixels wide. Draws each
// character as a filled cell so that text placement is visible in pixels.
class FixedFont : public Font {
public:
    FixedFont(int fontAscent, int fontHeight, int padding, int spacingOffset, int charAdvance)
        : advance(charAdvance) {
        ascent = fontAscent;
        height = fontHeight;
        ascentPadding = padding;
        lineSpacingOffset = spacingOffset;
    }
    // Width is advance times the byte count, e.g. advance 8 and "abc" give 24.
    int TextWidth(const std::string& text) override { return advance * int(text.size()); }
    int GlyphWidth(char) override { return advance; }
    int GlyphWidthAfter(char, char) override { return advance; }
    // The clip rectangle is ignored. A copy of `g` takes the colour change so the caller's
    // Graphics keeps its own colour; the block spans from `ascent` pixels above the baseline `ty`
    // down to the baseline.
    void RenderText(Graphics& g, int tx, int ty, const std::string& text, const Color& color,
                    const Rect&) override {
        rendered.push_back({text, tx, ty});
        Graphics cells(g);
        cells.SetCurrentColor(color);
        cells.FillArea(tx, ty - ascent, advance * int(text.size()), ascent);
    }
    // The copy also carries the `rendered` list recorded so far.
    Font* Clone() override { return new FixedFont(*this); }

    struct Call {
        std::string text;
        int x;
        int y;
    };
    int advance;
    std::vector<Call> rendered;
};

} // namespace Tovo::Testing
