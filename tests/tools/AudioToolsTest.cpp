// The content tools' music and sound side: the song notation, MIDI files,
// tracker modules played back by the game's module decoder, and rendering
// with the sound font.
#include "Music.h"
#include "Raster.h"
#include "Score.h"
#include "SoundFontSynth.h"
#include "Synth.h"
#include "Tracker.h"
#include "audio/SoundDecoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace Tovo;
using namespace Tovo::Content;

namespace {

Json TwoBarSong() {
    return Json::parse(R"({
      "name": "t", "tempo": 120, "meter": 4, "seed": 3,
      "parts": {
        "melody": {"program": 73},
        "pad": {"play": "chords", "program": 48, "low": "C4", "hits": [[0, 4, [0, 1, 2]]]},
        "bass": {"play": "chords", "program": 32, "low": "C2", "bass": true, "hits": [[0, 2, [0]]]},
        "drums": {"play": "drums", "hits": {"36": "x.o."}}
      },
      "sections": {"A": {"chords": "C | G7/B", "lines": {"melody": "C5:2 E5:2 | r:1 D5:3"}}},
      "form": [{"section": "A"}]
    })");
}

std::vector<int> KeysOf(const Score& score, const std::string& part) {
    std::vector<int> keys;
    for (const Score::Note& n : score.notes) {
        if (score.channels[size_t(n.channel)].part == part) {
            keys.push_back(n.key);
        }
    }
    return keys;
}

// Frequency of the loudest stretch of a mono or stereo signal, from its
// rising zero crossings.
double ZeroCrossingFrequency(const std::vector<int16_t>& pcm, int channels, int rate) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = size_t(channels); i < pcm.size(); i += size_t(channels)) {
        if (pcm[i - size_t(channels)] < 0 && pcm[i] >= 0) {
            if (crossings++ == 0) {
                first = i;
            }
            last = i;
        }
    }
    if (crossings < 2) {
        return 0;
    }
    return (crossings - 1) / (double(last - first) / channels / rate);
}

bool HaveSoundFont() {
    return std::filesystem::is_regular_file(kDefaultSoundFont);
}

} // namespace

TEST(ScoreTest, PitchesAndTheirMistakes) {
    const std::pair<const char*, int> pitches[] = {{"C4", 60},  {"A4", 69}, {"F#5", 78},
                                                   {"Bb3", 58}, {"C-1", 0}, {"B#3", 60},
                                                   {"Cb4", 59}, {"G9", 127}};
    for (const auto& [text, key] : pitches) {
        EXPECT_EQ(ParsePitch(text), key) << text;
    }
    for (const char* bad : {"H4", "C", "C#", "c4", "C4x", "G#9", "C-2", ""}) {
        EXPECT_THROW(ParsePitch(bad), ContentError) << bad;
    }
}

TEST(ScoreTest, LinesChordsAndDrumsBecomeNotes) {
    const Score score = ComposeScore(TwoBarSong());
    EXPECT_EQ(score.lengthBeats, 8);
    EXPECT_EQ(KeysOf(score, "melody"), (std::vector<int>{72, 76, 74}));
    // C from C4 upwards, then G7's first three tones (G, B, D) from C4 upwards.
    EXPECT_EQ(KeysOf(score, "pad"), (std::vector<int>{60, 64, 67, 67, 71, 62}));
    // The slash bass replaces the root in the bass part.
    EXPECT_EQ(KeysOf(score, "bass"), (std::vector<int>{36, 47}));
    EXPECT_EQ(KeysOf(score, "drums").size(), 4u);
    for (const Score::Note& n : score.notes) {
        if (score.channels[size_t(n.channel)].part == "melody" && n.key == 74) {
            EXPECT_DOUBLE_EQ(n.beat, 5); // after the rest of bar 2
        }
    }
    // Drums sit on MIDI channel 9; the melodic channels count around it.
    for (int c = 0; c < int(score.channels.size()); ++c) {
        EXPECT_EQ(score.MidiChannel(c) == 9, score.channels[size_t(c)].drums);
    }
    // A form entry may leave parts out and switch a part's program.
    Json song = TwoBarSong();
    song["form"] = Json::parse(R"([{"section": "A", "parts": ["melody"]},
                                   {"section": "A", "programs": {"melody": 8}}])");
    const Score two = ComposeScore(song);
    EXPECT_EQ(two.lengthBeats, 16);
    EXPECT_EQ(KeysOf(two, "pad").size(), 6u); // only in the second pass
    int melodyChannels = 0;
    for (const Score::Channel& c : two.channels) {
        melodyChannels += c.part == "melody" ? 1 : 0;
    }
    EXPECT_EQ(melodyChannels, 2);
}

