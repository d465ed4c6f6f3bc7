/*
 * Turns a Score into an XM tracker module. BuildModule reads each part's style options and calls
 * ArrangeModule. It supplies a callback that renders one sound font note into a 16-bit sample for
 * each instrument. ArrangeModule lays the notes on a row grid and places them on module tracks,
 * adding slides, panning, retriggers, vibrato and key-offs. EncodeXm then splits the rows into
 * patterns, shares identical ones, and writes the header, order table, patterns and instruments in
 * that order.
 */
#include "Tracker.h"

#include "Raster.h"
#include "SoundFontSynth.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Tovo::Content {

namespace {

// Limit on tracks in ArrangeModule and on channels in EncodeXm.
constexpr int kMaxChannels = 32;
// Note value written to release a held note; pitches use 1..96.
constexpr int kKeyOff = 97;

// Only the low byte is kept.
void Put8(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
}
// Writes the low two bytes of `v`, little-endian.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
// Fixed-width field: longer text is cut, shorter text is padded with zero bytes, and a full field
// has no terminator.
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
    }
}

// One pattern's packed note data: a cell with nothing is the single byte 0x80.
std::vector<uint8_t> PackRows(const TrackerModule& module, size_t first, size_t count) {
    std::vector<uint8_t> out;
    for (size_t r = first; r < first + count; ++r) {
        for (int c = 0; c < module.channels; ++c) {
            const TrackerModule::Cell cell = size_t(c) < module.rows[r].size()
                                                 ? module.rows[r][size_t(c)]
                                                 : TrackerModule::Cell{};
            const bool effect = cell.effect != 0 || cell.param != 0;
            const int flags = 0x80 | (cell.note ? 1 : 0) | (cell.instrument ? 2 : 0) |
                              (cell.volume ? 4 : 0) | (effect ? 8 | 16 : 0);
            Put8(out, flags);
            if (cell.note) {
                Put8(out, cell.note);
            }
            if (cell.instrument) {
                Put8(out, cell.instrument);
            }
            if (cell.volume) {
                Put8(out, cell.volume);
            }
            if (effect) {
                Put8(out, cell.effect);
                Put8(out, cell.param);
            }
        }
    }
    return out;
}

// Relative note and finetune (1/128 semitone) that make note `key - 11`
// play the sample at its own rate: note 49 (C-4) sounds at 8363 Hz untuned.
std::pair<int, int> Tuning(const TrackerModule::Instrument& ins) {
    const double semitones = 12.0 * std::log2(double(ins.rate) / 8363.0) + 60.0 - ins.key;
    int relative = int(std::floor(semitones));
    int finetune = int(std::lround((semitones - relative) * 128));
    if (finetune >= 128) {
        ++relative;
        finetune -= 128;
    }
    if (relative < -96 || relative > 95) {
        throw ContentError("instrument \"" + ins.name + "\" cannot be tuned to its key");
    }
    return {relative, finetune};
}

