// The two music pieces, in A minor at 128 beats per minute: a main theme of
// 17 bars (intro, theme, bridge and a final chord), played once, and an
// 8-bar loop theme that follows it and repeats without a seam.

#include <string>
#include <vector>

#include "Audio.h"
#include "Sequencer.h"

namespace assetgen {
namespace {

// At 128 beats per minute a beat lasts 0.46875 s and a four-beat bar lasts 1.875 s, so the 8-bar
// loop is exactly 15 s long.
constexpr double kBpm = 128.0;

struct Chord {
    int root;  // note number in the bass octave
    bool minor;
};

// Only the first character is read as the root, placed in octave 2, so "Am" gives A2 (45) and "F"
// gives F2 (41). The chord is minor when the name is longer than one character and ends in 'm'.
Chord chordOf(const std::string& name) {
    int root = parseNoteName(name.substr(0, 1) + "2");
    bool minor = name.size() > 1 && name.back() == 'm';
    return {root, minor};
}

// Driving eighth-note bass on the chord root, with an octave and a fifth.
void addBassBar(Track& bass, const Song& song, int bar, const Chord& c) {
    // Semitone offsets for each eighth: 0 is the root, 12 its octave and 7 its fifth.
    static const int kSteps[8] = {0, 0, 12, 0, 0, 12, 7, 12};
    for (int s = 0; s < 8; ++s) {
        float vel = s % 2 == 0 ? 1.0f : 0.8f;
        // Each note lasts 0.42 beat, so it ends before the next eighth begins; the on-beat eighths
        // are louder.
        addNote(bass, song, bar * 4 + s * 0.5, 0.42, c.root + kSteps[s], vel);
    }
}

// Sixteenth-note arpeggio up and down the chord, two octaves up.
void addArpBar(Track& arp, const Song& song, int bar, const Chord& c) {
    int third = c.minor ? 3 : 4;
    // Step s plays tones[s % 8], so the up-and-down figure runs twice per bar. For Am (root 45)
    // the pitches are 69, 72, 76, 81, 88, 81, 76, 72.
    const int tones[8] = {0, third, 7, 12, 7 + 12, 12, 7, third};
    for (int s = 0; s < 16; ++s) {
        float vel = s % 4 == 0 ? 1.0f : 0.7f;
        addNote(arp, song, bar * 4 + s * 0.25, 0.2, c.root + 24 + tones[s % 8], vel);
    }
}

// Adds root, third and fifth two octaves above the bass root. For Am, 45 + 24, 45 + 27 and 45 + 31
// give 69, 72 and 76, held for 3.9 of the bar's 4 beats.
void addPadBar(Track& pad, const Song& song, int bar, const Chord& c) {
    int third = c.minor ? 3 : 4;
    for (int interval : {12, 12 + third, 19}) {
        addNote(pad, song, bar * 4, 3.9, c.root + 12 + interval, 1.0f);
    }
}

// Each Track is set up as voice, gain, pan and echo level; only the lead gets echo.
struct Band {
    Track bass{bassVoice, 0.42f, 0.0f, 0.0f, {}};
    Track lead{leadVoice, 0.22f, -0.25f, 0.35f, {}};
    Track arp{pluckVoice, 0.26f, 0.45f, 0.0f, {}};
    Track pad{padVoice, 0.07f, -0.4f, 0.0f, {}};
    Track kick{kickVoice, 0.75f, 0.0f, 0.0f, {}};
    Track snare{snareVoice, 0.42f, 0.05f, 0.0f, {}};
    Track hat{hatVoice, 0.16f, 0.35f, 0.0f, {}};

    // Chord i fills bar firstBar + i. The bass always plays; the arpeggio and pad play only when
    // asked.
    void harmony(const Song& song, int firstBar, const std::vector<std::string>& chords,
                 bool withArp, bool withPad) {
        for (size_t i = 0; i < chords.size(); ++i) {
            Chord c = chordOf(chords[i]);
            int bar = firstBar + static_cast<int>(i);
            addBassBar(bass, song, bar, c);
            if (withArp) {
                addArpBar(arp, song, bar, c);
            }
            if (withPad) {
                addPadBar(pad, song, bar, c);
            }
        }
    }

