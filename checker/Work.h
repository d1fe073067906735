// A student's work as the readers give it: the key and meter, and one vertical of four notes a
// beat, each with its bar and beat, and what the reading found on the way (ties, rests, a
// missing voice...).
#pragma once

#include "checker/Findings.h"
#include "checker/Recognition.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varto {

// The notes sounding at one onset, bass first.
struct CVertical {
    int beatIndex = 0; // beats from the start of the work (a pickup bar counts from its start)
    int bar = 1;       // 1-based, as the score numbers its bars
    int beat = 1;      // 1-based within the bar
    int count = 0;     // notes sounding; the four voices are known only when it is 4
    CReadNote notes[4];
    // Per voice: the note goes on from an earlier onset (tied or simply held), so the voice
    // keeps its note here.
    bool held[4] = {false, false, false, false};
    std::string symbol;   // the chord's symbol written under it (a lyric, a MIDI marker)
    bool fermata = false; // a phrase ends here: the next chord begins a new one
    // Per voice, in real music reduced to one chord a beat: the note the voice sounds last
    // within the beat, after its ornaments (-1: the vertical's own note). A voice that reaches
    // the next chord's note before the beat (an anticipation) holds it into the chord.
    int lastMidi[4] = {-1, -1, -1, -1};
    // Per voice, in real music reduced to one chord a beat: the note it sounds at the beat
    // itself, before any is read as a non-chord tone (-1: the vertical's own note).
    int struck[4] = {-1, -1, -1, -1};
    // ... and the notes it strikes within the beat after that one, in order (the first three;
    // -1 past them).
    std::int8_t within[4][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    // The lowest and the highest note sounding, however many (a line given alone, for the
    // solver to realise); midi -1 when none sounds.
    CReadNote lowest, highest;

    bool Complete() const { return count == 4; }
};

// A phrase ends between the two verticals: the first is under a fermata, the second not (a note
// held under its fermata over voices that move on is the phrase's last chord, still sounding).
inline bool PhraseBreak(const CVertical& before, const CVertical& after) {
    return before.fermata && !after.fermata;
}

// The strong beats where the score puts them: the first beat of a bar, and the third of a bar
// of four (which falls into two halves), whatever the chords' lengths and an upbeat.
inline bool StrongBeat(const CVertical& v, int beatsPerBar) {
    return v.beat == 1 || (beatsPerBar == 4 && v.beat == 3);
}

struct CReduction;

struct CReadWork {
    std::string source; // the file's name, or "--notes"
    // The key signature, the mode and the meter as the file gives them; unset when it does not.
    std::optional<int> fifths;
    std::optional<bool> minor;
    std::optional<int> beatsPerBar;
    // The voice the exercise gave, when the file says it (bit v: voice v; 0 none): a MusicXML
    // identification field `given` (bass, soprano or none), as Varto writes a realisation of a
    // given line, or a part named for the given voice ("Bass (given)", "Сопрано (задано)").
    std::optional<std::uint8_t> given;
    std::vector<CVertical> verticals;
    std::vector<CFinding> findings; // what the reading found, by vertical
    // Real music reduced to one chord a beat: the voices it was reduced from, to read its beats
    // again once the local keys are known (Reduction.h); none for one chord a beat.
    std::shared_ptr<const CReduction> reduction;
};

// What the user says on the command line, over what the file says.
struct CWorkSettings {
    std::optional<int> tonic;       // pitch class
    std::optional<bool> minor;      // mode
    std::optional<int> beatsPerBar; // meter
};

// Settles the key and the meter: the user's settings first, then the file's, else taken from
// the last chord (its bass as the tonic, its third for the mode) with a note saying so; and
// bars and beats again when the user's meter is not the file's.
CCheckKey SettleKeyAndMeter(CReadWork& work, const CWorkSettings& settings);

} // namespace varto
