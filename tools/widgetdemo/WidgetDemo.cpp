/*
 * Implements the widget demo. DemoBackdrop paints a gradient, a row of tiles, the title and a
 * status line. WidgetDemoApp attaches the backdrop and its "Ask again" button once startup
 * finishes, then shows the YES/NO dialog. On each button release it records the id and either
 * reports the choice and closes the dialog or asks again.
 */
#include "WidgetDemo.h"

#include "graphics/Graphics.h"
#include "graphics/fonts/SysFont.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace Tovo {

DemoBackdrop::DemoBackdrop() = default;

// The fonts are created lazily in Paint, so both may still be null here.
DemoBackdrop::~DemoBackdrop() {
    delete titleFont_;
    delete statusFont_;
}

void DemoBackdrop::SetStatus(const std::string& text) {
    status = text;
    Invalidate();
}

void DemoBackdrop::Paint(Graphics& g) {
    if (titleFont_ == nullptr) {
        titleFont_ = new SysFont(28, "Arial Unicode MS", true);
        statusFont_ = new SysFont(14, "Arial Unicode MS");
    }
    // Vertical gradient from a deep blue to near black.
    for (int row = 0; row < height; row += 4) {
        // t maps a row to 0..255; with height 600, row 300 gives t 127 and the colour (26, 46,
        // 86). Bands are 4 rows high.
        int t = height > 0 ? row * 255 / height : 0;
        g.SetCurrentColor(Color(40 - t * 30 / 255, 70 - t * 50 / 255, 130 - t * 90 / 255));
        g.FillArea(0, row, width, 4);
    }
    // A row of translucent tiles for something to show behind the dialog.
    for (int i = 0; i < 8; ++i) {
        g.SetCurrentColor(Color(80 + i * 20, 200 - i * 15, 120, 160));
        // Tiles are 80 wide at a 92 pixel pitch from x 40, so the eighth ends at 764 on an 800
        // wide screen.
        g.FillArea(40 + i * 92, height - 150, 80, 80);
    }
    g.SetCurrentFont(titleFont_);
    PutCentredLineShadowed(g, 70, title, Color(255, 240, 200), Color(0, 0, 0, 160), Point(3, 3));
    if (!status.empty()) {
        g.SetCurrentFont(statusFont_);
        g.SetCurrentColor(Color(255, 255, 255));
        PutCentredLine(g, height - 30, status);
    }
}

WidgetDemoApp::WidgetDemoApp() {
    productName = "TovoWidgetDemo";
    windowTitle = "Tovo widget demo";
    width = 800;
    height = 600;
}

// askAgain is detached from the manager although it was attached to the backdrop.
WidgetDemoApp::~WidgetDemoApp() {
    // The widgets must leave the manager before the application deletes it.
    if (widgetManager != nullptr) {
        widgetManager->Detach(askAgain);
        widgetManager->Detach(backdrop);
    }
    delete askAgain;
    delete backdrop;
}

void WidgetDemoApp::OnStartUpFinished() {
    TovoAppBase::OnStartUpFinished();
    backdrop = new DemoBackdrop();
    backdrop->SetBounds(0, 0, width, height);
    widgetManager->Attach(backdrop);

    askAgain = new ButtonWidget(kAskAgainId, this);
    askAgain->label = "Ask again";
    // Centred horizontally: (800 - 160) / 2 = 320.
    askAgain->SetBounds((width - 160) / 2, height - 230, 160, 32);
    askAgain->handOnHover = true;
    backdrop->Attach(askAgain);

    AskQuestion();
}

void WidgetDemoApp::AskQuestion() {
    backdrop->SetStatus("");
    ShowDialog(kDialogId, true, "Keep the changes?",
               "The dialog above is drawn by the framework: a header, wrapped body text and "
               "two buttons. It can be dragged by its frame.",
               "", 1);
}

void WidgetDemoApp::OnButtonReleased(int id) {
    clicks.push_back(id);
    // This treats kDialogId + 2000 (2100) as YES and kDialogId + 3000 (3100) as NO; every id is
    // logged first, even ones with no handling.
    if (id == kDialogId + 2000 || id == kDialogId + 3000) {
        backdrop->SetStatus(id == kDialogId + 2000 ? "You chose YES." : "You chose NO.");
        CloseDialog(kDialogId);
    } else if (id == kAskAgainId) {
        AskQuestion();
    }
}

} // namespace Tovo
