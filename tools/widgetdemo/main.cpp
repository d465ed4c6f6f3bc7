// Widget demo: a framework dialog with two buttons over a backdrop widget,
// drawn through the software display. Runs headless with TOVO_HEADLESS=1 and
// writes the screen with TOVO_SCREENSHOT=FILE.png.
#include "WidgetDemo.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("Usage: widgetdemo\n"
                      "\n"
                      "Shows a framework dialog over a backdrop widget; YES or NO closes it,\n"
                      "\"Ask again\" shows it again.\n"
                      "\n"
                      "Environment:\n"
                      "  TOVO_HEADLESS=1          run without window\n"
                      "  TOVO_CLOCK=virtual       simulated time\n"
                      "  TOVO_QUIT_AFTER_MS=N     quit after N ms of run time\n"
                      "  TOVO_SCREENSHOT=FILE.png write the screen image when quitting");
            return 0;
        }
    }
    Tovo::SetProcessCommandLine(argc, argv);
    auto* app = new Tovo::WidgetDemoApp();
    app->StartUp();
    app->Run();
    delete app;
    return 0;
}
