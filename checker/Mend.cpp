#include "checker/Mend.h"

#include "checker/Report.h"
#include "generator/Realizer.h"
#include "output/Notation.h"
#include "output/Spelling.h"

#include <algorithm>
#include <tuple>

namespace varto {

namespace {

// The chords of the work as the rules read them: the degrees the voices sing are the chord's
// tones, as the checker judges them.
// The chords of the work as the rules read them: the degrees the voices sing are the chord's
// tones, as the checker judges them. A vertical that is no chord of the course stands in as the
// nearest chord of the topic (marked in `standIn`); false when a vertical is not four notes.
bool NamedChords(const CCheckResult& r, int topic, std::vector<CChord>& out,
                 std::vector<bool>& standIn) {
    out.clear();
    standIn.assign(r.chords.size(), false);
    for (std::size_t i = 0; i < r.chords.size(); ++i) {
        const CVertical& v = r.work.verticals[i];
        if (!v.Complete())
            return false;
        const ERecognition status = r.chords[i].status;
        if (status != ERecognition::kCourseChord && status != ERecognition::kFaultyChord) {
            int notes[4];
            for (int k = 0; k < 4; ++k)
                notes[k] = v.notes[k].midi;
            const std::vector<CChord> near = NearestVoicings(
                r.key.tonic, r.key.minor ? 1 : 0, topic, notes, 0, i + 1 == r.chords.size(), 1);
            if (near.empty())
                return false;
            out.push_back(near.front());
            standIn[i] = true;
            continue;
        }
        CChord c = r.chords[i].chord;
        for (int k = 0; k < 4; ++k)
            c.m_tones[k] = c.m_voiceDegree[k];
        out.push_back(c);
    }
    return !out.empty();
}

// The findings about one vertical's own notes, mended by voicing that vertical anew: no chord
// of the course, a chord built wrongly, the fifth doubled or left out.
bool IsChordFinding(ECheck check) {
    return check == ECheck::kNotACourseChord || check == ECheck::kFaultyChord ||
           check == ECheck::kDoubledFifth || check == ECheck::kIncompleteTriad;
}

// Two findings are the same when they are of one kind at the same chords and voices.
auto Place(const CFinding& f) {
    return std::make_tuple(f.check, f.first, f.second, f.voices);
}

CReadWork WithChords(const CReadWork& work, const std::vector<CChord>& chords,
                     const std::vector<CChord>& original, const std::vector<bool>& standIn) {
    CReadWork copy = work;
    for (std::size_t i = 0; i < chords.size() && i < copy.verticals.size(); ++i) {
        CVertical& v = copy.verticals[i];
        bool changed = false;
        for (int k = 0; k < 4; ++k)
            changed = changed || chords[i].GetNote(static_cast<std::int16_t>(k)) !=
                                     original[i].GetNote(static_cast<std::int16_t>(k));
        // A stand-in's notes are not the work's: a changed stand-in is written whole.
        const bool whole = changed && standIn[i];
        for (int k = 0; k < 4; ++k) {
            const int midi = chords[i].GetNote(static_cast<std::int16_t>(k));
            if (whole || midi != original[i].GetNote(static_cast<std::int16_t>(k))) {
                v.notes[k] = CReadNote{midi, -1, 0};
                v.held[k] = false;
            }
        }
        const CChord& a = chords[i];
        const CChord& b = original[i];
        if (!(a.m_root == b.m_root && a.m_size == b.m_size && a.m_inversion == b.m_inversion &&
              a.m_extra == b.m_extra))
            v.symbol.clear(); // the written symbol no longer names the chord
    }
    return copy;
}

// A vertical that is no chord of the course becomes the nearest voicing of a chord of the
// topic that the checker accepts there.
template <typename Judge>
CCorrection MendVertical(const CCheckResult& result, const CCheckOptions& options, int vertical,
                         std::uint8_t fixedVoices, const Judge& nothingNew) {
    CCorrection correction;
    const CVertical& v = result.work.verticals[static_cast<std::size_t>(vertical)];
    if (!v.Complete())
        return correction;
    int notes[4];
    for (int k = 0; k < 4; ++k)
        notes[k] = v.notes[k].midi;
    const bool last = vertical + 1 == static_cast<int>(result.work.verticals.size());
    constexpr std::size_t kTried = 64;
    // The nearest voicing of any chord, whether or not it is the chord the checker names (a
    // chord built wrongly may be one note away from another chord).
    const CRecognised& named = result.chords[static_cast<std::size_t>(vertical)];
    const bool meant =
        named.status == ERecognition::kCourseChord || named.status == ERecognition::kFaultyChord;
    const std::vector<CChord> near =
        NearestVoicings(result.key.tonic, result.key.minor ? 1 : 0,
                        options.topic >= 0 ? options.topic : 11, notes, fixedVoices, last, kTried);
    for (const CChord& c : near) {
        CChordChange change;
        change.vertical = vertical;
        change.chord = c;
        change.newSymbol = !meant || c.m_root != named.chord.m_root ||
                           c.m_inversion != named.chord.m_inversion ||
                           c.m_extra != named.chord.m_extra;
        for (int k = 0; k < 4; ++k)
            if (c.GetNote(static_cast<std::int16_t>(k)) != notes[k])
                change.notes.push_back(
                    CNoteChange{k, notes[k], c.GetNote(static_cast<std::int16_t>(k))});
        correction.chords = {change};
        if (nothingNew(CheckWork(CorrectedWork(result.work, correction), options))) {
            correction.found = true;
            return correction;
        }
    }
    correction.chords.clear();
    return correction;
}

} // namespace

bool IsMendable(const CFinding& finding) {
    const CCheckRow& row = CheckRow(finding.check);
    if (IsChordFinding(finding.check))
        return finding.first >= 0;
    return (row.rule != EVoiceRule::kNone && finding.second >= 0) ||
           (row.strict != EStrictRule::kNone && finding.first >= 0);
}

CCorrection MendFinding(const CCheckResult& result, const CCheckOptions& options, int finding,
                        std::uint8_t fixedVoices) {
    CCorrection correction;
    if (finding < 0 || finding >= static_cast<int>(result.findings.size()))
        return correction;
    const CFinding& target = result.findings[static_cast<std::size_t>(finding)];
    if (!IsMendable(target))
        return correction;
    // The checker judges each candidate again in the key and meter it settled on.
    CCheckOptions again = options;
    again.settings.tonic = result.key.tonic;
    again.settings.minor = result.key.minor;
    again.settings.beatsPerBar = result.beatsPerBar;
    // The finding is gone, and every other one was there before (as often).
    const auto count = [](const std::vector<CFinding>& findings, const CFinding& f) {
        return std::count_if(findings.begin(), findings.end(),
                             [&](const CFinding& g) { return Place(g) == Place(f); });
    };
    const auto nothingNew = [&](const CCheckResult& r) {
        for (const CFinding& f : r.findings) {
            // Remarks and notes are no faults: a correction may bring one back (the outer
            // voices' octave into a closing tonic that the correction restores).
            if (!IsError(CheckRow(f.check).severity) && Place(f) != Place(target))
                continue;
            if (Place(f) == Place(target) || count(r.findings, f) > count(result.findings, f))
                return false;
        }
        return true;
    };
    if (IsChordFinding(target.check))
        return MendVertical(result, again, target.first, fixedVoices, nothingNew);
    std::vector<CChord> chords;
    std::vector<bool> standIn;
    const int topic = options.topic >= 0 ? options.topic : 11;
    if (!NamedChords(result, topic, chords, standIn))
        return correction;
    // A finding at a vertical that is no chord of the course is mended by voicing it anew.
    for (const int at : {target.first, target.second})
        if (at >= 0 && at < static_cast<int>(standIn.size()) &&
            standIn[static_cast<std::size_t>(at)])
            return MendVertical(result, again, at, fixedVoices, nothingNew);
    const CCheckRow& row = CheckRow(target.check);
    CFault fault;
    fault.rule = row.rule;
    fault.strict = row.strict;
    fault.index = row.rule != EVoiceRule::kNone ? target.second : target.first;

    const auto judged = [&](const std::vector<CChord>& candidate) {
        return nothingNew(CheckWork(WithChords(result.work, candidate, chords, standIn), again));
    };

    CMendRequest request;
    request.chords = chords;
    request.mode = result.key.minor ? 1 : 0;
    request.meter = std::clamp(result.beatsPerBar - 2, 0, 2);
    request.topic = topic;
    request.strict = options.strict;
    request.fixedVoices = fixedVoices;
    request.accepts = judged;
    const CMend mend = MendFault(request, fault);
    if (!mend.found)
        return correction;
    correction.found = true;
    for (const int p : mend.changed) {
        const CChord& was = chords[static_cast<std::size_t>(p)];
        const CChord& now = mend.chords[static_cast<std::size_t>(p)];
        CChordChange change;
        change.vertical = p;
        change.chord = now;
        // The symbol as written decides: an incomplete triad completed is the same V.
        change.newSymbol = standIn[static_cast<std::size_t>(p)] ||
                           varto::ChordSymbol(was).Text() != varto::ChordSymbol(now).Text();
        for (int v = 0; v < 4; ++v) {
            // The notes as written (a stand-in's are not).
            const int from = result.work.verticals[static_cast<std::size_t>(p)].notes[v].midi;
            const int to = now.GetNote(static_cast<std::int16_t>(v));
            if (from != to)
                change.notes.push_back(CNoteChange{v, from, to});
        }
        correction.chords.push_back(std::move(change));
    }
    return correction;
}

CKeptVoices KeptVoices(const CCheckResult& result) {
    CKeptVoices keep;
    keep.fixed = result.given;
    if (!result.givenSaid)
        keep.kept = 0x09;
    return keep;
}

CCorrection MendFinding(const CCheckResult& result, const CCheckOptions& options, int finding,
                        CKeptVoices keep) {
    CCorrection free = MendFinding(result, options, finding, keep.fixed);
    const std::uint8_t keeping = keep.fixed | keep.kept;
    if (!free.found || keeping == keep.fixed || keeping == 0x0F)
        return free;
    // The kept voices stay where the others mend as nearly: as few notes changed, and every
    // chord's symbol kept.
    const auto notes = [](const CCorrection& c) {
        std::size_t n = 0;
        for (const CChordChange& change : c.chords)
            n += change.notes.size();
        return n;
    };
    const auto newSymbol = [](const CCorrection& c) {
        return std::any_of(c.chords.begin(), c.chords.end(),
                           [](const CChordChange& change) { return change.newSymbol; });
    };
    bool touches = false;
    for (const CChordChange& change : free.chords)
        for (const CNoteChange& n : change.notes)
            touches = touches || (keeping & (1u << n.voice));
    if (!touches)
        return free;
    CCorrection kept = MendFinding(result, options, finding, keeping);
    if (kept.found && notes(kept) <= notes(free) && !newSymbol(kept))
        return kept;
    return free;
}

CReadWork CorrectedWork(const CReadWork& work, const CCorrection& correction) {
    CReadWork copy = work;
    for (const CChordChange& change : correction.chords) {
        if (change.vertical < 0 || change.vertical >= static_cast<int>(copy.verticals.size()))
            continue;
        CVertical& v = copy.verticals[static_cast<std::size_t>(change.vertical)];
        for (const CNoteChange& n : change.notes) {
            v.notes[n.voice] = CReadNote{n.to, -1, 0};
            v.held[n.voice] = false;
        }
        if (change.newSymbol)
            v.symbol.clear();
    }
    return copy;
}

namespace {

int Errors(const CCheckResult& r) {
    int n = 0;
    for (const CFinding& f : r.findings)
        n += IsError(CheckRow(f.check).severity);
    return n;
}

} // namespace

CMendedWork MendAll(const CCheckResult& result, const CCheckOptions& options,
                    std::uint8_t fixedVoices, int rounds) {
    return MendAll(result, options, CKeptVoices{fixedVoices, 0}, rounds);
}

CMendedWork MendAll(const CCheckResult& result, const CCheckOptions& options, CKeptVoices keep,
                    int rounds) {
    CMendedWork out;
    out.result = result;
    for (int round = 0; round < rounds && Errors(out.result) > 0; ++round) {
        const CCheckResult& r = out.result;
        // A vertical that is no chord of the course first: the rules judge named chords.
        bool unnamed = false;
        for (const CFinding& f : r.findings)
            unnamed = unnamed || (f.check == ECheck::kNotACourseChord && f.first >= 0);
        int bestErrors = Errors(r);
        CCorrection best;
        CCheckResult bestResult;
        for (std::size_t i = 0; i < r.findings.size(); ++i) {
            const CFinding& f = r.findings[i];
            if (!IsMendable(f) || (unnamed && f.check != ECheck::kNotACourseChord))
                continue;
            CCorrection c = MendFinding(r, options, static_cast<int>(i), keep);
            if (!c.found)
                continue;
            CCheckResult after = CheckWork(CorrectedWork(r.work, c), options);
            if (Errors(after) < bestErrors || !best.found) {
                bestErrors = Errors(after);
                best = std::move(c);
                bestResult = std::move(after);
                if (bestErrors == 0)
                    break;
            }
        }
        if (!best.found)
            break;
        out.corrections.push_back(std::move(best));
        out.before.push_back(std::move(out.result));
        out.result = std::move(bestResult);
    }
    return out;
}

std::string CorrectionText(const CCheckResult& r, const CCorrection& c, ECheckLanguage l) {
    const bool ru = l == ECheckLanguage::kRussian;
    if (!c.found)
        return ru ? "исправление не найдено" : "no correction found";
    std::string s;
    for (const CChordChange& change : c.chords) {
        if (!s.empty())
            s += "; ";
        s += (ru ? "аккорд " : "chord ") + std::to_string(change.vertical + 1);
        if (change.newSymbol)
            s += ", " + ChordSymbol(r, change.vertical, l) + " → " +
                 varto::ChordSymbol(change.chord).Text();
        s += ":";
        bool first = true;
        for (const CNoteChange& n : change.notes) {
            s += first ? " " : ", ";
            first = false;
            s += std::string(VoiceName(n.voice, l)) + " " +
                 VerticalNoteName(r, change.vertical, n.voice) + " → " +
                 NoteName(SpellVoice(change.chord, n.voice));
        }
    }
    return s;
}

} // namespace varto
