// Cost of mixing: 32 sound voices (the most the sound manager plays at once)
// plus two music streams, per 1024-frame device buffer.
#include "audio/Mixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

std::shared_ptr<const Tovo::PcmData> Tone(int rate, int channels) {
    auto pcm = std::make_shared<Tovo::PcmData>();
    pcm->rate = rate;
    pcm->channels = channels;
    pcm->bits = 16;
    for (int i = 0; i < rate; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(i * 0.05));
        for (int c = 0; c < channels; ++c) {
            pcm->bytes.push_back(static_cast<uint8_t>(v));
            pcm->bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    }
    return pcm;
}

void BM_MixVoices(benchmark::State& state) {
    Tovo::Mixer mixer;
    std::vector<std::unique_ptr<Tovo::SampleVoice>> voices;
    const auto mono = Tone(22050, 1);
    const auto stereo = Tone(44100, 2);
    for (int i = 0; i < state.range(0); ++i) {
        voices.push_back(std::make_unique<Tovo::SampleVoice>(mixer, i % 2 ? mono : stereo));
        voices.back()->SetPan((i % 5 - 2) * 1000);
        voices.back()->SetVolume(-300);
        voices.back()->Play(true);
    }
    std::vector<std::unique_ptr<Tovo::StreamVoice>> streams;
    std::vector<float> music(2 * 1024, 0.1f);
    for (int i = 0; i < 2; ++i) {
        streams.push_back(std::make_unique<Tovo::StreamVoice>(mixer, 4096));
        streams.back()->Play();
    }
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        for (auto& stream : streams)
            stream->Write(music.data(), 1024);
        mixer.Render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    // One buffer is 23.2 ms of sound; the mixer must take a small fraction of that.
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(8)->Arg(32);

} // namespace
