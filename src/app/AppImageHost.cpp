#include "app/AppImageHost.h"

#include "app/TovoAppBase.h"
#include "graphics/SoftwareDisplay.h"

#include <vector>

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

void AppImageHost::ForEachImage(const std::function<void(MemoryImage*)>& f) {
    std::vector<MemoryImage*> copy;
    {
        std::lock_guard<std::mutex> guard(lock_);
        copy.assign(images_.begin(), images_.end());
    }
    for (MemoryImage* image : copy)
        f(image);
}

size_t AppImageHost::LiveImageCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return images_.size();
}

} // namespace Tovo
