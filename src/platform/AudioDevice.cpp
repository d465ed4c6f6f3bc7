#include "platform/AudioDevice.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstring>

namespace Tovo {

namespace {

void IgnoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

void ReportNoDevice() {
    std::fputs("no audio device: playing without sound\n", stderr);
}

} // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(int rate, RenderFunction render) {
    // The sound library prints its own lines for every device it looks for
    // and cannot open (a dozen on a machine without sound); the one line
    // below says what matters.
    snd_lib_error_set_handler(&IgnoreSoundLibraryError);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportNoDevice();
        return nullptr;
    }
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    device->mRender = std::move(render);

    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    wanted.freq = rate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &AudioDevice::Callback;
    wanted.userdata = device.get();
    SDL_AudioSpec obtained;
    // SDL converts to whatever the hardware wants; the mixer always sees float stereo at `rate`.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) {
        ReportNoDevice();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->mDevice = id;
    device->mRate = obtained.freq;
    device->mBufferFrames = obtained.samples;
    SDL_PauseAudioDevice(id, 0);
    return device;
}

AudioDevice::~AudioDevice() {
    if (mDevice != 0) {
        SDL_CloseAudioDevice(mDevice); // waits for a running callback
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::Callback(void* self, unsigned char* stream, int length) {
    auto* device = static_cast<AudioDevice*>(self);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    if (device->mRender)
        device->mRender(reinterpret_cast<float*>(stream), frames);
    else
        std::memset(stream, 0, static_cast<size_t>(length));
}

} // namespace Tovo
