/*
 * Maps a whole regular file read-only and private, and unmaps it when the MappedFile is destroyed.
 * Open is the only way to build one. Empty files are refused because a zero-length mapping cannot
 * be made. The descriptor is closed at once.
 */
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovo {

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Non-regular files and files of size zero give null.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    ::close(fd);
    if (data == MAP_FAILED)
        return nullptr;
    std::unique_ptr<MappedFile> file(new MappedFile());
    file->mData = static_cast<const uint8_t*>(data);
    file->mSize = size;
    file->mPath = path;
    return file;
}

MappedFile::~MappedFile() {
    // Guards against the default null pointer, so the destructor is harmless on a file that was
    // never mapped.
    if (mData)
        ::munmap(const_cast<uint8_t*>(mData), mSize);
}

} // namespace Tovo
