/*
 * Checks the interactive controls (button, check box, edit box, list box, progress bar, slide bar
 * and text) by driving them with pointer, key and character calls and checking their state and the
 * events a recording listener collects. MiniScene hangs controls under one root. Pointer moves are
 * offered to every child in insertion order, while presses and releases go only to the root's hot
 * child, so a control must win the hot through a move before it can be pressed. FontFixture
 * installs a box font as FONT_GENERAL for controls that look their font up by that name in Load,
 * and clears it afterwards.
 */
#include "SceneTestUtil.h"
#include "TestFont.h"

#include "app/ResourceIds.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/sObjButton.h"
#include "scene/sObjEditBox.h"
#include "scene/sObjProgress.h"
#include "scene/sObjSlideBar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tovo;
using namespace Tovo::Test;

namespace {

// Turns each listener callback into one string so a whole event sequence compares as a vector;
// values use std::to_string's six decimals, e.g. "value vol 1.000000".
struct Recorder : sListener {
    std::vector<std::string> events;
    void OnClick(std::string n) override { events.push_back("click " + n); }
    void OnCheck(std::string n, bool c) override {
        events.push_back("check " + n + (c ? " on" : " off"));
    }
    void OnValue(std::string n, float v) override {
        events.push_back("value " + n + " " + std::to_string(v));
    }
    void OnSelect(std::string n, std::string t) override {
        events.push_back("select " + n + " " + t);
    }
    void OnItemEvent(std::string n, int i) override {
        events.push_back("item " + n + " " + std::to_string(i));
    }
};

// Corners run from the top left through top right and bottom right to bottom left, with y growing
// down: Box(0,0,100,40) is {0,0,100,0,100,40,0,40}.
ObjQuad Box(float x, float y, float w, float h) {
    return {x, y, x + w, y, x + w, y + h, x, y + h};
}

// A root with the given children, bound to a listener as a screen does.
struct MiniScene {
    sObj root;
    Recorder recorder;
    std::vector<sObj*> children;

    // Quad and parent are set before UpdateCentre so the centre matches the box; the object is
    // owned by owned, while children keeps the raw pointer in the order Move visits.
    template <typename T> T* Add(std::unique_ptr<T> o, ObjQuad quad) {
        o->quad = quad;
        o->parent = &root;
        o->UpdateCentre();
        T* raw = o.get();
        owned.push_back(std::move(o));
        children.push_back(raw);
        return raw;
    }
    // Each child takes the hot in turn, so afterwards the last one added holds it, as the list-box
    // test expects before any move.
    void Bind() {
        for (sObj* o : children) {
            o->SetListener(&recorder);
            o->TakeHot();
        }
    }
    // Whichever child claims the hot during a move becomes the target of Down and Up.
    void Move(int x, int y) {
        for (sObj* o : children) {
            o->OnPointerMove(x, y);
            o->OnPointerLeaveCheck(x, y);
        }
    }
    // Gives false when no child is hot or the hot child declines the press; code 1 is the default
    // button.
    bool Down(int x, int y, int code = 1) {
        return root.hot && root.hot->OnPointerDown(x, y, code);
    }
    bool Up(int x, int y, int code = 1) { return root.hot && root.hot->OnPointerUp(x, y, code); }

