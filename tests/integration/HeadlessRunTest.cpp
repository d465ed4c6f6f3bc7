// Whole-program runs of the game executable without window or audio device.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using Tovo::Testing::RunResult;

// Each test runs in a fresh temporary folder named from a random number. Its config and data
// subfolders are where the program's XDG settings and data folders point.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        folder = fs::temp_directory_path() / ("tovo-run-" + std::to_string(rd()));
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "data");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in TearDown.
        fs::remove_all(folder, ec);
    }

    // Runs the program with the given environment assignments and arguments;
    // its settings and data folders live in the test's folder.
    RunResult Run(const std::string& environment, const std::string& arguments) {
        const fs::path log = folder / "output.txt";
        // env applies its assignments from left to right, so the test's own environment comes
        // after the defaults and can override them, as TOVO_HEADLESS=0 does. Paths are
        // single-quoted, so the folder and executable paths must not contain quotes.
        const std::string command = "cd '" + folder.string() + "' && env TOVO_HEADLESS=1 " +
                                    "XDG_CONFIG_HOME='" + (folder / "config").string() + "' " +
                                    "XDG_DATA_HOME='" + (folder / "data").string() + "' " +
                                    "XDG_RUNTIME_DIR='" + folder.string() + "' " + environment +
                                    " '" + TOVO_EXECUTABLE + "' " + arguments;
        return Tovo::Testing::RunLogged(command, log);
    }

    fs::path folder;
};

TEST_F(HeadlessRun, ASimulatedMinuteEndsCleanlyWithScreenshotAndSettings) {
    const fs::path shot = folder / "shot.png";
    const RunResult r = Run(
        "TOVO_CLOCK=virtual TOVO_QUIT_AFTER_MS=60000 TOVO_SCREENSHOT='" + shot.string() + "'", "");
    // Printing the output on failure shows the program's log.
    ASSERT_EQ(r.exitCode, 0) << r.output;

    std::ifstream png(shot, std::ios::binary);
    ASSERT_TRUE(png) << r.output;
    unsigned char header[24] = {};
    png.read(reinterpret_cast<char*>(header), sizeof header);
    // A PNG begins with a byte followed by the letters PNG.
    ASSERT_EQ(std::string(reinterpret_cast<char*>(header + 1), 3), "PNG");
    // This reads a big-endian 32-bit value. IHDR's width sits at byte 16 and its height at byte
    // 20, after the 8-byte signature and the chunk's length and type.
    const auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    EXPECT_EQ(be32(16), 800);
    EXPECT_EQ(be32(20), 600);

    std::ifstream settings(folder / "config" / "Tovo" / "settings.reg");
    ASSERT_TRUE(settings) << r.output;
    std::stringstream text;
    text << settings.rdbuf();
    EXPECT_NE(text.str().find("\"InProgress\"=dword:00000000"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"MusicVolume\"=dword:"), std::string::npos) << text.str();
}

TEST_F(HeadlessRun, AWindowOnTheDummyVideoDriverRunsInRealTime) {
    // Not headless: the window, its renderer and the presents are exercised
    // on SDL's display-less video driver.
    const fs::path shot = folder / "window.png";
    const RunResult r = Run("TOVO_HEADLESS=0 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                            "TOVO_QUIT_AFTER_MS=300 TOVO_SCREENSHOT='" +
                                shot.string() + "'",
                            "");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(shot)) << r.output;
    // The text shows the run got far enough to report its update count.
    EXPECT_NE(r.output.find("Update Count  = "), std::string::npos) << r.output;
}

TEST_F(HeadlessRun, CommandLineErrorsAndInformationSwitches) {
    struct Case {
        const char* arguments;
        const char* expectedText;
    };
    // Every case, including the invalid parameters, must exit with code 0. The second case shows
    // -changedir is accepted before -Play is rejected.
    const Case cases[] = {
        {"-bogus", "Invalid command line parameter: -bogus"},
        {"-changedir=. -Play", "Invalid command line parameter: -Play"},
        {"--help", "Usage: tovo"},
        {"--version", "tovo "},
    };
    for (const Case& c : cases) {
        const RunResult r = Run("TOVO_CLOCK=virtual TOVO_QUIT_AFTER_MS=1000", c.arguments);
        EXPECT_EQ(r.exitCode, 0) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expectedText), std::string::npos) << c.arguments << "\n"
                                                                    << r.output;
    }
}

} // namespace
