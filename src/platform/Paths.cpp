#include "platform/Paths.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace Tovo {

namespace {

fs::path EnvFolder(const char* variable, const char* homeRelative) {
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return fs::path(value);
    const char* home = std::getenv("HOME");
    if (home && *home)
        return fs::path(home) / homeRelative;
    std::error_code ec;
    return fs::temp_directory_path(ec) / homeRelative;
}

bool HasHighBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A file name as cp1251 small letters, whether it is stored in UTF-8 (the
// usual form on Linux) or as the raw cp1251 bytes of data made on Windows.
std::string NameKey(std::string_view name) {
    if (HasHighBytes(name) && IsUtf8Text(name))
        return Cp1251Lower(Utf8ToCp1251(name));
    return Cp1251Lower(name);
}

} // namespace

fs::path ConfigHomeFolder() {
    return EnvFolder("XDG_CONFIG_HOME", ".config");
}

fs::path DataHomeFolder() {
    return EnvFolder("XDG_DATA_HOME", ".local/share");
}

fs::path RuntimeFolder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value && *value == '/')
        return fs::path(value);
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : tmp;
}

fs::path ApplicationDataFolder(std::string_view vendor, std::string_view product) {
    fs::path folder = DataHomeFolder();
    if (!vendor.empty())
        folder /= SafeFolderName(vendor);
    folder /= SafeFolderName(product);
    return folder;
}

bool EnsureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

std::string SafeFolderName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F || c == ':')
            c = '_';
    }
    if (out.empty())
        return "_";
    if (out[0] == '.')
        out[0] = '_';
    return out;
}

std::string NormaliseSeparators(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

fs::path ResolvePathCaseInsensitive(std::string_view path) {
    const fs::path normal(NormaliseSeparators(path));
    std::error_code ec;
    if (normal.empty() || fs::exists(normal, ec))
        return normal;

    fs::path resolved = normal.root_path();
    for (const fs::path& part : normal.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "..") {
            resolved /= part;
            continue;
        }
        fs::path exact = resolved / part;
        if (fs::exists(exact, ec)) {
            resolved = std::move(exact);
            continue;
        }
        // Names from game data are cp1251; the file may carry the same name
        // in UTF-8.
        if (HasHighBytes(name) && !IsUtf8Text(name)) {
            fs::path utf8 = resolved / Cp1251ToUtf8(name);
            if (fs::exists(utf8, ec)) {
                resolved = std::move(utf8);
                continue;
            }
        }
        const std::string key = NameKey(name);
        const fs::path dir = resolved.empty() ? fs::path(".") : resolved;
        bool found = false;
        fs::directory_iterator it(dir, ec);
        if (!ec) {
            for (const fs::directory_entry& entry : it) {
                const std::string candidate = entry.path().filename().string();
                if (NameKey(candidate) == key) {
                    resolved /= candidate;
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            return normal;
    }
    return resolved;
}

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

} // namespace Tovo
