#pragma once

namespace Tovo {

class DialogListener;

// The few application services widgets use, reached through the global
// application pointer. Each does nothing (or answers "no") while no
// application exists, so that widget trees can run on their own.
namespace AppLink {

// Selects cursor 0 (arrow), 1 (hand) or 2 (dragging).
void SelectCursor(int number);
// One step of the application loop; false when the loop has ended.
bool AdvanceStep();
void CloseDialog(int id);
DialogListener* Listener();

} // namespace AppLink
} // namespace Tovo
