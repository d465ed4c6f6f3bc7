#include "app/AppImageHost.h"

#include "app/TovoAppBase.h"
#include "graphics/SoftwareDisplay.h"

namespace Tovo {

void AppImageHost::ImageCreated(MemoryImage* image) {
    std::lock_guard<std::mutex> guard(lock_);
    images_[image] = ++lastSerial_;
}

void AppImageHost::ImageDestroyed(MemoryImage* image) {
    std::lock_guard<std::mutex> guard(lock_);
    images_.erase(image);
    freed_.fetch_add(1, std::memory_order_acq_rel);
}

const NativeDisplay* AppImageHost::HostDisplay() {
    return app_->display;
}

// The software display is always 3D-capable; images loaded before it exists
// take the same path as those loaded after.
bool AppImageHost::DisplayIs3D() {
    return !app_->display || app_->display->Is3D();
}

// The callback runs under the lock: an image being destroyed on another
// thread (the loading thread) waits in ImageDestroyed until the walk is over,
// so every image handed out is alive while it is used.
void AppImageHost::ForEachImage(const std::function<void(MemoryImage*)>& f) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& entry : images_)
        f(const_cast<MemoryImage*>(entry.first));
}

size_t AppImageHost::LiveImageCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return images_.size();
}

uint64_t AppImageHost::SerialOf(const MemoryImage* image) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = images_.find(image);
    return found != images_.end() ? found->second : 0;
}

uint64_t AppImageHost::LastSerial() {
    std::lock_guard<std::mutex> guard(lock_);
    return lastSerial_;
}

} // namespace Tovo