// Writes the 263-byte instrument header, then one 40-byte sample header, then the sample data.
void PutInstrument(std::vector<uint8_t>& out, const TrackerModule::Instrument& ins) {
    constexpr uint32_t kHeaderSize = 263; // the fields below and reserved padding
    const size_t start = out.size();
    Put32(out, kHeaderSize);
    PutText(out, ins.name, 22);
    Put8(out, 0);
    Put16(out, 1);                // samples
    Put32(out, 40);               // sample header size
    out.insert(out.end(), 96, 0); // every note plays sample 0
    // Volume envelope: full until the key-off, then the fade-out takes over.
    std::vector<uint8_t> envelope(48, 0);
    // Two envelope points as (x, y) 16-bit pairs, (0, 64) and (1, 64). Sustain is on point 0, so
    // the level holds at 64 until the key-off.
    envelope[0] = 0, envelope[2] = 64, envelope[4] = 1, envelope[6] = 64;
    out.insert(out.end(), envelope.begin(), envelope.end());
    out.insert(out.end(), 48, 0);   // panning envelope
    // Drums (no release) get no envelope points and no fade-out, so their sample plays to its end.
    Put8(out, ins.release ? 2 : 0); // volume points
    Put8(out, 0);                   // panning points
    Put8(out, 0);                   // volume sustain point
    Put8(out, 0);
    Put8(out, 0); // volume loop
    Put8(out, 0);
    Put8(out, 0);
    Put8(out, 0);                       // panning sustain and loop
    Put8(out, ins.release ? 1 | 2 : 0); // volume envelope on, with sustain
    Put8(out, 0);
    out.insert(out.end(), 4, 0);        // vibrato
    Put16(out, ins.release ? 2400 : 0); // fade-out per tick after the key-off
    Put16(out, 0);
    // Pads the header to its declared size, whatever the fields above wrote.
    out.resize(start + kHeaderSize, 0);

    const auto [relative, finetune] = Tuning(ins);
    // Length in bytes, two per 16-bit sample.
    Put32(out, uint32_t(ins.sample.size() * 2));
    Put32(out, 0);
    Put32(out, 0); // no loop: the notes are struck or plucked and die away
    Put8(out, std::clamp(ins.volume, 0, 64));
    Put8(out, finetune);
    Put8(out, 0x10); // 16-bit samples
    Put8(out, std::clamp(ins.pan, 0, 255));
    Put8(out, relative);
    Put8(out, 0);
    PutText(out, ins.name, 22);
    int16_t previous = 0;
    for (int16_t s : ins.sample) {
        // Samples 100, 150, 120 are stored as 100, 50, -30; the int16 cast wraps large steps.
        Put16(out, uint16_t(int16_t(s - previous))); // the format stores deltas
        previous = s;
    }
}

} // namespace

std::vector<uint8_t> EncodeXm(const TrackerModule& module) {
    // An empty score gives no rows or no instruments and is rejected here.
    if (module.channels < 1 || module.channels > kMaxChannels || module.rows.empty() ||
        module.rowsPerPattern < 1 || module.rowsPerPattern > 256 || module.instruments.empty() ||
        module.instruments.size() > 128 || module.bpm < 32 || module.bpm > 255 ||
        module.speed < 1 || module.speed > 31) {
        throw ContentError("module \"" + module.name +
                           "\": 1..32 channels, rows, 1..128 instruments, BPM 32..255");
    }
    // Patterns, identical ones shared.
    std::vector<std::vector<uint8_t>> patterns;
    std::vector<uint16_t> rowCounts;
    std::vector<uint8_t> order;
    // Cuts the rows into patterns of rowsPerPattern; the last may be shorter. 200 rows at 64 give
    // 64, 64, 64 and 8.
    for (size_t first = 0; first < module.rows.size(); first += size_t(module.rowsPerPattern)) {
        const size_t count = std::min(size_t(module.rowsPerPattern), module.rows.size() - first);
        std::vector<uint8_t> packed = PackRows(module, first, count);
        size_t index = 0;
        // Linear search for an earlier pattern with the same bytes and row count; the order table
        // then points to it.
        while (index < patterns.size() &&
               (patterns[index] != packed || rowCounts[index] != count)) {
            ++index;
        }
        if (index == patterns.size()) {
            patterns.push_back(std::move(packed));
            rowCounts.push_back(uint16_t(count));
        }
        order.push_back(uint8_t(index));
    }
    if (order.size() > 256 || patterns.size() > 256) {
        throw ContentError("module \"" + module.name + "\" is longer than 256 patterns");
    }

    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, module.name, 20);
    Put8(out, 0x1A);
    PutText(out, "contentc", 20);
    Put16(out, 0x0104);
    // 276 is the 20 bytes of fields from here through the BPM plus the 256-byte order table.
    Put32(out, 276); // header size from this field on
    Put16(out, uint32_t(order.size()));
    Put16(out, 0); // restart position
    Put16(out, uint32_t(module.channels));
    Put16(out, uint32_t(patterns.size()));
    Put16(out, uint32_t(module.instruments.size()));
    Put16(out, 1); // linear frequency table
    Put16(out, uint32_t(module.speed));
    Put16(out, uint32_t(module.bpm));
    std::vector<uint8_t> orderTable(256, 0);
    std::copy(order.begin(), order.end(), orderTable.begin());
    out.insert(out.end(), orderTable.begin(), orderTable.end());
    for (size_t p = 0; p < patterns.size(); ++p) {
        if (patterns[p].size() > 0xffff) {
            throw ContentError("module \"" + module.name + "\": a pattern holds too many notes");
        }
        // Pattern header length: 4 + 1 + 2 + 2 bytes.
        Put32(out, 9);
        Put8(out, 0); // packing type
        Put16(out, rowCounts[p]);
        Put16(out, uint32_t(patterns[p].size()));
        out.insert(out.end(), patterns[p].begin(), patterns[p].end());
    }
    for (const TrackerModule::Instrument& ins : module.instruments) {
        PutInstrument(out, ins);
    }
    return out;
}

