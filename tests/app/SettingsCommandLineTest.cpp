/*
 * Tests the application base's settings storage and command-line handling through the AppTest
 * fixture. SaveSettings, LoadSettings and the Registry* calls write under the key named by
 * registryKey, which lands in the settings store below SOFTWARE\<key>; values are read back
 * through the app or straight from GetSettingsStore(). SplitCommandLine cuts text into switch and
 * value pairs, and ReadCommandLine takes its text from whatever SetProcessCommandLine installed.
 * Two death tests run the app in a child process: one checks how switches are handed out at
 * start-up, the other checks the exit on an unknown switch. The last test checks where the product
 * version is read from.
 */
#include "AppFixture.h"
#include "app/Version.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace Tovo {
namespace {

// Returns -999 when the read fails, because RegistryReadInt's result is ignored and the sentinel
// stays in v; later checks compare against it to spot a missing value.
int StoredInt(TovoAppBase& app, const std::string& name) {
    int v = -999;
    app.RegistryReadInt(name, &v);
    return v;
}

TEST_F(AppTest, SettingsAreWrittenAndReadWithTheirConversions) {
    app->registryKey = "Game";
    // 0.855 is stored as the whole number 85 below and reads back as 0.85, so volumes are kept as
    // whole percentages.
    app->musicLevel = 0.855;
    app->soundLevel = 0.5;
    app->silenceCount = 3;
    app->autoSilenceCount = 2;
    app->wantWindowed = false;
    app->preferredX = 12;
    app->preferredY = -7;
    app->waitForVSync = true;
    app->SaveSettings();
    EXPECT_EQ(StoredInt(*app, "MusicVolume"), 85);
    EXPECT_EQ(StoredInt(*app, "SfxVolume"), 50);
    // With three silences, two of them automatic, Muted is stored as 1, and loading turns that 1
    // back into a silenceCount of 1.
    EXPECT_EQ(StoredInt(*app, "Muted"), 1);
    // ScreenMode 1 records that wantWindowed was false.
    EXPECT_EQ(StoredInt(*app, "ScreenMode"), 1);
    // SaveSettings leaves InProgress at 0, while LoadSettings sets it to 1, as the last check
    // shows.
    EXPECT_EQ(StoredInt(*app, "InProgress"), 0);

    // Back to the defaults, then read what was stored.
    app->musicLevel = app->soundLevel = 0.85;
    app->silenceCount = app->autoSilenceCount = 0;
    app->wantWindowed = true;
    app->preferredX = app->preferredY = -1;
    app->waitForVSync = false;
    ASSERT_TRUE(app->RegistryWriteInt("ScreenMode", 2)); // any non-zero value is full screen
    app->LoadSettings();
    // Music comes back from the stored 85 as 0.85, not as the 0.855 that was saved.
    EXPECT_DOUBLE_EQ(app->musicLevel, 0.85);
    EXPECT_DOUBLE_EQ(app->soundLevel, 0.5);
    EXPECT_EQ(app->silenceCount, 1);
    EXPECT_FALSE(app->wantWindowed);
    EXPECT_EQ(app->preferredX, 12);
    EXPECT_EQ(app->preferredY, -7);
    EXPECT_TRUE(app->waitForVSync);
    EXPECT_EQ(StoredInt(*app, "InProgress"), 1);
}

TEST_F(AppTest, ValuesOfTheWrongTypeLeaveTheDefaults) {
    app->registryKey = "Game";
    // A string and a four-byte binary value sit under names that LoadSettings reads as integers;
    // neither is converted, so both volumes keep 0.85 and the missing ScreenMode leaves windowed
    // mode on.
    ASSERT_TRUE(app->RegistryWriteString("MusicVolume", "50"));
    ASSERT_TRUE(app->RegistryWriteValue("SfxVolume", SETTING_BINARY,
                                        reinterpret_cast<const uint8_t*>("\x10\0\0\0"), 4));
    app->LoadSettings();
    EXPECT_DOUBLE_EQ(app->musicLevel, 0.85);
    EXPECT_DOUBLE_EQ(app->soundLevel, 0.85);
    EXPECT_TRUE(app->wantWindowed);
}

TEST_F(AppTest, AValueNameWithABackslashNamesASubKey) {
    app->registryKey = "Game";
    ASSERT_TRUE(app->RegistryWriteInt("Test3D\\Version", 7));
    uint32_t type = 0;
    std::vector<uint8_t> data;
    // The part before the backslash becomes a sub-key under SOFTWARE\Game, and the value is stored
    // only there, not as a value whose name holds a backslash.
    EXPECT_TRUE(app->GetSettingsStore()->Read("SOFTWARE\\Game\\Test3D", "Version", &type, &data));
    EXPECT_FALSE(app->GetSettingsStore()->Read("SOFTWARE\\Game", "Test3D\\Version", &type, &data));
    EXPECT_EQ(StoredInt(*app, "Test3D\\Version"), 7);
    EXPECT_TRUE(app->RegistryDeleteValue("Test3D\\Version"));
    // After the delete the read fails, so StoredInt returns its sentinel.
    EXPECT_EQ(StoredInt(*app, "Test3D\\Version"), -999);
}

TEST_F(AppTest, KeyPathsWithControlCharactersAreRefused) {
    // A sub-key taken from game data must not break the file: a line break
    // in a key path would end its line and lose the values after it.
    app->registryKey = "Game";
    ASSERT_TRUE(app->RegistryWriteInt("MusicVolume", 40));
    // Both writes fail because their key paths hold a line break or a tab; the valid write after
    // them must still succeed.
    EXPECT_FALSE(app->RegistryWriteInt("Levels\n[SOFTWARE\\Other]\\Best", 7));
    EXPECT_FALSE(app->RegistryWriteString("Tab\tKey\\Name", "x"));
    ASSERT_TRUE(app->RegistryWriteInt("Test3D\\Version", 3));
    SettingsStore reread;
    // Serialising and parsing again shows the refused writes left nothing in the text that breaks
    // it, and both accepted values survive the round trip.
    EXPECT_TRUE(reread.Parse(app->GetSettingsStore()->Serialise())) << reread.LastError();
    uint32_t type = 0;
    std::vector<uint8_t> data;
    EXPECT_TRUE(reread.Read("SOFTWARE\\Game", "MusicVolume", &type, &data));
    EXPECT_TRUE(reread.Read("SOFTWARE\\Game\\Test3D", "Version", &type, &data));
}

TEST_F(AppTest, AnEmptyRegistryKeyDisablesReadingAndWriting) {
    // With no key, LoadSettings and SaveSettings leave the store alone, and single writes and
    // reads report failure.
    app->registryKey.clear();
    app->LoadSettings();
    app->SaveSettings();
    EXPECT_FALSE(app->RegistryWriteInt("MusicVolume", 10));
    int v = 0;
    EXPECT_FALSE(app->RegistryReadInt("InProgress", &v));
    // No '[' in the text means no section was ever created.
    EXPECT_EQ(app->GetSettingsStore()->Serialise().find('['), std::string::npos);
    // settingsRead is set even so, which means an empty key still counts as settings having been
    // read.
    EXPECT_TRUE(app->settingsRead);
}

TEST_F(AppTest, StringTableHasItsEntriesAndFallbacks) {
    EXPECT_EQ(app->LookUpString("DIALOG_BUTTON_OK", "x"), "OK");
    EXPECT_EQ(app->LookUpString("NEW_VERSION_TITLE", "x"), "New Version");
    // FATAL_ERROR has no entry, so the fallback comes back unchanged.
    EXPECT_EQ(app->LookUpString("FATAL_ERROR", "FATAL ERROR"), "FATAL ERROR");
    // A wide string stored with StoreString comes back from LookUpString as one byte per
    // character: four characters give four bytes.
    app->StoreString("RegistryKey", L"\u0418\u0433\u0440\u0430"); // "Игра"
    EXPECT_EQ(app->LookUpString("RegistryKey", ""), "\xC8\xE3\xF0\xE0");
}

TEST_F(AppTest, CommandLinesSplitIntoSwitchesAndValues) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // Quotes group text and are dropped, and runs of spaces separate items. A second '=' is
    // dropped, so a=b=c gives the value bc. A pair with an empty name is skipped, and an
    // unterminated quote runs to the end of the text.
    const Case cases[] = {
        {"-changedir=\"C:\\My Games\\Tovo\"", {{"-changedir", "C:\\My Games\\Tovo"}}},
        {"-play  -recnum=3", {{"-play", ""}, {"-recnum", "3"}}},
        {"\"-changedir=/a b\" -screensaver", {{"-changedir", "/a b"}, {"-screensaver", ""}}},
        {"a=b=c", {{"a", "bc"}}},
        {"=value", {}},
        {"", {}},
        {"\"unterminated quote", {{"unterminated quote", ""}}},
    };
    // With recordSwitches set, each pair is collected in switches, which the loop clears before
    // every case.
    app->recordSwitches = true;
    for (const Case& c : cases) {
        app->switches.clear();
        app->SplitCommandLine(c.text);
        EXPECT_EQ(app->switches, c.expected) << c.text;
    }
}

