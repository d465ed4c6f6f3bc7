// Runs a shell command line whose output goes to a log file, and reads back
// the exit code and the output: the whole-program tests start the game this
// way.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace Tovo::Testing {

struct RunResult {
    int exitCode = -1; // -1 when the process did not end normally
    std::string output;
};

// `command` is run by the shell with its standard output and error sent to
// `log`, which is then read whole.
inline RunResult RunLogged(const std::string& command, const std::filesystem::path& log) {
    const std::string line = command + " > '" + log.string() + "' 2>&1";
    const int status = std::system(line.c_str());
    RunResult result;
    // The shell's status: the exit code sits in the second byte when the
    // process ended normally.
    if (status != -1 && (status & 0x7F) == 0) {
        result.exitCode = (status >> 8) & 0xFF;
    }
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
    return result;
}

} // namespace Tovo::Testing
