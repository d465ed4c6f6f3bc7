// Settings (the per-user settings store), the string table and the command
// line of the application base.
#include "app/TovoAppBase.h"

#include "app/Version.h"
#include "platform/Cp1251.h"
#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace Tovo {

namespace {

// The lock guards the stored copy of the process arguments, which is written by
// SetProcessCommandLine and read by ProcessCommandLine.
std::mutex gCommandLineLock;
std::vector<std::string> gCommandLine;

} // namespace

// Each call replaces the whole stored list, and a null entry in argv is stored as an empty string
// so that the list keeps argc entries.
void SetProcessCommandLine(int argc, const char* const* argv) {
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    gCommandLine.clear();
    for (int i = 0; i < argc; ++i)
        gCommandLine.emplace_back(argv[i] ? argv[i] : "");
}

std::vector<std::string> ProcessCommandLine() {
    std::lock_guard<std::mutex> guard(gCommandLineLock);
    // A copy is returned, so callers iterate over it without holding the lock.
    return gCommandLine;
}

std::string JoinCommandLine(const std::vector<std::string>& args) {
    // The program name first, quoted, then the arguments separated by spaces;
    // an argument with a space is quoted as a whole so that splitting it again
    // keeps it together (a quote inside an argument cannot be represented and
    // is dropped).
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg;
        for (char c : args[i]) {
            if (c != '"')
                arg.push_back(c);
        }
        if (i > 0)
            line.push_back(' ');
        // Entry 0 is always quoted. For example, {"game", "-play", "-demofile=a b.dmo"} joins to
        // "game" -play "-demofile=a b.dmo", with quotes around game and around the last argument.
        if (i == 0 || arg.find(' ') != std::string::npos)
            line += '"' + arg + '"';
        else
            line += arg;
    }
    return line;
}

// ---- String table ---------------------------------------------------------------------

std::string TovoAppBase::LookUpString(const std::string& key, const std::string& fallback) const {
    // A missing key returns the fallback unchanged. A found text is turned into Cp1251 one wide
    // character at a time.
    const auto it = stringTable.find(key);
    if (it == stringTable.end())
        return fallback;
    std::string out;
    for (wchar_t c : it->second) {
        const int b = UnicodeToCp1251(static_cast<uint32_t>(c));
        // A negative result means the character has no Cp1251 byte, and it becomes '?'.
        out.push_back(static_cast<char>(b >= 0 ? b : '?'));
    }
    return out;
}

std::wstring TovoAppBase::LookUpStringWide(const std::string& key,
                                           const std::wstring& fallback) const {
    const auto it = stringTable.find(key);
    // The same lookup without conversion, so characters outside Cp1251 survive.
    return it == stringTable.end() ? fallback : it->second;
}

void TovoAppBase::StoreString(const std::string& key, const std::wstring& text) {
    // Storing an existing key overwrites its text.
    stringTable[key] = text;
}

// ---- Settings store -------------------------------------------------------------------

void TovoAppBase::SetSettingsStore(std::unique_ptr<SettingsStore> store) {
    settingsStore = std::move(store);
    // A non-null store stays in use until it is replaced. Passing null clears the flag, and
    // clearing settingsStoreKey makes EnsureSettingsStore build a fresh store from registryKey.
    settingsStoreInjected = settingsStore != nullptr;
    settingsStoreKey.clear();
}

SettingsStore* TovoAppBase::EnsureSettingsStore() {
    // Without a registry key there is no store, even an injected one, so every Registry* call
    // fails.
    if (registryKey.empty())
        return nullptr;
    if (settingsStoreInjected)
        return settingsStore.get();
    // The store is rebuilt whenever registryKey has changed since it was built. A failed Load is
    // only logged, and the store is still returned.
    if (!settingsStore || settingsStoreKey != registryKey) {
        const auto file = ConfigHomeFolder() / SafeFolderName(registryKey) / "settings.reg";
        settingsStore = std::make_unique<SettingsStore>(file);
        if (!settingsStore->Load())
            std::fprintf(stderr, "Settings: %s\n", settingsStore->LastError().c_str());
        settingsStoreKey = registryKey;
    }
    return settingsStore.get();
}

