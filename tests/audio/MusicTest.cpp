/*
 * Exercises MixerMusicInterface, which loads songs by numeric id and plays them through a shared
 * Mixer. The fixture writes sine WAV songs into a temporary folder, and Run simulates the
 * application loop. Each tick calls UpdateSongs, which advances fades, then Pump, then renders 441
 * frames (10 ms at 44100 Hz), so audio checks can be indexed by tick. A song's own volume is kept
 * apart from the overall music volume, a per-song limit and, for modules, an amplify factor. The
 * tests also cover pausing, looping, start offsets and choosing the decoder by extension.
 */
#include "AudioFixtures.h"

#include "audio/MixerMusicInterface.h"

#include <gtest/gtest.h>

namespace Tovo {
namespace {

using namespace AudioTest;

class MusicTest : public ::testing::Test {
protected:
    // A song file of `seconds` of a sine at `hz`.
    std::string WavSong(const std::string& name, double seconds, double hz) {
        const std::string path = folder / (name + ".wav");
        // The song is stereo at 44100 Hz, so its length in frames is seconds × 44100.
        WriteFile(path, MakeWav(Sine(44100, 2, static_cast<size_t>(seconds * 44100), hz)));
        return path;
    }
    // Runs `ticks` application updates of 10 ms, rendering what they would play.
    std::vector<float> Run(int ticks) {
        std::vector<float> out;
        for (int i = 0; i < ticks; ++i) {
            music.UpdateSongs();
            music.Pump();
            // Blocks are appended in order, so output frame 441·k starts tick k.
            const std::vector<float> block = mixer->RenderOffline(441);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    TempFolder folder;
    std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
    // music must stay declared after mixer, because members initialize in declaration order and
    // music is built from the mixer.
    MixerMusicInterface music{mixer, false};
};

TEST_F(MusicTest, MissingSongFailsAndItsIdIsIgnored) {
    // A missing file fails for both an Ogg and a module extension; later calls on the failed id do
    // nothing, and SongVolume reports -1 for it.
    EXPECT_FALSE(music.LoadSong(3, folder / "nothing.ogg"));
    EXPECT_FALSE(music.LoadSong(4, folder / "nothing.xm"));
    music.PlaySong(3, 0, false);
    music.FadeInSong(3, 0, 0.1, false);
    music.SetTrackVolume(3, 0.5);
    music.UpdateSongs();
    EXPECT_FALSE(music.IsSongPlaying(3));
    EXPECT_FALSE(music.IsSongLoaded(3));
    EXPECT_EQ(music.SongVolume(3), -1.0);
    // A file that exists but is not music fails as well.
    WriteFile(folder / "junk.ogg", std::vector<uint8_t>(500, 7));
    EXPECT_FALSE(music.LoadSong(5, folder / "junk.ogg"));
}

TEST_F(MusicTest, FadesAdvanceOnePerUpdate) {
    ASSERT_TRUE(music.LoadSong(0, WavSong("menu", 1.0, 440)));
    // A fresh song is at full volume, so a fade-in is at full volume at once.
    music.FadeInSong(0, 0, 0.02, false);
    EXPECT_DOUBLE_EQ(music.SongVolume(0), 1.0);
    music.UpdateSongs();
    EXPECT_DOUBLE_EQ(music.SongVolume(0), 1.0);

    // Fade-out at 0.1 stops after exactly 10 updates.
    music.FadeOutSong(0, true, 0.1);
    // From 1.0 in steps of 0.1, nine updates leave 0.1; the tenth reaches 0 and the song stops.
    for (int i = 0; i < 9; ++i)
        music.UpdateSongs();
    EXPECT_TRUE(music.IsSongPlaying(0));
    music.UpdateSongs();
    EXPECT_EQ(music.SongVolume(0), 0.0);
    EXPECT_FALSE(music.IsSongPlaying(0));

    // From silence a fade-in at 0.02 is full after exactly 50 updates.
    music.FadeInSong(0, 0, 0.02, false);
    EXPECT_TRUE(music.IsSongPlaying(0));
    for (int i = 0; i < 49; ++i)
        music.UpdateSongs();
    EXPECT_LT(music.SongVolume(0), 1.0);
    music.UpdateSongs();
    EXPECT_DOUBLE_EQ(music.SongVolume(0), 1.0);
}

TEST_F(MusicTest, FadingASilentSongDoesNothingAndPlayRestoresTheMaximum) {
    ASSERT_TRUE(music.LoadSong(1, WavSong("level", 1.0, 440)));
    music.PlaySong(1, 0, false);
    music.SetTrackVolume(1, 0.0);
    // At volume 0 the fade-out has nothing to lower, so it never reaches the point that stops the
    // song.
    music.FadeOutSong(1, true, 0.1);
    for (int i = 0; i < 20; ++i)
        music.UpdateSongs();
    EXPECT_TRUE(music.IsSongPlaying(1)); // not stopped by the fade

    // Two steps of 0.5 bring any volume up to the 0.8 limit down to 0, which stops the song.
    // PlaySong then starts at the limit rather than at 1.0, and StopSong sets the volume to 0.
    music.SetTrackVolumeLimit(1, 0.8);
    music.FadeOutSong(1, true, 0.5);
    music.UpdateSongs();
    music.UpdateSongs();
    EXPECT_FALSE(music.IsSongPlaying(1));
    music.PlaySong(1, 0, false);
    EXPECT_DOUBLE_EQ(music.SongVolume(1), 0.8);
    EXPECT_TRUE(music.IsSongPlaying(1));
    music.StopSong(1);
    EXPECT_EQ(music.SongVolume(1), 0.0);
    EXPECT_FALSE(music.IsSongPlaying(1));
}

TEST_F(MusicTest, ZeroOverallVolumeSilencesWithoutStopping) {
    ASSERT_TRUE(music.LoadSong(0, WavSong("menu", 1.0, 440)));
    music.PlaySong(0, 0, false);
    // The overall volume scales only the output: the song keeps playing and its own volume stays
    // 1.0.
    music.SetOverallMusicVolume(0.0);
    EXPECT_EQ(Rms(Run(5), 0, 441), 0.0);
    EXPECT_TRUE(music.IsSongPlaying(0));
    EXPECT_DOUBLE_EQ(music.SongVolume(0), 1.0);
    music.SetOverallMusicVolume(1.0);
    EXPECT_GT(Rms(Run(5), 0, 441), 0.3);
}

TEST_F(MusicTest, PauseAndResumeAffectOnlyTheRightSongs) {
    ASSERT_TRUE(music.LoadSong(0, WavSong("a", 1.0, 440)));
    ASSERT_TRUE(music.LoadSong(1, WavSong("b", 1.0, 440)));
    music.PlaySong(0, 0, false);
    // Resume-all brings back only songs that were playing before the pause; song 1 was loaded but
    // never started.
    music.PauseAllSongs();
    EXPECT_FALSE(music.IsSongPlaying(0));
    music.ResumeAllSongs();
    EXPECT_TRUE(music.IsSongPlaying(0));
    EXPECT_FALSE(music.IsSongPlaying(1)); // never played, so not resumed
    music.PauseSong(0);
    EXPECT_EQ(Rms(Run(5), 0), 0.0);
    music.ResumeSong(0);
    EXPECT_GT(Rms(Run(5), 0), 0.1);
}

TEST_F(MusicTest, SongsLoopUnlessToldNotTo) {
    ASSERT_TRUE(music.LoadSong(0, WavSong("short", 0.1, 440)));
    ASSERT_TRUE(music.LoadSong(1, WavSong("once", 0.1, 440)));
    music.PlaySong(0, 0, false);
    // Passing true here makes song 1 play once. The 50 ticks last 0.5 s, five times the 0.1 s song
    // length, while song 0 keeps looping.
    music.PlaySong(1, 0, true);
    const std::vector<float> out = Run(50);
    EXPECT_TRUE(music.IsSongPlaying(0));
    EXPECT_FALSE(music.IsSongPlaying(1));
    EXPECT_GT(Rms(out, 0, 44100 * 4 / 10, 44100 / 2), 0.2); // song 0 still sounds after 0.4 s
    // Resuming a song that played out does not bring it back to life.
    music.StopSong(1);
    music.ResumeSong(1);
    Run(2);
    EXPECT_FALSE(music.IsSongPlaying(1));
}

TEST_F(MusicTest, OffsetStartsPartWayThrough) {
    ASSERT_TRUE(music.LoadSong(0, WavSong("tone", 0.5, 440)));
    // The offset is in milliseconds: 400 into a 500 ms song leaves 100 ms, and this song plays
    // once.
    music.PlaySong(0, 400, true);
    Run(12); // 0.12 s: past the remaining 0.1 s
    EXPECT_FALSE(music.IsSongPlaying(0));
}

TEST_F(MusicTest, CrossFadeFollowsTheVolumes) {
    const std::string oggPath = folder / "menu.ogg";
    // A 330 Hz Ogg song and a 660 Hz WAV song, so the two can be told apart by pitch.
    WriteFile(oggPath, MakeOgg(Sine(22050, 2, 22050 * 2, 330)));
    ASSERT_TRUE(music.LoadSong(0, oggPath));
    ASSERT_TRUE(music.LoadSong(1, WavSong("level", 2.0, 660)));
    music.PlaySong(0, 0, false);
    std::vector<float> out = Run(20);
    // Measures from frame 4410, the last 0.1 s of the 20 ticks; crossings in that window divided
    // by 0.1 estimate the frequency.
    const double menuLevel = Rms(out, 0, 441 * 10);
    EXPECT_NEAR(menuLevel, 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(Crossings(out, 0, 441 * 10) / 0.1, 330, 15);

    // Stopping song 1 first sets its volume to 0, so the fade-in climbs from silence instead of
    // jumping straight to full volume as a fresh song would.
    music.StopSong(1);
    music.FadeOutSong(0, true, 0.1);
    music.FadeInSong(1, 0, 0.1, false);
    out = Run(20);
    // Half-way the level song is at 0.5 and the menu song at 0.5.
    EXPECT_NEAR(Crossings(out, 0, 441 * 19, 441 * 20) / 0.01, 660, 110);
    EXPECT_FALSE(music.IsSongPlaying(0));
    EXPECT_DOUBLE_EQ(music.SongVolume(1), 1.0);

    music.SetOverallMusicVolume(0.25);
    out = Run(10);
    // An overall volume of 0.25 times the full RMS 0.5/√2 ≈ 0.354 gives about 0.088, measured
    // after the first two ticks.
    EXPECT_NEAR(Rms(out, 0, 441 * 2), 0.25 * 0.5 / std::sqrt(2.0), 0.02);
}

TEST_F(MusicTest, TrackerModulePlays) {
    const std::string path = folder / "tune.mod";
    WriteFile(path, MakeMod());
    ASSERT_TRUE(music.LoadSong(2, path));
    music.PlaySong(2, 0, false);
    const std::vector<float> out = Run(30);
    EXPECT_GT(Rms(out, 0, 441 * 5), 0.01);
    EXPECT_TRUE(music.IsSongPlaying(2));
    // An amplify of 0 must silence the module's output from the third tick on.
    music.SetSongAmplify(2, 0.0);
    EXPECT_EQ(Rms(Run(10), 0, 441 * 2), 0.0);
}

TEST_F(MusicTest, ExtensionChoosesTheDecoder) {
    // The extension decides, in any letter case; unknown extensions are modules.
    WriteFile(folder / "a.MP3", MakeSilentMp3(20));
    WriteFile(folder / "b.Ogg", MakeOgg(Sine(22050, 1, 2205, 440)));
    WriteFile(folder / "c.xm.mod", MakeMod());
    WriteFile(folder / "d.ogg", MakeMod());
    EXPECT_TRUE(music.LoadSong(0, folder / "a.MP3"));
    EXPECT_TRUE(music.LoadSong(1, folder / "b.Ogg"));
    EXPECT_TRUE(music.LoadSong(2, folder / "c.xm.mod"));
    EXPECT_FALSE(music.LoadSong(3, folder / "d.ogg"));
    // A failed load under a used id leaves no song behind.
    EXPECT_FALSE(music.LoadSong(0, folder / "d.ogg"));
    EXPECT_FALSE(music.IsSongLoaded(0));
}

TEST(MusicInterfaceBase, IsSilentAndHarmless) {
    // The base MusicInterface plays nothing: loads fail and the other calls have no effect.
    MusicInterface silent;
    EXPECT_FALSE(silent.LoadSong(0, "data/sound/menu.ogg"));
    silent.FadeInSong(0, 0, 0.02, false);
    silent.UpdateSongs();
    EXPECT_FALSE(silent.IsSongPlaying(0));
}

} // namespace
} // namespace Tovo
