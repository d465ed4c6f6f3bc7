#include "AudioFixtures.h"

#include "audio/AudioSystem.h"
#include "audio/MixerMusicInterface.h"
#include "audio/MusicInterface.h"
#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace Tovo {
namespace {

using namespace AudioTest;

// Sets an environment variable for the scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name))
            mOld = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (mOld)
            ::setenv(mName, mOld->c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mOld;
};

TEST(AudioSystem, HeadlessSoundIsSilentButSucceeds) {
    ScopedEnv headless("TOVO_HEADLESS", "1");
    int window = 0;
    std::unique_ptr<SoundManager> sound = CreateSoundManager(&window, SoundManagerOptions{});
    std::unique_ptr<MusicInterface> music = CreateMusicPlayer(&window);
    EXPECT_FALSE(AudioOutputOpen());
    EXPECT_FALSE(sound->IsReady());
    EXPECT_TRUE(sound->LoadSampleAt(0, "data/sound/click"));
    SoundInstance* player = sound->CreatePlayer(0);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->Play(false, true));
    EXPECT_FALSE(music->LoadSong(0, "no/such/song.ogg"));
    music->FadeInSong(0, 0, 0.02, false);
    music->UpdateSongs();
    music->StopAllSongs();
}

TEST(AudioSystem, DeviceOutputPlaysSoundsToTheirEnd) {
    ScopedEnv headless("TOVO_HEADLESS", "0");
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    TempFolder folder;
    WriteFile(folder / "blip.wav", MakeWav(Sine(22050, 1, 1100, 440)));
    int window = 0;
    std::unique_ptr<SoundManager> sound = CreateSoundManager(&window, SoundManagerOptions{});
    if (!AudioOutputOpen())
        GTEST_SKIP() << "no audio device available";
    ASSERT_TRUE(sound->IsReady());
    const int id = sound->LoadSampleByName(folder / "blip");
    ASSERT_GE(id, 0);
    SoundInstance* player = sound->CreatePlayer(id);
    ASSERT_TRUE(player->Play(false, true));
    // 50 ms of sound; the device thread plays it out in real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (player->IsPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->IsReleased());
}

TEST(AudioSystem, FeederThreadKeepsSongsDecodedAhead) {
    TempFolder folder;
    WriteFile(folder / "song.wav", MakeWav(Sine(44100, 2, 44100, 440)));
    auto mixer = std::make_shared<Mixer>();
    MixerMusicInterface music(mixer, true);
    ASSERT_TRUE(music.LoadSong(0, folder / "song.wav"));
    music.PlaySong(0, 0, false);
    // Far more than is decoded when the song starts: only the feeder can supply it.
    for (int block = 0; block < 20; ++block) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_GT(Rms(mixer->RenderOffline(882), 0), 0.2) << block;
    }
}

} // namespace
} // namespace Tovo
