/*
 * Shows a message box, or answers it without showing one. ShowMessageBox always logs the converted
 * text to stderr. It then prefers a handler set by SetMessageBoxHandler, then the silent default
 * answer, then a real SDL box. The handler lives behind a mutex and is copied out before it is
 * called, so it runs without the lock held. The silent flag is an atomic tri-state that is filled
 * in from the environment on first use.
 */
#include "platform/MessageBox.h"

#include "platform/Cp1251.h"
#include "platform/WindowMessages.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Tovo {

namespace {

std::atomic<int> gSilent{-1}; // -1: decided from the environment on first use
std::mutex gHandlerLock;
MessageBoxHandler gHandler;

// Only the low four bits choose the button set. Yes/No answers Yes; every other set, OK/Cancel
// included, answers OK.
int DefaultAnswer(int flags) {
    switch (flags & 0xF) {
    case MB_YESNO:
        return IDYES;
    default:
        return IDOK;
    }
}

} // namespace

void SetMessageBoxesSilent(bool silent) {
    gSilent.store(silent ? 1 : 0);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> guard(gHandlerLock);
    gHandler = std::move(handler);
}

bool MessageBoxesSilent() {
    // Two threads may both read the environment the first time, but they store the same value. A
    // variable that is set, non-empty and not "0" makes the boxes silent.
    int s = gSilent.load();
    if (s < 0) {
        const char* h = std::getenv("TOVO_HEADLESS");
        s = (h && std::strcmp(h, "0") != 0 && *h) ? 1 : 0;
        gSilent.store(s);
    }
    return s == 1;
}

int ShowMessageBox(const std::string& text, const std::string& caption, int flags, void* window) {
    // Game strings are cp1251; the terminal and SDL's boxes take UTF-8.
    const std::string shownText = TerminalText(text);
    const std::string shownCaption = TerminalText(caption);
    std::fprintf(stderr, "[%s] %s\n", shownCaption.c_str(), shownText.c_str());
    std::fflush(stderr);
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> guard(gHandlerLock);
        // The handler is copied under the lock and called after it is released, so a handler that
        // calls SetMessageBoxHandler does not deadlock.
        handler = gHandler;
    }
    if (handler)
        return handler(text, caption, flags, window);
    const int fallback = DefaultAnswer(flags);
    if (MessageBoxesSilent())
        return fallback;

    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if ((flags & 0xF) == MB_YESNO) {
        // The negative answer is given the Escape key and the positive one the Return key.
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        count = 2;
    } else if ((flags & 0xF) == MB_OKCANCEL) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                          SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                      IDOK, "OK"};
        count = 1;
    }
    SDL_MessageBoxData data{};
    data.flags = (flags & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    data.window = static_cast<SDL_Window*>(window);
    data.title = shownCaption.c_str();
    data.message = shownText.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int answer = -1;
    // A failure to show the box, or a close without a button (answer stays below zero), gives the
    // same answer as silent mode.
    if (SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0)
        return fallback;
    return answer;
}

} // namespace Tovo