TEST_F(AppTest, TheProcessCommandLineKeepsArgumentsWithSpacesTogether) {
    const char* argv[] = {"/opt/my games/tovo", "-changedir=/srv/game data", "-screensaver"};
    // Both the program path and the second argument hold a space inside a single argv entry; the
    // folder must reach workingDirectory whole.
    SetProcessCommandLine(3, argv);
    app->ReadCommandLine();
    // Resetting the process command line keeps later tests in this process from seeing these
    // arguments.
    SetProcessCommandLine(0, nullptr);
    EXPECT_EQ(app->workingDirectory, "/srv/game data");
    EXPECT_TRUE(app->screensaverMode);
    EXPECT_TRUE(app->commandLineRead);
}

TEST_F(AppTest, DemoSwitchesAreAcceptedWithTheirValues) {
    // All six switches are accepted, and -record, -play and -crash take no value; a -recnum of 0
    // yields a demoKeepCount of 5, as the first check shows.
    app->SplitCommandLine("-recnum=0 -playnum=4 -demofile=run.dmo -record -play -crash");
    EXPECT_EQ(app->demoKeepCount, 5);
    EXPECT_EQ(app->demoPlayNumber, 4);
    EXPECT_EQ(app->demoFileName, "run.dmo");
    EXPECT_TRUE(app->demoRecording);
    EXPECT_TRUE(app->demoPlayback);
}