    // This order sets each track's index, which renderSong uses to seed every note's randomness,
    // so reordering changes the plucks, snares and hats.
    void finish(Song& song) { song.tracks = {bass, lead, arp, pad, kick, snare, hat}; }
};

std::vector<std::string> repeat(const std::string& bar, int times) {
    return std::vector<std::string>(static_cast<size_t>(times), bar);
}

void addMainDrums(Band& band, const Song& song) {
    // Intro: sparse kick and hats, a snare pickup into the theme.
    addDrums(band.kick, song, 0, repeat("x.......x.x.....", 4));
    addDrums(band.hat, song, 0, repeat("..x...x...x...x.", 4));
    addDrums(band.snare, song, 3, {"....x.......x.xx"});
    // Theme and bridge: four on the floor, backbeat, eighth hats.
    addDrums(band.kick, song, 4, repeat("x...x...x...x...", 12));
    addDrums(band.hat, song, 4, repeat("x.x.x.x.x.x.x.xo", 12));
    std::vector<std::string> snare = repeat("....x.......x...", 12);
    // These are fills. Index 7 is bar 11, the last bar of the theme, and index 11 is bar 15, the
    // last bar of the bridge before the final hit.
    snare[7] = "....x.......x.xx";
    snare[11] = "....x...x.x.xxxx";
    addDrums(band.snare, song, 4, snare);
    // Final hit.
    addDrums(band.kick, song, 16, {"x..............."});
    addDrums(band.hat, song, 16, {"o..............."});
}

}  // namespace

Sound makeMainTheme() {
    Song song;
    song.bpm = kBpm;
    // Bars 0 to 15 hold the intro, theme and bridge; bar 16 holds the final chord, with 1.5 s more
    // for it to ring out.
    song.bars = 17;
    song.tailSeconds = 1.5;
    Band band;
    band.harmony(song, 0, {"Am", "Am", "F", "G"}, true, false);
    band.harmony(song, 4, {"Am", "F", "C", "G", "Am", "F", "G", "E"}, true, true);
    band.harmony(song, 12, {"F", "G", "Am", "E"}, false, true);
    addNote(band.bass, song, 16 * 4, 3.0, parseNoteName("A2"), 1.0f);
    addPadBar(band.pad, song, 16, chordOf("Am"));
    // The pickup is four rests, then four eighths in the second half of bar 3.
    addMelody(band.lead, song, 3, {"- - - - E5 D5 C5 B4"});
    addMelody(
        band.lead, song, 4,
        {"E5 . A4 . C5 D5 E5 .", "F5 . E5 . C5 . A4 .", "G4 . C5 . E5 . G5 .", "F5 . E5 . D5 . . .",
         "E5 . A4 . C5 D5 E5 .", "F5 . A5 . G5 F5 E5 .", "D5 . G5 . F5 E5 D5 .",
         "E5 . . . G#4 . B4 .", "C5 . A4 . C5 . F5 .", "D5 . B4 . D5 . G5 .", "E5 . C5 . A4 . E5 .",
         "G#5 . . . B5 . E5 .", "A5 . . . . . . ."});
    addMainDrums(band, song);
    band.finish(song);
    Sound sound = renderSong(song);
    normalize(sound, 0.89f * kMixLevel);
    return sound;
}

Sound makeLoopTheme() {
    Song song;
    song.bpm = kBpm;
    song.bars = 8;
    // With loop set there is no tail, and sound that runs past bar 8 folds back onto bar 0.
    song.loop = true;
    Band band;
    band.harmony(song, 0, {"Am", "F", "Dm", "E", "Am", "F", "G", "E"}, true, true);
    // The last bar ends on two rests, so the held E5 stops before the loop point.
    addMelody(
        band.lead, song, 0,
        {"A4 . C5 . E5 . A5 .", "G5 . F5 . E5 . C5 .", "D5 . F5 . A5 . F5 .", "E5 . . . B4 . G#4 .",
         "A4 . E5 . A5 . G5 .", "F5 . E5 . F5 . A5 .", "G5 . F5 . E5 . D5 .", "E5 . . . . . - -"},
        0.9f);
    addDrums(band.kick, song, 0, repeat("x.....x...x.....", 8));
    addDrums(band.hat, song, 0, repeat("x.xxx.xxx.xxx.xo", 8));
    std::vector<std::string> snare = repeat("....x.......x...", 8);
    snare[7] = "....x.......x.xx";
    addDrums(band.snare, song, 0, snare);
    band.finish(song);
    Sound sound = renderSong(song);
    normalize(sound, 0.89f * kMixLevel);
    return sound;
}

}  // namespace assetgen
