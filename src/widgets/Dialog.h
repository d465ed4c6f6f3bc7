#pragma once

#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

#include <climits>
#include <memory>
#include <string>

namespace Tovo {

class DialogButton;
class DialogListener;

// Framework message dialog: header, wrapped body lines, footer and up to two
// buttons that live beside it in the manager, directly above it. Colours:
// 0 header, 1 body, 2 footer, 3 button label, 4 button label under the
// pointer, 5 body fill, 6 outline.
class Dialog : public Widget, public ButtonListener {
public:
    static constexpr int kYesId = 1000;
    static constexpr int kNoId = 1001;
    static constexpr int kNoResult = INT32_MAX;

    // buttonMode: 1 YES/NO, 2 OK/CANCEL, 3 one button labelled with the
    // footer, other values no buttons.
    Dialog(Image* frameImage, Image* buttonFrameImage, int id, bool isModal,
           const std::string& header, const std::string& lines, const std::string& footer,
           int buttonMode);
    ~Dialog() override;

    void OnAttached(WidgetManager* m) override;
    void OnDetached(WidgetManager* m) override;
    void Paint(Graphics& g) override;
    void OnOrderChanged() override;
    void SetColour(int index, const Color& c) override;
    using Widget::SetBounds;
    void SetBounds(int nx, int ny, int w, int h) override;
    void OnMouseButtonDown(int mx, int my, int button, int clickCount) override;
    void OnMouseButtonUp(int mx, int my, int button, int clickCount) override;
    void OnMouseDrag(int mx, int my) override;

    using ButtonListener::OnButtonPressed;
    void OnButtonPressed(int buttonId) override;
    void OnButtonReleased(int buttonId) override;

    virtual void UseButtonFont(Font* f);
    virtual void UseHeaderFont(Font* f);
    virtual void UseBodyFont(Font* f);
    virtual int PreferredHeight(int w);
    virtual bool IsModal();
    // Runs application loop steps until a button sets `result`, the dialog
    // is detached or the loop ends; closes the dialog when autoClose.
    virtual int AwaitChoice(bool autoClose);

    DialogListener* dialogListener = nullptr;
    Image* frameImage = nullptr;
    DialogButton* yesButton = nullptr; // owned
    DialogButton* noButton = nullptr;  // owned
    std::string header;
    std::string footer;
    std::string lines;
    int32_t buttonMode = 0;
    Font* headerFont = nullptr; // owned
    Font* linesFont = nullptr;  // owned
    int32_t bodyAlignment = 0;
    int32_t lineSpacingOffset = 0;
    int32_t buttonHeight = 24;
    Insets contentInsets{0, 0, 0, 0};
    Insets backgroundInsets{24, 24, 24, 24};
    int32_t headerSpacing = 10;
    bool dragging = false;
    int32_t grabX = 0;
    int32_t grabY = 0;
    int32_t id = 0;
    bool isModal = false;
    int32_t result = kNoResult;
    int32_t buttonSpacing = 8;
    int32_t buttonSideMargin = 0;

protected:
    void MakeMissingFonts();

private:
    // Shared with AwaitChoice, which must notice when a nested loop step
    // deleted the dialog it is waiting on; the destructor leaves the result.
    struct Lifetime {
        bool alive = true;
        int32_t finalResult = kNoResult;
    };
    std::shared_ptr<Lifetime> lifetime_ = std::make_shared<Lifetime>();
};

} // namespace Tovo
