/*
 * Helpers for font files: read a whole file through the pack layer into a string, take the folder
 * part of a path, and join a descriptor-relative name onto that folder.
 */
#include "graphics/fonts/FontFiles.h"

#include "resources/PakInterface.h"

namespace Tovo {

bool ReadFontFile(const std::string& path, std::string& out) {
    auto bytes = PakReadWholeFile(path);
    if (!bytes)
        return false;
    out.assign(bytes->begin(), bytes->end());
    return true;
}

std::string FontFileFolder(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string JoinFontPath(const std::string& folder, const std::string& name) {
    // Only a letter followed by a colon counts as absolute, so a name starting with a slash still
    // gets the folder prefixed.
    const bool hasDrive =
        name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (hasDrive)
        return name;
    return folder + name;
}

} // namespace Tovo
