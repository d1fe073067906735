#include "checker/Timeline.h"

#include "checker/Readers.h"

#include <algorithm>
#include <cstdlib>

namespace varto {

namespace {

struct CLineAtOnset {
    std::vector<CReadNote> notes; // highest first
    bool held = false;            // its note goes on from before
    bool tied = false;            // ... by a tie
    bool rest = false;            // a rest stands here
    bool fermata = false;         // a note of it bears a fermata
};

} // namespace

bool TimelineWithinLimits(const CTimeline& t, const char* lineWord, std::string& error) {
    const auto tooLarge = [&](const std::string& what, std::int64_t limit) {
        error = "too large to check: " + what + " (at most " + std::to_string(limit) + ")";
        return false;
    };
    if (t.lines > kMaxWorkLines)
        return tooLarge(std::to_string(t.lines) + " " + lineWord, kMaxWorkLines);
    if (t.notes.size() + t.rests.size() > kMaxWorkNotes)
        return tooLarge(std::to_string(t.notes.size() + t.rests.size()) + " notes and rests",
                        std::int64_t(kMaxWorkNotes));
    std::int64_t last = 0;
    for (const CTimedNote& n : t.notes)
        last = std::max(last, n.end);
    const std::int64_t beats = last / std::max<std::int64_t>(t.ticksPerBeat, 1);
    if (beats > kMaxWorkBeats)
        return tooLarge(std::to_string(beats) + " beats", kMaxWorkBeats);
    return true;
}

void AssembleVerticals(CTimeline& t, CReadWork& work) {
    std::stable_sort(t.notes.begin(), t.notes.end(),
                     [](const CTimedNote& a, const CTimedNote& b) { return a.start < b.start; });
    const std::int64_t beat = std::max<std::int64_t>(t.ticksPerBeat, 1);
    const int beatsPerBar = std::max(t.beatsPerBar, 1);

    // The onsets: where some line starts a note afresh, close onsets taken together.
    std::vector<std::int64_t> onsets;
    for (const CTimedNote& n : t.notes)
        if (!n.tiedFromBefore && (onsets.empty() || n.start > onsets.back() + t.tolerance))
            onsets.push_back(n.start);

    // Each line's notes and rests in order of their start, so that an onset finds what a line
    // does there by a search rather than by a walk over the whole work.
    std::vector<std::vector<std::size_t>> lineNotes(std::size_t(std::max(t.lines, 0)));
    for (std::size_t k = 0; k < t.notes.size(); ++k)
        if (t.notes[k].line >= 0 && t.notes[k].line < t.lines)
            lineNotes[std::size_t(t.notes[k].line)].push_back(k);
    std::stable_sort(t.rests.begin(), t.rests.end(),
                     [](const CTimedRest& a, const CTimedRest& b) { return a.start < b.start; });
    std::vector<std::vector<std::size_t>> lineRests(lineNotes.size());
    for (std::size_t k = 0; k < t.rests.size(); ++k)
        if (t.rests[k].line >= 0 && t.rests[k].line < t.lines)
            lineRests[std::size_t(t.rests[k].line)].push_back(k);

    // What each line does at an onset: the notes it starts there, or the note it holds from
    // the onset before (its last group of notes, still sounding), or a rest. Worked out afresh
    // for each onset into one row, so that memory stays with the notes, not with onsets times
    // lines.
    std::vector<CLineAtOnset> row(lineNotes.size());
    const auto lineAt = [&](std::size_t o) {
        const std::int64_t from = onsets[o], to = from + t.tolerance;
        bool oneNote = true;
        for (std::size_t l = 0; l < lineNotes.size(); ++l) {
            const std::vector<std::size_t>& idx = lineNotes[l];
            CLineAtOnset& line = row[l];
            line.notes.clear();
            line.held = line.tied = line.rest = line.fermata = false;
            const auto startOf = [&](std::size_t i) { return t.notes[idx[i]].start; };
            std::size_t lo = 0, hi = idx.size();
            while (lo < hi) { // the first note starting at or after `from`
                const std::size_t mid = (lo + hi) / 2;
                if (startOf(mid) < from)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            for (std::size_t i = lo; i < idx.size() && startOf(i) <= to; ++i) {
                const CTimedNote& n = t.notes[idx[i]];
                if (n.tiedFromBefore) {
                    line.held = true;
                    line.tied = true;
                }
                line.notes.push_back(n.note);
                line.fermata = line.fermata || n.fermata;
            }
            if (lo > 0) {
                // A group of more notes than a work has lines is no chord of voices anyway:
                // looking at that many of it says all there is (an extra voice), and keeps a
                // cluster held under many onsets from being walked at each of them.
                const std::int64_t group = startOf(lo - 1);
                const std::size_t first = lo - std::min(lo, std::size_t(kMaxWorkLines) + 1);
                for (std::size_t i = lo; i-- > first && startOf(i) == group;) {
                    const CTimedNote& n = t.notes[idx[i]];
                    if (n.end > to) {
                        line.held = true;
                        line.fermata = line.fermata || n.fermata;
                        line.notes.push_back(n.note);
                    }
                }
            }
            const std::vector<std::size_t>& rests = lineRests[l];
            std::size_t r = 0, rhi = rests.size();
            while (r < rhi) { // the first rest starting after `from`
                const std::size_t mid = (r + rhi) / 2;
                if (t.rests[rests[mid]].start <= from)
                    r = mid + 1;
                else
                    rhi = mid;
            }
            if (r > 0 && t.rests[rests[r - 1]].end > from)
                line.rest = true;
            std::sort(line.notes.begin(), line.notes.end(),
                      [](const CReadNote& a, const CReadNote& b) { return a.midi > b.midi; });
            if (line.notes.size() > 1)
                oneNote = false;
        }
        return oneNote;
    };
    // Four lines of one note each at every onset are the four voices by name.
    bool oneNoteALine = t.lines == 4;
    for (std::size_t o = 0; o < onsets.size() && oneNoteALine; ++o)
        oneNoteALine = lineAt(o);

    // The chord symbols in order of their place, each onset taking the first written there.
    std::stable_sort(t.symbols.begin(), t.symbols.end(),
                     [](const CTimedText& a, const CTimedText& b) { return a.at < b.at; });

    const auto place = [&](std::int64_t tick, int& bar, int& beatInBar, int& beatIndex) {
        beatIndex = static_cast<int>((tick + beat / 2) / beat);
        if (t.bars.empty()) {
            bar = beatIndex / beatsPerBar + 1;
            beatInBar = beatIndex % beatsPerBar + 1;
            return;
        }
        BarAndBeat(t, tick, bar, beatInBar);
    };

    constexpr int kVoiceOfLine[4] = {3, 2, 1, 0}; // the top line is the soprano
    for (std::size_t o = 0; o < onsets.size(); ++o) {
        const std::int64_t tick = onsets[o];
        CVertical v;
        place(tick, v.bar, v.beat, v.beatIndex);
        const std::int64_t off = std::llabs(tick - std::int64_t(v.beatIndex) * beat);
        const bool offBeat = t.tolerance == 0 ? off != 0 : off * 4 > beat;
        const int index = static_cast<int>(work.verticals.size());
        if (offBeat) {
            CFinding f;
            f.check = ECheck::kOffBeat;
            f.first = index - 1;
            f.bar = v.bar;
            f.beat = v.beat;
            work.findings.push_back(f);
            continue;
        }
        for (auto s =
                 std::lower_bound(t.symbols.begin(), t.symbols.end(), tick - t.tolerance,
                                  [](const CTimedText&x, std::int64_t at) { return x.at < at; });
             s != t.symbols.end() && s->at <= tick + t.tolerance; ++s)
            if (!s->text.empty()) {
                v.symbol = s->text;
                break;
            }

        lineAt(o);
        std::vector<CReadNote> notes; // top first
        std::vector<bool> held;
        std::uint8_t rests = 0, missing = 0, tied = 0, sustained = 0;
        for (int l = 0; l < t.lines; ++l) {
            const CLineAtOnset& line = row[std::size_t(l)];
            const int voice = oneNoteALine ? kVoiceOfLine[l] : -1;
            const std::uint8_t bit = voice >= 0 ? std::uint8_t(1u << voice) : 0;
            if (line.notes.empty()) {
                if (line.rest)
                    rests = std::uint8_t(rests | bit);
                else
                    missing = std::uint8_t(missing | bit);
                if (voice < 0 && line.rest)
                    rests = std::uint8_t(rests | 0x80);
            }
            if (line.held && line.tied)
                tied = std::uint8_t(tied | (bit ? bit : 0x80));
            else if (line.held)
                sustained = std::uint8_t(sustained | (bit ? bit : 0x80));
            // The chord under a fermata ends its phrase, on every onset it lasts.
            v.fermata = v.fermata || line.fermata;
            for (const CReadNote& n : line.notes) {
                notes.push_back(n);
                held.push_back(line.held);
            }
        }
        v.count = static_cast<int>(notes.size());
        for (const CReadNote& n : notes) {
            if (v.lowest.midi < 0 || n.midi < v.lowest.midi)
                v.lowest = n;
            if (v.highest.midi < 0 || n.midi > v.highest.midi)
                v.highest = n;
        }
        if (v.count == 4)
            for (int k = 0; k < 4; ++k) {
                v.notes[3 - k] = notes[std::size_t(k)];
                v.held[3 - k] = held[std::size_t(k)];
            }
        const auto add = [&](ECheck check, std::uint8_t voices) {
            CFinding f;
            f.check = check;
            f.first = index;
            f.voices = std::uint8_t(voices & 0x0F);
            f.count = v.count;
            work.findings.push_back(f);
        };
        if (oneNoteALine) {
            for (int voice = 3; voice >= 0; --voice) {
                const std::uint8_t bit = std::uint8_t(1u << voice);
                if (rests & bit)
                    add(ECheck::kRest, bit);
                else if (missing & bit)
                    add(ECheck::kMissingVoice, bit);
            }
        } else if (v.count < 4) {
            add(rests ? ECheck::kRest : ECheck::kMissingVoice, 0);
        } else if (v.count > 4) {
            add(ECheck::kExtraVoice, 0);
        }
        if (tied)
            add(ECheck::kTie, tied);
        if (sustained)
            add(ECheck::kHeldNote, sustained);
        work.verticals.push_back(v);
    }
}

} // namespace varto