TEST(ScoreTest, MistakesInTheSourceAreReported) {
    const std::pair<const char*, std::function<void(Json&)>> cases[] = {
        {"short bar", [](Json& s) { s["sections"]["A"]["lines"]["melody"] = "C5:2 | D5:4"; }},
        {"line with a bar too many",
         [](Json& s) { s["sections"]["A"]["lines"]["melody"] = "C5:4 | D5:4 | E5:4"; }},
        {"note without length",
         [](Json& s) { s["sections"]["A"]["lines"]["melody"] = "C5 E5:3 | D5:4"; }},
        {"unknown chord", [](Json& s) { s["sections"]["A"]["chords"] = "C | Gblah"; }},
        {"empty bar of chords", [](Json& s) { s["sections"]["A"]["chords"] = "C | "; }},
        {"unknown section", [](Json& s) { s["form"][0]["section"] = "Z"; }},
        {"drum step", [](Json& s) { s["parts"]["drums"]["hits"]["36"] = "x-x-"; }},
        {"drum key",
         [](Json& s) { s["parts"]["drums"]["hits"] = Json::parse(R"({"12": "x..."})"); }},
        {"hit outside the bar",
         [](Json& s) { s["parts"]["pad"]["hits"] = Json::parse("[[4, 1, [0]]]"); }},
        {"unknown play", [](Json& s) { s["parts"]["pad"]["play"] = "hum"; }},
        {"chord tone far out",
         [](Json& s) { s["parts"]["pad"]["hits"] = Json::parse("[[0, 1, [2000000000]]]"); }},
        {"endless hit",
         [](Json& s) { s["parts"]["pad"]["hits"] = Json::parse("[[0, 1e300, [0]]]"); }},
        {"endless form",
         [](Json& s) {
             s["form"] = Json::array();
             for (int i = 0; i < 2600; ++i)
                 s["form"].push_back({{"section", "A"}});
         }},
        {"tempo", [](Json& s) { s["tempo"] = 5; }},
        {"meter beyond any number", [](Json& s) { s["meter"] = 1e20; }},
        {"chord tone beyond any number",
         [](Json& s) { s["parts"]["pad"]["hits"] = Json::parse("[[0, 1, [1e20]]]"); }},
        {"no form", [](Json& s) { s["form"] = Json::array(); }},
    };
    for (const auto& [what, damage] : cases) {
        Json song = TwoBarSong();
        damage(song);
        EXPECT_THROW(ComposeScore(song), ContentError) << what;
    }
}

TEST(ScoreTest, NumbersFarOutOfRangeAreHeldAtTheirLimits) {
    Json song = TwoBarSong();
    song["parts"]["melody"]["volume"] = 6e25;
    song["parts"]["melody"]["velocity"] = -1e30;
    song["parts"]["melody"]["transpose"] = 1e19;
    song["parts"]["pad"]["hits"] = Json::parse("[[0, 1, [0], 6e25]]");
    song["seed"] = -3e40;
    const Score score = ComposeScore(song);
    for (const Score::Channel& c : score.channels) {
        if (c.part == "melody") {
            EXPECT_EQ(c.volume, 127);
        }
    }
    for (const Score::Note& n : score.notes) {
        EXPECT_GE(n.velocity, 1);
        EXPECT_LE(n.velocity, 127);
    }
    // Transposed by the most a part may be: four octaves.
    EXPECT_EQ(KeysOf(score, "melody"), (std::vector<int>{120, 124, 122}));
}

TEST(ScoreTest, MidiFileHoldsTheScore) {
    const Score score = ComposeScore(TwoBarSong());
    const std::vector<uint8_t> file = EncodeMidiFile(score);
    ASSERT_GT(file.size(), 22u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "MThd");
    EXPECT_EQ(file[9], 1);  // format 1
    EXPECT_EQ(file[11], 2); // two tracks
    EXPECT_EQ(file[12] * 256 + file[13], 480);
    // Walk both tracks: every note on has its note off, and the last event
    // of the tempo track ends the pass at 8 beats.
    size_t at = 14;
    int ons = 0, offs = 0;
    long tempoTrackEnd = 0;
    for (int track = 0; track < 2; ++track) {
        ASSERT_EQ(std::string(file.begin() + long(at), file.begin() + long(at) + 4), "MTrk");
        const size_t length = size_t(file[at + 4]) << 24 | size_t(file[at + 5]) << 16 |
                              size_t(file[at + 6]) << 8 | file[at + 7];
        size_t p = at + 8;
        const size_t end = p + length;
        ASSERT_LE(end, file.size());
        long tick = 0;
        while (p < end) {
            long delta = 0;
            while (file[p] & 0x80) {
                delta = (delta << 7) | (file[p++] & 0x7f);
            }
            delta = (delta << 7) | file[p++];
            tick += delta;
            const uint8_t status = file[p++];
            if (status == 0xFF) {
                const uint8_t type = file[p++];
                const uint8_t size = file[p++];
                p += size;
                if (type == 0x2F && track == 0) {
                    tempoTrackEnd = tick;
                }
            } else {
                ons += (status & 0xF0) == 0x90 ? 1 : 0;
                offs += (status & 0xF0) == 0x80 ? 1 : 0;
                p += (status & 0xF0) == 0xC0 ? 1 : 2;
            }
        }
        EXPECT_EQ(p, end);
        at = end;
    }
    EXPECT_EQ(ons, int(score.notes.size()));
    EXPECT_EQ(offs, ons);
    EXPECT_EQ(tempoTrackEnd, 8 * 480);
}

