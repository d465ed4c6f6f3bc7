#pragma once

#include "graphics/Image.h"

#include <atomic>
#include <memory>

namespace Tovo {

// An image shared by file name: the image and the number of handles that
// reference it. The application's registry owns the records and deletes
// those whose count has fallen to 0.
struct SharedImageRecord {
    std::unique_ptr<Image> image;
    std::atomic<int> refCount{0};
};

// Counted reference to a shared image, or to an unshared image that the
// handle may own.
class SharedImageHandle {
public:
    SharedImageHandle() = default;
    explicit SharedImageHandle(SharedImageRecord* record);
    SharedImageHandle(Image* unshared, bool owns);
    SharedImageHandle(const SharedImageHandle& other);
    SharedImageHandle(SharedImageHandle&& other) noexcept;
    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle& operator=(SharedImageHandle&& other) noexcept;
    ~SharedImageHandle();

    // Deletes the unshared image if owned, drops the reference to the record
    // and asks the application for a clean-up when the count reaches 0.
    void Release();
    // The unshared image if set, else the shared record's image.
    Image* GetImage() const;
    Image* operator->() const { return GetImage(); }
    explicit operator bool() const { return GetImage() != nullptr; }

    SharedImageRecord* record = nullptr;
    Image* unsharedImage = nullptr;
    bool ownsUnshared = false;
};

} // namespace Tovo
