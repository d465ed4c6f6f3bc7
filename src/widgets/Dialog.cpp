/*
 * Implements a movable message box with optional yes/no buttons. The buttons are widgets the
 * dialog creates and owns but attaches to its own manager as siblings, placed by SetBounds,
 * restacked by OnOrderChanged and detached before deletion. Paint and PreferredHeight lay out the
 * same header, wrapped lines and footer, so a change to one needs the same change to the other.
 * Button releases record result and tell the listener; AwaitChoice runs the application loop until
 * an answer arrives, using a shared lifetime record to survive the dialog's deletion inside that
 * loop.
 */
#include "widgets/Dialog.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/fonts/SysFont.h"
#include "widgets/AppLink.h"
#include "widgets/DialogButton.h"
#include "widgets/DialogListener.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace Tovo {

namespace {

constexpr int kAnsiCharset = 0;

// Clones before deleting so the slot's own font can be passed in; null clears the slot, and
// MakeMissingFonts then makes a default.
void ReplaceFont(Font*& slot, Font* f) {
    Font* copy = f != nullptr ? f->Clone() : nullptr;
    delete slot;
    slot = copy;
}

} // namespace

Dialog::Dialog(Image* frame, Image* buttonFrameImage, int dialogId, bool modal,
               const std::string& headerText, const std::string& linesText,
               const std::string& footerText, int mode)
    : dialogListener(AppLink::Listener()), frameImage(frame), header(headerText),
      footer(footerText), lines(linesText), buttonMode(mode),
      buttonHeight(buttonFrameImage != nullptr ? buttonFrameImage->height : 24), id(dialogId),
      isModal(modal) {
    // Mode 1 gives YES/NO, mode 2 OK/CANCEL, mode 3 one button captioned with the footer text, any
    // other mode no buttons.
    if (mode == 1 || mode == 2) {
        yesButton = new DialogButton(kYesId, buttonFrameImage, this);
        noButton = new DialogButton(kNoId, buttonFrameImage, this);
        yesButton->label = mode == 1 ? "YES" : "OK";
        noButton->label = mode == 1 ? "NO" : "CANCEL";
    } else if (mode == 3) {
        yesButton = new DialogButton(kYesId, buttonFrameImage, this);
        yesButton->label = footer;
    }
    partlyTransparent = true;
    translucent = true;
    overlayLayer = 1;
    // The buttons exist before these calls, so colours 3 and 4 reach their labels through the
    // SetColour override; labels are white on a picture frame and black on the drawn box.
    Color label = buttonFrameImage != nullptr ? Color(255, 255, 255) : Color(0, 0, 0);
    SetColour(0, Color(255, 255, 255));
    SetColour(1, Color(255, 255, 0));
    SetColour(2, Color(255, 255, 255));
    SetColour(3, label);
    SetColour(4, label);
    SetColour(5, Color(80, 80, 80));
    SetColour(6, Color(255, 255, 255));
}

Dialog::~Dialog() {
    // AwaitChoice may still be running on this dialog; the shared record tells it the dialog is
    // gone and what it answered.
    lifetime_->alive = false;
    lifetime_->finalResult = result;
    // The buttons live in the manager beside the dialog; never leave a
    // deleted button in a widget list.
    for (DialogButton* button : {yesButton, noButton}) {
        if (button != nullptr && button->parent != nullptr) {
            button->parent->Detach(button);
        }
        delete button;
    }
    delete headerFont;
    delete linesFont;
}

void Dialog::OnAttached(WidgetManager* m) {
    Widget::OnAttached(m);
    for (DialogButton* button : {yesButton, noButton}) {
        // The buttons join the dialog's manager as siblings rather than children, so they are
        // attached and detached along with it.
        if (button != nullptr && m != nullptr) {
            m->Attach(button);
        }
    }
}

void Dialog::OnDetached(WidgetManager* m) {
    Widget::OnDetached(m);
    for (DialogButton* button : {yesButton, noButton}) {
        if (button != nullptr && m != nullptr) {
            m->Detach(button);
        }
    }
}

void Dialog::OnOrderChanged() {
    if (manager == nullptr) {
        return;
    }
    // Keep the buttons directly above the dialog, the first button lowest.
    for (DialogButton* button : {noButton, yesButton}) {
        if (button != nullptr) {
            manager->MoveInFront(button, this);
        }
    }
}