    // Declared last, so destroyed first, while root and recorder still exist for the controls that
    // point at them.
    std::vector<std::unique_ptr<sObj>> owned;
};

TEST(ButtonTest, ClickNeedsPressAndReleaseOnTheButton) {
    MiniScene s;
    auto* a = s.Add(std::make_unique<sObjButton>(), Box(0, 0, 100, 40));
    auto* b = s.Add(std::make_unique<sObjButton>(), Box(200, 0, 100, 40));
    a->name = "a";
    b->name = "b";
    s.Bind();

    // Moving onto a button sets Hover and takes the hot from the sibling that held it after Bind.
    s.Move(10, 10);
    EXPECT_EQ(a->state, sObjButton::Hover);
    EXPECT_EQ(s.root.hot, a);
    EXPECT_TRUE(s.Down(10, 10));
    EXPECT_EQ(a->state, sObjButton::Pressed);
    s.Move(150, 10); // off the button: the press is cancelled
    EXPECT_EQ(a->state, sObjButton::Normal);
    EXPECT_FALSE(s.Up(150, 10));
    EXPECT_TRUE(s.recorder.events.empty());

    // Moving onto b passes the hot from a to b.
    s.Move(210, 10);
    EXPECT_EQ(s.root.hot, b);
    EXPECT_FALSE(s.Down(210, 10, -1)); // right button
    EXPECT_EQ(b->state, sObjButton::Hover);
    EXPECT_TRUE(s.Down(210, 10, 1));
    EXPECT_TRUE(s.Up(210, 10, 1));
    // After a click the pointer is still over the button, so it goes back to Hover rather than
    // Normal.
    EXPECT_EQ(b->state, sObjButton::Hover);
    EXPECT_EQ(s.recorder.events, std::vector<std::string>{"click b"});

    // A disabled button keeps its state through moves and refuses the press.
    b->state = sObjButton::Disabled;
    s.Move(220, 10);
    EXPECT_EQ(b->state, sObjButton::Disabled);
    EXPECT_FALSE(s.Down(220, 10));
}

TEST(CheckBoxTest, PressWhileHoveredToggles) {
    MiniScene s;
    auto* c = s.Add(std::make_unique<sObjCheck>(), Box(0, 0, 20, 20));
    c->name = "chk";
    s.Bind();
    EXPECT_FALSE(c->OnPointerDown(5, 5, 1)); // not hovered yet
    s.Move(5, 5);
    EXPECT_TRUE(s.Down(5, 5));
    // Code 2 toggles as well, so the box goes back off, while -1 is refused.
    EXPECT_TRUE(s.Down(5, 5, 2));
    EXPECT_FALSE(s.Down(5, 5, -1));
    EXPECT_EQ(s.recorder.events, (std::vector<std::string>{"check chk on", "check chk off"}));
    // Setting the state from code reports nothing: the event count stays at two.
    c->SetChecked(true);
    EXPECT_EQ(c->state, sObjCheck::Checked);
    EXPECT_EQ(s.recorder.events.size(), 2u);
}

// The tests' numbers assume the font is 9 pixels per character; TearDown clears the global so no
// later test reaches this fixture's font.
class FontFixture : public ::testing::Test {
protected:
    void SetUp() override { FONT_GENERAL = &font; }
    void TearDown() override { FONT_GENERAL = nullptr; }
    BoxFont font{9};
};

using EditBoxTest = FontFixture;

// Box from x 100 to 300 and y 50 to 70; Load reads the font by resource name and the character
// limit from the properties.
std::unique_ptr<sObjEditBox> MakeEditBox(int maxChars) {
    auto e = std::make_unique<sObjEditBox>();
    e->quad = Box(100, 50, 200, 20);
    e->properties = {{"_sFont", "FONT_GENERAL"}, {"_intNumChar", std::to_string(maxChars)}};
    e->Load();
    return e;
}

// cursor is the index of the character just before the caret, with -1 meaning before the first
// one, and cursorX is (cursor + 1) * 9; SetText("ab") leaves the caret at the end, cursor 1,
// cursorX 18.
TEST_F(EditBoxTest, KeysMoveAndErase) {
    auto e = MakeEditBox(16);
    EXPECT_EQ(e->cursorHeight, 20);
    e->SetText("ab");
    EXPECT_EQ(e->cursor, 1);
    EXPECT_EQ(e->cursorX, 18);
    e->OnKeyDown(8); // Backspace
    EXPECT_EQ(e->text, "a");
    EXPECT_EQ(e->cursor, 0);
    EXPECT_EQ(e->cursorX, 9);
    e->OnKeyDown(36); // Home
    e->OnKeyDown(46); // Delete
    EXPECT_EQ(e->text, "");
    EXPECT_EQ(e->cursor, -1);
    EXPECT_EQ(e->cursorX, 0);
    // On empty text these keys change nothing, and the cursor stays at -1.
    e->OnKeyDown(8);
    e->OnKeyDown(46);
    e->OnKeyDown(37);
    EXPECT_EQ(e->cursor, -1);

    e->SetText("xyz");
    // Two presses of 37 move the cursor from 2 to 0; 'Q' then goes in after index 0 and the cursor
    // follows it to 1.
    e->OnKeyDown(37);
    e->OnKeyDown(37);
    EXPECT_EQ(e->cursor, 0);
    EXPECT_EQ(e->cursorX, 9);
    e->OnCharacter('Q'); // inserted at the cursor
    EXPECT_EQ(e->text, "xQyz");
    EXPECT_EQ(e->cursor, 1);
    e->OnKeyDown(35); // End
    EXPECT_EQ(e->cursor, 3);
    EXPECT_EQ(e->cursorX, 36);
    // At the end of the text, 39 leaves the cursor at 3.
    e->OnKeyDown(39);
    EXPECT_EQ(e->cursor, 3);
}

TEST_F(EditBoxTest, AcceptsLettersAndDigitsUpToMaxChars) {
    // Accepted: ASCII letters and digits and bytes 0xC0 to 0xFF; -32 is accepted because it is the
    // same byte as 0xE0 (-32 + 256 = 224). Rejected: space, punctuation, 0xA8, 0xBF, values above
    // a byte, and 13.
    const std::pair<int, bool> cases[] = {
        {'a', true},   {'Z', true},   {'0', true},    {'9', true},
        {0xC0, true},  {0xFF, true},  {-32, true}, // a signed cp1251 letter
        {' ', false},  {'.', false},  {'-', false},   {'_', false},
        {0xA8, false}, {0xBF, false}, {0x100, false}, {13, false},
    };
    for (const auto& [ch, accepted] : cases) {
        // A fresh box per character, so each case starts from empty text.
        auto e = MakeEditBox(8);
        e->OnCharacter(ch);
        EXPECT_EQ(e->text.size(), accepted ? 1u : 0u) << ch;
    }
    auto e = MakeEditBox(8);
    // Twelve letters into a limit of 8 keep only the first eight.
    for (int i = 0; i < 12; ++i) {
        e->OnCharacter('a' + i);
    }
    EXPECT_EQ(e->text, "abcdefgh");
}

TEST_F(EditBoxTest, PointerPlacesCursorByHalves) {
    auto e = MakeEditBox(16);
    e->SetText("abc");
    // With 9-pixel characters from x 100, dx 13 lands 4 pixels into the second character, before
    // its middle, giving cursor 0; dx 16 lands 7 pixels in, giving cursor 1.
    const std::tuple<int, int, int> cases[] = {
        // x offset into the box, cursor, cursorX
        {3, -1, 0},               // a third into the first character: before it
        {6, 0, 9},                // two thirds: after it
        {-5, -1, 0},              // left of the box
        {0, -1, 0},   {13, 0, 9}, // second character, left part
        {16, 1, 18},              // second character, right part
        {200, 2, 27},             // beyond the text
    };
    for (const auto& [dx, cursor, cursorX] : cases) {
        e->SetCursorFromX(100 + dx);
        EXPECT_EQ(e->cursor, cursor) << dx;
        EXPECT_EQ(e->cursorX, cursorX) << dx;
    }
}

TEST_F(EditBoxTest, PressedBoxKeepsTheHot) {
    MiniScene s;
    // The button comes first, so it asks while the box is still pressed.
    auto* button = s.Add(std::make_unique<sObjButton>(), Box(0, 0, 50, 20));
    auto* box = s.Add(MakeEditBox(16), Box(100, 50, 200, 20));
    s.Bind();
    s.root.hot = box;
    // The press goes straight to the box rather than through Down, leaving it pressed while the
    // pointer moves away.
    box->OnPointerDown(110, 55, 1);
    s.Move(10, 10); // over the button while the box is pressed
    EXPECT_EQ(s.root.hot, box);
    EXPECT_EQ(button->state, sObjButton::Normal);
    // Once released, the same move lets the button take the hot.
    box->OnPointerUp(10, 10, 1);
    s.Move(10, 10);
    EXPECT_EQ(s.root.hot, button);
}

using ListBoxTest = FontFixture;

// Rows are 16 high, so the 48-high box shows three rows.
std::unique_ptr<sObjListbox> MakeList() {
    auto l = std::make_unique<sObjListbox>();
    l->quad = Box(0, 100, 120, 48); // three rows of 16
    l->properties = {{"_sFont", "FONT_GENERAL"}, {"_colObjSel", "255"}};
    l->Load();
    return l;
}

TEST_F(ListBoxTest, AddRemoveSelectAndScroll) {
    auto l = MakeList();
    EXPECT_EQ(l->rowHeight, 16);
    // An empty string is not added.
    l->AddItem("");
    EXPECT_TRUE(l->items.empty());
    for (const char* name : {"ann", "bob", "cid"}) {
        l->AddItem(name);
    }
    // Each added item becomes selected and is scrolled into view; scroll is a pixel offset that
    // goes negative as rows move up.
    EXPECT_EQ(l->selected, 2);
    EXPECT_EQ(l->scroll, 0);
    l->OnWheel(0, 0, -30); // all rows fit: nothing scrolls
    l->OnWheel(0, 0, 30);
    EXPECT_EQ(l->scroll, 0);

    // Four rows in a three-row box: the new last row needs the list moved up one row, so scroll is
    // -16.
    l->AddItem("dan"); // a fourth row is scrolled into view
    EXPECT_EQ(l->selected, 3);
    EXPECT_EQ(l->scroll, -16);
    EXPECT_EQ(l->GetSelectedText(), "dan");
    // A positive wheel moves back toward 0 and stops there.
    l->OnWheel(0, 0, 16);
    EXPECT_EQ(l->scroll, 0);
    l->OnWheel(0, 0, 16); // the first row is already visible
    EXPECT_EQ(l->scroll, 0);

    l->SelectByText("bob");
    EXPECT_EQ(l->selected, 1);
    // Removing row 1 shortens the list to three, and the selection then reads 2.
    l->RemoveItem(1);
    EXPECT_EQ(l->items, (std::vector<std::string>{"ann", "cid", "dan"}));
    EXPECT_EQ(l->selected, 2);
    // An index past the end and unknown text leave the list as it was.
    l->RemoveItem(7);
    l->RemoveItemByText("nobody");
    EXPECT_EQ(l->items.size(), 3u);
    l->Clear();
    EXPECT_EQ(l->selected, -1);
    EXPECT_EQ(l->GetSelectedText(), "");
}

TEST_F(ListBoxTest, PointerChoosesTheRowUnderIt) {
    MiniScene s;
    auto* l = s.Add(MakeList(), Box(0, 100, 120, 48));
    auto* other = s.Add(std::make_unique<sObjButton>(), Box(300, 0, 10, 10));
    s.Bind();
    l->AddItem("ann");
    l->AddItem("bob");
    // Bind left the hot with the button, the last child added.
    EXPECT_EQ(s.root.hot, other);
    // (120 - 100) / 16 = 1, the second row; hovering a row also takes the hot.
    s.Move(10, 120); // second row
    EXPECT_EQ(l->hover, 1);
    EXPECT_EQ(s.root.hot, l);
    // Row 2 does not exist, so hover is -1 and the press is refused.
    s.Move(10, 140); // below the last row
    EXPECT_EQ(l->hover, -1);
    EXPECT_FALSE(s.Down(10, 140));
    s.Move(10, 101);
    EXPECT_TRUE(s.Down(10, 101));
    EXPECT_EQ(l->selected, 0);
    // The list was never named, so the event carries an empty name and two spaces.
    EXPECT_EQ(s.recorder.events, std::vector<std::string>{"select  ann"});
}

TEST(ProgressTest, ShownValueApproachesTheTargetAtSpeed) {
    sObjProgress p;
    p.properties = {{"_fSpeed", "0.1"}};
    p.Load();
    // Targets are clamped to 0 to 1, and NaN gives 0.
    p.SetValue(1.5f);
    EXPECT_EQ(p.target, 1.0f);
    // The shown value moves toward the target by _fSpeed per Update: nine steps of 0.1 stay below
    // 1 and the tenth reaches it exactly.
    for (int i = 0; i < 9; ++i) {
        p.Update(i);
    }
    EXPECT_LT(p.GetValue(), 1.0f);
    EXPECT_FALSE(p.IsFull());
    p.Update(9);
    EXPECT_EQ(p.GetValue(), 1.0f);
    EXPECT_TRUE(p.IsFull());
    p.SetValue(-3.0f);
    EXPECT_EQ(p.target, 0.0f);
    p.SetValue(std::nanf(""));
    EXPECT_EQ(p.target, 0.0f);
}

TEST(ProgressTest, DraggingSetsTheValueWithinTheEnds) {
    MiniScene s;
    auto* p = s.Add(std::make_unique<sObjProgress>(), Box(100, 0, 200, 20));
    p->name = "vol";
    p->Load();
    s.Bind();
    // A press is refused until dragging is turned on.
    EXPECT_FALSE(p->OnPointerDown(150, 10, 1)); // not draggable yet
    p->SetDraggable(true);
    s.Move(150, 10);
    EXPECT_EQ(s.root.hot, p);
    EXPECT_TRUE(s.Down(150, 10));
    // (150 - 100) / 200 = 0.25 of the bar's width.
    EXPECT_FLOAT_EQ(p->GetValue(), 0.25f);
    // Drags beyond either end clamp to 1 and 0, and a y outside the bar still drags.
    s.Move(500, 40);
    EXPECT_EQ(p->GetValue(), 1.0f);
    s.Move(-50, 10);
    EXPECT_EQ(p->GetValue(), 0.0f);
    EXPECT_TRUE(s.Up(-50, 10));
    s.Move(250, 10);
    EXPECT_EQ(p->GetValue(), 0.0f); // released: moves no longer drag
    // Three values are reported: the press, then the two clamped drags.
    ASSERT_EQ(s.recorder.events.size(), 3u);
    EXPECT_EQ(s.recorder.events[1], "value vol 1.000000");
}

class SlideBarTest : public ::testing::Test {
protected:
    // A bar 300 wide centred at x 400, five 100-wide items 20 apart.
    void SetUp() override {
        // Bar spans x 250 to 550; items 100 wide with a gap of 20 sit 120 apart.
        bar.quad = Box(250, 0, 300, 100);
        bar.parent = &root;
        bar.properties = {{"_iGap", "20"}, {"_fVelSlide", "0.5"}};
        bar.Load();
        bar.SetListener(&recorder);
        for (int i = 0; i < 5; ++i) {
            auto item = std::make_unique<sObjButton>();
            item->name = "item" + std::to_string(i);
            item->quad = Box(0, 0, 100, 80);
            item->UpdateCentre();
            bar.AddItem(std::move(item));
        }
    }
    // cx is what the bar moves as it slides, so it gives the item's current place.
    float ItemCentre(int i) { return bar.items[size_t(i)]->cx; }

