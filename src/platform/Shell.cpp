/*
 * Opens web links and internet-shortcut files through an opener program. OpenLinkTarget passes a
 * target that IsSafeUrl accepts straight to Open. Otherwise it resolves the target as a path and,
 * only for an existing .url file, reads the URL with ReadInternetShortcut, checks it again and
 * opens it. Open calls the function stored by SetUrlOpener, which is shared under gOpenerLock, or
 * else starts xdg-open.
 */
#include "platform/Shell.h"

#include "platform/Paths.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace Tovo {

namespace {

std::mutex gOpenerLock;
std::function<bool(const std::string&)> gOpener;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool SpawnXdgOpen(const std::string& url) {
    char program[] = "xdg-open";
    std::string argument = url;
    // The URL is a single argv entry and no shell parses it, so characters such as ; or $ reach
    // xdg-open unchanged.
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reap the opener when it ends so that no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

bool Open(const std::string& url) {
    // The function is copied under the lock and called after the lock is released, so a slow
    // opener never holds the lock.
    std::function<bool(const std::string&)> opener;
    {
        std::lock_guard<std::mutex> guard(gOpenerLock);
        opener = gOpener;
    }
    return opener ? opener(url) : SpawnXdgOpen(url);
}

} // namespace

bool IsSafeUrl(std::string_view url) {
    const bool scheme = StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
                        StartsWithNoCase(url, "mailto:");
    if (!scheme)
        return false;
    const size_t rest = StartsWithNoCase(url, "mailto:") ? 7 : url.find("//") + 2;
    if (url.size() <= rest)
        return false;
    for (char c : url) {
        // Space, control bytes and 0x7F are refused anywhere in the URL; bytes from 0x80 up pass.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

std::optional<std::string> ParseInternetShortcut(std::string_view text) {
    bool inSection = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line[0] == '[') {
            inSection = StartsWithNoCase(line, "[internetshortcut]");
            continue;
        }
        if (inSection && StartsWithNoCase(line, "url="))
            return std::string(line.substr(4));
    }
    return std::nullopt;
}

std::optional<std::string> ReadInternetShortcut(const std::string& path) {
    // Shortcut files are a few lines; anything much larger is not one.
    constexpr std::streamsize kMaxSize = 64 * 1024;
    std::ifstream in(ResolvePathCaseInsensitive(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text(static_cast<size_t>(kMaxSize), '\0');
    in.read(text.data(), kMaxSize);
    // Only the first 64 KiB are kept; gcount trims the buffer to what was actually read.
    text.resize(static_cast<size_t>(in.gcount()));
    return ParseInternetShortcut(text);
}

LinkResult OpenLinkTarget(const std::string& target) {
    if (IsSafeUrl(target))
        return Open(target) ? LinkResult::Opened : LinkResult::Failed;
    const std::string normal = NormaliseSeparators(target);
    // After the safe-URL test, anything naming another scheme is refused before the file system is
    // touched.
    if (normal.find("://") != std::string::npos || StartsWithNoCase(normal, "mailto:"))
        return LinkResult::Refused;
    std::error_code ec;
    const auto resolved = ResolvePathCaseInsensitive(normal);
    if (!std::filesystem::exists(resolved, ec))
        return LinkResult::Missing;
    const std::string ext = resolved.extension().string();
    // Only a four-byte extension equal to ".url" in any case passes, so ".URL" opens and ".urlx"
    // or ".exe" is refused.
    if (!StartsWithNoCase(ext, ".url") || ext.size() != 4)
        return LinkResult::Refused;
    const auto url = ReadInternetShortcut(resolved.string());
    // The URL taken from the file is checked again before it is opened.
    if (!url || !IsSafeUrl(*url))
        return LinkResult::Refused;
    return Open(*url) ? LinkResult::Opened : LinkResult::Failed;
}

void SetUrlOpener(std::function<bool(const std::string&)> opener) {
    std::lock_guard<std::mutex> guard(gOpenerLock);
    gOpener = std::move(opener);
}

} // namespace Tovo
