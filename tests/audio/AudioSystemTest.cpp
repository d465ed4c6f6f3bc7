#include "AudioFixtures.h"

#include "audio/AudioSystem.h"
#include "audio/MixerMusicInterface.h"
#include "audio/MusicInterface.h"
#include "audio/SoundInstance.h"
#include "audio/SoundManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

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

// What a call writes to the standard error stream, the sound library's own
// printing included.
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
// player gets one line for the whole start-up, and the game plays on.
TEST(AudioSystem, WithoutADeviceOneLineSaysSoAndTheSoundLibraryKeepsQuiet) {
    ScopedEnv headless("TOVO_HEADLESS", "0");
    ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
    // A card that exists nowhere, so the opening fails on any machine.
    ScopedEnv card("ALSA_CARD", "tovo-no-such-card");
    int window = 0;
    std::unique_ptr<SoundManager> sound;
    std::unique_ptr<MusicInterface> music;
    const std::string printed = StandardErrorOf([&] {
        sound = CreateSoundManager(&window, SoundManagerOptions{});
        music = CreateMusicPlayer(&window);
    });
    EXPECT_EQ(printed, "no audio device: playing without sound\n");
    EXPECT_FALSE(AudioOutputOpen());
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(sound->IsReady());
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
