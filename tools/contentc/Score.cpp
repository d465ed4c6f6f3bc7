/*
 * Turns a song description into a Score, then into a Standard MIDI File. ComposeScore walks the
 * form entries in order and parses each section's chord bars. For every playing part it adds notes
 * and expression or modulation controls at absolute beats: from a written line, from chord tones
 * on hits, or from drum step patterns. Each part and program pair gets its own channel. Timing
 * jitter and sorting come after all entries. ScoreEvents orders channel setup, controls and note
 * on/off events, and EncodeMidiFile writes them as one tempo track and one event track, with a
 * single Rng seeded from the song driving all randomness.
 */
#include "Score.h"

#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace Tovo::Content {

namespace {

// This is the file's time resolution: event beats are rounded to multiples of 1/480.
constexpr int kTicksPerBeat = 480;
// This is the tolerance for beat comparisons, so sums such as 0.1 + 0.2 still fill a bar or land
// on a boundary.
constexpr double kEpsilon = 1e-6;
// Far beyond any game song; keeps a mistaken form from filling the memory.
constexpr size_t kMaxNotes = 200000;
constexpr double kMaxBeats = 20000;

// The intervals are semitones above the root. Values of 12 or more, as in the 9th (14), are put an
// octave above the rest by ChordTone.
struct Chord {
    int root = 0; // pitch class
    int bass = 0; // pitch class of the lowest note (the root unless "/X")
    std::vector<int> intervals;
};

// A pitch class from a letter and an optional '#' or 'b'; `used` gets the length read.
int PitchClass(const std::string& text, size_t* used) {
    // The table is indexed by letter minus 'A', giving pitch classes with C as 0, so A is 9 and G
    // is 7.
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') {
        throw ContentError("\"" + text + "\" does not start with a note letter A-G");
    }
    int pc = letters[text[0] - 'A'];
    size_t n = 1;
    if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
        pc += text[1] == '#' ? 1 : -1;
        n = 2;
    }
    *used = n;
    // Adding 12 wraps Cb (−1) to 11, and the modulo wraps B# (12) to 0.
    return (pc + 12) % 12;
}

// For example, "F#m7/C#" gives root 6, bass 1 and the "m7" intervals. The quality must match a
// table key exactly.
Chord ParseChord(const std::string& text) {
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},    {"maj7", {0, 4, 7, 11}},  {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},     {"sus4", {0, 5, 7}},      {"sus2", {0, 2, 7}},
        {"7sus4", {0, 5, 7, 10}}, {"dim", {0, 3, 6}},       {"aug", {0, 4, 8}},
        {"add9", {0, 4, 7, 14}},  {"9", {0, 4, 7, 10, 14}}, {"m9", {0, 3, 7, 10, 14}}};
    Chord chord;
    size_t used = 0;
    chord.root = PitchClass(text, &used);
    chord.bass = chord.root;
    std::string rest = text.substr(used);
    const size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        size_t bassUsed = 0;
        const std::string bass = rest.substr(slash + 1);
        chord.bass = PitchClass(bass, &bassUsed);
        // The bass must be a single note with nothing after it, so "C/G7" is rejected.
        if (bassUsed != bass.size()) {
            throw ContentError("chord \"" + text + "\": the bass after '/' is one note");
        }
        rest = rest.substr(0, slash);
    }
    const auto q = qualities.find(rest);
    if (q == qualities.end()) {
        throw ContentError("chord \"" + text + "\": unknown quality \"" + rest + "\"");
    }
    chord.intervals = q->second;
    return chord;
}

// getline drops an empty last field, so one is added back: "a|b|" gives three parts, the last
// empty. Empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    return words;
}

// The chords of a section, bar by bar; several chords in a bar share it evenly.
std::vector<std::vector<Chord>> ParseChords(const std::string& text) {
    std::vector<std::vector<Chord>> bars;
    for (const std::string& bar : Split(text, '|')) {
        std::vector<Chord> chords;
        for (const std::string& word : Words(bar)) {
            chords.push_back(ParseChord(word));
        }
        if (chords.empty()) {
            throw ContentError("a bar without a chord in \"" + text + "\"");
        }
        bars.push_back(std::move(chords));
    }
    return bars;
}

