/*
 * Tests MixerSoundManager, which maps sample ids 0 to 255 to sound files, decodes them, and hands
 * out players that sound through a shared Mixer. Names are given without an extension. WAV is
 * preferred over Ogg, MP3 is tried before Ogg only when enabled, and AU files also load. Decoded
 * non-WAV sources are saved under the data folder as cache WAV files that record the source path
 * and modification time. Players combine their own level and pan with the sample's and with a
 * master level, and their number is limited to kMaxPlayers. Finished auto-released players are
 * swept on a later CreatePlayer, using the clock the fixture injects. A null mixer gives a silent
 * manager.
 */
#include "AudioFixtures.h"

#include "audio/MixerSoundInstance.h"
#include "audio/MixerSoundManager.h"
#include "audio/SoundDecoders.h"
#include "audio/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tovo {
namespace {

using namespace AudioTest;

// The cases fit attenuation = −trunc(2333·(1 − log10(9·level + 1))): 0.5 gives log10(5.5) ≈ 0.740,
// and 2333·0.260 ≈ 605.6, so -605. A level of 0.01 works out to about -2245, below -2000, so
// -10000. Levels above 1 give 0, and negative or NaN levels are silent.
TEST(LevelToAttenuation, FollowsTheLogCurveAndSilencesBelowMinus2000) {
    // Levels that land exactly on -2000.5 and -2001.5 before truncation.
    const double at2000 = (std::pow(10.0, 1.0 - 2000.5 / 2333.0) - 1.0) / 9.0;
    // The two levels sit on either side of the cutoff: truncating -2000.5 keeps -2000, while -2001
    // is already past it.
    const double at2001 = (std::pow(10.0, 1.0 - 2001.5 / 2333.0) - 1.0) / 9.0;
    const struct {
        double level;
        int expected;
    } cases[] = {
        {1.0, 0},         {0.0, -10000}, {0.5, -605},    {0.01, -10000},         {at2000, -2000},
        {at2001, -10000}, {2.0, 0},      {-1.0, -10000}, {std::nan(""), -10000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelToAttenuation(c.level), c.expected) << "level " << c.level;
}

class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        SoundManagerOptions options;
        options.dataFolder = (folder.Path() / "appdata").string();
        // The clock lambda reads now through this, so a test advances time by changing now; the
        // appdata folder inside the temp folder receives the cache.
        manager = std::make_unique<MixerSoundManager>(mixer, options, [this] { return now; });
    }
    // Names carry no extension; the manager adds one when it searches for the file.
    std::string Source(const std::string& name) { return folder / name; }
    void WriteWavSound(const std::string& name, const PcmData& pcm) {
        WriteFile(Source(name) + ".wav", MakeWav(pcm));
    }

    TempFolder folder;
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
    uint32_t now = 5000;
    std::unique_ptr<MixerSoundManager> manager;
};

TEST_F(SoundManagerTest, SamePathGivesSameIdAndNewPathsTakeTheHighestFreeId) {
    WriteWavSound("click", Sine(22050, 1, 2205, 440));
    WriteWavSound("miss", Sine(22050, 1, 2205, 220));
    // New names take ids from the top, 255 then 254, and a repeated path returns its existing id;
    // FindFreeSampleId is expected to give 0 while those two are taken.
    const int first = manager->LoadSampleByName(Source("click"));
    EXPECT_EQ(first, 255);
    EXPECT_EQ(manager->LoadSampleByName(Source("click")), first);
    EXPECT_EQ(manager->LoadSampleByName(Source("miss")), 254);
    EXPECT_EQ(manager->CountSamples(), 2);
    EXPECT_EQ(manager->FindFreeSampleId(), 0);
}

TEST_F(SoundManagerTest, MissingSoundFailsEveryTime) {
    // A failed load must not leave its name behind to be found as "loaded" next time.
    EXPECT_EQ(manager->LoadSampleByName(Source("nothing")), -1);
    EXPECT_EQ(manager->LoadSampleByName(Source("nothing")), -1);
    EXPECT_FALSE(manager->LoadSampleAt(3, Source("nothing")));
    EXPECT_EQ(manager->CountSamples(), 0);
}

TEST_F(SoundManagerTest, BadIdsAreRefused) {
    WriteWavSound("click", Sine(22050, 1, 100, 440));
    // -1 is below the id range, and 256 and 100000 are above it; FreeSample is called with each as
    // well.
    for (int id : {-1, 256, 100000}) {
        EXPECT_FALSE(manager->LoadSampleAt(id, Source("click"))) << id;
        EXPECT_FALSE(manager->SetSampleLevel(id, 0.5)) << id;
        EXPECT_FALSE(manager->SetSamplePan(id, 100)) << id;
        EXPECT_EQ(manager->CreatePlayer(id), nullptr) << id;
        manager->FreeSample(id);
    }
}