// With registryKey "V\G" and name "Audio\Volume" this gives key "SOFTWARE\V\G\Audio" and value
// "Volume". A name without a backslash keeps key "SOFTWARE\V\G".
bool TovoAppBase::SplitValueName(const std::string& name, std::string* key,
                                 std::string* value) const {
    if (registryKey.empty())
        return false;
    *key = "SOFTWARE\\" + registryKey;
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        *value = name;
    } else {
        *key += "\\" + name.substr(0, slash);
        *value = name.substr(slash + 1);
    }
    // For name "\Volume" the prefix is empty, so the key would end in "\". One trailing separator
    // is removed here.
    if (!key->empty() && (key->back() == '\\' || key->back() == '/'))
        key->pop_back();
    return true;
}

// Size probing works this way. A null sizeInOut reports only the type and succeeds. A buffer that
// is too small, or a null buffer for non-empty data, sets *sizeInOut to the size needed and
// returns false.
bool TovoAppBase::RegistryReadValue(const std::string& name, uint32_t* typeOut, uint8_t* buffer,
                                    uint32_t* sizeInOut) {
    std::string key;
    std::string value;
    SettingsStore* store = EnsureSettingsStore();
    if (!store || !SplitValueName(name, &key, &value))
        return false;
    std::vector<uint8_t> data;
    uint32_t type = 0;
    if (!store->Read(key, value, &type, &data))
        return false;
    if (typeOut)
        *typeOut = type;
    if (!sizeInOut)
        return true;
    if (data.size() > *sizeInOut || (!buffer && !data.empty())) {
        *sizeInOut = static_cast<uint32_t>(data.size());
        return false;
    }
    if (!data.empty())
        std::memcpy(buffer, data.data(), data.size());
    *sizeInOut = static_cast<uint32_t>(data.size());
    return true;
}

bool TovoAppBase::RegistryReadInt(const std::string& name, int* valueOut) {
    uint8_t bytes[4];
    uint32_t size = sizeof bytes;
    uint32_t type = 0;
    // The value counts only as an int when it is a DWORD setting of exactly four bytes.
    if (!RegistryReadValue(name, &type, bytes, &size) || type != SETTING_DWORD || size != 4)
        return false;
    // The bytes are read little-endian: 2C 01 00 00 gives 300.
    const uint32_t v = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                       (static_cast<uint32_t>(bytes[2]) << 16) |
                       (static_cast<uint32_t>(bytes[3]) << 24);
    *valueOut = static_cast<int>(v);
    return true;
}

bool TovoAppBase::RegistryReadBool(const std::string& name, bool* valueOut) {
    int v = 0;
    if (!RegistryReadInt(name, &v))
        return false;
    *valueOut = v != 0;
    return true;
}

bool TovoAppBase::RegistryReadString(const std::string& name, std::string* valueOut) {
    uint32_t type = 0;
    uint32_t size = 0;
    // This first call only probes the size, and its result is ignored. For empty data it succeeds
    // with size 0. For a missing value size stays 0 and the second call fails too.
    RegistryReadValue(name, &type, nullptr, &size);
    // The extra byte keeps data() non-null when size is 0.
    std::vector<uint8_t> buffer(size + 1);
    uint32_t capacity = size;
    if (!RegistryReadValue(name, &type, buffer.data(), &capacity) || type != SETTING_STRING)
        return false;
    // capacity now holds the byte count actually copied, so no terminator is needed.
    valueOut->assign(reinterpret_cast<const char*>(buffer.data()), capacity);
    return true;
}

bool TovoAppBase::RegistryWriteValue(const std::string& name, uint32_t type, const uint8_t* data,
                                     uint32_t size) {
    std::string key;
    std::string value;
    SettingsStore* store = EnsureSettingsStore();
    if (!store || !SplitValueName(name, &key, &value))
        return false;
    return store->Write(key, value, type, data, size);
}

bool TovoAppBase::RegistryWriteInt(const std::string& name, int value) {
    const auto v = static_cast<uint32_t>(value);
    // These are the little-endian bytes that RegistryReadInt expects. A negative value
    // round-trips: -1 is stored as FF FF FF FF and read back as -1.
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return RegistryWriteValue(name, SETTING_DWORD, bytes, 4);
}