struct LineNote {
    double beat; // from the start of the section
    double length;
    int key;    // -1 for a rest
    bool glide; // "~" before the pitch: slides from the note before
};

// "E5:1 D5:0.5 C5:0.5 | G4:2 r:2 ~A4:1": pitch or "r" and a length in beats,
// "~" before a pitch to slide into it; every bar must fill the meter.
std::vector<LineNote> ParseLine(const std::string& text, int meter, size_t bars) {
    std::vector<LineNote> notes;
    const std::vector<std::string> written = Split(text, '|');
    if (written.size() != bars) {
        throw ContentError("the line has " + std::to_string(written.size()) + " bars, the chords " +
                           std::to_string(bars));
    }
    for (size_t b = 0; b < written.size(); ++b) {
        double at = 0;
        for (const std::string& word : Words(written[b])) {
            const size_t colon = word.find(':');
            if (colon == std::string::npos) {
                throw ContentError("bar " + std::to_string(b + 1) + ": \"" + word +
                                   "\" is not PITCH:BEATS");
            }
            // A slide needs a sounding note just before it in the same section. The first note of
            // a section, or a note after a rest, cannot slide.
            const bool glide = word[0] == '~';
            const std::string pitch = word.substr(glide ? 1 : 0, colon - (glide ? 1 : 0));
            if (glide && (pitch == "r" || notes.empty() || notes.back().key < 0)) {
                throw ContentError("bar " + std::to_string(b + 1) + ": \"" + word +
                                   "\" slides, but from no note before it");
            }
            double length = 0;
            try {
                size_t used = 0;
                // The check on used rejects trailing text such as "1x". A non-number, zero, a
                // negative value, more than 64 beats or NaN all fail the test below.
                length = std::stod(word.substr(colon + 1), &used);
                if (used != word.size() - colon - 1) {
                    length = 0;
                }
            } catch (const std::exception&) {
                length = 0;
            }
            if (!(length > 0) || length > 64) {
                throw ContentError("bar " + std::to_string(b + 1) + ": \"" + word +
                                   "\" has no length in beats");
            }
            notes.push_back(
                {double(b) * meter + at, length, pitch == "r" ? -1 : ParsePitch(pitch), glide});
            at += length;
        }
        // The lengths in a bar must add up to the meter, for example 1 + 0.5 + 0.5 + 2 = 4.
        if (std::abs(at - meter) > kEpsilon) {
            std::ostringstream message;
            message << "bar " << b + 1 << " lasts " << at << " beats, not " << meter;
            throw ContentError(message.str());
        }
    }
    return notes;
}

// The chord sounding at a beat of a section.
const Chord& ChordAt(const std::vector<std::vector<Chord>>& bars, int meter, double beat) {
    const size_t bar = std::min(bars.size() - 1, size_t(std::max(0.0, beat) / meter + kEpsilon));
    const auto& chords = bars[bar];
    const double within = beat - double(bar) * meter;
    const size_t i = std::min(chords.size() - 1,
                              size_t(within / (double(meter) / double(chords.size())) + kEpsilon));
    return chords[i];
}

// Chord tone `tone`: the chord's notes in order (the bass first when asked),
// each placed in the octave from `low` up, and an octave higher every round.
int ChordTone(const Chord& chord, int tone, int low, bool bass) {
    const int n = int(chord.intervals.size());
    const int step = ((tone % n) + n) % n;
    const int octave = (tone - step) / n;
    const int pc = (step == 0 && bass) ? chord.bass : (chord.root + chord.intervals[size_t(step)]);
    // This gives the lowest key at or above low with that pitch class. Adding 24 keeps the modulo
    // operand positive.
    int key = low + ((pc % 12) - low % 12 + 24) % 12;
    if (chord.intervals[size_t(step)] >= 12 && !(step == 0 && bass)) {
        key += 12;
    }
    return key + 12 * octave;
}

