#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Tovo {

// A whole file mapped read-only into memory. The mapping lives as long as the
// object; the file is not copied.
class MappedFile {
public:
    // Null when the file cannot be opened, is empty or cannot be mapped.
    static std::unique_ptr<MappedFile> Open(const std::string& path);

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }
    const std::string& Path() const { return mPath; }

private:
    MappedFile() = default;

    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    std::string mPath;
};

} // namespace Tovo
