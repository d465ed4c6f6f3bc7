/*
 * Implements a one-line text field and a scrolling list box. The field keeps two cursor values in
 * step: the index of the character left of the cursor and its pixel offset. Key and character
 * handlers update that offset by adding or subtracting single glyph widths rather than remeasuring
 * the text. The list box lays its rows out at the font's height, shifted by a scroll offset.
 * Hover, selection and scrolling all work through that layout, and each change of selection
 * scrolls the chosen row into view.
 */
#include "scene/sObjEditBox.h"

#include "app/ResourceIds.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "scene/SceneDraw.h"
#include "scene/sObjButton.h"
#include "scene/sObjSprite.h"

namespace Tovo {

namespace {

enum Key { kBackspace = 8, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46 };

// Uses the same baseline rule as button captions: ascent 12 puts the text 4 pixels below the
// centre line.
int BaselineOffset(Font* font) {
    if (font == nullptr) {
        return 0;
    }
    const int ascent = font->Ascent();
    return (ascent - ascent / 6 - 1) >> 1;
}

} // namespace

// ---- edit box ----

void sObjEditBox::Load() {
    for (const Property& p : properties) {
        if (p.key == "_intNumChar") {
            maxChars = ParseInt(p.value);
        } else if (p.key == "_sFont") {
            fontName = p.value;
        } else {
            ApplyColourKey(*this, p);
        }
    }
    font = FontByIdName(fontName);
    // Without a font the box keeps a zero cursor height, and its centre is not updated.
    if (font == nullptr) {
        return;
    }
    cursorHeight = int32_t(quad[7] - quad[1]);
    UpdateCentre();
}

bool sObjEditBox::IsAccepted(int ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
           (ch >= 192 && ch <= 255);
}

int sObjEditBox::CharWidth(size_t i) {
    if (font == nullptr || i >= text.size()) {
        return 0;
    }
    return font->GlyphWidth(text[i]);
}

// Moving left subtracts the width of the character passed, at the old index; moving right adds the
// width of the character at the new index. For example, with "ab" and cursor -1, moving right
// gives cursor 0 and adds the width of 'a'. Both directions stop at the ends.
void sObjEditBox::MoveCursor(bool left) {
    if (left) {
        if (cursor >= 0) {
            cursorX -= CharWidth(size_t(cursor));
            --cursor;
        }
    } else if (cursor < int32_t(text.size()) - 1) {
        ++cursor;
        cursorX += CharWidth(size_t(cursor));
    }
}

void sObjEditBox::MoveCursorToEnd() {
    cursorX = font != nullptr ? font->TextWidth(text) : 0;
    cursor = int32_t(text.size()) - 1;
}

void sObjEditBox::SetText(const std::string& s) {
    text = s;
    MoveCursorToEnd();
}

void sObjEditBox::SetCursorFromX(int x) {
    const int a = x - int(quad[0]);
    const int textWidth = font != nullptr ? font->TextWidth(text) : 0;
    if (a <= 0) {
        cursorX = 0;
        cursor = -1;
        return;
    }
    if (textWidth < a) {
        MoveCursorToEnd();
        return;
    }
    int left = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int w = CharWidth(i);
        const int right = left + w;
        // The first glyph whose right edge reaches the point decides. The cursor lands before that
        // glyph when the point is in its left half, and after it otherwise. For example, w 10,
        // left 20 and a 23 give r 3; since 5 < 7 the cursor is i - 1 at 20. With a 25 it lands
        // after, at 30.
        if (right >= a) {
            const int r = a - left;
            if ((w >> 1) < w - r) {
                cursor = int32_t(i) - 1;
                cursorX = left;
            } else {
                cursor = int32_t(i);
                cursorX = right;
            }
            return;
        }
        left = right;
    }
    MoveCursorToEnd();
}

void sObjEditBox::OnKeyDown(int keyCode) {
    switch (keyCode) {
    // MoveCursor first steps back and shrinks cursorX by the glyph width, so cursor + 1 is then
    // the character that was left of the cursor.
    case kBackspace:
        if (cursor >= 0) {
            MoveCursor(true);
            text.erase(size_t(cursor + 1), 1);
        }
        break;
    case kEnd:
        MoveCursorToEnd();
        break;
    case kHome:
        cursorX = 0;
        cursor = -1;
        break;
    case kLeft:
        MoveCursor(true);
        break;
    case kRight:
        MoveCursor(false);
        break;
    case kDelete:
        // Removes the character right of the cursor; cursorX stays, because the text to its left
        // is unchanged.
        if (cursor < int32_t(text.size()) - 1) {
            text.erase(size_t(cursor + 1), 1);
        }
        break;
    default:
        break;
    }
}

