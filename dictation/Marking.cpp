#include "dictation/Marking.h"

#include "output/Notation.h"

#include <algorithm>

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

CChordMark MarkChord(const CDegreeSymbol& right, const CDegreeSymbol& heard) {
    CChordMark m;
    if (!heard.Readable() || !right.Readable())
        return m;
    m.answered = true;
    m.degree = heard.degree == right.degree;
    if (!m.degree)
        return m;
    m.figure = heard.figure == right.figure && heard.addedTone == right.addedTone;
    m.marks = heard.marks == right.marks;
    m.halfPoints =
        kDegreeHalfPoints + (m.figure ? kFigureHalfPoints : 0) + (m.marks ? kMarksHalfPoints : 0);
    return m;
}

CExerciseMark MarkAnswer(const std::vector<CDegreeSymbol>& right,
                         const std::vector<CAnswerChord>& answer) {
    const std::size_t n = right.size(), m = answer.size();
    CExerciseMark mark;
    mark.chords.resize(n);
    mark.maxHalfPoints = static_cast<int>(n) * kChordHalfPoints;

    // cost[i][j]: the least points lost lining up the right chords from i on with the typed
    // ones from j on. A chord left out or one too many costs a whole chord's points, so that a
    // pair of wrong chords is never read as one left out and one extra.
    constexpr int kGap = kChordHalfPoints;
    std::vector<CChordMark> pair(n * m);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j)
            pair[i * m + j] = MarkChord(right[i], answer[j].symbol);
    auto lost = [&](std::size_t i, std::size_t j) {
        return kChordHalfPoints - pair[i * m + j].halfPoints;
    };
    std::vector<int> cost((n + 1) * (m + 1));
    auto at = [&](std::size_t i, std::size_t j) -> int& { return cost[i * (m + 1) + j]; };
    for (std::size_t i = n + 1; i-- > 0;)
        for (std::size_t j = m + 1; j-- > 0;) {
            if (i == n || j == m) {
                at(i, j) = static_cast<int>((n - i) + (m - j)) * kGap;
                continue;
            }
            at(i, j) =
                std::min({at(i + 1, j + 1) + lost(i, j), at(i + 1, j) + kGap, at(i, j + 1) + kGap});
        }

    // Forward from the start, pairing chord with chord wherever that is as cheap as a gap, so
    // that of a chord typed twice the first is the one that answers.
    std::vector<CAlignedChord> steps;
    std::size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && at(i, j) == at(i + 1, j + 1) + lost(i, j)) {
            steps.push_back({static_cast<int>(i), static_cast<int>(j)});
            ++i;
            ++j;
        } else if (i < n && (j == m || at(i, j) == at(i + 1, j) + kGap)) {
            steps.push_back({static_cast<int>(i), -1});
            ++i;
        } else {
            steps.push_back({-1, static_cast<int>(j)});
            ++j;
        }
    }

    int earned = 0;
    for (const CAlignedChord& s : steps) {
        if (s.right < 0) {
            ++mark.extra;
        } else if (s.answer < 0) {
            ++mark.missing;
        } else {
            CChordMark& c = mark.chords[static_cast<std::size_t>(s.right)];
            c = pair[static_cast<std::size_t>(s.right) * m + static_cast<std::size_t>(s.answer)];
            c.answer = s.answer;
            earned += c.halfPoints;
        }
    }
    mark.alignment = std::move(steps);
    mark.halfPoints = std::max(0, earned - mark.extra * kExtraChordHalfPoints);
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
