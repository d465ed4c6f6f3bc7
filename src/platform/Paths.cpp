#include "platform/Paths.h"

#include "platform/Cp1251.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_map>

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

// The names of a folder by NameKey, kept while the folder does not change.
// A name looked up without regard to case is often missing (the image loader
// tries every extension and two alpha names per picture), and each miss
// would read the whole folder again; start-up and loading read the same few
// folders hundreds of times.
class FolderNames {
public:
    // The name in `dir` whose NameKey is `key` (the first in the folder's
    // order, as a scan finds it); false when there is none or the folder
    // cannot be read.
    bool Find(const fs::path& dir, const std::string& key, std::string& name) {
        struct stat st {};
        const std::string dirText = dir.string();
        const bool known = ::stat(dirText.c_str(), &st) == 0;
        std::lock_guard<std::mutex> guard(lock_);
        auto it = folders_.find(dirText);
        if (!known || it == folders_.end() || !it->second.Valid(st)) {
            Listing listing;
            if (known)
                listing.Fill(dir, st);
            if (!known || !listing.readable) {
                if (it != folders_.end())
                    folders_.erase(it);
                return false;
            }
            if (folders_.size() > 256)
                folders_.clear();
            it = folders_.insert_or_assign(dirText, std::move(listing)).first;
        }
        const auto found = it->second.names.find(key);
        if (found == it->second.names.end())
            return false;
        name = found->second;
        return true;
    }

private:
    struct Listing {
        dev_t device = 0;
        ino_t inode = 0;
        struct timespec modified {};
        bool trusted = false;
        bool readable = false;
        std::unordered_map<std::string, std::string> names;

        void Fill(const fs::path& dir, const struct stat& st) {
            device = st.st_dev;
            inode = st.st_ino;
            modified = st.st_mtim;
            std::error_code ec;
            fs::directory_iterator it(dir, ec);
            if (ec)
                return;
            readable = true;
            for (const fs::directory_entry& entry : it) {
                std::string candidate = entry.path().filename().string();
                names.emplace(NameKey(candidate), std::move(candidate));
            }
            // A folder changed within the last second may change again
            // within the resolution of its time stamp: its listing serves
            // this look-up only.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            const auto stamp =
                std::chrono::seconds(modified.tv_sec) + std::chrono::nanoseconds(modified.tv_nsec);
            trusted = now - stamp > std::chrono::seconds(1);
        }
        bool Valid(const struct stat& st) const {
            return trusted && st.st_dev == device && st.st_ino == inode &&
                   st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
        }
    };

    std::mutex lock_;
    std::unordered_map<std::string, Listing> folders_;
};

FolderNames& TheFolderNames() {
    static FolderNames names;
    return names;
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
        const fs::path dir = resolved.empty() ? fs::path(".") : resolved;
        std::string candidate;
        if (!TheFolderNames().Find(dir, NameKey(name), candidate))
            return normal;
        resolved /= candidate;
    }
    return resolved;
}

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

} // namespace Tovo
