#pragma once

#include "SceneSources.h"

#include <string>
#include <vector>

namespace Tovo::SceneCompiler {

// One problem found in compiled sources, with the source file and the place
// in it (a JSON pointer, and the object's name where there is one).
struct Finding {
    enum class Severity { Warning, Error };
    Severity severity = Severity::Warning;
    std::string file;
    std::string place;
    std::string message;

    bool IsError() const { return severity == Severity::Error; }
    // "file: place: error: message"
    std::string Text() const;
};

// Checks sources against what the game reads, using the bytes they compile to
// (so colours, numbers and hex values are checked as stored):
// errors: keys and values over 127 bytes, text-table keys and texts over 1023
// bytes; warnings: property keys no scene object reads, image, text and font
// references that do not resolve, duplicate entry names, image keys and text
// keys.
std::vector<Finding> CheckSources(const Sources& sources, const Binary& compiled);

} // namespace Tovo::SceneCompiler