// A whole number from the source: fractions are cut and values far beyond
// any meaningful range are held at +-2^24, so that no conversion overflows.
int WholeNumber(const Json& v) {
    const double d = v.get<double>();
    // The value is clamped before the int conversion, because converting an out-of-range double is
    // undefined.
    return int(std::clamp(std::trunc(d), -16777216.0, 16777216.0));
}

// `object[key]` as a whole number, `fallback` when the key is absent.
int WholeNumber(const Json& object, const std::string& key, int fallback) {
    const auto it = object.find(key);
    return it == object.end() ? fallback : WholeNumber(*it);
}

// MIDI data bytes hold only seven bits.
int Clamp7(int v) {
    return std::clamp(v, 0, 127);
}

// This returns a reference into object and throws when object is not a JSON object.
const Json& Need(const Json& object, const char* key, const std::string& where) {
    if (!object.is_object() || !object.contains(key)) {
        throw ContentError(where + ": \"" + key + "\" is missing");
    }
    return object[key];
}

// Writes a MIDI variable-length number: 7 bits per byte, most significant group first, with the
// top bit set on all but the last byte. For example, 480 = 3·128 + 96 is written as 0x83 0x60.
// Five bytes cover any 32-bit value.
void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    bytes[n++] = uint8_t(value & 0x7f);
    while ((value >>= 7) != 0) {
        bytes[n++] = uint8_t(0x80 | (value & 0x7f));
    }
    while (n > 0) {
        out.push_back(bytes[--n]);
    }
}

// The value is written big-endian, as MIDI chunk lengths are.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(uint8_t(v >> shift));
    }
}

// A chunk is a 4-byte id, a 32-bit body length, then the body.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

// Drum channels use channel 9, the General MIDI percussion channel. Melodic channels are numbered
// in order of creation and skip 9. For channels [line, drums, chords], index 2 gives 1, and a
// tenth melodic channel gets 10.
int Score::MidiChannel(int index) const {
    if (channels[size_t(index)].drums) {
        return 9;
    }
    int melodic = 0;
    for (int i = 0; i < index; ++i) {
        melodic += channels[size_t(i)].drums ? 0 : 1;
    }
    return melodic < 9 ? melodic : melodic + 1;
}

// The key is (octave + 1)·12 plus the pitch class, so C4 is 60, A4 is 69 and C-1 is 0. The octave
// may be at most two characters of digits and '-'.
int ParsePitch(const std::string& text) {
    size_t used = 0;
    const int pc = PitchClass(text, &used);
    const std::string octave = text.substr(used);
    if (octave.empty() || octave.size() > 2 ||
        octave.find_first_not_of("-0123456789") != std::string::npos) {
        throw ContentError("\"" + text + "\" is not a pitch such as C4 or F#5");
    }
    int key = 0;
    try {
        key = (std::stoi(octave) + 1) * 12 + pc;
    } catch (const std::exception&) {
        throw ContentError("\"" + text + "\" is not a pitch such as C4 or F#5");
    }
    // B#/Cb cross the octave boundary the other way.
    if (text[0] == 'B' && text.size() > 1 && text[1] == '#') {
        key += 12;
    } else if (text[0] == 'C' && text.size() > 1 && text[1] == 'b') {
        key -= 12;
    }
    if (key < 0 || key > 127) {
        throw ContentError("\"" + text + "\" is outside the MIDI range");
    }
    return key;
}