void Dialog::SetColour(int index, const Color& c) {
    Widget::SetColour(index, c);
    for (DialogButton* button : {yesButton, noButton}) {
        if (button == nullptr) {
            continue;
        }
        // Dialog colour 3 becomes the buttons' label colour 0 and colour 4 their hover colour 1;
        // other indices stay with the dialog.
        if (index == 3) {
            button->SetColour(0, c);
        } else if (index == 4) {
            button->SetColour(1, c);
        }
    }
}

void Dialog::SetBounds(int nx, int ny, int w, int h) {
    Widget::SetBounds(nx, ny, w, h);
    const Insets& bg = backgroundInsets;
    const Insets& ct = contentInsets;
    int buttonY = ny + h - bg.bottom - ct.bottom - buttonHeight;
    if (yesButton != nullptr && noButton != nullptr) {
        // Example with all insets 0 except content left and right 10, side margin 20, spacing 10:
        // width 300 gives (300 - 40 - 20 - 10) / 2 = 115, yes at nx + 30, no at nx + 155.
        int bw =
            (w - 2 * buttonSideMargin - bg.left - bg.right - ct.left - ct.right - buttonSpacing) /
            2;
        int yesX = nx + ct.left + bg.left + buttonSideMargin;
        yesButton->SetBounds(yesX, buttonY, bw, buttonHeight);
        noButton->SetBounds(yesX + bw + buttonSpacing, buttonY, bw, buttonHeight);
    } else if (yesButton != nullptr) {
        yesButton->SetBounds(nx + ct.left + bg.left, buttonY,
                             w - ct.left - bg.left - ct.right - bg.right, buttonHeight);
    }
}

void Dialog::MakeMissingFonts() {
    if (headerFont == nullptr) {
        headerFont = new SysFont("Arial Unicode MS", 14, kAnsiCharset);
    }
    if (linesFont == nullptr) {
        linesFont = new SysFont("Arial Unicode MS", 12, kAnsiCharset);
    }
}

int Dialog::PreferredHeight(int w) {
    MakeMissingFonts();
    const Insets& bg = backgroundInsets;
    const Insets& ct = contentInsets;
    // Spacing is added only between sections that are present, which counted tracks.
    int h = bg.top + bg.bottom + ct.top + ct.bottom;
    bool counted = false;
    if (!header.empty()) {
        h += headerFont->Height() - headerFont->AscentPadding();
        counted = true;
    }
    if (!lines.empty()) {
        if (counted) {
            h += headerSpacing;
        }
        Graphics measure(nullptr);
        measure.SetCurrentFont(linesFont);
        // The same width Paint gives the body, two pixels in on each side.
        int textWidth = w - bg.left - bg.right - ct.left - ct.right - 4;
        h += WrappedTextHeight(measure, textWidth, lines,
                               linesFont->LineSpacing() + lineSpacingOffset);
        counted = true;
    }
    // Mode 3 shows the footer as the button caption, so no footer line is measured or drawn.
    if (!footer.empty() && buttonMode != 3) {
        if (counted) {
            h += 8;
        }
        h += headerFont->LineSpacing();
        counted = true;
    }
    if (yesButton != nullptr) {
        if (counted) {
            h += 8;
        }
        h += buttonHeight + 8;
    }
    return h;
}

void Dialog::Paint(Graphics& g) {
    MakeMissingFonts();
    const Insets& bg = backgroundInsets;
    const Insets& ct = contentInsets;
    Rect content(ct.left, ct.top, width - ct.left - ct.right, height - ct.top - ct.bottom);
    // Without a frame picture, a bordered box is drawn 12 pixels in from the edges, with
    // half-transparent black strips along its right and bottom as a shadow.
    if (frameImage != nullptr) {
        g.PutImageFramed(frameImage, content);
    } else {
        g.SetCurrentColor(ColourAt(6));
        g.FrameArea(12, 12, width - 25, height - 25);
        g.SetCurrentColor(ColourAt(5));
        g.FillArea(13, 13, width - 26, height - 26);
        g.SetCurrentColor(Color(0, 0, 0, 128));
        g.FillArea(width - 12, 24, 12, height - 36);
        g.FillArea(24, height - 12, width - 24, 12);
    }
    int ty = bg.top + ct.top;
    if (!header.empty()) {
        g.SetCurrentFont(headerFont);
        g.SetCurrentColor(ColourAt(0));
        // Baseline at ty - AscentPadding + Ascent; ty then moves past the header and
        // headerSpacing, as PreferredHeight counts it.
        PutCentredLine(g, ty - headerFont->AscentPadding() + headerFont->Ascent(), header);
        ty = ty - headerFont->AscentPadding() + headerFont->Height() + headerSpacing;
    }
    g.SetCurrentFont(linesFont);
    g.SetCurrentColor(ColourAt(1));
    Rect body(bg.left + ct.left + 2, ty, width - bg.left - bg.right - ct.left - ct.right - 4, 0);
    // PutWrappedText returns the height used, which places the footer below the body.
    int bodyHeight =
        PutWrappedText(g, body, lines, linesFont->LineSpacing() + lineSpacingOffset, bodyAlignment);
    if (!footer.empty() && buttonMode != 3) {
        g.SetCurrentFont(headerFont);
        g.SetCurrentColor(ColourAt(2));
        PutCentredLine(g, ty + bodyHeight + headerFont->LineSpacing() + 8, footer);
    }
}

