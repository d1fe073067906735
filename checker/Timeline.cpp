#include "checker/Timeline.h"

#include <algorithm>
#include <cstdlib>

namespace varto {

namespace {

struct CLineAtOnset {
    std::vector<CReadNote> notes; // highest first
    bool held = false;            // its note goes on from before
    bool tied = false;            // ... by a tie
    bool rest = false;            // a rest stands here
};

} // namespace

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

    // What each line does at each onset.
    std::vector<std::vector<CLineAtOnset>> at(onsets.size(),
                                              std::vector<CLineAtOnset>(std::size_t(t.lines)));
    bool oneNoteALine = t.lines == 4;
    std::size_t first = 0; // the first note that may still sound
    for (std::size_t o = 0; o < onsets.size(); ++o) {
        const std::int64_t from = onsets[o], to = from + t.tolerance;
        while (first < t.notes.size() && t.notes[first].end <= from && t.notes[first].start < from)
            ++first;
        for (std::size_t k = first; k < t.notes.size() && t.notes[k].start <= to; ++k) {
            const CTimedNote& n = t.notes[k];
            if (n.line < 0 || n.line >= t.lines)
                continue;
            CLineAtOnset& line = at[o][std::size_t(n.line)];
            const bool fresh = n.start >= from;
            if (!fresh && n.end <= to)
                continue; // ended before this onset
            if (!fresh || n.tiedFromBefore) {
                line.held = true;
                line.tied = line.tied || n.tiedFromBefore;
            }
            line.notes.push_back(n.note);
        }
        for (const CTimedRest& r : t.rests)
            if (r.line >= 0 && r.line < t.lines && r.start <= from && r.end > from)
                at[o][std::size_t(r.line)].rest = true;
        for (CLineAtOnset& line : at[o]) {
            std::sort(line.notes.begin(), line.notes.end(),
                      [](const CReadNote& a, const CReadNote& b) { return a.midi > b.midi; });
            if (line.notes.size() > 1)
                oneNoteALine = false;
        }
    }

    const auto place = [&](std::int64_t tick, int& bar, int& beatInBar, int& beatIndex) {
        beatIndex = static_cast<int>((tick + beat / 2) / beat);
        if (t.bars.empty()) {
            bar = beatIndex / beatsPerBar + 1;
            beatInBar = beatIndex % beatsPerBar + 1;
            return;
        }
        auto it = std::upper_bound(t.bars.begin(), t.bars.end(), tick,
                                   [](std::int64_t x, const CBarStart& b) { return x < b.start; });
        const CBarStart& b = it == t.bars.begin() ? t.bars.front() : *(it - 1);
        bar = b.number;
        beatInBar = static_cast<int>(std::max<std::int64_t>(tick - b.start, 0) / beat) + 1;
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
        for (const CTimedText& s : t.symbols)
            if (s.at >= tick - t.tolerance && s.at <= tick + t.tolerance && !s.text.empty()) {
                v.symbol = s.text;
                break;
            }

        std::vector<CReadNote> notes; // top first
        std::vector<bool> held;
        std::uint8_t rests = 0, missing = 0, tied = 0, sustained = 0;
        for (int l = 0; l < t.lines; ++l) {
            const CLineAtOnset& line = at[o][std::size_t(l)];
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
            for (const CReadNote& n : line.notes) {
                notes.push_back(n);
                held.push_back(line.held);
            }
        }
        v.count = static_cast<int>(notes.size());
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