Score ComposeScore(const Json& song) {
    const std::string name = song.value("name", "");
    const std::string where = "song \"" + name + "\"";
    Score score;
    score.tempo = song.value("tempo", 90.0);
    score.meter = WholeNumber(song, "meter", 4);
    // The negated test also rejects a tempo that compares false to everything.
    if (!(score.tempo >= 30 && score.tempo <= 240) || score.meter < 2 || score.meter > 12) {
        throw ContentError(where + ": tempo 30..240 and meter 2..12");
    }
    const Json& parts = Need(song, "parts", where);
    const Json& sections = Need(song, "sections", where);
    const Json& form = Need(song, "form", where);
    if (!parts.is_object() || parts.empty() || !sections.is_object() || !form.is_array() ||
        form.empty()) {
        throw ContentError(where + ": \"parts\" and \"sections\" are objects, \"form\" a list");
    }
    Rng rng(uint32_t(WholeNumber(song, "seed", 1)));
    // The player's touch: notes off the grid by up to `timing` ms, velocity
    // raised on strong beats by `accent` and varied by up to `velocity`.
    const Json feel = song.value("humanize", Json::object());
    if (!feel.is_object()) {
        throw ContentError(where + ": \"humanize\" is {timing, accent, velocity}");
    }
    // The humanize settings are held to their ranges: timing 0..50 ms, and accent and velocity
    // spread 0..40.
    const double timingMs = std::clamp(feel.value("timing", 0.0), 0.0, 50.0);
    const int accent = std::clamp(WholeNumber(feel, "accent", 6), 0, 40);
    const int spread = std::clamp(WholeNumber(feel, "velocity", 6), 0, 40);

    // One channel per part and program; the form may switch a part's program.
    std::map<std::pair<std::string, int>, int> channelOf;
    auto channelFor = [&](const std::string& part, const Json& p, int program) {
        const auto key = std::make_pair(part, program);
        if (auto it = channelOf.find(key); it != channelOf.end()) {
            return it->second;
        }
        Score::Channel c;
        c.part = part;
        c.drums = p.value("play", "") == "drums";
        c.program = c.drums ? 0 : program;
        c.volume = Clamp7(WholeNumber(p, "volume", 100));
        // The pan maps −1..1 to 1..127 around the centre 64.
        c.pan = Clamp7(64 + int(std::lround(std::clamp(p.value("pan", 0.0), -1.0, 1.0) * 63)));
        c.reverb = Clamp7(WholeNumber(p, "reverb", 40));
        c.chorus = Clamp7(WholeNumber(p, "chorus", 0));
        const int index = int(score.channels.size());
        const int melodic = int(std::count_if(score.channels.begin(), score.channels.end(),
                                              [](const Score::Channel& x) { return !x.drums; }));
        // Sixteen MIDI channels less the drum channel leave 15 melodic ones. All drum pairs share
        // channel 9 and are not counted.
        if (!c.drums && melodic >= 15) {
            throw ContentError(where + ": more than 15 part and program pairs");
        }
        score.channels.push_back(c);
        channelOf[key] = index;
        return index;
    };
    // Tied parts hold a key on instead of striking it again where it goes on.
    std::map<std::pair<int, int>, size_t> lastNoteOf; // (channel, key) -> note

    double start = 0; // beat where the current form entry begins
    for (size_t f = 0; f < form.size(); ++f) {
        const Json& entry = form[f];
        const std::string sectionName =
            Need(entry, "section", where + " form " + std::to_string(f + 1)).get<std::string>();
        const std::string at = where + " section \"" + sectionName + "\"";
        if (!sections.contains(sectionName)) {
            throw ContentError(at + " is not in \"sections\"");
        }
        const Json& section = sections[sectionName];
        std::vector<std::vector<Chord>> chords;
        try {
            chords = ParseChords(Need(section, "chords", at).get<std::string>());
        } catch (const ContentError& e) {
            throw ContentError(at + ": " + e.what());
        }
        // The entry lasts one meter of beats per chord bar.
        const double length = double(chords.size()) * score.meter;
        // When the entry lists "parts", only those parts play. Without the list, every part plays.
        const Json playing = entry.value("parts", Json());
        const Json programs = entry.value("programs", Json::object());
        const Json patterns = entry.value("patterns", Json::object());
        const Json lineNames = entry.value("lines", Json::object());
        // The transpose and "octaves" settings shift this entry's melodic parts. Drum parts are
        // never shifted.
        const int shift = std::clamp(WholeNumber(entry, "transpose", 0), -24, 24);
        const Json octaves = entry.value("octaves", Json::object());
        // The entry's level in dB sets the expression controller of every part.
        const double levelDb = std::clamp(entry.value("level", 0.0), -40.0, 0.0);
        for (const auto& item : parts.items()) {
            const std::string& partName = item.key();
            const Json& part = item.value();
            if (playing.is_array() &&
                std::find(playing.begin(), playing.end(), partName) == playing.end()) {
                continue;
            }
            const std::string partAt = at + " part \"" + partName + "\"";
            const std::string play = part.value("play", "line");
            // The entry's "programs" override the part's own "program".
            const int program = std::clamp(
                WholeNumber(programs, partName, WholeNumber(part, "program", 0)), 0, 127);
            const int channel = channelFor(partName, part, program);
            const bool drums = score.channels[size_t(channel)].drums;
            const int baseVelocity = std::clamp(WholeNumber(part, "velocity", 90), 1, 127);
            // scale is a percentage of the part's velocity. The downbeat adds accent, a secondary
            // strong beat adds accent/2, other whole beats add nothing, and off-beats subtract
            // accent/2. Each call then adds a random ±spread. With meter 4, accent 6 and velocity
            // 90, beats 0, 2, 1 and 1.5 give 96, 93, 90 and 87 before the random part.
            auto velocity = [&](double beat, int scale) {
                const double inBar = std::fmod(beat, score.meter);
                auto on = [](double x) { return std::abs(x - std::round(x)) < kEpsilon; };
                // Compound meters (6, 9, 12) lean on every third beat, even
                // meters on the middle of the bar.
                const bool secondary = score.meter % 3 == 0 && score.meter > 3
                                           ? on(inBar / 3.0)
                                           : score.meter % 2 == 0 && on(inBar) &&
                                                 std::abs(inBar - score.meter / 2.0) < kEpsilon;
                int stress = -accent / 2; // between the beats
                if (inBar < kEpsilon) {
                    stress = accent;
                } else if (secondary) {
                    stress = accent / 2;
                } else if (on(inBar)) {
                    stress = 0;
                }
                return std::clamp(baseVelocity * scale / 100 + stress + rng.Int(-spread, spread), 1,
                                  127);
            };
            const int offset =
                drums ? 0
                      : shift + 12 * std::clamp(octaves.is_object() && octaves.contains(partName) &&
                                                        octaves[partName].is_number()
                                                    ? WholeNumber(octaves[partName])
                                                    : 0,
                                                -4, 4);
            // The key takes the offset and is clamped to 0..127. A tied note that starts exactly
            // where the last tied note on that channel and key ends lengthens it instead. Tied
            // hits over 0–2 and 2–4 therefore become one note over 0–4.
            auto add = [&](double beat, double beats, int key, int vel, bool tie, bool glide) {
                key = std::clamp(key + offset, 0, 127);
                if (tie) {
                    const auto last = lastNoteOf.find({channel, key});
                    if (last != lastNoteOf.end()) {
                        Score::Note& held = score.notes[last->second];
                        if (std::abs(held.beat + held.length - (start + beat)) < kEpsilon) {
                            held.length += beats;
                            return;
                        }
                    }
                    // The recorded index is that of the note pushed just below.
                    lastNoteOf[{channel, key}] = score.notes.size();
                }
                score.notes.push_back({start + beat, beats, channel, key, vel, glide});
            };
            // The hits of a chords or drums part: its "hits", or the pattern the
            // form entry names.
            auto hitsOf = [&]() -> const Json& {
                if (!patterns.contains(partName)) {
                    return Need(part, "hits", partAt);
                }
                const std::string patternName = patterns[partName].is_string()
                                                    ? patterns[partName].get<std::string>()
                                                    : std::string();
                const auto named = part.find("patterns");
                if (named == part.end() || !named->is_object() || !named->contains(patternName)) {
                    throw ContentError(partAt + ": no pattern \"" + patternName + "\"");
                }
                return (*named)[patternName];
            };

            // Expression: the entry's level, swelling over phrases of `bars` bars.
            const Json swell = part.value("swell", Json::object());
            const double depth = std::clamp(swell.value("depth", 0.0), 0.0, 0.9);
            const int phraseBars = std::clamp(WholeNumber(swell, "bars", 4), 1, 64);
            // The expression base follows 127·10^(dB/40), so −20 dB gives about 40.
            const double base = 127.0 * std::pow(10.0, levelDb / 40.0);
            if (depth > 0) {
                const double phrase = double(phraseBars * score.meter);
                for (double b = 0; b < length - kEpsilon; b += 0.5) {
                    // Expression is sent every half beat as base·(1 − depth·(1 − sin πt)), where t
                    // is the position within the phrase. With depth 0.5 and base 127, it starts a
                    // phrase at 64 and peaks at 127 mid-phrase.
                    const double t = std::fmod(b, phrase) / phrase;
                    const double rise = std::sin(M_PI * t);
                    score.controls.push_back(
                        {start + b, channel, 11,
                         Clamp7(int(std::lround(base * (1.0 - depth * (1.0 - rise)))))});
                }
            } else {
                score.controls.push_back({start, channel, 11, Clamp7(int(std::lround(base)))});
            }

            if (play == "line") {
                // The line comes from the entry's "lines" choice, then the part's "line", then the
                // part's own name.
                const std::string lineName =
                    lineNames.contains(partName) && lineNames[partName].is_string()
                        ? lineNames[partName].get<std::string>()
                        : part.value("line", partName);
                const Json lines = section.value("lines", Json::object());
                if (!lines.contains(lineName)) {
                    continue; // the section has no such line: the part rests
                }
                std::vector<LineNote> line;
                try {
                    line =
                        ParseLine(lines[lineName].get<std::string>(), score.meter, chords.size());
                } catch (const ContentError& e) {
                    throw ContentError(at + " line \"" + lineName + "\": " + e.what());
                }
                // legato is the part of each written length that sounds. A 1-beat note at 0.92
                // ends after 0.92 beats, leaving a gap before the next.
                const double legato = std::clamp(part.value("legato", 0.92), 0.05, 1.0);
                const int transpose = std::clamp(WholeNumber(part, "transpose", 0), -48, 48);
                // Vibrato (modulation) grows over notes of `after` beats or longer.
                const Json vibrato = part.value("vibrato", Json::object());
                const int vibratoDepth = Clamp7(WholeNumber(vibrato, "depth", 0));
                const double after = std::clamp(vibrato.value("after", 1.0), 0.25, 64.0);
                for (const LineNote& n : line) {
                    if (n.key < 0) {
                        continue;
                    }
                    add(n.beat, n.length * legato, n.key + transpose, velocity(n.beat, 100), false,
                        n.glide);
                    // Modulation is 0 at the onset, half depth at 35% of the note, full depth at
                    // 60%, and back to 0 where the note is released.
                    if (vibratoDepth > 0 && n.length >= after) {
                        score.controls.push_back({start + n.beat, channel, 1, 0});
                        score.controls.push_back(
                            {start + n.beat + 0.35 * n.length, channel, 1, vibratoDepth / 2});
                        score.controls.push_back(
                            {start + n.beat + 0.6 * n.length, channel, 1, vibratoDepth});
                        score.controls.push_back(
                            {start + n.beat + n.length * legato, channel, 1, 0});
                    }
                }
            } else if (play == "chords") {
                // low is the lowest key for chord tones. When bass is set, tone 0 plays the
                // chord's slash bass.
                const int low = ParsePitch(part.value("low", "C4"));
                const bool bass = part.value("bass", false);
                const bool tie = part.value("tie", false);
                const Json& hits = hitsOf();
                if (!hits.is_array()) {
                    throw ContentError(partAt + ": hits are a list");
                }
                // Every hit repeats in each bar of the section, and its chord is the one sounding
                // at the hit's beat.
                for (size_t bar = 0; bar < chords.size(); ++bar) {
                    for (const Json& hit : hits) {
                        if (!hit.is_array() || hit.size() < 3 || !hit[2].is_array() ||
                            !hit[0].is_number() || !hit[1].is_number()) {
                            throw ContentError(partAt +
                                               ": a hit is [beat, beats, [tones], velocity%]");
                        }
                        const double beat = double(bar) * score.meter + hit[0].get<double>();
                        const double beats = hit[1].get<double>();
                        const int scale =
                            std::clamp(hit.size() > 3 ? WholeNumber(hit[3]) : 100, 0, 200);
                        // A hit must start inside the bar. Its length, up to 64 beats, may run
                        // past the bar.
                        if (hit[0].get<double>() < 0 || hit[0].get<double>() >= score.meter ||
                            !(beats > 0 && beats <= 64)) {
                            throw ContentError(partAt + ": a hit starts inside the bar and lasts");
                        }
                        const Chord& chord = ChordAt(chords, score.meter, beat);
                        for (const Json& tone : hit[2]) {
                            if (!tone.is_number() || std::abs(WholeNumber(tone)) > 32) {
                                throw ContentError(partAt + ": chord tones are -32..32");
                            }
                            add(beat, beats, ChordTone(chord, WholeNumber(tone), low, bass),
                                velocity(beat, scale), tie, false);
                        }
                    }
                }
            } else if (play == "drums") {
                const Json& hits = hitsOf();
                if (!hits.is_object()) {
                    throw ContentError(partAt + ": drum hits are {key: steps}");
                }
                // Drum keys are JSON object keys, so they are strings. Text that is not a number
                // becomes 0, which the range check then rejects.
                for (const auto& [keyText, pattern] : hits.items()) {
                    int key = 0;
                    try {
                        key = std::stoi(keyText);
                    } catch (const std::exception&) {
                        key = 0;
                    }
                    const std::string steps = pattern.is_string() ? pattern.get<std::string>() : "";
                    if (key < 27 || key > 87 || steps.empty()) {
                        throw ContentError(partAt + ": drum keys are 27..87 with a step pattern");
                    }
                    // The steps divide the bar evenly. With meter 4, "x.o.x.o." has 8 steps of 0.5
                    // beats, and each hit lasts one step.
                    const double step = double(score.meter) / double(steps.size());
                    for (size_t bar = 0; bar < chords.size(); ++bar) {
                        for (size_t s = 0; s < steps.size(); ++s) {
                            const char c = steps[s];
                            if (c == '.') {
                                continue;
                            }
                            if (c != 'x' && c != 'o') {
                                throw ContentError(partAt +
                                                   ": steps are 'x' (loud), 'o' (soft), '.'");
                            }
                            const double beat = double(bar) * score.meter + double(s) * step;
                            add(beat, step, key, velocity(beat, c == 'x' ? 100 : 60), false, false);
                        }
                    }
                }
            } else {
                throw ContentError(partAt + ": \"play\" is line, chords or drums");
            }
        }
        // The start advances by the section's length even when no part played.
        start += length;
        if (score.notes.size() > kMaxNotes || score.controls.size() > kMaxNotes ||
            start > kMaxBeats) {
            throw ContentError(where + " is longer than " + std::to_string(kMaxNotes) +
                               " notes or " + std::to_string(int(kMaxBeats)) + " beats");
        }
    }
    score.lengthBeats = start;
    if (timingMs > 0) {
        // The timing spread is converted from ms to beats. At 0.5 s per beat, 20 ms is 0.04 beats.
        // Only note onsets move: lengths and controls stay on the grid.
        const double spreadBeats = timingMs / 1000.0 / score.SecondsPerBeat();
        for (Score::Note& n : score.notes) {
            const double moved = n.beat + rng.Real(-spreadBeats, spreadBeats);
            n.beat = std::max(0.0, std::min(moved, score.lengthBeats - kEpsilon));
        }
    }
    // A stable sort keeps the order in which equal-beat items were added.
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const Score::Note& a, const Score::Note& b) { return a.beat < b.beat; });
    std::stable_sort(
        score.controls.begin(), score.controls.end(),
        [](const Score::Control& a, const Score::Control& b) { return a.beat < b.beat; });
    return score;
}

