// The solver: four-part realisations of a given line, and the nearest correction of a chord.
//
// A line gives something at each position: the bass's note (with or without a figure), the
// soprano's note, or the chord's symbol. The solver knows the chords the topic admits in the key
// and, for each, every voicing within the choir's ranges that the chord rules accept; at each
// position it keeps the voicings that fit what is given. It then searches all of them at once,
// position by position (a Viterbi search): for every voicing at a position it keeps the few
// cheapest ways of reaching it that no rule of the chosen style refuses, so the search is linear
// in the length of the line and ends on every input. The cheapest way into the last position is
// the realisation; the next cheapest are the other solutions.
//
// The cost of a realisation is a sum of named costs (ECost), each a count of something a teacher
// marks as rough: semitones moved, leaps, common tones not held, doubled thirds, ... The rules
// are hard refusals: the rulebook of four-part writing always, the strict style's rules when the
// strict style is chosen (StrictRules.h).
#pragma once

#include "generator/StrictRules.h"
#include "generator/VoiceLeading.h"
#include "model/Chord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varto {

// The mode marks of a symbol, as bits: the lowered sixth in major, the raised sixth and the
// natural (unraised) seventh in minor.
inline constexpr std::uint8_t kRealizeLoweredSixth = 1;
inline constexpr std::uint8_t kRealizeRaisedSixth = 2;
inline constexpr std::uint8_t kRealizeNaturalSeventh = 4;

// The marks a voiced chord shows: an altered sixth or an unraised seventh that a voice sings.
std::uint8_t ChordMarks(const CChord& c);

// What is given at one position. Every field left at its default leaves that choice free.
struct CGivenChord {
    std::array<int, 4> note = {-1, -1, -1, -1}; // MIDI note of a voice (0 bass .. 3 soprano)
    int root = -1;                              // degree of the root, 0..6
    int size = -1;                              // 3 triad, 4 seventh chord, 5 ninth chord
    int inversion = -1;                         // 0 root .. 3 seventh in the bass
    int extra = -2;                             // -2 any, -1 no added tone, 3 or 5
    int marks = -1;                             // -1 any, else the exact kRealize... bits
    // A figured bass's accidentals: the pitch class that the tone `steps` scale steps above the
    // bass must have (index 0..6; -1 free).
    std::array<int, 7> pitchAbove = {-1, -1, -1, -1, -1, -1, -1};
};

struct CRealizeRequest {
    int key = 0;    // tonic pitch class
    int mode = 0;   // 0 dur, 1 moll
    int meter = 0;  // 0 2/4, 1 3/4, 2 4/4
    int topic = 11; // topic index 0..11: only the chords it admits
    bool strict = true;
    int solutions = 1; // how many of the cheapest realisations to give, 1..
    std::vector<CGivenChord> given;
};

// The named costs, in the order docs/realize.md lists them.
enum class ECost : std::uint8_t {
    kMotion,       // semitones moved by tenor, alto and soprano
    kLeaps,        // 3 for each semitone that an upper voice moves beyond a major third
    kBassLeap,     // each semitone that the bass moves beyond a fifth
    kCommonTones,  // 3 for each tone common to two chords that no voice holds
    kDoubledThird, // a triad that doubles its third (but II6 and VII6, which double the bass)
    kUnison,       // two upper voices on one note
    kRange,      // each semitone that a voice lies more than a major third from its range's middle
    kRepeat,     // the same chord again
    kColour,     // a chord less plain than the principal ones: II, VI, VII, III, a secondary
                 // seventh, altered, ninth
    kIncomplete, // a triad without its fifth (not the closing tonic), V7 without its fifth, V
                 // without its leading tone
    kDoubledFifth,  // a triad in root position that doubles its fifth rather than its root
    kResolution,    // an inverted V or V7, or VII, going on elsewhere than to the tonic
    kHiddenLicence, // the outer voices into a fifth or an octave in similar motion, the soprano
                    // by step (the strict style's licence)
    kCount
};
inline constexpr int kCostCount = static_cast<int>(ECost::kCount);
const char* CostName(ECost cost); // "voice motion", "leaps", ...
const char* CostId(ECost cost);   // for JSON: "motion", "leaps", ...