TEST(TrackerTest, ModulePlaysInTuneThroughTheGamesDecoder) {
    // A sine sample recorded at A4: the module plays A4 and then A5 from it.
    TrackerModule module;
    module.name = "test";
    module.bpm = 125;
    TrackerModule::Instrument sine;
    sine.name = "sine";
    sine.key = 69;
    for (int i = 0; i < 44100; ++i) {
        sine.sample.push_back(int16_t(20000 * std::sin(2 * M_PI * 440.0 * i / 44100)));
    }
    module.instruments.push_back(sine);
    module.rows.assign(32, std::vector<TrackerModule::Cell>(2));
    module.rows[0][0] = {uint8_t(69 - 11), 1, 0x50};
    module.rows[16][0] = {uint8_t(81 - 11), 1, 0x50};
    module.rowsPerPattern = 16; // two patterns
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(EncodeXm(module));
    auto stream = OpenModuleStream(bytes);
    ASSERT_NE(stream, nullptr);
    // 16 rows at speed 6 and 125 BPM last 16 * 6 * 20 ms = 1.92 s.
    std::vector<int16_t> pcm(size_t(44100 * 2) * 2);
    ASSERT_EQ(stream->Read(pcm.data(), 44100 * 2), 44100 * 2);
    const int channels = stream->Channels();
    auto window = [&](double from, double to) {
        return std::vector<int16_t>(pcm.begin() + long(from * 44100) * channels,
                                    pcm.begin() + long(to * 44100) * channels);
    };
    EXPECT_NEAR(ZeroCrossingFrequency(window(0.1, 1.0), channels, 44100), 440.0, 4.0);
    std::vector<int16_t> second(size_t(44100) * 2);
    ASSERT_GT(stream->Read(second.data(), 44100), 0);
    EXPECT_NEAR(ZeroCrossingFrequency(second, channels, 44100), 880.0, 8.0);

    TrackerModule broken = module;
    broken.channels = 40;
    EXPECT_THROW(EncodeXm(broken), ContentError);
}

TEST(TrackerTest, ArrangementSpreadsOverlappingNotesAndReleasesThem) {
    const Score score = ComposeScore(TwoBarSong());
    std::vector<std::pair<int, int>> asked;
    const TrackerModule module = ArrangeModule(score, 4, [&](int channel, int key) {
        asked.emplace_back(channel, key);
        TrackerModule::Instrument ins;
        ins.name = score.channels[size_t(channel)].part;
        ins.key = key;
        ins.sample.assign(100, 0);
        return ins;
    });
    // One instrument per melodic channel, one per drum key (36 only).
    EXPECT_EQ(asked.size(), score.channels.size());
    EXPECT_EQ(module.rows.size(), 32u);
    // The pad's three-note chords need three channels; with melody, bass and
    // the kick that makes six.
    EXPECT_EQ(module.channels, 6);
    int notes = 0, keyOffs = 0;
    for (const auto& row : module.rows) {
        for (const auto& cell : row) {
            notes += cell.note >= 1 && cell.note <= 96 ? 1 : 0;
            keyOffs += cell.note == 97 ? 1 : 0;
        }
    }
    EXPECT_EQ(notes, int(score.notes.size()));
    EXPECT_GT(keyOffs, 0);

    Json offGrid = TwoBarSong();
    offGrid["sections"]["A"]["lines"]["melody"] = "C5:1.1 E5:2.9 | D5:4";
    EXPECT_THROW(ArrangeModule(ComposeScore(offGrid), 4,
                               [](int, int) { return TrackerModule::Instrument{}; }),
                 ContentError);
}

