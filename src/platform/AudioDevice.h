// The system's audio output: a device that pulls float stereo frames.
#pragma once

#include <functional>
#include <memory>

namespace Tovo {

class AudioDevice {
public:
    // Fills `frames` interleaved stereo float frames; runs on the device's own
    // thread, so it must not block for long.
    using RenderFunction = std::function<void(float* out, int frames)>;

    // Opens the default output at `rate` Hz stereo and starts pulling; null
    // when no device can be opened.
    static std::unique_ptr<AudioDevice> Open(int rate, RenderFunction render);

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    int Rate() const { return mRate; }
    // Frames per device buffer.
    int BufferFrames() const { return mBufferFrames; }

private:
    AudioDevice() = default;
    static void Callback(void* self, unsigned char* stream, int length);

    RenderFunction mRender;
    unsigned mDevice = 0;
    int mRate = 0;
    int mBufferFrames = 0;
};

} // namespace Tovo