TEST_F(SoundManagerTest, NonPcmWavFailsToLoad) {
    // The second MakeWav argument writes format tag 3, which ParseWav refuses, so id 0 stays
    // empty.
    WriteFile(Source("float") + ".wav", MakeWav(Sine(22050, 1, 100, 440), 3));
    EXPECT_FALSE(manager->LoadSampleAt(0, Source("float")));
    EXPECT_EQ(manager->SampleData(0), nullptr);
}

TEST_F(SoundManagerTest, WavIsPreferredOverOggAndAu) {
    WriteWavSound("both", Sine(11025, 1, 300, 440));
    WriteFile(Source("both") + ".ogg", MakeOgg(Sine(44100, 2, 4410, 440)));
    ASSERT_TRUE(manager->LoadSampleAt(1, Source("both")));
    // The WAV copy is at 11025 Hz and the Ogg copy at 44100 Hz, which is how the test tells which
    // file loaded.
    EXPECT_EQ(manager->SampleData(1)->rate, 11025);
    // Plain WAV files are never cached.
    EXPECT_FALSE(std::filesystem::exists(manager->CachePathFor(Source("both"))));
}

TEST_F(SoundManagerTest, Mp3IsTriedOnlyWhenEnabledAndBeforeOgg) {
    // The temp folder becomes the current directory, so the relative name fx/door resolves there
    // and is also accepted as a cache path.
    WorkingFolder cwd(folder.Path());
    WriteFile("fx/door.mp3", MakeSilentMp3(10));
    WriteFile("fx/door.ogg", MakeOgg(Sine(22050, 1, 2205, 440)));
    ASSERT_TRUE(manager->LoadSampleAt(0, "fx/door"));
    EXPECT_EQ(manager->SampleData(0)->rate, 22050); // MP3 disabled: the Ogg file

    SoundManagerOptions options;
    options.useMp3 = true;
    options.dataFolder = (folder.Path() / "mp3data").string();
    // A second manager with MP3 enabled and its own data folder, so the two caches do not collide.
    MixerSoundManager withMp3(mixer, options);
    ASSERT_TRUE(withMp3.LoadSampleAt(0, "fx/door"));
    // The silent MP3 decodes at 44100 Hz to 1152 frames for each of its 10 MPEG frames, and the
    // cache records the MP3 file as its dependency.
    EXPECT_EQ(withMp3.SampleData(0)->rate, 44100);
    EXPECT_EQ(withMp3.SampleData(0)->Frames(), 10u * 1152);
    const std::vector<uint8_t> cache = ReadFile(withMp3.CachePathFor("fx/door"));
    const std::optional<WavFile> cached = ParseWav(cache.data(), cache.size());
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->dependencyPath, "fx/door.mp3");
}

TEST_F(SoundManagerTest, CachePathsStayInsideTheCacheFolder) {
    // Backslashes become slashes under appdata/cached/ with .wav appended. Absolute paths, a drive
    // letter, the name "ab", and any path whose .. steps climb above its start all give an empty
    // path.
    const std::string base = (folder.Path() / "appdata").string() + "/cached/";
    EXPECT_EQ(manager->CachePathFor("data\\sound\\click"), base + "data/sound/click.wav");
    for (const char* path : {"/abs/click", "\\abs\\click", "c:\\x\\click", "ab", "data/../../etc/x",
                             "..\\x", "data/sub/../../../x"})
        EXPECT_EQ(manager->CachePathFor(path), "") << path;
}

