// The audio output on a machine without a sound device.
#include "platform/AudioDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Tovo {
namespace {

// What a call writes to the standard error stream, the sound library's
// own printing included.
template <class Call> std::string StandardErrorOf(Call call) {
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    call();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
        text += char(c);
    }
    std::fclose(capture);
    return text;
}

// The sound library names each device it tried in lines of its own; the
// player gets one line that says what it means, and the game plays on.
TEST(AudioDevice, WithoutADeviceOneLineSaysSoAndTheSoundLibraryKeepsQuiet) {
    // A card that exists nowhere, so the opening fails on any machine.
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    setenv("ALSA_CARD", "tovo-no-such-card", 1);
    std::unique_ptr<AudioDevice> device;
    const std::string printed =
        StandardErrorOf([&] { device = AudioDevice::Open(44100, nullptr); });
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(printed, "no audio device: playing without sound\n");
}

} // namespace
} // namespace Tovo
