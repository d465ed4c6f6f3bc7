#pragma once

#include <string>

namespace Tovo {

// Reads a whole data file through the pack layer (a plain file when no pack
// holds it). False when it cannot be opened.
bool ReadFontFile(const std::string& path, std::string& out);

// The folder part of a path including its trailing separator ("" if none).
std::string FontFileFolder(const std::string& path);

// Joins a file name from a descriptor with the descriptor's folder; a name
// with a drive letter is used as it is.
std::string JoinFontPath(const std::string& folder, const std::string& name);

} // namespace Tovo