// Rows follow the rounded score length times rowsPerBeat. A pattern holds meter × rowsPerBeat ×
// max(1, 16 / meter) rows, halved until it fits 256: meter 4 at 4 rows per beat gives 64, meter 3
// gives 60.
TrackerModule
ArrangeModule(const Score& score, int rowsPerBeat,
              const std::function<TrackerModule::Instrument(int channel, int key)>& instrumentFor,
              const std::vector<TrackerStyle>& styles) {
    TrackerModule module;
    module.rows.resize(size_t(std::lround(score.lengthBeats * rowsPerBeat)));
    module.rowsPerPattern = score.meter * rowsPerBeat * std::max(1, 16 / score.meter);
    while (module.rowsPerPattern > 256) {
        module.rowsPerPattern /= 2;
    }
    // The instrument of each melodic channel and of each drum key.
    std::map<std::pair<int, int>, int> instrumentOf;
    for (int c = 0; c < int(score.channels.size()); ++c) {
        std::vector<int> keys;
        for (const Score::Note& n : score.notes) {
            if (n.channel == c) {
                keys.push_back(n.key);
            }
        }
        // Channels without notes get no instrument.
        if (keys.empty()) {
            continue;
        }
        std::sort(keys.begin(), keys.end());
        if (score.channels[size_t(c)].drums) {
            // Drums get one instrument per distinct key. A melodic channel gets one, sampled at
            // its median key (keys[size / 2] after sorting).
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            for (int key : keys) {
                instrumentOf[{c, key}] = int(module.instruments.size());
                module.instruments.push_back(instrumentFor(c, key));
            }
        } else {
            instrumentOf[{c, -1}] = int(module.instruments.size());
            module.instruments.push_back(instrumentFor(c, keys[keys.size() / 2]));
        }
    }
    // Tracks: melodic notes take the first track of their channel that is
    // free again; every drum key keeps a track of its own.
    struct Track {
        // drumKey is -1 for melodic tracks. freeFrom is the row where the track's last note ends.
        int channel, drumKey;
        long freeFrom;
    };
    std::vector<Track> tracks;
    module.channels = 0;
    std::map<int, size_t> lastTrackOf; // score channel -> track of its last note
    std::map<int, int> notesOf;        // score channel -> notes placed so far
    for (const Score::Note& n : score.notes) {
        const double row = n.beat * rowsPerBeat;
        const long start = std::lround(row);
        // Starts must land on a row: at 4 rows per beat, beat 0.125 is row 0.5 and throws.
        if (std::abs(row - double(start)) > 1e-6) {
            throw ContentError("a note at beat " + std::to_string(n.beat) +
                               " falls between the module's rows");
        }
        const Score::Channel& from = score.channels[size_t(n.channel)];
        const bool drums = from.drums;
        const TrackerStyle style =
            size_t(n.channel) < styles.size() ? styles[size_t(n.channel)] : TrackerStyle{};
        // Each note lasts at least one row.
        const long end = std::max(start + 1, std::lround((n.beat + n.length) * rowsPerBeat));
        // A slide goes on the track of the note it slides from.
        const auto last = lastTrackOf.find(n.channel);
        // A glide reuses the track of the channel's previous note even while that note still
        // sounds. Other melodic notes take the first track of their channel free at their start.
        // Drum notes take the track of their key.
        const bool glide = n.glide && !drums && last != lastTrackOf.end();
        size_t t = glide ? last->second : 0;
        for (; !glide && t < tracks.size(); ++t) {
            if (tracks[t].channel == n.channel &&
                (drums ? tracks[t].drumKey == n.key : tracks[t].freeFrom <= start)) {
                break;
            }
        }
        if (t == tracks.size()) {
            if (int(tracks.size()) == kMaxChannels) {
                throw ContentError("the score needs more than 32 module channels");
            }
            tracks.push_back({n.channel, drums ? n.key : -1, 0});
            // A new track widens every row, so cell indices stay valid.
            for (auto& row : module.rows) {
                row.resize(tracks.size());
            }
        }
        tracks[t].freeFrom = end;
        lastTrackOf[n.channel] = t;
        // Counted before the range check, so notes past the end still flip the autopan side.
        const int count = notesOf[n.channel]++;
        // Notes starting at or after the last row are dropped, but they still hold their track.
        if (size_t(start) >= module.rows.size()) {
            continue;
        }
        // Key 60 becomes note 49, the C-4 of Tuning.
        const uint8_t note = uint8_t(std::clamp(n.key - 11, 1, 96));
        const uint8_t instrument = uint8_t(instrumentOf.at({n.channel, drums ? n.key : -1}) + 1);
        // Velocity 100 gives volume 50; the volume column's 0x10 + v sets the volume.
        const int volume = int(std::lround(n.velocity * 64.0 / 127.0));
        TrackerModule::Cell& cell = module.rows[size_t(start)][t];
        cell = {note, instrument, uint8_t(0x10 + volume), 0, 0};
        if (glide) {
            // The note slid from sounds on: take back its key-off.
            for (long r = start - 1; r >= 0; --r) {
                TrackerModule::Cell& before = module.rows[size_t(r)][t];
                if (before.note == kKeyOff) {
                    before.note = 0;
                } else if (before.note != 0) {
                    break;
                }
            }
            cell.effect = 3;
            cell.param = uint8_t(std::clamp(style.slide, 1, 255));
        } else if (style.autopan > 0) {
            // Even notes of a channel pan left and odd ones right with set-panning (effect 8): pan
            // 64 with autopan 32 alternates 64 and 192.
            const int side = count % 2 == 0 ? -1 : 1;
            cell.effect = 8;
            cell.param = uint8_t(std::clamp((from.pan + side * style.autopan) * 2, 0, 255));
        }
        const long lastRow = std::min<long>(end, long(module.rows.size()));
        // Held notes of instruments that die away are struck again.
        const long roll = std::lround(style.roll * rowsPerBeat);
        if (!drums && roll > 0 && end - start > roll) {
            for (long r = start + roll, k = 0; r < lastRow; r += roll, ++k) {
                TrackerModule::Cell& again = module.rows[size_t(r)][t];
                if (again.note == 0) {
                    again.note = note;
                    again.instrument = instrument;
                    again.volume = uint8_t(0x10 + volume * (k % 2 == 0 ? 70 : 85) / 100);
                }
            }
        }
        // Vibrato (effect 4) starts after "vibratoAfter" beats, at least one row in. It fills each
        // held row that has no effect yet.
        const long after = start + std::max(1L, std::lround(style.vibratoAfter * rowsPerBeat));
        for (long r = after; style.vibrato > 0 && !drums && r < lastRow; ++r) {
            TrackerModule::Cell& held = module.rows[size_t(r)][t];
            if (held.effect == 0 && held.param == 0) {
                held.effect = 4;
                held.param = uint8_t(style.vibrato);
            }
        }
        // Melodic notes get a key-off on their end row if that cell is empty; drums play out.
        if (!drums && size_t(end) < module.rows.size() && module.rows[size_t(end)][t].note == 0) {
            module.rows[size_t(end)][t].note = kKeyOff;
        }
    }
    // The channel count is rounded up to even and at least 2: 3 tracks give 4.
    module.channels = std::max(2, int(tracks.size() + 1) / 2 * 2);
    for (auto& row : module.rows) {
        row.resize(size_t(module.channels));
    }
    return module;
}

