#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Tovo {

// Per-user folders of the platform and path helpers for data written on
// Windows (backslash separators, names in any letter case).

// $XDG_CONFIG_HOME, or ~/.config.
std::filesystem::path ConfigHomeFolder();

// $XDG_DATA_HOME, or ~/.local/share.
std::filesystem::path DataHomeFolder();

// $XDG_RUNTIME_DIR, or the system's temporary folder.
std::filesystem::path RuntimeFolder();

// The application-data folder <data home>/<vendor>/<product>/ (names made safe
// with SafeFolderName; an empty vendor is left out). Not created here.
std::filesystem::path ApplicationDataFolder(std::string_view vendor, std::string_view product);

// Creates a folder and its parents; true when it exists afterwards.
bool EnsureFolder(const std::filesystem::path& folder);

// A single path component made from free text (a product or registry name):
// separators, control characters and a leading dot are replaced by '_', so the
// result can never leave the folder it is put in. Empty text gives "_".
std::string SafeFolderName(std::string_view name);

// Replaces every backslash with '/'.
std::string NormaliseSeparators(std::string_view path);

// Resolves a path written with either separator against the file system. An
// exact match is returned as it is; otherwise each component is looked up
// folder by folder, first exactly, then (for cp1251 names) under its UTF-8
// form, then ignoring the case of ASCII and Cyrillic letters, with names
// stored in UTF-8 or as raw cp1251 bytes matching either form. When
// some component cannot be found, the path with normalised separators is
// returned unchanged (so callers get their usual "not found" error).
std::filesystem::path ResolvePathCaseInsensitive(std::string_view path);

// Full path of the running executable (empty when it cannot be determined).
std::filesystem::path ExecutablePath();

} // namespace Tovo
