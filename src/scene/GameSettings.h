#pragma once

#include <vector>

namespace Tovo {

class TovoAppBase;
class sObj;
class sObjMain;

// The game's settings object: the first object read under "Main" (owned by
// the application's list of main objects); null until read.
extern sObjMain* gameSettingsObject;

// Opens the scene archive of the working folder (unless it is open) and
// appends the objects stored under "Main" to `objects` (the caller owns them).
// Returns the settings object, or null when the archive or its "Main" entry
// cannot be read or does not start with a settings object; an archive opened
// here is closed again then.
sObjMain* ReadGameSettings(std::vector<sObj*>& objects);

// Takes the application's identity and screen size from the settings object:
// width and height ("_iXRes", "_iYRes", kept when not positive), product name,
// version, window title "<name> - <version>" and registry key.
void ApplyGameSettings(TovoAppBase& app, const sObjMain& settings);

// Number of levels of each location: "_iNumLocations" entries, entry i from
// "_iNumLev<i+1>" (0 when empty). Counts beyond 1000 locations are capped.
std::vector<int> ReadLevelsPerLocation(const sObj& settings);

} // namespace Tovo
