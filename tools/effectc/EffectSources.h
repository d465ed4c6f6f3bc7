#pragma once

#include "gameplay/EffectFile.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace Tovo::EffectCompiler {

using Json = nlohmann::ordered_json;

// A problem in an effect source, with the file and the field (a path such as
// "emitters[1].spawn.radii[0]") where it was found.
class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& file, const std::string& field, const std::string& message);
    std::string file;
    std::string field;
};

// Builds an effect file from its JSON source; `file` names the source in
// errors. Fields left out take the values of a blank definition; unknown
// fields are errors.
EffectFile Compile(const Json& source, const std::string& file);

// The JSON source of an effect file; compiling it gives the same bytes.
Json Decompile(const EffectFile& effect);

} // namespace Tovo::EffectCompiler
