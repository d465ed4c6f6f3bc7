#pragma once

#include "app/TovoAppBase.h"
#include "widgets/Widget.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovo {

class ButtonWidget;
class Font;

// Full-screen backdrop of the widget demo: a gradient, a title and a status
// line.
class DemoBackdrop : public Widget {
public:
    DemoBackdrop();
    ~DemoBackdrop() override;

    void Paint(Graphics& g) override;
    void SetStatus(const std::string& text);

    std::string title = "Tovo widgets";
    std::string status;

private:
    Font* titleFont_ = nullptr;
    Font* statusFont_ = nullptr;
};

// A small application that shows a framework dialog with two buttons over a
// backdrop widget with a button of its own. Choosing YES or NO closes the
// dialog and reports the choice on the backdrop; the backdrop's button asks
// again.
class WidgetDemoApp : public TovoAppBase {
public:
    static constexpr int kDialogId = 100;
    static constexpr int kAskAgainId = 1;

    WidgetDemoApp();
    ~WidgetDemoApp() override;

    void OnStartUpFinished() override;
    using TovoAppBase::OnButtonPressed;
    void OnButtonReleased(int id) override;

    void AskQuestion();

    DemoBackdrop* backdrop = nullptr;
    ButtonWidget* askAgain = nullptr;
    // Every button id the application received a click for, in order.
    std::vector<int> clicks;
};

} // namespace Tovo
