#pragma once

namespace Tovo {

// The program's version, built into the executable.
constexpr const char* kProgramVersion = "1.0.0";

} // namespace Tovo
