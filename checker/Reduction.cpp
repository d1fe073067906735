#include "checker/Reduction.h"

#include "checker/Recognition.h"
#include "model/Degrees.h"
#include "output/Spelling.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace varto {

namespace {

constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// A note of one voice, ties joined: one sound from its start to its end.
struct CSound {
    std::int64_t start = 0, end = 0;
    CReadNote note;
};

// The lines' sounds in order, bass first; false when a line sings two notes at once.
bool Voices(const CTimeline& t, std::array<std::vector<CSound>, 4>& voices) {
    if (t.lines != 4)
        return false;
    std::vector<const CTimedNote*> sorted;
    sorted.reserve(t.notes.size());
    for (const CTimedNote& n : t.notes)
        sorted.push_back(&n);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CTimedNote* a, const CTimedNote* b) { return a->start < b->start; });
    for (const CTimedNote* n : sorted) {
        if (n->line < 0 || n->line > 3)
            return false;
        std::vector<CSound>& line = voices[static_cast<std::size_t>(3 - n->line)];
        if (!line.empty() && n->start < line.back().end) {
            // A tie continues the sound; anything else is a second note at once.
            if (!(n->tiedFromBefore && n->note.midi == line.back().note.midi))
                return false;
            line.back().end = std::max(line.back().end, n->end);
            continue;
        }
        if (n->tiedFromBefore && !line.empty() && n->note.midi == line.back().note.midi &&
            n->start == line.back().end) {
            line.back().end = n->end;
            continue;
        }
        line.push_back({n->start, n->end, n->note});
    }
    return true;
}

bool Step(const CReadNote& a, const CReadNote& b) {
    const int d = std::abs(a.midi - b.midi);
    return d == 1 || d == 2;
}

std::string Name(const CReadNote& n) {
    if (n.Spelled())
        return NoteName(
            {n.letter, n.alter,
             (n.midi - n.alter - kLetterPitch[static_cast<std::size_t>(n.letter)]) / 12 - 1});
    static constexpr const char* kNames[12] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                               "F#", "G",  "G#", "A",  "Bb", "B"};
    return kNames[Mod12(n.midi)] + std::to_string(n.midi / 12 - 1);
}

constexpr const char* kVoiceEn[4] = {"bass", "tenor", "alto", "soprano"};
constexpr const char* kVoiceRu[4] = {"бас", "тенор", "альт", "сопрано"};

// The kinds of non-chord tone, and the ways of handling one badly.
enum class ETone {
    kPassing,
    kNeighbour,
    kAccentedPassing,
    kAccentedNeighbour,
    kAppoggiatura,
    kSuspension,
    kRetardation,
    kAnticipation,
    kEscape,     // approached by step, left by a leap: a fault of the course
    kLeaps,      // approached and left by a leap
    kUnprepared, // a suspension whose note was no tone of the chord before
    kUnresolved, // a non-chord tone that the voice never leaves by step
};

struct CToneName {
    const char* english;
    const char* russian;
    bool fault;
};

constexpr CToneName kToneNames[] = {
    {"passing note", "проходящий звук", false},
    {"neighbour note", "вспомогательный звук", false},
    {"accented passing note", "проходящий звук на доле", false},
    {"accented neighbour note", "вспомогательный звук на доле", false},
    {"appoggiatura", "неприготовленное задержание (апподжиатура)", false},
    {"suspension", "задержание", false},
    {"suspension resolving upwards", "задержание с разрешением вверх", false},
    {"anticipation", "предъём", false},
    {"passing note left by a leap", "проходящий звук покинут скачком", true},
    {"non-chord tone approached and left by a leap", "неаккордовый звук взят и покинут скачком",
     true},
    {"suspension not prepared: its note is no tone of the chord before",
     "задержание не приготовлено: его звук не входит в предыдущий аккорд", true},
    {"non-chord tone not resolved by step", "неаккордовый звук не разрешён на секунду", true},
};

struct CReducer {
    CTimeline& t;
    CReadWork& work;
    std::array<std::vector<CSound>, 4> voices;
    std::int64_t beat = 1;
    int beatsPerBar = 4;
    std::vector<CCheckKey> keys; // the keys the file's signature may mean

    void Place(std::int64_t tick, CVertical& v) const {
        v.beatIndex = static_cast<int>(tick / beat);
        if (t.bars.empty()) {
            v.bar = v.beatIndex / beatsPerBar + 1;
            v.beat = v.beatIndex % beatsPerBar + 1;
            return;
        }
        auto it = std::upper_bound(t.bars.begin(), t.bars.end(), tick,
                                   [](std::int64_t x, const CBarStart& b) { return x < b.start; });
        const CBarStart& b = it == t.bars.begin() ? t.bars.front() : *(it - 1);
        v.bar = b.number;
        v.beat = static_cast<int>(std::max<std::int64_t>(tick - b.start, 0) / beat) + 1;
        // A pickup bar shorter than a whole bar ends on the bar's last beat.
        if (&b == &t.bars.front() && t.bars.size() > 1) {
            const std::int64_t length = t.bars[1].start - b.start;
            if (length < beatsPerBar * beat)
                v.beat += beatsPerBar - static_cast<int>(length / beat);
        }
    }

