#pragma once

#include "scene/sObj.h"

namespace Tovo {

class Font;

// A one-line text field: letters and digits typed at a cursor that can be
// moved with the keys and placed with the pointer; the cursor is always shown.
class sObjEditBox : public sObj {
public:
    ~sObjEditBox() override = default;
    // Places the cursor at the character boundary nearest to screen x.
    virtual void SetCursorFromX(int x);
    virtual void MoveCursor(bool left);
    virtual void SetText(const std::string& s);
    virtual std::string GetText() { return text; }
    virtual void MoveCursorToEnd();

    void Load() override;
    void Draw(Graphics& g) override;
    void OnPointerMove(int x, int y) override;
    bool OnPointerDown(int x, int y, int clickCount) override;
    bool OnPointerUp(int x, int y, int clickCount) override;
    void OnKeyDown(int keyCode) override;
    void OnCharacter(int ch) override;
    bool PassHotTo(sObj* other) override;

    // Whether a character code may be typed: Latin letters, digits and the
    // Cyrillic letters of code page 1251.
    static bool IsAccepted(int ch);

    std::string text;
    // Pixel offset of the cursor from x0: the width of the text left of it.
    int32_t cursorX = 0;
    int32_t cursorWidth = 3;
    int32_t cursorHeight = 0;
    Font* font = nullptr;
    std::string fontName;
    int32_t maxChars = 0;
    // Index of the character left of the cursor; -1 before the first one.
    int32_t cursor = -1;
    bool pressed = false;

private:
    int CharWidth(size_t i);
};

// A list of text rows with a hovered and a chosen row, scrolled by the wheel.
// Choosing a row reports OnSelect with its text.
class sObjListbox : public sObj {
public:
    virtual void AddItem(const std::string& s);
    virtual void RemoveItem(int i);
    virtual void RemoveItemByText(const std::string& s);
    virtual void ScrollUp(int pixels);
    virtual void ScrollDown(int pixels);
    virtual void Select(int i);
    virtual void SelectByText(const std::string& s);
    virtual std::string GetSelectedText();
    virtual void SetHoverFromY(int y);
    virtual void EnsureVisible(int i);
    // How far row i sticks out of the box: negative above, positive below,
    // 0 when it is wholly visible.
    virtual int RowOverflow(int i);
    virtual int FindItem(const std::string& s);
    virtual void Clear();
    ~sObjListbox() override = default;

    void Load() override;
    void Draw(Graphics& g) override;
    void OnPointerMove(int x, int y) override;
    bool OnPointerDown(int x, int y, int clickCount) override;
    void OnWheel(int x, int y, int delta) override;

    RGB hoverColour;
    RGB chosenColour;
    Font* font = nullptr;
    std::string fontName;
    std::vector<std::string> items;
    int32_t selected = -1;
    int32_t hover = -1;
    int32_t rowHeight = 0;
    // Vertical pixel offset of the rows; 0 or negative when scrolled down.
    int32_t scroll = 0;
};

} // namespace Tovo
