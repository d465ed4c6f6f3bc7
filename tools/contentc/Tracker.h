#pragma once

#include "Importer.h"
#include "Score.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tovo::Content {

class SoundFontSynth;

// A tracker module in the making: instruments of one 16-bit sample each and
// rows of note cells, one cell per channel.
struct TrackerModule {
    struct Instrument {
        std::string name;
        std::vector<int16_t> sample; // mono at `rate`
        int rate = 44100;
        int key = 60;        // the MIDI key the sample sounds at its rate
        int volume = 64;     // 0..64
        int pan = 128;       // 0 left .. 255 right
        bool release = true; // a key-off fades the note out (else it rings on)
    };
    struct Cell {
        uint8_t note = 0;       // 0 none, 1..96 (MIDI key - 11), 97 key-off
        uint8_t instrument = 0; // 1-based, 0 none
        uint8_t volume = 0;     // 0 none, 0x10..0x50 set volume
        uint8_t effect = 0;     // 0 with param 0: none; 3 slide to the note,
                                // 4 vibrato, 8 set panning, ...
        uint8_t param = 0;
    };
    std::string name;
    int bpm = 125;
    int speed = 6; // ticks per row
    int channels = 2;
    int rowsPerPattern = 64;
    std::vector<std::vector<Cell>> rows; // the whole song, row by row
    std::vector<Instrument> instruments;
};

// The module as an XM (FastTracker 2) file: linear frequencies, one pattern
// per `rowsPerPattern` rows (identical patterns shared), the order playing
// them all once. Throws ContentError on sizes the format cannot hold.
std::vector<uint8_t> EncodeXm(const TrackerModule& module);

// How a score channel's notes are played on the module's rows.
struct TrackerStyle {
    int vibrato = 0;         // 4xy parameter over long notes, 0 none
    double vibratoAfter = 1; // beats into a note before the vibrato starts
    int slide = 0x18;        // 3xx speed of notes that slide from the one before
    int autopan = 0;         // notes alternate this far left and right (0..127)
    double roll = 0;         // notes longer than this many beats are struck again
                             // every so many beats (0: never)
};

// Lays the score out on rows (`rowsPerBeat` of them a beat; every note must
// start on a row). `instrumentFor(channel, key)` makes the instrument of a
// melodic score channel (asked once, with the middle key of its notes) or of
// one drum key; module channels are added as notes overlap. `styles` (by
// score channel; missing ones plain) adds vibrato, slides, panning and rolls.
TrackerModule
ArrangeModule(const Score& score, int rowsPerBeat,
              const std::function<TrackerModule::Instrument(int channel, int key)>& instrumentFor,
              const std::vector<TrackerStyle>& styles = {});

// The module of a song source (content/README.md, "Modules"): its score
// arranged on rows, each instrument one note of the sound font sampled dry;
// a part's "vibrato", "glide", "autopan" and "roll" become its style.
std::vector<uint8_t> BuildModule(const Json& source, const Score& score, SoundFontSynth& synth);

} // namespace Tovo::Content