    // The chord tones of a recognised chord as pitch classes; else the notes' own.
    static std::array<bool, 12> ChordTones(const CRecognised& r, const CReadNote (&notes)[4]) {
        std::array<bool, 12> tones{};
        if (r.status == ERecognition::kCourseChord) {
            const CChord& c = r.chord;
            for (int o = 0; o < 2 * std::max<int>(c.m_size, 3); o += 2)
                tones[static_cast<std::size_t>(Mod12(c.m_scale[Mod7(c.m_root + o)]))] = true;
            if (c.m_extra >= 0)
                tones[static_cast<std::size_t>(Mod12(c.m_scale[Mod7(c.m_root + c.m_extra)]))] =
                    true;
        }
        for (const CReadNote& n : notes)
            tones[static_cast<std::size_t>(Mod12(n.midi))] = true;
        return tones;
    }

    CRecognised Recognise(const CReadNote (&notes)[4]) const {
        CRecognised best;
        for (const CCheckKey& key : keys) {
            CRecognised r = RecogniseChord(notes, key);
            if (r.status == ERecognition::kCourseChord)
                return r;
            if (&key == &keys.front())
                best = r;
        }
        return best;
    }

    void Add(ECheck check, int vertical, int voice, const CReadNote& note, ETone tone) {
        const CToneName& name = kToneNames[static_cast<int>(tone)];
        CFinding f;
        f.check = check;
        f.first = vertical;
        f.voices = static_cast<std::uint8_t>(1u << voice);
        f.text = std::string(kVoiceEn[voice]) + " " + Name(note) + ": " + name.english;
        f.textRu = std::string(kVoiceRu[voice]) + " " + Name(note) + ": " + name.russian;
        work.findings.push_back(f);
    }

    void Run();
};