TEST_F(SoundManagerTest, DecodedOggIsCachedAndAStaleCacheIsRewritten) {
    const std::string relative = "snd/chime";
    const std::string source = relative + ".ogg";
    WorkingFolder cwd(folder.Path());
    WriteFile(source, MakeOgg(Sine(22050, 1, 22050, 440)));
    // One second of mono Ogg at 22050 Hz decodes to 22050 frames and writes the cache file.
    ASSERT_TRUE(manager->LoadSampleAt(7, relative));
    const size_t frames = manager->SampleData(7)->Frames();
    EXPECT_EQ(frames, 22050u);

    const std::string cache = manager->CachePathFor(relative);
    std::optional<WavFile> cached;
    {
        const std::vector<uint8_t> bytes = ReadFile(cache);
        // 44 bytes would be a bare header. The expected RIFF size is 36 + 2·frames: 4 bytes for
        // WAVE, 24 for the fmt chunk, 8 for the data header, plus 2 bytes per mono 16-bit frame,
        // which is 44136 here.
        ASSERT_GT(bytes.size(), 44u);
        // The RIFF size covers only "fmt " and "data".
        EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24,
                  static_cast<int>(frames * 2 + 36));
        cached = ParseWav(bytes.data(), bytes.size());
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->key, MixerSoundManager::kCacheKey);
        EXPECT_EQ(cached->dependencyPath, source);
        EXPECT_EQ(cached->dependencyTime, SoundFileTime(source));
        EXPECT_EQ(cached->pcm.bytes, manager->SampleData(7)->bytes);
    }

    // With a matching time the cache is used even though the source now holds garbage.
    const auto time = std::filesystem::last_write_time(source);
    // Writing garbage and then restoring the old modification time makes the cache look current,
    // so the reload must come from the cache and not from the source.
    WriteFile(source, std::vector<uint8_t>(100, 0x55));
    std::filesystem::last_write_time(source, time);
    ASSERT_TRUE(manager->LoadSampleAt(7, relative));
    EXPECT_EQ(manager->SampleData(7)->Frames(), frames);

    // A changed source time makes the cache stale: it is decoded again and rewritten.
    WriteFile(source, MakeOgg(Sine(22050, 1, 11025, 440)));
    std::filesystem::last_write_time(source, time + std::chrono::seconds(10));
    ASSERT_TRUE(manager->LoadSampleAt(7, relative));
    EXPECT_EQ(manager->SampleData(7)->Frames(), 11025u);
    const std::vector<uint8_t> rewritten = ReadFile(cache);
    std::optional<WavFile> again = ParseWav(rewritten.data(), rewritten.size());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->dependencyTime, SoundFileTime(source));
    EXPECT_NE(again->dependencyTime, cached->dependencyTime);
    EXPECT_FALSE(std::filesystem::exists(cache + ".tmp"));
}

TEST_F(SoundManagerTest, AuSoundsLoadAndAreCached) {
    // A hand-built header in Au's field order: offset 24, size 4, encoding 1 (μ-law), rate 8000
    // and one channel, followed by four μ-law bytes that expand to 16-bit samples.
    std::vector<uint8_t> au = {'.', 's', 'n', 'd', 0, 0, 0,    24,   0, 0, 0, 4,
                               0,   0,   0,   1,   0, 0, 0x1f, 0x40, 0, 0, 0, 1};
    for (uint8_t b : {0xFF, 0x00, 0x80, 0x7F})
        au.push_back(b);
    WriteFile(Source("beep") + ".au", au);
    ASSERT_TRUE(manager->LoadSampleAt(2, Source("beep")));
    EXPECT_EQ(manager->SampleData(2)->rate, 8000);
    EXPECT_EQ(manager->SampleData(2)->bits, 16);
    EXPECT_EQ(manager->SampleData(2)->Frames(), 4u);
}

TEST_F(SoundManagerTest, The33rdPlayerIsRefusedUntilOneIsReleased) {
    WriteWavSound("click", Sine(22050, 1, 22050, 440));
    const int id = manager->LoadSampleByName(Source("click"));
    std::vector<SoundInstance*> players;
    // kMaxPlayers looping players fill every slot, and the next request gets nullptr. One Release
    // frees exactly one slot, which the following request takes.
    for (int i = 0; i < SoundManager::kMaxPlayers; ++i) {
        players.push_back(manager->CreatePlayer(id));
        ASSERT_NE(players.back(), nullptr) << i;
        players.back()->Play(true, false);
    }
    EXPECT_EQ(manager->CreatePlayer(id), nullptr);
    players[5]->Release();
    EXPECT_NE(manager->CreatePlayer(id), nullptr);
    EXPECT_EQ(manager->CreatePlayer(id), nullptr);
}

TEST_F(SoundManagerTest, AutoReleasedPlayersAreSweptOnceFinished) {
    // 441 frames at 44100 Hz last 10 ms, well inside the 1000 frames rendered next.
    WriteWavSound("tick", Sine(44100, 1, 441, 440));
    const int id = manager->LoadSampleByName(Source("tick"));
    SoundInstance* player = manager->CreatePlayer(id);
    ASSERT_TRUE(player->Play(false, true));
    EXPECT_TRUE(player->IsPlaying());
    mixer->RenderOffline(1000);
    EXPECT_FALSE(player->IsPlaying());
    now += 1000; // the next CreatePlayer sweeps
    manager->CreatePlayer(id);
    // Only the player just created remains; the finished auto-released one has been removed.
    EXPECT_EQ(manager->PlayerCount(), 1);
}