void Dialog::OnMouseButtonDown(int mx, int my, int button, int clickCount) {
    (void)button;
    // Only a single click starts a drag.
    if (clickCount != 1) {
        return;
    }
    AppLink::SelectCursor(2);
    dragging = true;
    grabX = mx;
    grabY = my;
}

void Dialog::OnMouseButtonUp(int mx, int my, int button, int clickCount) {
    (void)mx;
    (void)my;
    (void)button;
    (void)clickCount;
    if (dragging) {
        AppLink::SelectCursor(0);
        dragging = false;
    }
}

void Dialog::OnMouseDrag(int mx, int my) {
    if (!dragging) {
        return;
    }
    int screenWidth = manager != nullptr ? manager->width : 0;
    int screenHeight = manager != nullptr ? manager->height : 0;
    // Limit to [-8, screen - size + 8]; the lower limit wins when both apply.
    auto limit = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
    int oldX = x;
    int oldY = y;
    // Example: screen 800 wide, dialog 300 wide at x 490 grabbed at 20; moving the pointer to 60
    // asks for 530, limited to 508, and the grab point becomes 42, so the pointer keeps its place
    // on the dialog.
    int newX = limit(oldX + mx - grabX, -8, screenWidth - width + 8);
    int newY = limit(oldY + my - grabY, -8, screenHeight - height + 8);
    // The grab point absorbs what the limit took off, staying inside.
    grabX = limit(mx + oldX - newX, 8, width - 9);
    grabY = limit(my + oldY - newY, 8, height - 9);
    MoveTo(newX, newY);
}

void Dialog::OnButtonPressed(int buttonId) {
    // Only the dialog's own buttons reach the listener, tagged with the dialog id.
    if ((buttonId == kYesId || buttonId == kNoId) && dialogListener != nullptr) {
        dialogListener->OnDialogButtonPressed(id, buttonId);
    }
}

void Dialog::OnButtonReleased(int buttonId) {
    if (buttonId != kYesId && buttonId != kNoId) {
        return;
    }
    // Storing result ends a pending AwaitChoice loop at its next check.
    result = buttonId;
    if (dialogListener != nullptr) {
        dialogListener->OnDialogButtonReleased(id, buttonId);
    }
}

void Dialog::UseButtonFont(Font* f) {
    for (DialogButton* button : {yesButton, noButton}) {
        if (button != nullptr) {
            button->SetLabelFont(f);
        }
    }
}

void Dialog::UseHeaderFont(Font* f) {
    ReplaceFont(headerFont, f);
    Invalidate();
}

void Dialog::UseBodyFont(Font* f) {
    ReplaceFont(linesFont, f);
    Invalidate();
}

bool Dialog::IsModal() {
    return isModal;
}

int Dialog::AwaitChoice(bool autoClose) {
    // This copy of the shared record outlives the dialog if a nested step deletes it.
    std::shared_ptr<Lifetime> lifetime = lifetime_;
    // Ends when detached, answered or the application loop stops, so result may still be
    // kNoResult.
    while (manager != nullptr && result == kNoResult) {
        if (!AppLink::AdvanceStep()) {
            break;
        }
        if (!lifetime->alive) {
            // Closed and deleted by the nested step: nothing left to close.
            return lifetime->finalResult;
        }
    }
    if (autoClose) {
        // Closing may delete the dialog, in which case only the record's copy of the answer is
        // read.
        AppLink::CloseDialog(id);
        if (!lifetime->alive) {
            return lifetime->finalResult;
        }
    }
    return result;
}

} // namespace Tovo