    sObj root;
    sObjSlideBar bar;
    Recorder recorder;
};

TEST_F(SlideBarTest, SlidesTheChosenItemToTheCentre) {
    bar.JumpTo(0);
    EXPECT_EQ(bar.current, 0);
    // The first item rests one slot left of the centre.
    EXPECT_FLOAT_EQ(ItemCentre(0), 400.0f - 120.0f);
    // Position is current / (count - 1): 1 / 4 = 0.25.
    bar.SlideTo(1);
    EXPECT_EQ(bar.current, 1);
    EXPECT_EQ(bar.remaining, 0.0f); // the first two share one layout
    EXPECT_FLOAT_EQ(bar.GetPosition(), 0.25f);

    bar.SlideTo(2);
    // The written sum comes to -120, one slot of movement.
    EXPECT_FLOAT_EQ(bar.remaining, -120.0f - 120.0f + 120.0f - 120.0f + 120.0f);
    int steps = 0;
    // The cap makes the test fail rather than hang if the slide never settles.
    while (bar.remaining != 0.0f && steps < 1000) {
        bar.Update(steps++);
    }
    EXPECT_LT(steps, 1000);
    EXPECT_NEAR(ItemCentre(2), 400.0f, 10.0f);
    // 2 / 4 = 0.5.
    EXPECT_FLOAT_EQ(bar.GetPosition(), 0.5f);
}

TEST_F(SlideBarTest, OnlyItemsWhollyInsideGetThePointer) {
    bar.JumpTo(2); // item 2 centred, items 1 and 3 stick out of the bar
    // The bar must hold the hot and its items be visible before pointer calls reach them.
    root.hot = &bar;
    for (auto& item : bar.items) {
        item->visible = true;
    }
    auto* centre = static_cast<sObjButton*>(bar.items[2].get());
    auto* side = static_cast<sObjButton*>(bar.items[3].get());
    EXPECT_TRUE(bar.ItemInside(*centre));
    EXPECT_FALSE(bar.ItemInside(*side));
    // Item 3 sticks out of the bar, so a move over its centre does not hover it.
    bar.OnPointerMove(int(side->cx), 40);
    EXPECT_NE(side->state, sObjButton::Hover);
    bar.OnPointerMove(400, 40);
    EXPECT_EQ(centre->state, sObjButton::Hover);
    EXPECT_TRUE(bar.OnPointerDown(400, 40, 1));
    bar.OnPointerUp(400, 40, 1);
    ASSERT_EQ(recorder.events.size(), 1u);
    // Only the prefix is checked; the number after the name is not pinned.
    EXPECT_EQ(recorder.events[0].rfind("item item2 ", 0), 0u);
}

TEST_F(SlideBarTest, RemovingItemsKeepsTheCurrentIndexInTheRow) {
    // Five items, the last current: removing earlier ones shortens the row
    // under the index.
    ASSERT_EQ(bar.current, 4);
    bar.RemoveItemByName("item0");
    bar.RemoveItemByName("item1");
    ASSERT_EQ(bar.items.size(), 3u);
    // Removing two earlier items moves the index down with its item, and 2 / 2 = 1 keeps the
    // position at the end.
    EXPECT_EQ(bar.current, 2);
    EXPECT_FLOAT_EQ(bar.GetPosition(), 1.0f);
    // The current and last item: the one before becomes current.
    bar.RemoveItemByName("item4");
    EXPECT_EQ(bar.current, 1);
    bar.RemoveItemByName("item2");
    bar.RemoveItemByName("item3");
    EXPECT_TRUE(bar.items.empty());
    EXPECT_EQ(bar.current, 0);
}

// With zero or one item, current / (count - 1) has a zero denominator, and the position reads 0.
TEST(SlideBarEdgeTest, PositionWithFewItemsIsZero) {
    sObjSlideBar bar;
    EXPECT_EQ(bar.GetPosition(), 0.0f);
    bar.AddItem(std::make_unique<sObj>());
    EXPECT_EQ(bar.GetPosition(), 0.0f);
}

using TextTest = FontFixture;

// The first lit column of a line of text drawn with each alignment.
TEST_F(TextTest, AlignmentPlacesTheLine) {
    // "abc" is 3 * 9 = 27 wide. Codes -1 and 7 both place it at the left edge 10; 0 centres it at
    // 10 + 73 / 2 = 46 in integer division; 1 puts it at the right, 83.
    const std::pair<int, int> cases[] = {
        {-1, 10}, {7, 10}, {0, 10 + (100 - 27) / 2}, {1, 10 + 100 - 27}};
    for (const auto& [align, column] : cases) {
        sObjText t;
        t.quad = Box(10, 10, 100, 40);
        t.text = "abc";
        t.properties = {{"_sFont", "FONT_GENERAL"}, {"_iAlign", std::to_string(align)}};
        t.Load();
        MemoryImage target(160, 60);
        Graphics g(&target);
        t.Draw(g);
        int first = -1;
        // The scan stops at the first column with any non-zero pixel.
        for (int x = 0; x < 160 && first < 0; ++x) {
            for (int y = 0; y < 60; ++y) {
                if (target.PixelAt(x, y) != 0) {
                    first = x;
                    break;
                }
            }
        }
        EXPECT_EQ(first, column) << "align " << align;
    }
}

} // namespace
