/*
 * Allows one instance per name by holding an exclusive flock on a lock file, and lets a later
 * start wake that instance through a datagram socket beside it. Acquire takes the lock before it
 * replaces the socket file. NotifyRunningInstance sends to that path, and PollActivation drains
 * what has arrived. BaseName and Folder derive both paths, so calls with the same name and folder
 * meet at the same files.
 */
#include "platform/SingleInstance.h"

#include "platform/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace fs = std::filesystem;

namespace Tovo {

namespace {

// Socket paths are limited to about 100 bytes, so long names are shortened
// with a hash.
std::string BaseName(const std::string& name) {
    std::string safe = SafeFolderName(name);
    // A safe name over 40 bytes keeps 24 bytes plus "-" and the hash modulo 1000000007 (at most
    // ten digits), so with "tovo-" the base stays within 40 bytes.
    if (safe.size() > 40) {
        const size_t h = std::hash<std::string>{}(name);
        safe = safe.substr(0, 24) + "-" + std::to_string(h % 1000000007ULL);
    }
    return "tovo-" + safe;
}

fs::path Folder(const fs::path& folder) {
    return folder.empty() ? RuntimeFolder() : folder;
}

bool FillAddress(const fs::path& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    // sun_path must also hold the terminating NUL, so a path as long as the array is refused.
    if (s.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

} // namespace

SingleInstance::~SingleInstance() {
    // The socket file is removed before the lock is released, so it can never delete a socket
    // bound by a next instance that has taken the lock.
    if (socketFd_ >= 0) {
        close(socketFd_);
        std::error_code ec;
        fs::remove(socketPath_, ec);
    }
    if (lockFd_ >= 0)
        close(lockFd_);
}

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::string& name, bool* otherRunning,
                                                        const fs::path& folder) {
    if (otherRunning)
        *otherRunning = false;
    const fs::path dir = Folder(folder);
    const std::string base = BaseName(name);
    const fs::path lockPath = dir / (base + ".lock");
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // Any flock failure, not only contention, is reported as another instance running.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        if (otherRunning)
            *otherRunning = true;
        return nullptr;
    }
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    instance->lockFd_ = fd;

    // Holding the lock, any socket file left over belongs to a dead instance.
    instance->socketPath_ = dir / (base + ".sock");
    sockaddr_un addr;
    if (FillAddress(instance->socketPath_, addr)) {
        std::error_code ec;
        fs::remove(instance->socketPath_, ec);
        const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // A socket that cannot be made or bound still leaves a usable instance; PollActivation
        // then returns false every time.
        if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            instance->socketFd_ = s;
        } else if (s >= 0) {
            close(s);
        }
    }
    return instance;
}

bool SingleInstance::NotifyRunningInstance(const std::string& name, const fs::path& folder) {
    sockaddr_un addr;
    if (!FillAddress(Folder(folder) / (BaseName(name) + ".sock"), addr))
        return false;
    const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // Only the eight letters are sent, without the NUL. sendto fails when nothing is bound at the
    // path, which gives false.
    const char message[] = "activate";
    const bool sent = sendto(s, message, sizeof message - 1, 0, reinterpret_cast<sockaddr*>(&addr),
                             sizeof addr) > 0;
    close(s);
    return sent;
}

bool SingleInstance::PollActivation() {
    if (socketFd_ < 0)
        return false;
    bool any = false;
    char buffer[64];
    // The socket is non-blocking, so recv stops once the queue is empty; several queued requests
    // give a single true.
    while (recv(socketFd_, buffer, sizeof buffer, 0) > 0)
        any = true;
    return any;
}

} // namespace Tovo
