#include "app/AppImageHost.h"

#include "app/TovoAppBase.h"
#include "graphics/SoftwareDisplay.h"

namespace Tovo {

void AppImageHost::ImageCreated(MemoryImage* image) {
    std::lock_guard<std::mutex> guard(lock_);
    images_.insert(image);
}

void AppImageHost::ImageDestroyed(MemoryImage* image) {
    std::lock_guard<std::mutex> guard(lock_);
    images_.erase(image);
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
    for (MemoryImage* image : images_)
        f(image);
}

size_t AppImageHost::LiveImageCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return images_.size();
}

} // namespace Tovo
