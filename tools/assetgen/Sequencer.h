#pragma once
// A small step sequencer. Parts are written bar by bar as text:
//   melodies: one token per step, a note ("A4", "C#5", "Bb3"), "." holds the
//             previous note one step longer, "-" is a rest;
//   drums:    one character per sixteenth, 'x' a hit, 'o' an accented or open
//             hit, '.' nothing.

#include <string>
#include <vector>

#include "Audio.h"
#include "Synth.h"

namespace assetgen {

struct NoteEvent {
    double start;   // seconds
    double length;  // seconds the note is held
    float hz;
    float velocity;
};

struct Track {
    Instrument voice;
    float gain = 1.0f;
    float pan = 0.0f;   // -1 left .. 1 right
    float echo = 0.0f;  // level of a dotted-eighth ping-pong echo
    std::vector<NoteEvent> notes;
};

struct Song {
    double bpm = 120.0;
    int bars = 8;
    // A loop is exactly `bars` long: sound that rings past the end is folded
    // back onto the start, so the seam is as smooth as any bar line.
    bool loop = false;
    double tailSeconds = 0.0;  // extra ring-out after the last bar (not looped)
    std::vector<Track> tracks;

    double barSeconds() const { return 240.0 / bpm; }
};

// Note number of a name like "A4" (69) or "C#5"; -1 when it is not a note.
int parseNoteName(const std::string& token);

// Appends the notes of `bars` (starting at bar index `firstBar`) to `track`.
void addMelody(Track& track, const Song& song, int firstBar, const std::vector<std::string>& bars,
               float velocity = 1.0f);
void addDrums(Track& track, const Song& song, int firstBar, const std::vector<std::string>& bars);
void addNote(Track& track, const Song& song, double startBeat, double lengthBeats, int midi,
             float velocity);

Sound renderSong(const Song& song);

}  // namespace assetgen