void CReducer::Run() {
    beat = std::max<std::int64_t>(t.ticksPerBeat, 1);
    beatsPerBar = std::max(t.beatsPerBar, 1);
    const int fifths = work.fifths.value_or(0);
    if (work.minor)
        keys.push_back(KeyFromSignature(fifths, *work.minor));
    else
        keys = {KeyFromSignature(fifths, false), KeyFromSignature(fifths, true)};

    std::int64_t end = 0;
    for (const auto& line : voices)
        if (!line.empty())
            end = std::max(end, line.back().end);
    const std::int64_t beats = (end + beat - 1) / beat;

    std::array<std::size_t, 4> at{}; // per voice: the first sound not ended before the beat
    std::array<int, 4> previousMidi = {-1, -1, -1, -1}; // each voice's chord tone a beat before
    std::array<bool, 12> previousTones{};
    std::size_t symbol = 0;
    for (std::int64_t k = 0; k < beats; ++k) {
        const std::int64_t from = k * beat, to = from + beat;
        // Each voice's sound at the beat, and those that start within it.
        std::array<const CSound*, 4> onset{};
        std::array<std::size_t, 4> first{}, last{};
        int sounding = 0;
        for (int v = 0; v < 4; ++v) {
            const auto& line = voices[static_cast<std::size_t>(v)];
            std::size_t& i = at[static_cast<std::size_t>(v)];
            while (i < line.size() && line[i].end <= from)
                ++i;
            first[static_cast<std::size_t>(v)] = i;
            std::size_t j = i;
            while (j < line.size() && line[j].start < to)
                ++j;
            last[static_cast<std::size_t>(v)] = j;
            if (i < line.size() && line[i].start <= from) {
                onset[static_cast<std::size_t>(v)] = &line[i];
                ++sounding;
            }
        }
        if (sounding == 0)
            continue; // a rest in every voice: no chord here
        CVertical vertical;
        Place(from, vertical);
        while (symbol < t.symbols.size() && t.symbols[symbol].at < from)
            ++symbol;
        if (symbol < t.symbols.size() && t.symbols[symbol].at == from)
            vertical.symbol = t.symbols[symbol].text;
        const int index = static_cast<int>(work.verticals.size());
        if (sounding < 4) {
            vertical.count = sounding;
            CFinding f;
            f.check = ECheck::kRest;
            f.first = index;
            for (int v = 0; v < 4; ++v)
                if (!onset[static_cast<std::size_t>(v)])
                    f.voices = static_cast<std::uint8_t>(f.voices | (1u << v));
            f.count = sounding;
            work.findings.push_back(f);
            work.verticals.push_back(vertical);
            previousMidi = {-1, -1, -1, -1};
            continue;
        }

        // The chord of the beat: the notes at its onset, or, where those make no chord, with a
        // voice's note replaced by the step it moves to within the beat (the resolution of a
        // suspension or an appoggiatura), as few replaced as will do.
        std::array<const CSound*, 4> resolution{};
        for (int v = 0; v < 4; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            const std::size_t next = first[vi] + 1;
            const auto& line = voices[vi];
            if (next < last[vi] && Step(line[first[vi]].note, line[next].note))
                resolution[vi] = &line[next];
            // A suspension or an appoggiatura held through the beat resolves at the next one.
            else if (next < line.size() && line[next].start == to &&
                     Step(line[first[vi]].note, line[next].note))
                resolution[vi] = &line[next];
        }
        CReadNote notes[4];
        CRecognised chord;
        int chosen = -1;
        for (int replaced = 0; replaced <= 4 && chosen < 0; ++replaced)
            for (int mask = 0; mask < 16 && chosen < 0; ++mask) {
                if (__builtin_popcount(static_cast<unsigned>(mask)) != replaced)
                    continue;
                bool possible = true;
                for (int v = 0; v < 4; ++v) {
                    const auto vi = static_cast<std::size_t>(v);
                    const bool replace = (mask >> v) & 1;
                    possible = possible && (!replace || resolution[vi]);
                    notes[v] = replace && resolution[vi] ? resolution[vi]->note : onset[vi]->note;
                }
                if (!possible)
                    continue;
                chord = Recognise(notes);
                if (chord.status == ERecognition::kCourseChord)
                    chosen = mask;
            }
        if (chosen < 0) {
            chosen = 0;
            for (int v = 0; v < 4; ++v)
                notes[v] = onset[static_cast<std::size_t>(v)]->note;
            chord = Recognise(notes);
        }
        vertical.count = 4;
        for (int v = 0; v < 4; ++v) {
            vertical.notes[v] = notes[v];
            vertical.held[v] =
                onset[static_cast<std::size_t>(v)]->start < from && !(chosen >> v & 1);
        }
        work.verticals.push_back(vertical);

        // The non-chord tones of the beat, voice by voice.
        const std::array<bool, 12> tones = ChordTones(chord, notes);
        const auto isTone = [&](const CReadNote& n) {
            return tones[static_cast<std::size_t>(Mod12(n.midi))];
        };
        for (int v = 0; v < 4; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            const auto& line = voices[vi];
            for (std::size_t i = first[vi]; i < last[vi]; ++i) {
                const CSound& x = line[i];
                if (isTone(x.note))
                    continue;
                const CSound* before = i > 0 ? &line[i - 1] : nullptr;
                const CSound* after = i + 1 < line.size() ? &line[i + 1] : nullptr;
                const bool stepIn = before && before->end == x.start && Step(before->note, x.note);
                const bool stepOut = after && Step(x.note, after->note);
                const int in = before ? x.note.midi - before->note.midi : 0;
                const int out = after ? after->note.midi - x.note.midi : 0;
                ETone kind;
                if (x.start < from) {
                    // Held over from the beat before: a suspension, prepared when its note was
                    // a tone of the chord before.
                    const bool prepared =
                        previousMidi[vi] == x.note.midi ||
                        previousTones[static_cast<std::size_t>(Mod12(x.note.midi))];
                    kind = !stepOut    ? ETone::kUnresolved
                           : !prepared ? ETone::kUnprepared
                           : out < 0   ? ETone::kSuspension
                                       : ETone::kRetardation;
                } else if (x.start == from && before && before->note.midi == x.note.midi &&
                           stepOut) {
                    // Struck again at the beat: a suspension prepared by the note before.
                    kind = out < 0 ? ETone::kSuspension : ETone::kRetardation;
                } else if (x.start == from) {
                    kind = !stepOut                ? ETone::kUnresolved
                           : !stepIn               ? ETone::kAppoggiatura
                           : (in > 0) == (out > 0) ? ETone::kAccentedPassing
                                                   : ETone::kAccentedNeighbour;
                } else if (after && after->note.midi == x.note.midi) {
                    kind = ETone::kAnticipation;
                } else if (stepIn && stepOut) {
                    kind = (in > 0) == (out > 0) ? ETone::kPassing : ETone::kNeighbour;
                } else if (stepIn) {
                    kind = after ? ETone::kEscape : ETone::kUnresolved;
                } else if (stepOut) {
                    kind = ETone::kAppoggiatura;
                } else {
                    kind = ETone::kLeaps;
                }
                const bool fault = kToneNames[static_cast<int>(kind)].fault;
                Add(fault ? ECheck::kNonChordToneHandling : ECheck::kNonChordTone, index, v, x.note,
                    kind);
            }
            previousMidi[vi] = notes[v].midi;
        }
        previousTones = tones;
    }
}

} // namespace

bool ReduceToBeats(CTimeline& timeline, CReadWork& work) {
    if (timeline.lines != 4 || timeline.tolerance != 0)
        return false;
    CReducer r{timeline, work, {}, 1, 4, {}};
    if (!Voices(timeline, r.voices))
        return false;
    const std::int64_t beat = std::max<std::int64_t>(timeline.ticksPerBeat, 1);
    bool moves = false;
    for (const auto& line : r.voices)
        for (const CSound& s : line)
            moves = moves || s.start % beat != 0;
    if (!moves)
        return false;
    r.Run();
    return true;
}

} // namespace varto