bool TovoAppBase::RegistryWriteBool(const std::string& name, bool value) {
    return RegistryWriteInt(name, value ? 1 : 0);
}

bool TovoAppBase::RegistryWriteString(const std::string& name, const std::string& text) {
    return RegistryWriteValue(name, SETTING_STRING, reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint32_t>(text.size()));
}

bool TovoAppBase::RegistryDeleteValue(const std::string& name) {
    std::string key;
    std::string value;
    SettingsStore* store = EnsureSettingsStore();
    if (!store || !SplitValueName(name, &key, &value))
        return false;
    return store->Delete(key, value);
}

// ---- Settings values -----------------------------------------------------------------

void TovoAppBase::LoadSettings() {
    settingsRead = true;
    // The string table may override the key. Without a "RegistryKey" entry the current registryKey
    // is kept.
    registryKey = LookUpString("RegistryKey", registryKey);
    if (registryKey.empty())
        return;
    int v = 0;
    bool b = false;
    if (RegistryReadInt("MusicVolume", &v))
        musicLevel = v / 100.0;
    if (RegistryReadInt("SfxVolume", &v))
        soundLevel = v / 100.0;
    if (RegistryReadInt("Muted", &v))
        silenceCount = v;
    // ScreenMode 0 means windowed; SaveSettings writes the same mapping.
    if (RegistryReadInt("ScreenMode", &v))
        wantWindowed = v == 0;
    if (RegistryReadInt("PreferredX", &v))
        preferredX = v;
    if (RegistryReadInt("PreferredY", &v))
        preferredY = v;
    if (RegistryReadInt("CustomCursors", &v))
        SetCustomCursorsEnabled(v != 0);
    if (RegistryReadBool("WaitForVSync", &b))
        waitForVSync = b;
    // The previous InProgress value is read before this run sets it to 1. SaveSettings writes 0,
    // so a stored 1 means the last run ended without reaching SaveSettings.
    if (RegistryReadInt("InProgress", &v))
        previousRunInProgress = v != 0;
    if (!screensaverMode)
        RegistryWriteInt("InProgress", 1);
}

void TovoAppBase::SaveSettings() {
    // The cast truncates, so a level of 0.756 is stored as 75.
    RegistryWriteInt("MusicVolume", static_cast<int>(musicLevel * 100.0));
    RegistryWriteInt("SfxVolume", static_cast<int>(soundLevel * 100.0));
    // Only silences beyond the automatic ones count, and LoadSettings puts the stored 0 or 1
    // straight into silenceCount.
    RegistryWriteInt("Muted", silenceCount - autoSilenceCount > 0 ? 1 : 0);
    RegistryWriteInt("ScreenMode", wantWindowed ? 0 : 1);
    RegistryWriteInt("PreferredX", preferredX);
    RegistryWriteInt("PreferredY", preferredY);
    RegistryWriteInt("CustomCursors", customCursorsEnabled ? 1 : 0);
    RegistryWriteInt("InProgress", 0);
    RegistryWriteBool("WaitForVSync", waitForVSync);
}

void TovoAppBase::AskAccelerationQuestions() {
    // The software display has no hardware tester, so it never records a
    // failure reason or a warning; only a change of the setting is stored.
    if (!accelerationChanged)
        return;
    RegistryWriteBool("Is3D", accelerated);
}

std::string TovoAppBase::ReadProductVersion(const std::string& path) {
    // The version is built into this program; other files carry none that
    // could be read.
    std::error_code ec;
    const auto self = ExecutablePath();
    // filesystem::equivalent compares the files themselves rather than the spelling of their
    // paths. An error leaves ec set and gives false, so an empty string is returned.
    if (!path.empty() && !self.empty() && std::filesystem::equivalent(path, self, ec))
        return kProgramVersion;
    return std::string();
}

// ---- Command line ------------------------------------------------------------------------