struct CRealizeCost {
    int total = 0;
    std::array<int, kCostCount> parts{};
};

// The cost of a progression as the solver counts it (the composer's progressions too).
CRealizeCost CostOf(const CChord* chords, int count);
inline CRealizeCost CostOf(const std::vector<CChord>& chords) {
    return CostOf(chords.data(), static_cast<int>(chords.size()));
}

// The solver's quick screen of a succession (`c` after `before`, on the strong beat or not, the
// last chord or not, mode 0 major or 1 minor, in the strict style or the rulebook's): true only
// where the rules of that style refuse it, and wherever the rulebook does (and, but into the
// last chord, the strict rules of two chords). For the tests.
bool QuicklyRefused(const CChord& before, const CChord& c, bool strongBeat, bool last, int mode,
                    bool strict);

struct CRealization {
    std::vector<CChord> chords;
    CRealizeCost cost;
};

// Why there is no realisation: where every choice fails, and what stands in the way.
enum class ERealizeFailure : std::uint8_t {
    kNone,
    kEmptyLine,  // nothing given
    kNoChord,    // no chord the topic admits fits what is given here
    kNoVoicing,  // chords fit, but no voicing of them keeps the ranges and the chord rules
    kNoWayOn,    // voicings fit, but none can follow any way of reaching the position before
    kNotOpening, // (the first position) none can open the progression
};

struct CRealizeFailure {
    ERealizeFailure kind = ERealizeFailure::kNone;
    int position = -1;                       // the chord at which every choice fails, 0-based
    std::vector<CChord> tried;               // the chords (one voicing each) that were tried there
    EVoiceRule rule = EVoiceRule::kNone;     // the refusal met most often, when a rulebook rule
    EStrictRule strict = EStrictRule::kNone; // or a strict rule
};

struct CRealizeResult {
    std::vector<CRealization> solutions; // the cheapest first; empty when there is none
    CRealizeFailure failure;
    long checks = 0; // successions that reached a verdict (the screen's or the rules'), for the
                     // benchmarks
};

CRealizeResult Realize(const CRealizeRequest& request);

// ---- Mending ---------------------------------------------------------------------------------

// A fault at a place of a progression: a rule of the rulebook found at chord `index` (the second
// chord of the succession), or a strict rule found at chord `index`.
struct CFault {
    EVoiceRule rule = EVoiceRule::kNone;
    EStrictRule strict = EStrictRule::kNone;
    int index = -1;
    bool operator==(const CFault&) const = default;
};

// Every fault of the progression by the rules of the style, position by position.
std::vector<CFault> FindFaults(const CChord* chords, int count, int mode, int meter, bool strict);

struct CMendRequest {
    std::vector<CChord> chords; // the progression as written
    int mode = 0, meter = 0, topic = 11;
    bool strict = true;
    std::uint8_t fixedVoices = 0; // bit v: voice v was given and never changes
    // The judge of what a correction brings that is new (a checker that reads the notes anew,
    // with rules of its own); empty: the rules of the style, around the chords changed.
    std::function<bool(const std::vector<CChord>&)> accepts;
};

struct CMend {
    bool found = false;
    std::vector<CChord> chords; // the corrected progression
    std::vector<int> changed;   // the positions whose chord changed
    int notesChanged = 0;
    int semitonesMoved = 0;
};

// The nearest correction of the fault: one chord, or the two chords it lies between, voiced
// anew with the fewest notes changed, then on its own degree rather than another, then as its
// own kind of chord rather than another size (V as V7), then with the smallest moves (then
// keeping its own inversion), such that the fault is gone and no other appears.
CMend MendFault(const CMendRequest& request, const CFault& fault);

// The voicings of every harmony the topic admits in the key that keep the notes of
// `fixedVoices`, the nearest to `notes` (bass first) first: fewest notes changed, then the
// smallest moves; at most `count`. For a vertical that is no chord of the course.
// With `intended` (a chord whose symbol the notes were meant to be), its own voicings first.
std::vector<CChord> NearestVoicings(int key, int mode, int topic, const int (&notes)[4],
                                    std::uint8_t fixedVoices, bool last, std::size_t count,
                                    const CChord* intended = nullptr);

} // namespace varto
