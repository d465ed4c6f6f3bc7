// Creation of the sound manager and the music player for the application.
#pragma once

#include <memory>
#include <string>

namespace Tovo {

class SoundManager;
class MusicInterface;

struct SoundManagerOptions {
    // Decode ".mp3" sound effects (tried between ".wav" and ".ogg").
    bool useMp3 = false;
    // Application-data folder below which the "cached" folder of decoded
    // sounds lives (empty: relative to the working folder).
    std::string dataFolder;
};

// Both objects play through one shared mixer, opened on an audio device on
// first use and closed when both are gone. With TOVO_HEADLESS=1, without a
// window, or when no audio device can be opened, the sound manager is silent
// (IsReady() false, loads succeed, players are mute) and the music player
// keeps its songs and state without producing output.
std::unique_ptr<SoundManager> CreateSoundManager(void* window, const SoundManagerOptions& options);
std::unique_ptr<MusicInterface> CreateMusicPlayer(void* window);

// True when the shared mixer currently feeds a real audio device.
bool AudioOutputOpen();

} // namespace Tovo