namespace {

// The process command line after the program name (empty without one).
std::string CommandLineArguments() {
    const std::string line = JoinCommandLine(ProcessCommandLine());
    size_t pos = 0;
    // JoinCommandLine always quotes the program name and drops inner quotes, so the first quote
    // after position 0 closes it.
    if (!line.empty() && line[0] == '"') {
        const size_t close = line.find('"', 1);
        if (close == std::string::npos)
            return std::string();
        pos = close + 1;
    }
    const size_t space = line.find(' ', pos);
    // For ["game" -play -record] this returns "-play -record". A line holding only the program
    // name has no space after it and gives an empty string.
    return space == std::string::npos ? std::string() : line.substr(space + 1);
}

} // namespace

// A quote toggles quoting, and a closing quote ends the current switch. A space inside quotes is
// kept in the name or value. Each '=' only switches to value mode, so "a=b=c" gives name a and
// value bc.
std::vector<std::pair<std::string, std::string>> SplitCommandLineSwitches(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> switches;
    bool inQuotes = false;
    bool inValue = false;
    std::string name;
    std::string value;
    const auto finish = [&] {
        // Empty names are skipped, so repeated spaces and a bare "=x" add nothing.
        if (!name.empty())
            switches.emplace_back(name, value);
        name.clear();
        value.clear();
        inValue = false;
    };
    for (char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            if (!inQuotes)
                finish();
        } else if (c == ' ' && !inQuotes) {
            finish();
        } else if (c == '=') {
            inValue = true;
        } else if (inValue) {
            value.push_back(c);
        } else {
            name.push_back(c);
        }
    }
    finish();
    return switches;
}

std::vector<std::pair<std::string, std::string>> ProcessCommandSwitches() {
    return SplitCommandLineSwitches(CommandLineArguments());
}

void TovoAppBase::ReadCommandLine() {
    commandLineRead = true;
    // Every switch is applied here, including the demo switches; an unknown one stops the program.
    SplitCommandLine(CommandLineArguments());
}

void TovoAppBase::SplitCommandLine(const std::string& text) {
    for (const auto& [name, value] : SplitCommandLineSwitches(text))
        ApplyCommandSwitch(name, value);
}

// Only -changedir is taken from the line, so the working directory can be set before the other
// switches are applied.
void TovoAppBase::ReadWorkingDirectorySwitch() {
    for (const auto& [name, value] : SplitCommandLineSwitches(CommandLineArguments())) {
        if (name == "-changedir") {
            workingDirectory = value;
            workingDirectoryGiven = true;
        }
    }
}

// Only the five demo switches are applied here, which lets PrepareDemoSession run without reacting
// to the rest of the line.
void TovoAppBase::ReadDemoSwitches() {
    for (const auto& [name, value] : SplitCommandLineSwitches(CommandLineArguments())) {
        if (name == "-play" || name == "-recnum" || name == "-playnum" || name == "-record" ||
            name == "-demofile")
            ApplyCommandSwitch(name, value);
    }
}

void TovoAppBase::ApplyCommandSwitch(const std::string& name, const std::string& value) {
    if (name == "-play") {
        demoPlayback = true;
    } else if (name == "-recnum") {
        // atoi gives 0 for a missing or non-numeric count, and any count of 0 or below keeps five
        // numbered demos.
        int count = std::atoi(value.c_str());
        demoRecording = true;
        demoKeepCount = count <= 0 ? 5 : count;
    } else if (name == "-playnum") {
        demoPlayback = true;
        // A count of 0, including an unparsable one, leaves the demo file unnumbered, since
        // PrepareDemoSession numbers it only above 0.
        demoPlayNumber = std::atoi(value.c_str());
    } else if (name == "-record") {
        demoRecording = true;
    } else if (name == "-demofile") {
        demoFileName = value;
    } else if (name == "-crash") {
        // The crash catcher's self-test: no crash catcher is built in.
        std::fprintf(stderr, "-crash: no crash report is produced by this build\n");
    } else if (name == "-screensaver") {
        screensaverMode = true;
    } else if (name == "-changedir") {
        workingDirectory = value;
        workingDirectoryGiven = true;
    } else {
        ShowFatalError(
            LookUpString("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter: ") + name);
        ExitNow(0);
    }
}

} // namespace Tovo
