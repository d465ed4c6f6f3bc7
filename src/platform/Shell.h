#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Tovo {

// Opening web links and internet-shortcut files with the desktop's handler.
// Only http, https and mailto addresses are ever handed on, as one argument
// of the opener program (never through a shell), and program files are never
// started.

// True for an http://, https:// or mailto: address without control
// characters or spaces.
bool IsSafeUrl(std::string_view url);

// The URL in the text of an internet-shortcut file, or nothing.
std::optional<std::string> ParseInternetShortcut(std::string_view text);

// The URL of an internet-shortcut file ("[InternetShortcut]" section, line
// "URL=..."), or nothing when the file cannot be read or has none.
std::optional<std::string> ReadInternetShortcut(const std::string& path);

enum class LinkResult {
    Opened,  // handed to the opener
    Missing, // a file that does not exist
    Refused, // not a safe address (including program files)
    Failed,  // the opener could not be started
};

// Opens a target: a safe URL directly, a ".url" file through the URL it
// holds. Any other file is refused.
LinkResult OpenLinkTarget(const std::string& target);

// Replaces the program that opens a safe URL (tests, headless runs). The
// function returns whether the opener started. An empty function restores
// the default (xdg-open started without a shell).
void SetUrlOpener(std::function<bool(const std::string&)> opener);

} // namespace Tovo