// Each channel first gets setup events at beat 0. These are a program change (melodic only), then
// volume (7), pan (10), reverb (91), chorus (93), modulation reset (1) and full expression (11).
// Controls and note on/off events follow, all mapped to MIDI channels.
std::vector<MidiEvent> ScoreEvents(const Score& score) {
    std::vector<MidiEvent> events;
    for (int i = 0; i < int(score.channels.size()); ++i) {
        const Score::Channel& c = score.channels[size_t(i)];
        const uint8_t ch = uint8_t(score.MidiChannel(i));
        if (!c.drums) {
            events.push_back({0, uint8_t(0xC0 | ch), uint8_t(c.program), 0});
        }
        events.push_back({0, uint8_t(0xB0 | ch), 7, uint8_t(c.volume)});
        events.push_back({0, uint8_t(0xB0 | ch), 10, uint8_t(c.pan)});
        events.push_back({0, uint8_t(0xB0 | ch), 91, uint8_t(c.reverb)});
        events.push_back({0, uint8_t(0xB0 | ch), 93, uint8_t(c.chorus)});
        events.push_back({0, uint8_t(0xB0 | ch), 1, 0});
        events.push_back({0, uint8_t(0xB0 | ch), 11, 127});
    }
    const size_t setup = events.size();
    for (const Score::Control& c : score.controls) {
        events.push_back({c.beat, uint8_t(0xB0 | score.MidiChannel(c.channel)),
                          uint8_t(Clamp7(c.controller)), uint8_t(Clamp7(c.value))});
    }
    for (const Score::Note& n : score.notes) {
        const uint8_t ch = uint8_t(score.MidiChannel(n.channel));
        events.push_back({n.beat, uint8_t(0x90 | ch), uint8_t(n.key), uint8_t(n.velocity)});
        events.push_back({n.beat + n.length, uint8_t(0x80 | ch), uint8_t(n.key), 0});
    }
    // The sort leaves the setup events first and orders the rest by rounded tick. At equal ticks,
    // note-offs go before other events, so a key that ends and restrikes on the same tick is not
    // cut short by its own note-off. Otherwise the added order is kept, so controls come before
    // notes.
    std::stable_sort(events.begin() + long(setup), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) {
                         const long ta = std::lround(a.beat * kTicksPerBeat);
                         const long tb = std::lround(b.beat * kTicksPerBeat);
                         if (ta != tb) {
                             return ta < tb;
                         }
                         return (a.status & 0xF0) == 0x80 && (b.status & 0xF0) != 0x80;
                     });
    return events;
}

