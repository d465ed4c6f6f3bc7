/*
 * Renders a Score offline to interleaved stereo float samples through FluidSynth. The constructor
 * configures the synthesiser's settings and loads the sound font, and frees whatever it made
 * before throwing. Render expands ScoreEvents into absolute sample times for every pass and sorts
 * them. It then alternates between writing audio up to an event's sample and sending that event,
 * so each event takes effect between two writes. PassFrames and the tail are rounded to 64-frame
 * blocks so that consecutive passes start on block boundaries; Reset clears voices and channels
 * between renders.
 */
#include "SoundFontSynth.h"

#include "Raster.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

namespace Tovo::Content {

namespace {

// The unit that PassFrames and the render tail are rounded up or to.
constexpr long kBlock = 64; // the synthesiser's processing block

// A score event placed at an absolute frame across all passes.
struct Timed {
    long sample;
    MidiEvent event;
};

// The low nibble of the status is the channel; note off, note on, controller and program change
// are forwarded, and any other status is ignored.
void Send(fluid_synth_t* synth, const MidiEvent& e) {
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, e.data1);
        break;
    case 0x90:
        fluid_synth_noteon(synth, channel, e.data1, e.data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, e.data1, e.data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, e.data1);
        break;
    default:
        break;
    }
}

} // namespace

SoundFontSynth::SoundFontSynth(const std::filesystem::path& soundFont) {
    if (!std::filesystem::is_regular_file(soundFont)) {
        throw ContentError("the sound font " + soundFont.string() +
                           " is missing; install fluid-soundfont-gm (scripts/install-deps.sh)");
    }
    // Only errors reach the console; the synthesiser is chatty otherwise.
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        fluid_set_log_function(level, nullptr, nullptr);
    }
    mSettings = new_fluid_settings();
    if (mSettings == nullptr) {
        throw ContentError("FluidSynth cannot create its settings");
    }
    fluid_settings_setnum(mSettings, "synth.sample-rate", kRate);
    fluid_settings_setnum(mSettings, "synth.gain", 0.5);
    fluid_settings_setint(mSettings, "synth.polyphony", 512);
    fluid_settings_setint(mSettings, "synth.cpu-cores", 1);
    fluid_settings_setint(mSettings, "synth.reverb.active", 1);
    fluid_settings_setint(mSettings, "synth.chorus.active", 1);
    // A mid-sized warm room, wide; a slow, gentle chorus for the parts that
    // ask for it (controller 93).
    fluid_settings_setnum(mSettings, "synth.reverb.room-size", 0.62);
    fluid_settings_setnum(mSettings, "synth.reverb.damp", 0.35);
    fluid_settings_setnum(mSettings, "synth.reverb.width", 1.0);
    fluid_settings_setnum(mSettings, "synth.reverb.level", 0.8);
    fluid_settings_setint(mSettings, "synth.chorus.nr", 3);
    fluid_settings_setnum(mSettings, "synth.chorus.level", 1.2);
    fluid_settings_setnum(mSettings, "synth.chorus.speed", 0.3);
    fluid_settings_setnum(mSettings, "synth.chorus.depth", 6.0);
    mSynth = new_fluid_synth(mSettings);
    // The synth is deleted before the settings it was created from, the same order the destructor
    // uses.
    if (mSynth == nullptr || fluid_synth_sfload(mSynth, soundFont.c_str(), 1) == FLUID_FAILED) {
        if (mSynth != nullptr) {
            delete_fluid_synth(mSynth);
        }
        delete_fluid_settings(mSettings);
        throw ContentError("FluidSynth cannot load the sound font " + soundFont.string());
    }
}

SoundFontSynth::~SoundFontSynth() {
    delete_fluid_synth(mSynth);
    delete_fluid_settings(mSettings);
}

void SoundFontSynth::Reset() {
    fluid_synth_system_reset(mSynth);
}

long SoundFontSynth::PassFrames(const Score& score) {
    // Example: 4 beats at tempo 100 is 2.4 s, or 105840 frames; 105840 / 64 = 1653.75 rounds to
    // 1654 blocks, giving 105856 frames.
    return std::lround(score.lengthBeats * score.SecondsPerBeat() * kRate / kBlock) * kBlock;
}

std::vector<float> SoundFontSynth::Render(const Score& score, int passes, double tailSeconds,
                                          long maxFrames) {
    const double samplesPerBeat = score.SecondsPerBeat() * kRate;
    const std::vector<MidiEvent> events = ScoreEvents(score);
    const long passFrames = PassFrames(score);
    std::vector<Timed> timed;
    for (int p = 0; p < passes; ++p) {
        // Each pass repeats the whole event list, set-up included, shifted by whole passes.
        const long offset = p * passFrames;
        for (const MidiEvent& e : events) {
            timed.push_back({offset + std::lround(e.beat * samplesPerBeat), e});
        }
    }
    // Stable, so events on the same sample keep their ScoreEvents order except that note-offs move
    // ahead of everything else.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        if (a.sample != b.sample) {
            return a.sample < b.sample;
        }
        return (a.event.status & 0xF0) == 0x80 && (b.event.status & 0xF0) != 0x80;
    });
    // Whole blocks, so that the next render starts on a block too.
    const long tail =
        (std::lround(std::max(0.0, tailSeconds) * kRate) + kBlock - 1) / kBlock * kBlock;
    long total = passes * passFrames + tail;
    // A negative maxFrames means no limit.
    if (maxFrames >= 0) {
        total = std::min(total, maxFrames);
    }
    // Two floats per frame, zero-filled; a negative total gives an empty buffer.
    std::vector<float> out(size_t(std::max(0L, total)) * 2, 0.0f);
    long done = 0;
    // Writes from `done` up to `until` in chunks of at most 4096 frames; the left channel goes to
    // even indexes and the right to odd ones of the same buffer.
    auto renderTo = [&](long until) {
        until = std::min(until, total);
        while (done < until) {
            const int chunk = int(std::min<long>(until - done, 4096));
            fluid_synth_write_float(mSynth, chunk, out.data() + 2 * done, 0, 2,
                                    out.data() + 2 * done, 1, 2);
            done += chunk;
        }
    };
    // The list is sorted, so the first event at or past the end ends the loop and later events are
    // dropped.
    for (const Timed& t : timed) {
        if (t.sample >= total) {
            break;
        }
        renderTo(t.sample);
        Send(mSynth, t.event);
    }
    // Renders the frames after the last event, including the tail.
    renderTo(total);
    return out;
}

} // namespace Tovo::Content