// Starts an application whose own switch the base class does not know, and
// exits with 3 when the constructor took only the folder and StartUp handed
// every switch to the override.
[[noreturn]] void StartUpWithACustomSwitch(const std::string& folder) {
    const std::string changeDir = "-changedir=" + folder;
    const char* argv[] = {"tovo", "-custom=1", changeDir.c_str()};
    SetProcessCommandLine(3, argv);
    // The constructor already reads the process command line; folderTaken checks that it applied
    // -changedir before StartUp runs.
    TestApp app;
    const bool folderTaken = app.workingDirectory == folder;
    // recordSwitches is set only after construction, so the pairs collected in switches come from
    // StartUp handing both switches, in order, to the override.
    app.recordSwitches = true;
    app.StartUp();
    const std::vector<std::pair<std::string, std::string>> expected = {{"-custom", "1"},
                                                                       {"-changedir", folder}};
    // _Exit ends the child at once, without destructors or exit handlers, so only the chosen code
    // (3 on success, 4 otherwise) reaches EXPECT_EXIT.
    std::_Exit(folderTaken && app.switches == expected ? 3 : 4);
}

TEST(AppDeathTest, ADerivedApplicationsSwitchesReachItsOverrideAtStartUp) {
    // The constructor takes only the working folder; the rest is read by
    // StartUp, when a derived application's ApplyCommandSwitch is in place.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_EXIT(StartUpWithACustomSwitch(folder), ::testing::ExitedWithCode(3), "");
}

TEST(AppDeathTest, AnUnknownSwitchIsAFatalErrorWithExitCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with code 0 yet prints the error to standard error, which EXPECT_EXIT
    // matches; -Play differs in case from the accepted -play, so it is refused.
    EXPECT_EXIT(
        {
            TestApp app;
            app.SplitCommandLine("-changedir=x -Play");
        },
        ::testing::ExitedWithCode(0), "Invalid command line parameter: -Play");
}

} // namespace
} // namespace Tovo

namespace Tovo {
namespace {

// The version comes only from the running executable: a folder or a missing path yields an empty
// string.
TEST_F(AppTest, TheVersionIsReadFromTheRunningProgramOnly) {
    EXPECT_EQ(app->productVersion, kProgramVersion);
    EXPECT_EQ(app->ReadProductVersion(ExecutablePath().string()), kProgramVersion);
    EXPECT_EQ(app->ReadProductVersion(ExecutablePath().parent_path().string()), "");
    EXPECT_EQ(app->ReadProductVersion("no/such/file"), "");
}

} // namespace
} // namespace Tovo