TEST(SoundTest, EffectsArePeakNormalisedAndTrimmed) {
    const Json effect = Json::parse(
        R"({"name": "ping", "tones": [{"wave": "sine", "from": 880, "length": 0.3, "volume": 0.2},
                                      {"wave": "noise", "from": 3000, "start": 0.1, "length": 0.1}]})");
    const auto samples = RenderSound(effect, nullptr);
    float peak = 0;
    for (float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_NEAR(peak, std::pow(10.0, -1.0 / 20), 1e-3);
    EXPECT_LE(samples.size(), size_t(0.3 * 44100) + 1);
    EXPECT_EQ(samples.back(), 0.0f); // faded out to the last sample
    const auto wav = EncodeWav(samples, 44100);
    ASSERT_TRUE(ParseWav(wav.data(), wav.size()).has_value());

    const char* bad[] = {
        R"({"name": "x", "tones": [{"wave": "saw"}]})",
        R"({"name": "x", "tones": [{"wave": "sine", "length": 40}]})",
        R"({"name": "x", "tones": [{"wave": "sine", "volume": 0}]})",
        R"({"name": "x", "notes": [{"program": 1}]})", // notes need a sound font
    };
    for (const char* text : bad) {
        EXPECT_THROW(RenderSound(Json::parse(text), nullptr), ContentError) << text;
    }
}

TEST(SoundTest, NormaliseMeetsTheLevelWithinThePeak) {
    // A sine's peak is 3 dB above its RMS level: -3 dB RMS would clip at a
    // -1 dB peak, so the peak limits it.
    const struct {
        double rmsDb, peakDb, expectRmsDb, expectPeakDb;
    } cases[] = {{-20, -1, -20, -16.99}, {-3, -1, -4.01, -1}};
    for (const auto& c : cases) {
        std::vector<float> sine(44100);
        for (size_t i = 0; i < sine.size(); ++i) {
            sine[i] = 0.1f * float(std::sin(2 * M_PI * 100.0 * double(i) / 44100));
        }
        Normalise(sine, c.rmsDb, c.peakDb);
        const Level level = MeasureLevel(sine);
        EXPECT_NEAR(20 * std::log10(level.rms), c.expectRmsDb, 0.05) << c.rmsDb;
        EXPECT_NEAR(20 * std::log10(level.peak), c.expectPeakDb, 0.05) << c.rmsDb;
    }
}

TEST(SoundFontTest, LoopJoinsItsEndToItsStart) {
    if (!HaveSoundFont()) {
        GTEST_SKIP() << "no sound font at " << kDefaultSoundFont;
    }
    SoundFontSynth synth(kDefaultSoundFont);
    const Score score = ComposeScore(TwoBarSong());
    const std::vector<float> loop = RenderLoop(score, synth);
    const size_t frames = size_t(SoundFontSynth::PassFrames(score));
    EXPECT_NEAR(double(frames), 8 * 0.5 * SoundFontSynth::kRate, 32);
    ASSERT_EQ(loop.size(), 2 * frames);
    // The loop is what the third of three passes plays, so playing it again
    // and again sounds like the song going on.
    synth.Reset();
    const std::vector<float> three = synth.Render(score, 3, 0.0);
    ASSERT_EQ(three.size(), 6 * frames);
    double worst = 0, peak = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        worst = std::max(worst, double(std::abs(loop[i] - three[4 * frames + i])));
        peak = std::max(peak, double(std::abs(loop[i])));
    }
    EXPECT_GT(peak, 0.01);
    EXPECT_LT(worst, peak * 0.01);

    EXPECT_THROW(SoundFontSynth("/nonexistent/font.sf2"), ContentError);
}

TEST(SoundFontTest, NotesOfASoundFontAndSongsDecode) {
    if (!HaveSoundFont()) {
        GTEST_SKIP() << "no sound font at " << kDefaultSoundFont;
    }
    SoundFontSynth synth(kDefaultSoundFont);
    const Json chime = Json::parse(
        R"({"name": "chime", "tail": 0.5,
            "notes": [{"program": 8, "keys": ["C6", "E6"], "every": 0.05, "length": 0.2},
                      {"drum": 76, "length": 0.05}]})");
    const auto samples = RenderSound(chime, &synth);
    EXPECT_GT(samples.size(), size_t(0.25 * 44100));
    EXPECT_LT(samples.size(), size_t(0.81 * 44100));

    std::vector<float> loop = RenderLoop(ComposeScore(TwoBarSong()), synth);
    Normalise(loop, -20, -1);
    const auto ogg = EncodeOggVorbis(loop, 44100, 0.2f);
    std::string error;
    const auto decoded = DecodeOgg(ogg.data(), ogg.size(), &error);
    ASSERT_TRUE(decoded.has_value()) << error;
}
