// Marking a dictation chord by chord against the progression that was played.
//
// The answer is first lined up with the progression: an edit distance over chords, where a
// chord answered costs the points it loses against the chord it stands for, a chord left out
// costs a chord's points and a chord typed that stands for none costs as much. So a chord left
// out, or one too many, anywhere in the answer, costs only itself: the chords after it are still
// marked against the ones they answer. Of two lineups that cost the same, the one that pairs
// chord with chord is taken (a swapped pair reads as two wrong chords, not as one left out and
// one too many).
//
// Points, per chord of the progression:
//   the degree (the numeral) right            1
//   and then, only where the degree is right:
//   the figure right (inversion, seventh or
//     ninth, and the added tone's digit)      ½
//   the marks right (all of г, м, н as shown) ½
// so 2 for a chord answered in full. A chord heard on the wrong degree earns nothing, whatever
// its figure. A chord left out earns nothing; a chord typed that answers no chord of the
// progression (an extra chord) takes off ½ point, the total never falling below 0.
#pragma once

#include "dictation/Answer.h"
#include "model/Chord.h"

#include <string>
#include <vector>

namespace varto {

// Points are counted in halves, so that sums stay exact.
inline constexpr int kDegreeHalfPoints = 2;
inline constexpr int kFigureHalfPoints = 1;
inline constexpr int kMarksHalfPoints = 1;
inline constexpr int kChordHalfPoints = kDegreeHalfPoints + kFigureHalfPoints + kMarksHalfPoints;
inline constexpr int kExtraChordHalfPoints = 1; // taken off for each extra chord

struct CChordMark {
    int answer = -1;       // the chord of the answer that answers this one; -1 when left out
    bool answered = false; // that chord is a readable symbol
    bool degree = false;
    bool figure = false; // counted only where the degree is right
    bool marks = false;  // counted only where the degree is right
    int halfPoints = 0;

    bool Right() const { return degree && figure && marks; }
    bool operator==(const CChordMark&) const = default;
};

// One step of the lineup, in the order of both texts: a chord of the progression and the chord
// of the answer that answers it, or one of the two alone (-1 for the other): a chord left out
// (answer -1) or an extra chord (right -1).
struct CAlignedChord {
    int right = -1;
    int answer = -1;
    bool operator==(const CAlignedChord&) const = default;
};

struct CExerciseMark {
    std::vector<CChordMark> chords;       // one per chord of the progression
    std::vector<CAlignedChord> alignment; // the lineup, in order
    int extra = 0;                        // chords of the answer that answer none
    int missing = 0;                      // chords of the progression left out
    int halfPoints = 0;
    int maxHalfPoints = 0;

    int RightChords() const;
    // The share of the points earned, 0..1 (1 for an empty progression).
    double Score() const;
};

// The symbols of the progression, as the sequence box shows them.
std::vector<CDegreeSymbol> RightSymbols(const std::vector<CChord>& progression);

// The marks of one chord answered as `heard` (degree, then figure and marks where it is right).
CChordMark MarkChord(const CDegreeSymbol& right, const CDegreeSymbol& heard);

// Lines the answer up with the right symbols and marks each chord against the one it answers.
CExerciseMark MarkAnswer(const std::vector<CDegreeSymbol>& right,
                         const std::vector<CAnswerChord>& answer);

// Points as a reader expects them: "9", "9½".
std::string FormatPoints(int halfPoints);

} // namespace varto
