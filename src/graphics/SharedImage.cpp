/*
 * Implements the counted handle behind SharedImageRecord. A handle that holds a record adds one to
 * the record's atomic count and takes it away on release. When the last reference goes, the handle
 * asks the image host for a clean-up instead of deleting the record itself. An unshared image, if
 * set, is returned ahead of the record's image, and it is deleted on release when owned. Copying
 * shares the record but never an owned unshared image, while moving hands over all three fields
 * and leaves the source empty.
 */
#include "graphics/SharedImage.h"

#include "graphics/MemoryImage.h"

#include <utility>

namespace Tovo {

SharedImageHandle::SharedImageHandle(SharedImageRecord* rec) : record(rec) {
    if (record) {
        record->refCount.fetch_add(1);
    }
}

// Ownership is recorded only for a non-null image.
SharedImageHandle::SharedImageHandle(Image* unshared, bool owns)
    : unsharedImage(unshared), ownsUnshared(owns && unshared != nullptr) {}

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other) : record(other.record) {
    // Only the shared part is copied: an owned unshared image has one owner.
    if (record) {
        record->refCount.fetch_add(1);
    }
    // A copy of an owning handle gets no unshared image, so its GetImage falls back to the
    // record's image.
    if (!other.ownsUnshared) {
        unsharedImage = other.unsharedImage;
    }
}

SharedImageHandle::SharedImageHandle(SharedImageHandle&& other) noexcept
    : record(std::exchange(other.record, nullptr)),
      unsharedImage(std::exchange(other.unsharedImage, nullptr)),
      ownsUnshared(std::exchange(other.ownsUnshared, false)) {}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other) {
    if (this != &other) {
        // The copy takes its own reference before the move's Release drops ours, so assigning a
        // handle on the same record never lets the count touch 0 in between.
        SharedImageHandle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImageHandle&& other) noexcept {
    if (this != &other) {
        Release();
        record = std::exchange(other.record, nullptr);
        unsharedImage = std::exchange(other.unsharedImage, nullptr);
        ownsUnshared = std::exchange(other.ownsUnshared, false);
    }
    return *this;
}

SharedImageHandle::~SharedImageHandle() {
    Release();
}

void SharedImageHandle::Release() {
    if (ownsUnshared) {
        delete unsharedImage;
    }
    unsharedImage = nullptr;
    ownsUnshared = false;
    if (record) {
        SharedImageRecord* r = std::exchange(record, nullptr);
        // fetch_sub returns the previous value, so 1 means this handle held the last reference;
        // the record stays for the registry to delete.
        if (r->refCount.fetch_sub(1) == 1) {
            if (ImageHost* host = GetImageHost()) {
                host->RequestSharedImageCleanup();
            }
        }
    }
}

Image* SharedImageHandle::GetImage() const {
    if (unsharedImage) {
        return unsharedImage;
    }
    return record ? record->image.get() : nullptr;
}

} // namespace Tovo
