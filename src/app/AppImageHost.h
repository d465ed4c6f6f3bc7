#pragma once

#include "graphics/MemoryImage.h"
#include "widgets/DrawingFingerprint.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace Tovo {

class TovoAppBase;

// The application's side of the image layer: the set of live images (images
// may be made on the loading thread, so the set has its own lock), each with
// a number never given to another image (the widgets' drawing fingerprints
// tell images apart by it), and the shared-image clean-up request.
class AppImageHost : public ImageHost, public ImageSerialSource {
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

    uint64_t SerialOf(const MemoryImage* image) override;
    uint64_t LastSerial() override;
    uint64_t FreedCount() override { return freed_.load(std::memory_order_acquire); }

private:
    TovoAppBase* app_;
    std::mutex lock_;
    std::unordered_map<const MemoryImage*, uint64_t> images_;
    uint64_t lastSerial_ = 0;
    std::atomic<uint64_t> freed_{0};
};

} // namespace Tovo
