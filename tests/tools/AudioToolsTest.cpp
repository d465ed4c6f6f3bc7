// The content tools' music and sound side: the song notation, MIDI files,
// tracker modules played back by the game's module decoder, and rendering
// with the sound font.
#include "Mastering.h"
#include "Music.h"
#include "Raster.h"
#include "Score.h"
#include "SoundFontSynth.h"
#include "Synth.h"
#include "Tracker.h"
#include "audio/SoundDecoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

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

TEST(ScoreTest, FormEntriesVaryTheirSection) {
    Json song = TwoBarSong();
    song["parts"]["pad"]["patterns"] = Json::parse(R"({"high": [[0, 2, [2]], [2, 2, [3]]]})");
    song["parts"]["drums"]["patterns"] = Json::parse(R"({"hat": {"42": "xx"}})");
    song["sections"]["A"]["lines"]["other"] = "G4:4 | A4:4";
    song["form"] = Json::parse(R"([{"section": "A", "parts": ["pad", "drums"],
                                    "patterns": {"pad": "high", "drums": "hat"}},
                                   {"section": "A", "parts": ["melody"], "lines": {"melody": "other"},
                                    "octaves": {"melody": 1}, "transpose": 2}])");
    const Score score = ComposeScore(song);
    // The pad's own pattern: tones 2 and 3 of C (G, then C an octave up)
    // and of G7/B (D and F).
    EXPECT_EQ(KeysOf(score, "pad"), (std::vector<int>{67, 72, 62, 65}));
    EXPECT_EQ(KeysOf(score, "drums"), (std::vector<int>{42, 42, 42, 42}));
    // G4 and A4, an octave and a tone up.
    EXPECT_EQ(KeysOf(score, "melody"), (std::vector<int>{81, 83}));
}

