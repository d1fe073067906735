// Marking a dictation chord by chord against the progression that was played.
//
// Points, per chord of the progression:
//   the degree (the numeral) right            1
//   the figure right (inversion, seventh or
//     ninth, and the added tone's digit)      ½
//   the marks right (all of г, м, н as shown) ½
// so 2 for a chord answered in full. Each part is marked on its own, so that a chord heard on
// the wrong degree but in the right inversion still earns the figure's half. A chord left out,
// or typed so that it cannot be read, earns nothing. Chords typed beyond the progression's end
// earn nothing and cost nothing; they are counted as surplus.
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

struct CChordMark {
    bool answered = false; // a readable symbol stands at this place of the answer
    bool degree = false;
    bool figure = false;
    bool marks = false;
    int halfPoints = 0;

    bool Right() const { return degree && figure && marks; }
    bool operator==(const CChordMark&) const = default;
};

struct CExerciseMark {
    std::vector<CChordMark> chords; // one per chord of the progression
    int surplus = 0;                // chords typed after the last one
    int halfPoints = 0;
    int maxHalfPoints = 0;

    int RightChords() const;
    // The share of the points earned, 0..1 (1 for an empty progression).
    double Score() const;
};

// The symbols of the progression, as the sequence box shows them.
std::vector<CDegreeSymbol> RightSymbols(const std::vector<CChord>& progression);

// Marks an answer against the right symbols, place by place.
CExerciseMark MarkAnswer(const std::vector<CDegreeSymbol>& right,
                         const std::vector<CAnswerChord>& answer);

// Points as a reader expects them: "9", "9½".
std::string FormatPoints(int halfPoints);

} // namespace varto