void sObjEditBox::OnCharacter(int ch) {
    // Moves a negative signed char into 128 to 255, so that IsAccepted's upper range can match it.
    if (ch < 0 && ch >= -128) {
        ch += 256; // a signed 8-bit character
    }
    // With maxChars 0 (its value when no property sets it) or negative, nothing can be typed. The
    // character goes in after the cursor, then MoveCursor steps over it and adds its width.
    if (int64_t(text.size()) >= int64_t(maxChars) || !IsAccepted(ch)) {
        return;
    }
    text.insert(size_t(cursor + 1), 1, char(ch));
    MoveCursor(false);
}

void sObjEditBox::OnPointerMove(int x, int y) {
    if (visible && PointInQuad(quad, float(x), float(y))) {
        if (pressed) {
            SetCursorFromX(x);
        }
        // AskHot never takes the role from a parent that has no hot object. Moving out of the box
        // ends a pointer drag.
        AskHot(*this);
    } else {
        pressed = false;
    }
}

bool sObjEditBox::OnPointerDown(int x, int y, int) {
    if (visible && PointInQuad(quad, float(x), float(y))) {
        pressed = true;
        SetCursorFromX(x);
    }
    // Returns false even for a press inside the box.
    return false;
}

bool sObjEditBox::OnPointerUp(int, int, int) {
    pressed = false;
    return false;
}

bool sObjEditBox::PassHotTo(sObj* other) {
    // Keeps the hot role while a pointer drag is placing the cursor.
    if (pressed) {
        return false;
    }
    return sObj::PassHotTo(other);
}

void sObjEditBox::Draw(Graphics& g) {
    if (!visible) {
        return;
    }
    const Color colourNow(colour.red, colour.green, colour.blue, alpha);
    if (!text.empty()) {
        g.SetCurrentFont(font);
        g.SetCurrentColor(colourNow);
        const int x = font != nullptr ? int(quad[0]) : 0;
        const int y = font != nullptr ? int(cy) + BaselineOffset(font) : 0;
        if (font != nullptr) {
            g.PutText(text, x, y);
        }
    }
    g.SetCurrentColor(colourNow);
    // The cursor bar is drawn whenever the box is visible, at x0 + cursorX, as tall as the box.
    g.FillArea(int(quad[0] + float(cursorX)), int(quad[1]), cursorWidth, cursorHeight);
}

// ---- list box ----

void sObjListbox::Load() {
    for (const Property& p : properties) {
        if (p.key == "_colObjNorm") {
            // Keys other than these five are ignored.
            colour = ParseColour(p.value);
        } else if (p.key == "_iAlph") {
            alpha = ParseInt(p.value);
        } else if (p.key == "_colObjSel") {
            hoverColour = ParseColour(p.value);
        } else if (p.key == "_colObjPress") {
            chosenColour = ParseColour(p.value);
        } else if (p.key == "_sFont") {
            fontName = p.value;
        }
    }
    font = FontByIdName(fontName);
    if (font == nullptr) {
        return;
    }
    rowHeight = font->Height();
    UpdateCentre();
}

// The offset a measures the row's top from the box top, scroll included. For example, rowHeight
// 20, a box from 100 to 160, scroll 0 and row 3 give a 60, a row bottom of 180 and an overflow of
// 20. EnsureVisible then sets scroll to -20, which puts the row at 140 to 160.
int sObjListbox::RowOverflow(int i) {
    const int top = int(quad[1]);
    const int bottom = int(quad[7]);
    const int a = i * rowHeight + scroll;
    if (a < 0) {
        return a;
    }
    const int rowBottom = top + a + rowHeight;
    return rowBottom > bottom ? rowBottom - bottom : 0;
}

void sObjListbox::EnsureVisible(int i) {
    scroll -= RowOverflow(i);
}

void sObjListbox::ScrollUp(int p) {
    // Scrolls only while the first row sticks out above the box, and each step is the whole wheel
    // delta.
    if (!items.empty() && RowOverflow(0) < 0) {
        scroll += p;
    }
}