std::vector<uint8_t> BuildModule(const Json& source, const Score& score, SoundFontSynth& synth) {
    const std::string name = source.value("name", "");
    // rowsPerBeat is clamped to 1..16 and sampleSeconds to 0.1..10 s.
    const int rowsPerBeat = std::clamp(source.value("rowsPerBeat", 4), 1, 16);
    const double sampleSeconds = std::clamp(source.value("sampleSeconds", 1.5), 0.1, 10.0);
    // One note of a channel's instrument, dry and centred, as a mono sample.
    auto instrumentFor = [&](int channel, int key) {
        const Score::Channel& from = score.channels[size_t(channel)];
        Score note;
        note.tempo = 60;
        note.lengthBeats = from.drums ? 0.1 : sampleSeconds;
        Score::Channel dry = from;
        dry.reverb = 0;
        dry.chorus = 0;
        dry.pan = 64;
        dry.volume = 127;
        note.channels.push_back(dry);
        note.notes.push_back({0, note.lengthBeats, 0, key, 110});
        synth.Reset();
        const std::vector<float> stereo = synth.Render(note, 1, from.drums ? 1.0 : 0.6);
        std::vector<float> mono(stereo.size() / 2);
        float peak = 0;
        for (size_t i = 0; i < mono.size(); ++i) {
            mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
            peak = std::max(peak, std::abs(mono[i]));
        }
        if (peak <= 0) {
            throw ContentError("module \"" + name + "\": the sound font is silent for program " +
                               std::to_string(from.program) + " key " + std::to_string(key));
        }
        // Cut the silent end and fade the last 20 ms.
        size_t length = mono.size();
        // Trims below -60 dB of the peak; the peak sample itself is always kept.
        while (length > 0 && std::abs(mono[length - 1]) < peak * 0.001f) {
            --length;
        }
        // 20 ms fade. The sample is normalised to 0.95 of full scale, and its last sample ends at
        // 1/fade of its level.
        const size_t fade = std::min<size_t>(length, SoundFontSynth::kRate / 50);
        TrackerModule::Instrument ins;
        // Drum instruments add their key to the part name, as in "drums 38".
        ins.name = from.part + (from.drums ? " " + std::to_string(key) : "");
        ins.key = key;
        ins.rate = SoundFontSynth::kRate;
        ins.volume = int(std::lround(from.volume * 64.0 / 127.0));
        // Channel pan 0..127 is doubled to the instrument's 0..255 range.
        ins.pan = std::clamp(from.pan * 2, 0, 255);
        ins.release = !from.drums;
        ins.sample.resize(length);
        for (size_t i = 0; i < length; ++i) {
            const float envelope = i + fade >= length ? float(length - i) / float(fade) : 1.0f;
            ins.sample[i] = int16_t(std::lround(mono[i] / peak * 0.95f * envelope * 32767));
        }
        return ins;
    };
    std::vector<TrackerStyle> styles;
    const Json parts = source.value("parts", Json::object());
    for (const Score::Channel& c : score.channels) {
        const Json part = parts.value(c.part, Json::object());
        TrackerStyle style;
        const Json vibrato = part.value("vibrato", Json::object());
        if (vibrato.is_object() && vibrato.value("depth", 0) > 0) {
            // Speed 5 of 15, the depth in sixteenths of the controller's range.
            style.vibrato = 0x50 | std::clamp(vibrato.value("depth", 0) / 8, 1, 15);
            style.vibratoAfter = std::clamp(vibrato.value("after", 1.0), 0.25, 64.0);
        }
        // Tone portamento speed, default 0x18.
        style.slide = std::clamp(part.value("glide", 0x18), 1, 255);
        // "autopan" 0..1 becomes a pan offset of 0..63, doubled where it is applied.
        style.autopan = int(std::lround(std::clamp(part.value("autopan", 0.0), 0.0, 1.0) * 63));
        style.roll = std::clamp(part.value("roll", 0.0), 0.0, 64.0);
        styles.push_back(style);
    }
    TrackerModule module = ArrangeModule(score, rowsPerBeat, instrumentFor, styles);
    module.name = name;
    // At speed 6 a tick lasts 2.5/BPM seconds, so BPM × 4 rows play per minute. That matches tempo
    // × rowsPerBeat: tempo 90 at 4 rows per beat gives BPM 90. EncodeXm rejects results outside
    // 32..255.
    module.bpm = int(std::lround(score.tempo * rowsPerBeat / 4.0));
    module.speed = 6;
    return EncodeXm(module);
}

} // namespace Tovo::Content
