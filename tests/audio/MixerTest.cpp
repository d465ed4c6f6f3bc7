/*
 * Drives the software mixer offline: voices are attached to a Mixer and started, and RenderOffline
 * produces output that the tests measure per channel with Rms and Crossings. SampleVoice plays a
 * shared PCM buffer with volume, pan, frequency and looping, and StreamVoice plays frames pushed
 * into a fixed-capacity buffer. MixerSoundInstance wraps a voice with a pointer to a master level
 * and adds pitch shifting. A voice counts in the mixer's VoiceCount until it is destroyed.
 */
#include "AudioFixtures.h"

#include "audio/MixerSoundInstance.h"

#include <gtest/gtest.h>

namespace Tovo {
namespace {

using namespace AudioTest;

// Wraps PCM in a shared_ptr to const so several voices can point at one buffer, which the
// duplicate test checks by address.
std::shared_ptr<const PcmData> Shared(PcmData pcm) {
    return std::make_shared<const PcmData>(std::move(pcm));
}

TEST(Mixer, SilentWithoutVoices) {
    Mixer mixer;
    const std::vector<float> out = mixer.RenderOffline(2048);
    EXPECT_EQ(Rms(out, 0), 0.0);
    EXPECT_EQ(Rms(out, 1), 0.0);
}

TEST(Mixer, MonoSampleSoundsOnBothChannelsAtItsPitch) {
    Mixer mixer;
    SampleVoice voice(mixer, Shared(Sine(22050, 1, 22050, 441)));
    voice.Play(false);
    // The 1-second sine at 22050 Hz fills 44100 output frames, so its 441 cycles give about 441
    // crossings; 0.5/√2 is the RMS of a sine with peak 0.5, and a mono source gives both channels
    // the same level.
    const std::vector<float> out = mixer.RenderOffline(44100);
    EXPECT_NEAR(Rms(out, 0), 0.5 / std::sqrt(2.0), 0.01);
    EXPECT_NEAR(Rms(out, 1), Rms(out, 0), 1e-6);
    EXPECT_NEAR(Crossings(out, 0), 441, 2);
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.GetPosition(), 0u); // a finished buffer rewinds
}

TEST(Mixer, StereoChannelsStaySeparate) {
    PcmData pcm = Sine(44100, 2, 4410, 441);
    for (size_t i = 0; i < pcm.Frames(); ++i) { // silence the right channel
        // Each stereo 16-bit frame is 4 bytes, and bytes 2 and 3 hold the right sample.
        pcm.bytes[i * 4 + 2] = 0;
        pcm.bytes[i * 4 + 3] = 0;
    }
    Mixer mixer;
    SampleVoice voice(mixer, Shared(std::move(pcm)));
    voice.Play(false);
    const std::vector<float> out = mixer.RenderOffline(4410);
    EXPECT_GT(Rms(out, 0), 0.3);
    EXPECT_EQ(Rms(out, 1), 0.0);
}

TEST(Mixer, PanAndVolumeAttenuateInHundredthsOfADecibel) {
    Mixer mixer;
    SampleVoice voice(mixer, Shared(Sine(44100, 1, 44100, 441)));
    // Gains follow 10^(hundredths/2000): volume -600 gives 10^-0.3 ≈ 0.501, pan 2000 cuts the left
    // side by 2000 to 0.1, and pan ±10000 or volume -10000 fall inside the 0.01 tolerance around
    // zero.
    const struct {
        int volume, pan;
        double left, right; // gains relative to full level
    } cases[] = {
        {0, 0, 1.0, 1.0},      {-600, 0, 0.501, 0.501}, {0, 10000, 0.0, 1.0},
        {0, -10000, 1.0, 0.0}, {0, 2000, 0.1, 1.0},     {-10000, 0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        voice.SetVolume(c.volume);
        voice.SetPan(c.pan);
        // Rewinding and restarting the same voice for each case, then stopping it afterwards,
        // keeps one case from sounding into the next render.
        voice.SetPosition(0);
        voice.Play(false);
        const std::vector<float> out = mixer.RenderOffline(4410);
        const double full = 0.5 / std::sqrt(2.0);
        EXPECT_NEAR(Rms(out, 0) / full, c.left, 0.01) << c.volume << " " << c.pan;
        EXPECT_NEAR(Rms(out, 1) / full, c.right, 0.01) << c.volume << " " << c.pan;
        voice.Stop();
    }
}

TEST(Mixer, LoopingRepeatsAndStopHoldsThePosition) {
    Mixer mixer;
    // 441 frames at 44100 Hz last 10 ms, so only looping can keep sound in frames 40000 to 44100.
    SampleVoice voice(mixer, Shared(Sine(44100, 1, 441, 1000)));
    voice.Play(true);
    const std::vector<float> out = mixer.RenderOffline(44100);
    EXPECT_GT(Rms(out, 0, 40000, 44100), 0.3);
    EXPECT_TRUE(voice.IsPlaying());
    voice.Stop();
    const size_t at = voice.GetPosition();
    // A stopped voice renders silence but keeps its position, unlike a buffer that plays out and
    // rewinds.
    EXPECT_EQ(Rms(mixer.RenderOffline(1000), 0), 0.0);
    EXPECT_EQ(voice.GetPosition(), at);
}

TEST(Mixer, LoudMixIsClipped) {
    Mixer mixer;
    std::vector<std::unique_ptr<SampleVoice>> voices;
    // Eight full-scale sines in phase sum to a peak near 8, so every output sample staying within
    // ±1 shows that clipping takes place.
    for (int i = 0; i < 8; ++i) {
        voices.push_back(
            std::make_unique<SampleVoice>(mixer, Shared(Sine(44100, 1, 4410, 441, 1.0))));
        voices.back()->Play(false);
    }
    for (float v : mixer.RenderOffline(4410)) {
        EXPECT_LE(v, 1.0f);
        EXPECT_GE(v, -1.0f);
    }
}

TEST(Mixer, DuplicatesShareDataAndPlayIndependently) {
    Mixer mixer;
    auto data = Shared(Sine(44100, 1, 4410, 441));
    SampleVoice original(mixer, data);
    original.SetFrequency(22050);
    // The duplicate copies the frequency but not the playing state, and each voice counts in
    // VoiceCount until it is destroyed.
    std::unique_ptr<SampleVoice> copy = original.Duplicate();
    EXPECT_EQ(&copy->Data(), data.get());
    EXPECT_EQ(copy->GetFrequency(), 22050u);
    copy->Play(false);
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_FALSE(original.IsPlaying());
    EXPECT_EQ(mixer.VoiceCount(), 2);
    copy.reset();
    EXPECT_EQ(mixer.VoiceCount(), 1);
}

TEST(Mixer, ShiftedPitchDoublesTheHeardFrequency) {
    Mixer mixer;
    double master = 1.0;
    // ShiftPitch(12) is one octave, so the 44100 frames play out in 22050 output frames and the
    // 300 cycles are heard as 600 Hz.
    MixerSoundInstance player(
        std::make_unique<SampleVoice>(mixer, Shared(Sine(44100, 1, 44100, 300))), &master);
    player.ShiftPitch(12);
    player.Play(false, false);
    const std::vector<float> out = mixer.RenderOffline(22050); // the whole sample at double speed
    EXPECT_NEAR(Crossings(out, 0), 300, 3);
    EXPECT_FALSE(player.IsPlaying());
}

TEST(StreamVoice, PlaysWhatWasWrittenThenStopsAtTheEnd) {
    Mixer mixer;
    // With a capacity of 1000 frames, the first Write takes 1000 of 1500. Rendering 600 frees 600
    // slots, so the second Write takes 600. After end of stream the 1000 buffered frames play,
    // then the voice goes inactive.
    StreamVoice stream(mixer, 1000);
    std::vector<float> frames(2 * 1500, 0.25f);
    EXPECT_EQ(stream.Write(frames.data(), 1500), 1000u); // only what fits
    stream.Play();
    std::vector<float> out = mixer.RenderOffline(600);
    EXPECT_NEAR(Rms(out, 0), 0.25, 1e-6);
    EXPECT_EQ(stream.Write(frames.data(), 1500), 600u);
    stream.SetEndOfStream(true);
    out = mixer.RenderOffline(2000);
    EXPECT_NEAR(Rms(out, 0, 0, 1000), 0.25, 1e-6);
    EXPECT_EQ(Rms(out, 0, 1000), 0.0);
    EXPECT_FALSE(stream.IsActive());
}

TEST(StreamVoice, UnderrunIsSilenceNotAnEnd) {
    Mixer mixer;
    StreamVoice stream(mixer, 100);
    stream.Play();
    // An empty buffer renders silence but keeps the stream active; only the pause makes IsActive
    // false.
    EXPECT_EQ(Rms(mixer.RenderOffline(500), 0), 0.0);
    EXPECT_TRUE(stream.IsActive());
    stream.Pause();
    EXPECT_TRUE(stream.IsPaused());
    EXPECT_FALSE(stream.IsActive());
}

} // namespace
} // namespace Tovo
