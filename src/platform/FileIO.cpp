/*
 * Reads whole files with a size cap and replaces files so that a crash leaves either the old or
 * the new content. WriteFileAtomically writes to the path plus ".tmp", flushes and closes it, runs
 * the optional test hook, renames it over the target and then flushes the folder. FileDescriptor
 * closes descriptors on every early return, and each failure removes the temporary file and logs
 * through ReportSaveFailure. The hook lives in a function-local static shared by every call.
 */
#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace fs = std::filesystem;

namespace Tovo {

namespace {

// A function-local static, so the hook exists before any caller sets or uses it.
std::function<void(const fs::path&)>& BeforeRenameHook() {
    static std::function<void(const fs::path&)> hook;
    return hook;
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports the result, which can carry a delayed write error. Closing an already
    // closed descriptor reports success, and the destructor then does nothing.
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Loops because write may accept only part of the buffer, and retries when a signal interrupts the
// call.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable: the folder's entry is flushed too.
void SyncFolder(const fs::path& folder) {
    // A path with no folder part has an empty parent, which means the current folder. A folder
    // that cannot be opened or flushed is silently skipped.
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.Get() >= 0)
        ::fsync(dir.Get());
}

// Logs why a save failed (with errno's reason) and returns false. The game
// goes on with what it holds in memory; the file on the disk is unchanged.
bool ReportSaveFailure(const fs::path& path, const char* step) {
    // errno must still hold the failing step's error here, so callers restore it after any cleanup
    // call.
    std::fprintf(stderr, "Cannot save %s: %s (%s); the previous file is kept\n", path.c_str(), step,
                 std::strerror(errno));
    return false;
}

} // namespace

ReadFileResult ReadWholeFile(const fs::path& path, size_t maxSize, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // Only "no such file" and "a path component is not a folder" count as Missing; every other
    // open error is Unreadable.
    if (file.Get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadFileResult::Missing
                                                   : ReadFileResult::Unreadable;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return ReadFileResult::Unreadable;
    // The size is checked before allocating, so an oversized file costs no memory. Folders and
    // devices were already refused by the S_ISREG test.
    if (static_cast<uint64_t>(info.st_size) > maxSize)
        return ReadFileResult::TooLarge;
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return ReadFileResult::Unreadable;
        }
        // A zero-byte read means end of file, and the result is trimmed to the bytes actually
        // read.
        if (n == 0)
            break; // the file shrank while being read: keep what is there
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return ReadFileResult::Ok;
}

// Example: "saves/game.dat" gives "saves/game.dat.tmp", in the same folder, so the rename never
// crosses file systems.
fs::path AtomicWriteTempPath(const fs::path& path) {
    fs::path temp = path;
    temp += ".tmp";
    return temp;
}

bool WriteFileAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
    if (path.empty())
        return false;
    const fs::path temp = AtomicWriteTempPath(path);
    // O_TRUNC discards any leftover temporary file from an earlier failed save.
    FileDescriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (file.Get() < 0)
        return ReportSaveFailure(path, "cannot create the temporary file");
    const bool written =
        WriteAll(file.Get(), bytes.data(), bytes.size()) && ::fsync(file.Get()) == 0;
    // Close runs first on every path. Its failure counts as a write failure, since buffered data
    // may only fail to reach the disk there.
    if (!file.Close() || !written) {
        // unlink may overwrite errno, so the write's own error is saved and restored for the
        // report.
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return ReportSaveFailure(path, "cannot write the temporary file");
    }
    // Runs after the data is flushed and before the rename, so a test can check the state between
    // those two steps.
    if (const auto& hook = BeforeRenameHook())
        hook(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return ReportSaveFailure(path, "cannot replace the file");
    }
    // Runs only after a successful rename; a failed folder flush does not turn the result into
    // false.
    SyncFolder(path.parent_path());
    return true;
}

void SetBeforeAtomicRenameHook(std::function<void(const fs::path& temp)> hook) {
    BeforeRenameHook() = std::move(hook);
}

} // namespace Tovo
