#pragma once

#include "graphics/MemoryImage.h"

#include <functional>
#include <mutex>
#include <unordered_set>

namespace Tovo {

class TovoAppBase;

// The application's side of the image layer: the set of live images (images
// may be made on the loading thread, so the set has its own lock) and the
// shared-image clean-up request.
class AppImageHost : public ImageHost {
public:
    explicit AppImageHost(TovoAppBase* app) : app_(app) {}

    void ImageCreated(MemoryImage* image) override;
    void ImageDestroyed(MemoryImage* image) override;
    const NativeDisplay* HostDisplay() override;
    bool DisplayIs3D() override;
    void RequestSharedImageCleanup() override {}

    // Calls `f` for every live image, holding the set's lock: `f` must not
    // create or destroy images.
    void ForEachImage(const std::function<void(MemoryImage*)>& f);
    size_t LiveImageCount();

private:
    TovoAppBase* app_;
    std::mutex lock_;
    std::unordered_set<MemoryImage*> images_;
};

} // namespace Tovo
