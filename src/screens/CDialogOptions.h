#pragma once

#include "scene/CBaseDialog.h"

namespace Tovo {

class sObjProgress;

// Sound and music volume sliders and the full-screen, own-cursor and relaxed
// check boxes; every change is applied at once and kept in the current
// player's record. There is no cancel.
class CDialogOptions : public CBaseDialog {
public:
    CDialogOptions(const std::string& sceneName, int dialogId, Widget* opener);

    void OnCheck(std::string name, bool checked) override;
    void OnValue(std::string name, float value) override;
    void OnFadeOutDone(std::string name) override;

    sObjProgress* soundBar = nullptr;
    sObjProgress* musicBar = nullptr;
};

// The check boxes' names (code page 1251).
inline constexpr const char* kWindowModeCheck =
    "\xCE\xEA\xEE\xED\xD0\xE5\xE6\xE8\xEC"; // "ОконРежим"
inline constexpr const char* kOwnCursorsCheck =
    "\xF1\xE2\xEE\xE8\xCA\xF3\xF0\xF1\xEE\xF0\xFB"; // "своиКурсоры"
// Relaxed mode: levels without a clock.
inline constexpr const char* kRelaxedCheck = "chkRelaxed";

} // namespace Tovo