std::vector<uint8_t> EncodeMidiFile(const Score& score) {
    std::vector<uint8_t> file;
    // The header gives format 1, two tracks and 480 ticks per quarter note, with one beat taken as
    // a quarter.
    PutChunk(file, "MThd",
             {0, 1, 0, 2, uint8_t(kTicksPerBeat >> 8), uint8_t(kTicksPerBeat & 0xff)});

    std::vector<uint8_t> tempo = {0, 0xFF, 0x51, 3};
    // The tempo is given in microseconds per beat: 90 bpm gives 666667.
    const uint32_t microseconds = uint32_t(std::lround(60'000'000.0 / score.tempo));
    tempo.insert(tempo.end(),
                 {uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds)});
    // The time signature is meter over 4, written as the power of two 2, followed by the standard
    // 24 clocks per click and 8 thirty-seconds per quarter.
    tempo.insert(tempo.end(), {0, 0xFF, 0x58, 4, uint8_t(score.meter), 2, 24, 8});
    // The end-of-track comes after a delta of the song's full length, so the tempo track spans the
    // whole song.
    PutVarLen(tempo, uint32_t(std::lround(score.lengthBeats * kTicksPerBeat)));
    tempo.insert(tempo.end(), {0xFF, 0x2F, 0});

    std::vector<uint8_t> track;
    long last = 0;
    for (const MidiEvent& e : ScoreEvents(score)) {
        const long tick = std::lround(e.beat * kTicksPerBeat);
        // The deltas are ticks since the previous event, which never go negative because the
        // events are sorted and note beats are at least 0.
        PutVarLen(track, uint32_t(tick - last));
        last = tick;
        track.push_back(e.status);
        track.push_back(e.data1);
        // A program change has one data byte. The other messages here have two.
        if ((e.status & 0xF0) != 0xC0) {
            track.push_back(e.data2);
        }
    }
    PutVarLen(track, 0);
    track.insert(track.end(), {0xFF, 0x2F, 0});

    // The output is the header chunk, then the tempo track, then the event track.
    std::vector<uint8_t> out;
    out.insert(out.end(), file.begin(), file.end());
    PutChunk(out, "MTrk", tempo);
    PutChunk(out, "MTrk", track);
    return out;
}

} // namespace Tovo::Content
