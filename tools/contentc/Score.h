#pragma once

#include "Importer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tovo::Content {

// A piece of music as General MIDI channels and timed notes. Times and
// lengths are in beats; one pass lasts `lengthBeats` and loops.
struct Score {
    struct Channel {
        std::string part; // the source part that plays on it
        int program = 0;  // General MIDI program 0..127
        bool drums = false;
        int volume = 100; // controller 7
        int pan = 64;     // controller 10, 0 left .. 127 right
        int reverb = 40;  // controller 91
        int chorus = 0;   // controller 93
    };
    struct Note {
        double beat = 0;
        double length = 1;
        int channel = 0; // index into `channels`; the MIDI channel is MidiChannel()
        int key = 60;
        int velocity = 90;
        bool glide = false; // slides from the channel's previous note (modules)
    };
    // A controller change: 1 modulation (vibrato), 11 expression (swells and
    // the level of a section).
    struct Control {
        double beat = 0;
        int channel = 0;
        int controller = 0;
        int value = 0;
    };
    double tempo = 90; // beats per minute
    int meter = 4;     // beats per bar
    double lengthBeats = 0;
    std::vector<Channel> channels;
    std::vector<Note> notes;
    std::vector<Control> controls; // sorted by time

    double SecondsPerBeat() const { return 60.0 / tempo; }
    // The MIDI channel of channel `index`: drums on 9, the others in order around it.
    int MidiChannel(int index) const;
};

// One MIDI message at a time in beats.
struct MidiEvent {
    double beat = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

// The channel set-up (program and controllers at beat 0), every controller
// change and every note on and off of one pass, sorted by time; at equal
// times offs come first, then controller changes, then ons.
std::vector<MidiEvent> ScoreEvents(const Score& score);

// A Standard MIDI File (format 1, 480 ticks a beat) of one pass of the score.
std::vector<uint8_t> EncodeMidiFile(const Score& score);

// A pitch such as "C4" (60), "F#5", "Bb3"; throws ContentError.
int ParsePitch(const std::string& text);

// Composes a song from its readable source (content/README.md, "Songs"):
// tempo, meter, parts with their General MIDI programs, sections of chords
// and melody lines, and the form that orders the sections. Throws
// ContentError naming the song, section and bar of a mistake.
Score ComposeScore(const Json& song);

} // namespace Tovo::Content
