/*
 * Root of the widget tree. It turns pointer, wheel, key and application-focus events into calls on
 * the hovered, pressed or focused widget. It keeps those three references and the modal stack
 * consistent when widgets are forgotten or a modal widget is pushed or popped, and it runs the
 * per-frame update and the draw pass. Hit testing walks children front to back and switches to the
 * below-modal flags once the modal widget has been passed. Drawing covers dirty top-level widgets
 * in z-order, then queued overlays by ascending priority. Any handler call can change the
 * manager's state, so references are cleared before handlers run and rechecked after.
 */
#include "widgets/WidgetManager.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/DrawingFingerprint.h"
#include "widgets/Widget.h"

#include <algorithm>

namespace Tovo {

namespace {

constexpr int kKeyTab = 9;
constexpr int kKeyControl = 17;

// Maps a button code to its bit in downButtons: a negative code gives 2, code 3 gives 4, and every
// other code gives 1; ReleaseButtonsOn maps the bits back to the codes -1, 3 and 1.
int ButtonBit(int code) {
    if (code < 0) {
        return 2;
    }
    return code == 3 ? 4 : 1;
}

} // namespace

WidgetManager::WidgetManager(TovoAppBase* application) : app(application) {
    manager = this;
}

WidgetManager::~WidgetManager() = default;

FlagContext WidgetManager::CurrentFlags() const {
    FlagContext context;
    context.normalFlags = defaultFlags;
    // Same formula as AdjustFlags, with the modal adjustments in place of a container's own ones.
    context.belowModalFlags = (defaultFlags | modalAddFlags) & ~modalRemoveFlags;
    // With no modal widget, every container uses normalFlags from the start; otherwise the
    // traversal sets modalReached once it meets the modal widget, so containers before it get
    // belowModalFlags.
    context.modalReached = modalWidget == nullptr;
    return context;
}

void WidgetManager::SetScreenRects(const Rect& logical, const Rect& presentation) {
    logicalRect = logical;
    presentationRect = presentation;
    // Example: a logical rect at x 16 with width 800 gives a manager width of 16 + 800 + 16 = 832.
    width = logical.width + 2 * logical.x;
    height = logical.height + 2 * logical.y;
}

void WidgetManager::MapToLogical(int& px, int& py) const {
    // Before the first display set-up there is no mapping to apply.
    if (presentationRect.width <= 0 || presentationRect.height <= 0) {
        return;
    }
    // Scales from the presentation rect to the logical rect in 64-bit so the product cannot
    // overflow int. Example: presentation 0,0 1600x1200 and logical 0,0 800x600 map px 400 to 400
    // * 800 / 1600 = 200.
    px = int(int64_t(px - presentationRect.x) * logicalRect.width / presentationRect.width +
             logicalRect.x);
    py = int(int64_t(py - presentationRect.y) * logicalRect.height / presentationRect.height +
             logicalRect.y);
}

// --- Hover, press and focus bookkeeping -----------------------------------

void WidgetManager::Enter(Widget* w) {
    w->isOver = true;
    w->OnMouseEnter();
    if (w->handOnHover) {
        w->ShowHandCursor(true);
    }
}

void WidgetManager::Leave(Widget* w) {
    w->isOver = false;
    w->OnMouseLeave();
    if (w->handOnHover) {
        w->ShowHandCursor(false);
    }
}

void WidgetManager::ReleaseButtonsOn(Widget* w) {
    static constexpr struct {
        uint32_t bit;
        int code;
    } kButtons[] = {{1, 1}, {2, -1}, {4, 3}};
    // Works on a snapshot, so OnMouseUp handlers that change downButtons do not change which
    // buttons are released here.
    uint32_t buttons = downButtons;
    Point origin = w->ScreenPosition();
    for (const auto& b : kButtons) {
        if (buttons & b.bit) {
            w->isDown = false;
            // Coordinates come from the last known mouse position relative to the widget, because
            // this path has no event position of its own.
            w->OnMouseUp(lastMouseX - origin.x, lastMouseY - origin.y, b.code);
        }
    }
}

void WidgetManager::ForgetWidget(Widget* w) {
    if (w == nullptr) {
        return;
    }
    // Each reference is cleared before the widget's handler runs, so a handler that queries the
    // manager no longer finds itself hovered, pressed or focused.
    if (w == hoverWidget) {
        hoverWidget = nullptr;
        Leave(w);
    }
    if (w == pressedWidget) {
        pressedWidget = nullptr;
        ReleaseButtonsOn(w);
        downButtons = 0;
    }
    if (w == focusWidget) {
        focusWidget = nullptr;
        w->OnLostFocus();
    }
    if (w == modalWidget) {
        modalWidget = nullptr;
    }
    // A forgotten widget may be deleted before the overlays are drawn.
    overlayQueue.erase(std::remove_if(overlayQueue.begin(), overlayQueue.end(),
                                      [w](const OverlayEntry& e) { return e.widget == w; }),
                       overlayQueue.end());
}

void WidgetManager::FocusWidget(Widget* w) {
    if (w == focusWidget) {
        return;
    }
    Widget* old = focusWidget;
    // Cleared before OnLostFocus so the losing widget already sees that it has no focus.
    focusWidget = nullptr;
    if (old != nullptr) {
        old->OnLostFocus();
    }
    // Only widgets attached to this manager can take focus; any other widget, or nullptr, just
    // leaves focus empty.
    if (w != nullptr && w->manager == this) {
        focusWidget = w;
        // While the application is inactive, the widget takes focus silently, and
        // ApplicationGotFocus sends OnGotFocus later.
        if (appHasFocus) {
            w->OnGotFocus();
        }
    }
}

// --- Hit test and hover ---------------------------------------------------

Widget* WidgetManager::HitTest(WidgetContainer* container, uint32_t normalFlags,
                               uint32_t belowFlags, bool& passedModal, int px, int py, int* localX,
                               int* localY) {
    // Walks from the last child, the front-most one, backwards, so the widget drawn on top wins.
    for (auto it = container->children.rbegin(); it != container->children.rend(); ++it) {
        Widget* child = *it;
        uint32_t normal = child->AdjustFlags(normalFlags);
        uint32_t below = child->AdjustFlags(belowFlags);
        // passedModal is shared by reference with the recursive calls, so meeting the modal widget
        // deep in one subtree switches every later sibling at every level to the below-modal
        // flags.
        uint32_t flags = passedModal ? below : normal;
        if ((flags & FlagMouse) && child->visible) {
            int cx = px - child->x;
            int cy = py - child->y;
            // Children lie on top of their parent, so the subtree is searched before the child
            // itself, with the point made relative to the child.
            Widget* found = HitTest(child, normal, below, passedModal, cx, cy, localX, localY);
            if (found != nullptr) {
                return found;
            }
            // InnerRect is tested with the point in the parent's coordinates and IsPointOpaque
            // with the child's own.
            if (child->mouseVisible && child->InnerRect().Contains(px, py) &&
                child->IsPointOpaque(cx, cy)) {
                if (localX != nullptr) {
                    *localX = cx;
                }
                if (localY != nullptr) {
                    *localY = cy;
                }
                return child;
            }
        } else if (modalWidget != nullptr && !passedModal &&
                   child->LiesBelow(modalWidget, nullptr)) {
            // A subtree that is not searched still holds the modal widget; with a null second
            // widget, LiesBelow reports whether the walk meets the modal widget within the child,
            // so everything behind it switches to the below-modal flags.
            passedModal = true;
        }
        // The modal widget itself is tested with normal flags, and only the widgets behind it use
        // the below-modal ones.
        if (child == modalWidget) {
            passedModal = true;
        }
    }
    return nullptr;
}

Widget* WidgetManager::WidgetAt(int px, int py, int* localX, int* localY) {
    // The manager's own adjustments apply first, as for any container.
    uint32_t normal = AdjustFlags(defaultFlags);
    uint32_t below = AdjustFlags((defaultFlags | modalAddFlags) & ~modalRemoveFlags);
    bool passedModal = false;
    int lx = 0;
    int ly = 0;
    Widget* found = HitTest(this, normal, below, passedModal, px, py, &lx, &ly);
    // A disabled widget hides what lies beneath it.
    if (found != nullptr && found->disabled) {
        // The hit test stops at the disabled widget, so nothing behind it is returned either.
        found = nullptr;
    }
    if (localX != nullptr) {
        *localX = found != nullptr ? lx : 0;
    }
    if (localY != nullptr) {
        *localY = found != nullptr ? ly : 0;
    }
    return found;
}

void WidgetManager::RefreshHover(int px, int py) {
    // The previous position is kept even when the hover does not change, so an unchanged position
    // can be detected below.
    previousMouseX = lastMouseX;
    previousMouseY = lastMouseY;
    lastMouseX = px;
    lastMouseY = py;
    int lx = 0;
    int ly = 0;
    Widget* h = WidgetAt(px, py, &lx, &ly);
    if (h == hoverWidget) {
        // The same widget gets OnMouseMove only when the pointer really moved.
        if (h == nullptr || (px == previousMouseX && py == previousMouseY)) {
            return;
        }
        h->OnMouseMove(lx, ly);
        return;
    }
    Widget* old = hoverWidget;
    // Set before Leave, so the leaving widget's handler already sees the new hover.
    hoverWidget = h;
    if (old != nullptr) {
        Leave(old);
    }
    // Leave runs a handler that may change hoverWidget again, for example through a nested
    // RefreshHover; Enter is sent only when h is still the hover after that.
    if (h != nullptr && hoverWidget == h) {
        Enter(h);
        h->OnMouseMove(lx, ly);
    }
}

void WidgetManager::RecheckHover() {
    // While a widget holds the mouse, the hover can only be dropped, never moved to another
    // widget; the pressed widget is re-entered in PointerDragged.
    if (pressedWidget != nullptr) {
        if (hoverWidget != nullptr && WidgetAt(lastMouseX, lastMouseY) != pressedWidget) {
            Widget* old = hoverWidget;
            hoverWidget = nullptr;
            Leave(old);
        }
        return;
    }
    if (mouseInside) {
        RefreshHover(lastMouseX, lastMouseY);
    }
}

// --- Pointer input --------------------------------------------------------

bool WidgetManager::PointerMoved(int px, int py) {
    if (downButtons != 0) {
        // Movement with any button down is handled as a drag of the pressed widget.
        return PointerDragged(px, py);
    }
    mouseInside = true;
    RefreshHover(px, py);
    return true;
}

bool WidgetManager::PointerDragged(int px, int py) {
    mouseInside = true;
    previousMouseX = lastMouseX;
    previousMouseY = lastMouseY;
    lastMouseX = px;
    lastMouseY = py;
    // During a drag only the pressed widget may be hovered.
    if (hoverWidget != nullptr && hoverWidget != pressedWidget) {
        Widget* old = hoverWidget;
        hoverWidget = nullptr;
        Leave(old);
    }
    Widget* pressed = pressedWidget;
    if (pressed == nullptr) {
        return true;
    }
    Point origin = pressed->ScreenPosition();
    // Drag positions are relative to the pressed widget even when the pointer is outside it, and
    // may be negative.
    pressed->OnMouseDrag(px - origin.x, py - origin.y);
    if (pressedWidget != pressed) { // the drag handler released or detached it
        return true;
    }
    Widget* h = WidgetAt(px, py);
    // Keeps the hover in step with whether the pointer is over the pressed widget: it is left when
    // the pointer leaves and entered again when the pointer returns.
    if (h != pressed) {
        if (hoverWidget != nullptr) {
            Widget* old = hoverWidget;
            hoverWidget = nullptr;
            Leave(old);
        }
    } else if (hoverWidget == nullptr) {
        hoverWidget = pressed;
        Enter(pressed);
    }
    return true;
}

bool WidgetManager::PointerPressed(int px, int py, int code) {
    uint32_t bit = uint32_t(ButtonBit(code));
    // Runs first so Enter and OnMouseMove reach the widget before OnMouseDown.
    RefreshHover(px, py);
    int lx = 0;
    int ly = 0;
    Widget* target = WidgetAt(px, py, &lx, &ly);
    if (pressedWidget != nullptr) {
        // Further buttons go to the widget that already holds the mouse.
        target = pressedWidget;
        Point origin = target->ScreenPosition();
        lx = px - origin.x;
        ly = py - origin.y;
    }
    // The bit is recorded even when no widget was hit, so the matching release is still balanced.
    downButtons |= bit;
    pressedWidget = target;
    if (target != nullptr) {
        if (target->TakesFocus()) {
            // Focus moves before OnMouseDown, so the down handler already has focus.
            FocusWidget(target);
        }
        target->isDown = true;
        target->OnMouseDown(lx, ly, code);
    }
    return true;
}

bool WidgetManager::PointerReleased(int px, int py, int code) {
    uint32_t bit = uint32_t(ButtonBit(code));
    // Only a button that the pressed widget got is delivered as OnMouseUp. Example: with left and
    // right held (bits 3), releasing the right one leaves 1, and the widget keeps the mouse.
    if (pressedWidget != nullptr && (downButtons & bit)) {
        Widget* w = pressedWidget;
        downButtons &= ~bit;
        if (downButtons == 0) {
            // Cleared before OnMouseUp, so the handler sees the mouse released once the last
            // button is up.
            pressedWidget = nullptr;
        }
        w->isDown = false;
        Point origin = w->ScreenPosition();
        w->OnMouseUp(px - origin.x, py - origin.y, code);
    } else {
        downButtons &= ~bit;
    }
    // With capture over, the hover may now move to whatever is under the pointer.
    RefreshHover(px, py);
    return true;
}

bool WidgetManager::ReleasePressedWidget() {
    if (pressedWidget != nullptr && downButtons != 0) {
        Widget* w = pressedWidget;
        ReleaseButtonsOn(w);
        downButtons = 0;
        pressedWidget = nullptr;
    }
    return true;
}

bool WidgetManager::PointerLeftWindow() {
    mouseInside = false;
    if (hoverWidget != nullptr) {
        Widget* old = hoverWidget;
        hoverWidget = nullptr;
        Leave(old);
    }
    return true;
}

bool WidgetManager::WheelTurned(int delta) {
    if (focusWidget != nullptr) {
        // Wheel turns go to the focused widget, not to the one under the pointer.
        focusWidget->OnMouseWheel(delta);
    }
    return true;
}

// --- Keyboard and application focus ---------------------------------------

bool WidgetManager::KeyPressed(int key) {
    // Keys outside 0 to kKeyCount - 1 are not recorded but are still forwarded.
    if (key >= 0 && key < kKeyCount) {
        keyDown[size_t(key)] = true;
    }
    if (focusWidget != nullptr) {
        focusWidget->OnKeyDown(key);
    }
    return true;
}

bool WidgetManager::KeyReleased(int key) {
    if (key >= 0 && key < kKeyCount) {
        keyDown[size_t(key)] = false;
    }
    // The release of Tab while Control is held goes to no widget, and neither does the typed tab
    // character below.
    if (key == kKeyTab && keyDown[kKeyControl]) {
        return true;
    }
    if (focusWidget != nullptr) {
        focusWidget->OnKeyUp(key);
    }
    return true;
}

bool WidgetManager::CharTyped(char ch) {
    if (ch == '\t' && keyDown[kKeyControl]) {
        return true;
    }
    if (focusWidget != nullptr) {
        focusWidget->OnChar(ch);
    }
    return true;
}

bool WidgetManager::ApplicationGotFocus() {
    if (appHasFocus) {
        return true;
    }
    appHasFocus = true;
    if (focusWidget != nullptr) {
        focusWidget->OnGotFocus();
    }
    return true;
}

bool WidgetManager::ApplicationLostFocus() {
    if (!appHasFocus) {
        return true;
    }
    // Held keys get a synthetic release while appHasFocus is still true, so widgets are not left
    // with keys that stay down after focus returns.
    for (int key = 0; key < kKeyCount; ++key) {
        if (keyDown[size_t(key)]) {
            KeyReleased(key);
        }
    }
    appHasFocus = false;
    if (focusWidget != nullptr) {
        focusWidget->OnLostFocus();
    }
    return true;
}

// --- Modal stack ----------------------------------------------------------

void WidgetManager::ApplyModal(Widget* w, uint32_t add, uint32_t remove) {
    modalWidget = w;
    modalAddFlags = add;
    modalRemoveFlags = remove;
    // Hover, press and focus are ended only when the modal flags take the mouse or focus away, and
    // only for widgets that the pre-order walk of the tree meets before w.
    if ((remove & FlagMouse) && hoverWidget != nullptr && LiesBelow(hoverWidget, w)) {
        Widget* old = hoverWidget;
        hoverWidget = nullptr;
        Leave(old);
    }
    if ((remove & FlagMouse) && pressedWidget != nullptr && LiesBelow(pressedWidget, w)) {
        Widget* old = pressedWidget;
        pressedWidget = nullptr;
        ReleaseButtonsOn(old);
        downButtons = 0;
    }
    if ((remove & FlagFocus) && focusWidget != nullptr && LiesBelow(focusWidget, w)) {
        Widget* old = focusWidget;
        focusWidget = nullptr;
        old->OnLostFocus();
    }
}

void WidgetManager::PushModal(Widget* w) {
    PushModal(w, defaultModalAddFlags, defaultModalRemoveFlags);
}

void WidgetManager::PushModal(Widget* w, uint32_t add, uint32_t remove) {
    // Saves the modal widget, focus and flags in effect before w, so PopModal can restore them.
    modalStack.push_back({w, modalWidget, focusWidget, modalAddFlags, modalRemoveFlags});
    ApplyModal(w, add, remove);
}

void WidgetManager::PopModal(Widget* w) {
    // Only the top entry can be popped; a pop for any other widget is ignored.
    if (modalStack.empty() || modalStack.back().widget != w) {
        return;
    }
    // Entries whose saved modal widget was detached meanwhile are skipped
    // until a live modal widget or the bottom of the stack is reached.
    while (!modalStack.empty()) {
        ModalEntry entry = modalStack.back();
        ApplyModal(entry.savedModal, entry.savedAddFlags, entry.savedRemoveFlags);
        // Focus returns to the widget saved at push time only when the restored modal state left
        // no widget focused.
        if (focusWidget == nullptr && entry.savedFocus != nullptr) {
            focusWidget = entry.savedFocus;
            focusWidget->OnGotFocus();
        }
        modalStack.pop_back();
        if (entry.savedModal != nullptr) {
            break;
        }
    }
}

// --- Update and drawing ---------------------------------------------------

bool WidgetManager::TickFrame() {
    ++tickCount;
    // lastTickFrame holds the frame number that the traversal is in.
    lastTickFrame = tickCount;
    FlagContext context = CurrentFlags();
    TickTree(context);
    // Invalidations during the tick set this flag, and PaintDirty clears it.
    return dirty;
}

void WidgetManager::PrepareGraphics(Graphics& g, int dx, int dy) {
    bool is3D = g.Is3D();
    g.SetQuickStretch(!is3D);
    g.SetSmoothTransforms(is3D);
    g.Shift(dx, dy);
}

bool WidgetManager::PaintDirty() {
    FlagContext context = CurrentFlags();
    bool anyDirty = false;
    for (Widget* child : children) {
        anyDirty = anyDirty || child->dirty;
    }
    // Overlays are queued afresh on each pass by the widgets drawn in it.
    overlayQueue.clear();
    lowestOverlayPriority = kNoOverlay;

    Graphics g(screenImage);
    currentGraphics = &g;
    bool drawn = false;
    std::vector<Widget*> tracked;
    if (anyDirty && screenImage != nullptr) {
        Cursor cursor{children.begin(), false};
        // The registered cursor lets a child removed during the pass move the cursor to the next
        // child; moved tells the loop not to step again.
        activeCursors_.push_back(&cursor);
        while (cursor.position != children.end()) {
            cursor.moved = false;
            Widget* child = *cursor.position;
            if (child == modalWidget) {
                context.modalReached = true;
            }
            if (child->dirty && child->visible && child->tracksDrawing) {
                // Drawn through a fingerprint of what is drawn: that is what
                // the widget's next DrawingChanged() compares against.
                const uint64_t requestsBefore = overlayRequests_;
                FingerprintImage tee(screenImage, &fingerprintSerials_);
                Graphics teeGraphics(&tee);
                // The screen image starts at the logical origin, so positions are shifted by it.
                // Example: a child at x 16 with a logical x of 16 is drawn at 0.
                PrepareGraphics(teeGraphics, child->x - logicalRect.x, child->y - logicalRect.y);
                child->PaintTree(context, teeGraphics);
                drawn = true;
                child->dirty = false;
                // overlayRequests_ only grows, so a changed count means this subtree queued
                // overlays during its paint.
                if (overlayRequests_ == requestsBefore) {
                    child->paintedFingerprint = tee.Value();
                    child->hasPaintedFingerprint = true;
                } else {
                    // Its overlays are drawn later in the pass: a pass of
                    // its own takes them in afterwards.
                    tracked.push_back(child);
                }
            } else if (child->dirty && child->visible) {
                Graphics childGraphics(g);
                PrepareGraphics(childGraphics, child->x - logicalRect.x, child->y - logicalRect.y);
                child->PaintTree(context, childGraphics);
                drawn = true;
                child->dirty = false;
            }
            if (!cursor.moved) {
                ++cursor.position;
            }
        }
        activeCursors_.pop_back();
    }
    if (!overlayQueue.empty()) {
        // kNoOverlay as the limit draws the queued priorities in ascending order until the queue
        // is empty or only kNoOverlay entries remain.
        PaintQueuedOverlays(kNoOverlay);
    }
    currentGraphics = nullptr;
    dirty = false;
    // Runs after the overlays are drawn; DrawingFingerprint saves and restores the overlay queue
    // and drawing context, so it leaves this pass's state untouched.
    for (Widget* w : tracked) {
        w->paintedFingerprint = DrawingFingerprint(w);
        w->hasPaintedFingerprint = true;
    }
    return drawn;
}

uint64_t WidgetManager::DrawingFingerprint(Widget* w) {
    if (w == nullptr || w->parent != this || screenImage == nullptr) {
        return 0;
    }
    FingerprintImage image(screenImage->width, screenImage->height, screenImage->IsScreen3D(),
                           &fingerprintSerials_);
    Graphics g(&image);
    // The pass runs the widget's own drawing code: the overlays it asks for
    // go to a queue of this pass and are folded in too; the real queue and
    // drawing context are left as they were.
    std::vector<OverlayEntry> savedQueue;
    savedQueue.swap(overlayQueue);
    const int savedLowest = lowestOverlayPriority;
    lowestOverlayPriority = kNoOverlay;
    Graphics* savedGraphics = currentGraphics;
    currentGraphics = &g;

    FlagContext context = CurrentFlags();
    // Finds the flags that w would get in PaintDirty by checking whether the modal widget comes
    // before or at w.
    for (Widget* child : children) {
        if (child == modalWidget) {
            context.modalReached = true;
        }
        if (child == w) {
            break;
        }
    }
    std::vector<bool> childrenDirty;
    // The snapshot is by position in w's children and is written back in the same order.
    for (Widget* child : w->children) {
        childrenDirty.push_back(child->dirty);
    }
    Graphics childGraphics(g);
    PrepareGraphics(childGraphics, w->x - logicalRect.x, w->y - logicalRect.y);
    w->PaintTree(context, childGraphics);
    if (!overlayQueue.empty()) {
        PaintQueuedOverlays(kNoOverlay);
    }
    // The traversal clears the dirty flags of the children it visits; this
    // pass drew nothing, so they keep theirs.
    size_t i = 0;
    for (Widget* child : w->children) {
        if (i < childrenDirty.size() && childrenDirty[i]) {
            child->dirty = true;
        }
        ++i;
    }

    overlayQueue.swap(savedQueue);
    lowestOverlayPriority = savedLowest;
    currentGraphics = savedGraphics;
    return image.Value();
}

void WidgetManager::QueueOverlay(Widget* w, int priority) {
    if (w == nullptr) {
        return;
    }
    ++overlayRequests_;
    overlayQueue.push_back({w, priority});
    lowestOverlayPriority = std::min(lowestOverlayPriority, priority);
}

void WidgetManager::PaintQueuedOverlays(int limit) {
    if (overlayQueue.empty()) {
        lowestOverlayPriority = kNoOverlay;
        return;
    }
    do {
        int priority = lowestOverlayPriority;
        std::vector<OverlayEntry> batch;
        // The stable partition moves every entry of the lowest priority to the end while keeping
        // their queued order. Example: priorities 5, 2, 5 are drawn as 2 in one round, then both
        // 5s in the next.
        auto split = std::stable_partition(
            overlayQueue.begin(), overlayQueue.end(),
            [priority](const OverlayEntry& e) { return e.priority != priority; });
        batch.assign(split, overlayQueue.end());
        // The batch leaves the queue before drawing, so overlays queued by PaintOverlay calls are
        // picked up in a later round.
        overlayQueue.erase(split, overlayQueue.end());
        for (const OverlayEntry& entry : batch) {
            // Without a drawing context, the batch is dropped undrawn.
            if (currentGraphics == nullptr) {
                break;
            }
            Graphics g(*currentGraphics);
            Point origin = entry.widget->ScreenPosition();
            PrepareGraphics(g, origin.x - logicalRect.x, origin.y - logicalRect.y);
            entry.widget->PaintOverlay(g, entry.priority);
        }
        // The minimum is recomputed from what is left, including entries queued during the batch.
        lowestOverlayPriority = kNoOverlay;
        for (const OverlayEntry& entry : overlayQueue) {
            lowestOverlayPriority = std::min(lowestOverlayPriority, entry.priority);
        }
    } while (!overlayQueue.empty() && lowestOverlayPriority < limit);
}

} // namespace Tovo