TEST(ScoreTest, ExpressionShapesTheParts) {
    Json song = TwoBarSong();
    song["humanize"] = Json::parse(R"({"timing": 15, "accent": 20, "velocity": 0})");
    song["parts"]["pad"]["tie"] = true;
    song["parts"]["pad"]["swell"] = Json::parse(R"({"bars": 2, "depth": 0.5})");
    song["parts"]["melody"]["vibrato"] = Json::parse(R"({"depth": 64, "after": 2})");
    song["sections"]["A"]["chords"] = "C | C";
    song["sections"]["A"]["lines"]["melody"] = "C5:2 ~E5:1 D5:0.5 E5:0.5 | C5:4";
    song["form"] = Json::parse(R"([{"section": "A"}, {"section": "A", "level": -12}])");
    const Score score = ComposeScore(song);
    const double beat = score.SecondsPerBeat();
    std::map<std::string, std::vector<const Score::Note*>> byPart;
    for (const Score::Note& n : score.notes) {
        byPart[score.channels[size_t(n.channel)].part].push_back(&n);
    }
    // The tied pad holds each chord tone on through both bars of both passes
    // instead of striking it every bar.
    ASSERT_EQ(byPart["pad"].size(), 3u);
    for (const Score::Note* n : byPart["pad"]) {
        EXPECT_NEAR(n->length, 16, 1e-9);
    }
    // Timing moves notes by at most 15 ms, not all by the same.
    double moved = 0;
    for (const Score::Note& n : score.notes) {
        const double off = std::abs(n.beat - std::round(n.beat * 2) / 2) * beat;
        EXPECT_LE(off, 0.015 + 1e-9);
        moved = std::max(moved, off);
    }
    EXPECT_GT(moved, 0.002);
    // Velocity follows the beat: the melody's downbeat C5 over the off-beat E5.
    const auto& melody = byPart["melody"];
    ASSERT_EQ(melody.size(), 10u);
    EXPECT_EQ(melody[0]->velocity - melody[3]->velocity, 30);
    EXPECT_TRUE(melody[1]->glide);
    EXPECT_FALSE(melody[2]->glide);
    // Swells move the pad's expression between half and full; the quieter
    // second pass stays 12 dB lower; vibrato rises over the long notes only.
    int lowest = 127, highest = 0, secondPassHighest = 0, vibratoNotes = 0;
    for (const Score::Control& c : score.controls) {
        if (c.controller == 11 && score.channels[size_t(c.channel)].part == "pad") {
            if (c.beat < 8) {
                lowest = std::min(lowest, c.value);
                highest = std::max(highest, c.value);
            } else {
                secondPassHighest = std::max(secondPassHighest, c.value);
            }
        }
        vibratoNotes += c.controller == 1 && c.value == 64 ? 1 : 0;
    }
    EXPECT_NEAR(lowest, 64, 2);
    EXPECT_NEAR(highest, 127, 2);
    EXPECT_NEAR(secondPassHighest, 127 * std::pow(10.0, -12.0 / 40), 2);
    EXPECT_EQ(vibratoNotes, 4); // C5:2 and C5:4, in both passes
    // The controllers reach the MIDI events between the channel set-up and the notes.
    int expression = 0;
    for (const MidiEvent& e : ScoreEvents(score)) {
        expression += (e.status & 0xF0) == 0xB0 && e.data1 == 11 ? 1 : 0;
    }
    EXPECT_GT(expression, int(score.channels.size()) + 8);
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
        {"unknown pattern",
         [](Json& s) {
             s["form"][0]["patterns"] = {{"pad", "none"}};
         }},
        {"pattern that is no list",
         [](Json& s) {
             s["parts"]["pad"]["patterns"] = {{"p", 3}};
             s["form"][0]["patterns"] = {{"pad", "p"}};
         }},
        {"drum pattern that is no map",
         [](Json& s) {
             s["parts"]["drums"]["patterns"] = {{"p", "x..."}};
             s["form"][0]["patterns"] = {{"drums", "p"}};
         }},
        {"slide into a rest",
         [](Json& s) { s["sections"]["A"]["lines"]["melody"] = "C5:2 ~r:2 | D5:4"; }},
        {"slide from nothing",
         [](Json& s) { s["sections"]["A"]["lines"]["melody"] = "~C5:4 | D5:4"; }},
        {"slide after a rest",
         [](Json& s) { s["sections"]["A"]["lines"]["melody"] = "r:2 ~C5:2 | D5:4"; }},
        {"humanize that is no object", [](Json& s) { s["humanize"] = 12; }},
        {"drum key that is no number",
         [](Json& s) { s["parts"]["drums"]["hits"] = Json::parse(R"({"kick": "x..."})"); }},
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

TEST(TrackerTest, StylesAddVibratoSlidesPanningAndRolls) {
    Json song = TwoBarSong();
    song["sections"]["A"]["lines"]["melody"] = "C5:2 ~E5:2 | C5:4";
    const Score score = ComposeScore(song);
    std::vector<TrackerStyle> styles(score.channels.size());
    int melody = -1, pad = -1;
    for (int c = 0; c < int(score.channels.size()); ++c) {
        melody = score.channels[size_t(c)].part == "melody" ? c : melody;
        pad = score.channels[size_t(c)].part == "pad" ? c : pad;
    }
    ASSERT_GE(melody, 0);
    ASSERT_GE(pad, 0);
    styles[size_t(melody)].vibrato = 0x54;
    styles[size_t(melody)].slide = 0x20;
    styles[size_t(melody)].roll = 1;
    styles[size_t(pad)].autopan = 40;
    const TrackerModule module = ArrangeModule(
        score, 4,
        [&](int channel, int key) {
            TrackerModule::Instrument ins;
            ins.name = score.channels[size_t(channel)].part;
            ins.key = key;
            ins.sample.assign(100, 0);
            return ins;
        },
        styles);
    // The melody's track: the first one holding its first note, C5 (key 72).
    size_t track = 0;
    while (track < module.rows[0].size() && module.rows[0][track].note != 72 - 11) {
        ++track;
    }
    ASSERT_LT(track, module.rows[0].size());
    auto cell = [&](size_t row) { return module.rows[row][track]; };
    // E5 slides from C5 on the same track, and C5 is not released before it.
    EXPECT_EQ(cell(8).note, 76 - 11);
    EXPECT_EQ(cell(8).effect, 3);
    EXPECT_EQ(cell(8).param, 0x20);
    for (size_t row = 1; row < 8; ++row) {
        EXPECT_NE(cell(row).note, 97) << row;
    }
    // The long C5 of bar 2 is struck again every beat and vibrates after its first.
    for (size_t row : {20u, 24u, 28u}) {
        EXPECT_EQ(cell(row).note, 72 - 11) << row;
    }
    for (size_t row = 20; row < 29; ++row) {
        EXPECT_EQ(cell(row).effect, 4) << row;
        EXPECT_EQ(cell(row).param, 0x54) << row;
    }
    EXPECT_EQ(cell(17).effect, 0);
    // The pad's notes swing left and right of its place.
    std::set<int> pans;
    for (const auto& row : module.rows) {
        for (const auto& c : row) {
            if (c.effect == 8) {
                pans.insert(c.param);
            }
        }
    }
    EXPECT_EQ(pans, (std::set<int>{(64 - 40) * 2, (64 + 40) * 2}));
    // Effects survive the file and its decoder.
    const auto bytes = std::make_shared<const std::vector<uint8_t>>(EncodeXm(module));
    ASSERT_NE(OpenModuleStream(bytes), nullptr);
}

TEST(MasteringTest, LoudnessIsMeasuredAndMatched) {
    auto sine = [](double freq, double amplitude, double seconds) {
        std::vector<float> out(size_t(seconds * 44100) * 2);
        for (size_t i = 0; i < out.size() / 2; ++i) {
            out[2 * i] = out[2 * i + 1] =
                float(amplitude * std::sin(2 * M_PI * freq * double(i) / 44100));
        }
        return out;
    };
    // A 1 kHz tone in both channels measures about its own level in dBFS
    // (the weighting filters, made for 48 kHz, are a quarter dB off at 44.1).
    EXPECT_NEAR(IntegratedLoudness(sine(1000, 0.1, 3), 44100), -20, 0.3);
    EXPECT_EQ(IntegratedLoudness(std::vector<float>(44100 * 2, 0.0f), 44100), -70);
    std::vector<float> quiet = sine(1000, 0.01, 3);
    MatchLoudness(quiet, 44100, -16, -1);
    EXPECT_NEAR(IntegratedLoudness(quiet, 44100), -16, 0.1);
    // Loud bursts in a quiet tone are held under the ceiling.
    std::vector<float> bursts = sine(1000, 0.1, 3);
    for (size_t at : {20000u, 70000u, 131000u}) {
        for (size_t i = at; i < at + 200; ++i) {
            bursts[i] *= 5;
        }
    }
    MatchLoudness(bursts, 44100, -10, -1);
    EXPECT_LE(MeasureLevel(bursts).peak, std::pow(10.0, -1.0 / 20) + 1e-4);
    // The gain dips around them and recovers, costing under a dB overall.
    EXPECT_NEAR(IntegratedLoudness(bursts, 44100), -10, 1.0);
}

TEST(MasteringTest, ToneShelvesLiftTheEndsAndKeepTheLoop) {
    const struct {
        double freq, lowDb, highDb, expectDb;
    } cases[] = {{50, 6, 0, 6}, {1000, 6, 6, 0}, {12000, 0, 6, 6}, {50, -6, 0, -6}};
    for (const auto& c : cases) {
        // One second holds whole periods of each tone, so it loops seamlessly.
        std::vector<float> tone(44100 * 2);
        for (size_t i = 0; i < tone.size() / 2; ++i) {
            tone[2 * i] = tone[2 * i + 1] =
                float(0.1 * std::sin(2 * M_PI * c.freq * double(i) / 44100));
        }
        const double before = MeasureLevel(tone).rms;
        ShapeTone(tone, 44100, c.lowDb, c.highDb);
        EXPECT_NEAR(20 * std::log10(MeasureLevel(tone).rms / before), c.expectDb, 0.6) << c.freq;
        // The start continues from the end: it is what a longer run of the
        // same tone plays after one second.
        std::vector<float> twice(tone.size() * 2);
        for (size_t i = 0; i < twice.size() / 2; ++i) {
            twice[2 * i] = twice[2 * i + 1] =
                float(0.1 * std::sin(2 * M_PI * c.freq * double(i) / 44100));
        }
        ShapeTone(twice, 44100, c.lowDb, c.highDb);
        double worst = 0;
        for (size_t i = 0; i < 2000; ++i) {
            worst = std::max(worst, double(std::abs(tone[i] - twice[tone.size() + i])));
        }
        EXPECT_LT(worst, 0.002) << c.freq;
    }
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

    // A hard start rises over a few milliseconds instead of ticking, and
    // "cut" ends a sound early with a fade.
    const Json hard = Json::parse(
        R"({"name": "tick", "cut": 0.1,
            "tones": [{"wave": "square", "from": 440, "length": 0.5, "attack": 0.001}]})");
    const auto ticked = RenderSound(hard, nullptr);
    EXPECT_EQ(ticked.size(), size_t(0.1 * 44100));
    EXPECT_EQ(ticked.front(), 0.0f);
    EXPECT_LT(std::abs(ticked[44]), 0.4f * std::abs(ticked[400]));
    EXPECT_EQ(ticked.back(), 0.0f);

    const char* bad[] = {
        R"({"name": "x", "tones": [{"wave": "saw"}]})",
        R"({"name": "x", "tones": [{"wave": "sine", "length": 40}]})",
        R"({"name": "x", "tones": [{"wave": "sine", "volume": 0}]})",
        R"({"name": "x", "notes": [{"program": 1}]})", // notes need a sound font
        R"({"name": "x", "cut": 0, "tones": [{"wave": "sine"}]})",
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
    long lead = 0;
    const std::vector<float> loop = RenderLoop(score, synth, &lead);
    const size_t frames = size_t(SoundFontSynth::PassFrames(score));
    EXPECT_GT(lead, 0);
    EXPECT_LE(lead, kLoopLead);
    EXPECT_NEAR(double(frames), 8 * 0.5 * SoundFontSynth::kRate, 32);
    ASSERT_EQ(loop.size(), 2 * frames);
    // The loop is what the third of three passes plays (starting a little
    // before its first beat), so playing it again and again sounds like the
    // song going on; its last frame leads into its first like any two frames.
    synth.Reset();
    const std::vector<float> three = synth.Render(score, 3, 0.0);
    ASSERT_EQ(three.size(), 6 * frames);
    const size_t first = 2 * (2 * frames - size_t(lead));
    double differs = 0, power = 0;
    for (size_t i = 0; i < loop.size(); ++i) {
        differs += std::pow(double(loop[i] - three[first + i]), 2);
        power += std::pow(double(loop[i]), 2);
    }
    // The reverb's slow modulation differs a little from pass to pass: the
    // difference stays 20 dB or more under the music.
    EXPECT_GT(power / double(loop.size()), 1e-4);
    EXPECT_LT(std::sqrt(differs / power), 0.1);
    for (size_t c = 0; c < 2; ++c) {
        std::vector<float> steps;
        for (size_t i = 2 + c; i < loop.size(); i += 2) {
            steps.push_back(std::abs(loop[i] - loop[i - 2]));
        }
        std::sort(steps.begin(), steps.end());
        const float usual = steps[size_t(double(steps.size()) * 0.999)];
        EXPECT_LT(std::abs(loop[c] - loop[loop.size() - 2 + c]), usual / 2) << c;
    }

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
