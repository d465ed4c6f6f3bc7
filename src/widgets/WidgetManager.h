#pragma once

#include "widgets/DrawingFingerprint.h"
#include "widgets/WidgetContainer.h"

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace Tovo {

class Graphics;
class Image;
class TovoAppBase;

// Root of the widget tree. Holds what exists once per application: keyboard
// focus, the pressed (capturing) and hovered widgets, the modal stack, the
// window-to-logical mapping, the key-down table, the draw pass over dirty
// top-level widgets and the overlay queue. Main thread only. The manager
// never deletes widgets; whoever attached a widget detaches and deletes it.
class WidgetManager : public WidgetContainer {
public:
    struct ModalEntry {
        Widget* widget = nullptr;
        Widget* savedModal = nullptr;
        Widget* savedFocus = nullptr;
        uint32_t savedAddFlags = 0;
        uint32_t savedRemoveFlags = 0;
    };
    struct OverlayEntry {
        Widget* widget = nullptr;
        int priority = 0;
    };

    explicit WidgetManager(TovoAppBase* app);
    ~WidgetManager() override;

    void ForgetWidget(Widget* w) override;
    void FocusWidget(Widget* w) override;

    // Stores both rectangles; the manager's own size becomes the logical size
    // plus twice the logical origin.
    void SetScreenRects(const Rect& logical, const Rect& presentation);
    // Window coordinates to logical coordinates, in place.
    void MapToLogical(int& px, int& py) const;

    // Input entry points (logical coordinates). Each returns true.
    bool PointerMoved(int px, int py);
    bool PointerDragged(int px, int py);
    bool PointerPressed(int px, int py, int code);
    bool PointerReleased(int px, int py, int code);
    bool PointerLeftWindow();
    bool WheelTurned(int delta);
    bool KeyPressed(int key);
    bool KeyReleased(int key);
    bool CharTyped(char ch);
    bool ApplicationGotFocus();
    bool ApplicationLostFocus();
    bool ReleasePressedWidget();

    // Top-most widget under (px, py) that takes the mouse, with the point in
    // its own coordinates; none when nothing or a disabled widget is there.
    Widget* WidgetAt(int px, int py, int* localX = nullptr, int* localY = nullptr);
    void RefreshHover(int px, int py);
    void RecheckHover();

    // One update of the whole tree; returns the manager's dirty flag.
    bool TickFrame();
    // Draws every dirty top-level widget into screenImage; returns whether
    // anything was drawn.
    bool PaintDirty();

    void PushModal(Widget* w);
    void PushModal(Widget* w, uint32_t add, uint32_t remove);
    void PopModal(Widget* w);

    // Fingerprint of what drawing the top-level widget w (its subtree and
    // the overlays it asks for) would put on the screen, taken without
    // drawing (see FingerprintImage); 0 when w is not a top-level widget.
    uint64_t DrawingFingerprint(Widget* w);

    void QueueOverlay(Widget* w, int priority);
    void PaintQueuedOverlays(int limit);

    // Flags at the start of a traversal.
    FlagContext CurrentFlags() const;
    bool IsKeyDown(int key) const { return key >= 0 && key < kKeyCount && keyDown[key]; }

    static constexpr int kKeyCount = 255;
    static constexpr int kNoOverlay = INT32_MAX;

    TovoAppBase* app = nullptr;
    Image* screenImage = nullptr;
    Graphics* currentGraphics = nullptr;
    Widget* focusWidget = nullptr;
    Widget* pressedWidget = nullptr;
    Widget* hoverWidget = nullptr;
    Widget* modalWidget = nullptr;
    uint32_t modalAddFlags = 0;
    uint32_t modalRemoveFlags = 0;
    uint32_t defaultModalAddFlags = 0;
    uint32_t defaultModalRemoveFlags = FlagMouse | FlagFocus;
    uint32_t defaultFlags = FlagTick | FlagPaint | FlagClip | FlagMouse | FlagFocus;
    std::vector<ModalEntry> modalStack;
    std::vector<OverlayEntry> overlayQueue;
    int lowestOverlayPriority = kNoOverlay;
    Rect logicalRect{};
    Rect presentationRect{};
    bool mouseInside = false;
    int lastMouseX = 0;
    int lastMouseY = 0;
    int previousMouseX = 0;
    int previousMouseY = 0;
    uint32_t downButtons = 0; // 1 left, 2 right, 4 middle
    std::array<bool, kKeyCount> keyDown{};
    bool appHasFocus = true;

private:
    void Enter(Widget* w);
    void Leave(Widget* w);
    void ReleaseButtonsOn(Widget* w);
    void ApplyModal(Widget* w, uint32_t add, uint32_t remove);
    Widget* HitTest(WidgetContainer* container, uint32_t normalFlags, uint32_t belowFlags,
                    bool& passedModal, int px, int py, int* localX, int* localY);
    // Per-pass drawing choices (nearest sampling for scaled images without
    // 3D, smooth transforms with it) and the shift to a widget's position.
    void PrepareGraphics(Graphics& g, int dx, int dy);

    FingerprintSerialCache fingerprintSerials_;
    // QueueOverlay calls so far.
    uint64_t overlayRequests_ = 0;
};

} // namespace Tovo