void sObjListbox::ScrollDown(int p) {
    if (!items.empty() && RowOverflow(int(items.size()) - 1) > 0) {
        scroll -= p;
    }
}

void sObjListbox::OnWheel(int, int, int delta) {
    // A positive delta moves the rows down, towards the first one.
    if (delta > 0) {
        ScrollUp(delta);
    } else if (delta < 0) {
        ScrollDown(-delta);
    }
}

void sObjListbox::Select(int i) {
    if (i >= 0 && i < int(items.size())) {
        selected = i;
        EnsureVisible(i);
    }
}

int sObjListbox::FindItem(const std::string& s) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == s) {
            return int(i);
        }
    }
    return -1;
}

void sObjListbox::SelectByText(const std::string& s) {
    Select(FindItem(s));
}

void sObjListbox::AddItem(const std::string& s) {
    if (s.empty()) {
        return;
    }
    // Empty strings are refused; a new item becomes the selection and is scrolled into view.
    items.push_back(s);
    Select(int(items.size()) - 1);
}

void sObjListbox::RemoveItem(int i) {
    if (i < 0 || i >= int(items.size())) {
        return;
    }
    items.erase(items.begin() + i);
    // After a removal the last row is selected, whichever row was removed.
    if (!items.empty()) {
        Select(int(items.size()) - 1);
    } else {
        selected = -1;
        hover = -1;
    }
}

void sObjListbox::RemoveItemByText(const std::string& s) {
    RemoveItem(FindItem(s));
}

void sObjListbox::Clear() {
    items.clear();
    selected = -1;
    hover = -1;
}

std::string sObjListbox::GetSelectedText() {
    if (selected < 0 || selected >= int(items.size())) {
        return {};
    }
    return items[size_t(selected)];
}

void sObjListbox::SetHoverFromY(int y) {
    if (rowHeight <= 0) {
        hover = -1;
        return;
    }
    // For example, top 100, scroll -20, rowHeight 20 and y 105 give (105 - 100 + 20) / 20 = row 1.
    const int row = (y - int(quad[1]) - scroll) / rowHeight;
    hover = (row >= 0 && row < int(items.size())) ? row : -1;
}

void sObjListbox::OnPointerMove(int x, int y) {
    if (visible && PointInQuad(quad, float(x), float(y))) {
        SetHoverFromY(y);
        AskHot(*this);
    } else {
        hover = -1;
    }
}

bool sObjListbox::OnPointerDown(int, int, int) {
    // Acts on the row hovered at the last pointer move, not on (x, y).
    if (hover < 0 || hover >= int(items.size())) {
        return false;
    }
    Select(hover);
    if (listener != nullptr) {
        listener->OnSelect(name, items[size_t(selected)]);
    }
    return true;
}

void sObjListbox::Draw(Graphics& g) {
    if (!visible || font == nullptr) {
        return;
    }
    const int x = int(quad[0]);
    const int y = int(quad[1]);
    const int w = int(quad[2] - quad[0]);
    // Clips to the box so that rows scrolled outside it are cut off; the saved state is restored
    // at the end.
    g.SaveState();
    g.NarrowClip(x, y, w, int(quad[7] - quad[1]));
    g.SetCurrentFont(font);
    g.SetCurrentColor(Color(colour.red, colour.green, colour.blue, alpha));
    auto rowRect = [&](int i) { return Rect(x, y + i * rowHeight + scroll, w, rowHeight); };
    for (size_t i = 0; i < items.size(); ++i) {
        g.PutTextWrapped(rowRect(int(i)), items[i], rowHeight, -1);
    }
    // Marked rows get a background at alpha - 100, floored at 0 (155 for 255), then have their
    // text drawn again in the mark colour. A hovered row that is also the chosen one keeps the
    // chosen colour.
    const int h = alpha - 100 > 0 ? alpha - 100 : 0;
    auto mark = [&](int i, const RGB& c) {
        g.SetCurrentColor(Color(c.red, c.green, c.blue, h));
        g.FillArea(rowRect(i));
        g.SetCurrentColor(Color(c.red, c.green, c.blue, alpha));
        g.PutTextWrapped(rowRect(i), items[size_t(i)], rowHeight, -1);
    };
    if (selected >= 0 && selected < int(items.size())) {
        mark(selected, chosenColour);
    }
    if (hover >= 0 && hover != selected && hover < int(items.size())) {
        mark(hover, hoverColour);
    }
    g.RestoreState();
}

} // namespace Tovo