TEST_F(SoundManagerTest, StopAllPlayersKeepsAutoRelease) {
    WriteWavSound("loop", Sine(44100, 1, 4410, 440));
    const int id = manager->LoadSampleByName(Source("loop"));
    SoundInstance* automatic = manager->CreatePlayer(id);
    SoundInstance* manual = manager->CreatePlayer(id);
    automatic->Play(true, true);
    manual->Play(true, false);
    // StopAllPlayers leaves each player's auto-release flag as it was, unlike a direct Stop.
    manager->StopAllPlayers();
    EXPECT_FALSE(automatic->IsPlaying());
    EXPECT_TRUE(automatic->IsReleased());
    EXPECT_FALSE(manual->IsReleased());
    // Stop() itself clears auto-release.
    manual->Play(true, true);
    manual->Stop();
    EXPECT_FALSE(manual->IsReleased());
}

TEST_F(SoundManagerTest, LevelsCombinePlayerSampleAndMaster) {
    WriteWavSound("click", Sine(22050, 1, 2205, 440));
    const int id = manager->LoadSampleByName(Source("click"));
    // A sample level of 0.5 maps to -605 as in the attenuation table, and pans add: -300 + 1000 =
    // 700. A master level of 0 forces -10000, and a player level of 1.0 still leaves the sample's
    // -605.
    manager->SetSampleLevel(id, 0.5);
    manager->SetSamplePan(id, -300);
    auto* player = static_cast<MixerSoundInstance*>(manager->CreatePlayer(id));
    EXPECT_EQ(player->Attenuation(), -605);
    EXPECT_EQ(player->EffectivePan(), -300);
    player->SetPan(1000);
    EXPECT_EQ(player->EffectivePan(), 700);
    manager->SetMasterLevel(0.0);
    EXPECT_EQ(player->Attenuation(), -10000);
    manager->SetMasterLevel(1.0);
    player->SetLevel(1.0);
    EXPECT_EQ(player->Attenuation(), -605);
    EXPECT_DOUBLE_EQ(player->GetLevel(), 1.0);
}

TEST_F(SoundManagerTest, MasterLevelZeroSilencesPlayingAndNewPlayers) {
    // Silencing the application sets the master level to 0 and later restores it.
    WriteWavSound("hum", Sine(44100, 1, 44100, 440));
    const int id = manager->LoadSampleByName(Source("hum"));
    manager->CreatePlayer(id)->Play(true, false);
    EXPECT_GT(Rms(mixer->RenderOffline(2000), 0), 0.3);
    manager->SetMasterLevel(0.0);
    // This second player starts while master is 0 and must be silent too; both sound again once
    // master returns to 1.
    manager->CreatePlayer(id)->Play(true, false);
    EXPECT_EQ(Rms(mixer->RenderOffline(2000), 0), 0.0);
    manager->SetMasterLevel(1.0);
    EXPECT_GT(Rms(mixer->RenderOffline(2000), 0), 0.3);
}

TEST_F(SoundManagerTest, ShiftPitchScalesTheStartingFrequencyWithinLimits) {
    WriteWavSound("tone", Sine(22050, 1, 2205, 440));
    const int id = manager->LoadSampleByName(Source("tone"));
    auto* player = static_cast<MixerSoundInstance*>(manager->CreatePlayer(id));
    const struct {
        double steps;
        uint32_t hz;
    } cases[] = {{12, 44100}, {-12, 11025}, {0, 22050}, {-120, 100}, {120, 100000}, {24, 88200}};
    for (const auto& c : cases) {
        player->ShiftPitch(c.steps);
        EXPECT_NEAR(player->Frequency(), c.hz, 1.0) << c.steps;
    }
}

TEST(SilentSoundManager, LoadsSucceedAndPlayersAreMute) {
    // With a null mixer the manager is not ready: loads report success without storing a sample,
    // and players accept Play with auto-release but never play.
    MixerSoundManager manager(nullptr, SoundManagerOptions{});
    EXPECT_FALSE(manager.IsReady());
    EXPECT_TRUE(manager.LoadSampleAt(4, "no/such/sound"));
    EXPECT_EQ(manager.CountSamples(), 0);
    SoundInstance* player = manager.CreatePlayer(4);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->Play(false, true));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->IsReleased());
}

} // namespace
} // namespace Tovo
