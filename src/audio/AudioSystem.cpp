#include "audio/AudioSystem.h"

#include "audio/Mixer.h"
#include "audio/MixerMusicInterface.h"
#include "audio/MixerSoundManager.h"
#include "platform/AudioDevice.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Tovo {

namespace {

// The mixer and the device feeding from it; the device goes first.
struct AudioOutput {
    Mixer mixer;
    std::unique_ptr<AudioDevice> device;
    ~AudioOutput() { device.reset(); }
};

std::mutex gOutputLock;
std::weak_ptr<AudioOutput> gOutput;
// No device could be opened: the run plays without sound, and the sound
// manager and the music player do not each look for one (and say so) again.
bool gNoDevice = false;

bool Headless() {
    const char* value = std::getenv("TOVO_HEADLESS");
    return value && *value && std::strcmp(value, "0") != 0;
}

std::shared_ptr<AudioOutput> SharedOutput() {
    std::lock_guard<std::mutex> guard(gOutputLock);
    if (auto output = gOutput.lock())
        return output;
    auto output = std::make_shared<AudioOutput>();
    if (!Headless() && !gNoDevice) {
        Mixer* mixer = &output->mixer;
        output->device = AudioDevice::Open(
            Mixer::kRate, [mixer](float* out, int frames) { mixer->Render(out, frames); });
        gNoDevice = output->device == nullptr;
    }
    gOutput = output;
    return output;
}

} // namespace

std::unique_ptr<SoundManager> CreateSoundManager(void* window, const SoundManagerOptions& options) {
    std::shared_ptr<AudioOutput> output = SharedOutput();
    if (!window || !output->device)
        return std::make_unique<MixerSoundManager>(nullptr, options);
    auto manager = std::make_unique<MixerSoundManager>(
        std::shared_ptr<Mixer>(output, &output->mixer), options);
    manager->BindWindow(window);
    return manager;
}

std::unique_ptr<MusicInterface> CreateMusicPlayer(void* window) {
    (void)window;
    std::shared_ptr<AudioOutput> output = SharedOutput();
    const bool feeding = output->device != nullptr;
    return std::make_unique<MixerMusicInterface>(std::shared_ptr<Mixer>(output, &output->mixer),
                                                 feeding);
}

bool AudioOutputOpen() {
    std::lock_guard<std::mutex> guard(gOutputLock);
    const auto output = gOutput.lock();
    return output && output->device;
}

} // namespace Tovo
