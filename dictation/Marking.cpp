#include "dictation/Marking.h"

#include "output/Notation.h"

namespace varto {

int CExerciseMark::RightChords() const {
    int n = 0;
    for (const CChordMark& c : chords)
        n += c.Right() ? 1 : 0;
    return n;
}

double CExerciseMark::Score() const {
    return maxHalfPoints ? static_cast<double>(halfPoints) / maxHalfPoints : 1.0;
}

std::vector<CDegreeSymbol> RightSymbols(const std::vector<CChord>& progression) {
    std::vector<CDegreeSymbol> symbols;
    symbols.reserve(progression.size());
    for (const CChord& chord : progression)
        symbols.push_back(ParseSymbol(ChordSymbol(chord).Text()));
    return symbols;
}

CExerciseMark MarkAnswer(const std::vector<CDegreeSymbol>& right,
                         const std::vector<CAnswerChord>& answer) {
    CExerciseMark mark;
    mark.chords.resize(right.size());
    mark.maxHalfPoints = static_cast<int>(right.size()) * kChordHalfPoints;
    mark.surplus =
        answer.size() > right.size() ? static_cast<int>(answer.size() - right.size()) : 0;
    for (std::size_t i = 0; i < right.size() && i < answer.size(); ++i) {
        const CDegreeSymbol& r = right[i];
        const CDegreeSymbol& a = answer[i].symbol;
        CChordMark& m = mark.chords[i];
        if (!a.Readable() || !r.Readable())
            continue;
        m.answered = true;
        m.degree = a.degree == r.degree;
        m.figure = a.figure == r.figure && a.addedTone == r.addedTone;
        m.marks = a.marks == r.marks;
        m.halfPoints = (m.degree ? kDegreeHalfPoints : 0) + (m.figure ? kFigureHalfPoints : 0) +
                       (m.marks ? kMarksHalfPoints : 0);
        mark.halfPoints += m.halfPoints;
    }
    return mark;
}

std::string FormatPoints(int halfPoints) {
    if (halfPoints == 1)
        return "½";
    std::string out = std::to_string(halfPoints / 2);
    if (halfPoints % 2)
        out += "½";
    return out;
}

} // namespace varto
