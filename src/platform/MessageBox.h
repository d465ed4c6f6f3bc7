#pragma once

#include <functional>
#include <string>

namespace Tovo {

// Shows a system message box with the given flags (MB_* of
// platform/WindowMessages.h) and returns the answer (IDOK, IDCANCEL, IDYES,
// IDNO). The text is always logged to stderr as well. In headless runs, or
// when no box can be shown, nothing blocks: the answer is OK or Yes.
// Texts are UTF-8; `window` is the owning SDL window or null.
int ShowMessageBox(const std::string& text, const std::string& caption, int flags, void* window);

// Makes every message box answer at once without showing anything (headless
// runs and tests). Also switched on by TOVO_HEADLESS=1.
void SetMessageBoxesSilent(bool silent);
bool MessageBoxesSilent();

// Answers every box in place of the system (tests record what would be
// shown, and to which window); an empty handler restores the system box.
// The text is still logged. Called on the thread that asks.
using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption,
                                            int flags, void* window)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace Tovo
