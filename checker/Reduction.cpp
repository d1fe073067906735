#include "checker/Reduction.h"

#include "checker/Recognition.h"
#include "model/Degrees.h"
#include "output/Spelling.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace varto {

namespace {

// The readings of a beat tried in turn: the pass (0 a chord of the course with no added tone,
// 1 with one, 2 and 3 a chord outside the course without and with one, 4 and 5 a chord of the
// course or outside it with a suspension resolving at the next beat, 6 and 7 a chord of the
// course or outside it whose tones a voice sings in turn within the beat) and how many voices
// are read as non-chord tones or by their later tone, the fewest first within a pass. Before two
// voices or more are read as non-chord tones for a chord of the course, the beat's own notes are
// taken as a chord outside it: V6/5 of V struck on the beat is not VI6/4 with the bass and the alto
// passing.
struct CReading {
    int pass, replaced;
};
constexpr auto kReadings = [] {
    std::array<CReading, 38> r{};
    std::size_t n = 0;
    r[n++] = {0, 0};
    r[n++] = {0, 1};
    r[n++] = {2, 0};
    for (int replaced = 2; replaced <= 4; ++replaced)
        r[n++] = {0, replaced};
    for (int pass = 1; pass < 6; ++pass)
        for (int replaced = pass == 2 ? 1 : 0; replaced <= 4; ++replaced)
            r[n++] = {pass, replaced};
    for (int pass = 6; pass < 8; ++pass)
        for (int replaced = 1; replaced <= 4; ++replaced)
            r[n++] = {pass, replaced};
    return r;
}();

constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

// A note of one voice, ties joined: one sound from its start to its end.
struct CSound {
    std::int64_t start = 0, end = 0;
    CReadNote note;
    bool fermata = false;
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
    // A file played in (MIDI) is a little off the grid: its times go to the nearest sixteenth
    // within the reading's tolerance.
    const std::int64_t grid = std::max<std::int64_t>(t.ticksPerBeat / 4, 1);
    const auto snap = [&](std::int64_t tick) {
        const std::int64_t near = (tick + grid / 2) / grid * grid;
        return std::llabs(near - tick) <= t.tolerance ? near : tick;
    };
    for (const CTimedNote* timed : sorted) {
        CTimedNote snapped = *timed;
        snapped.start = snap(timed->start);
        snapped.end = std::max(snap(timed->end), snapped.start + 1);
        const CTimedNote* n = &snapped;
        if (n->line < 0 || n->line > 3)
            return false;
        std::vector<CSound>& line = voices[static_cast<std::size_t>(3 - n->line)];
        if (!line.empty() && n->start < line.back().end) {
            // A tie continues the sound; anything else is a second note at once.
            if (!(n->tiedFromBefore && n->note.midi == line.back().note.midi))
                return false;
            line.back().end = std::max(line.back().end, n->end);
            line.back().fermata = line.back().fermata || n->fermata;
            continue;
        }
        if (n->tiedFromBefore && !line.empty() && n->note.midi == line.back().note.midi &&
            n->start == line.back().end) {
            line.back().end = n->end;
            line.back().fermata = line.back().fermata || n->fermata;
            continue;
        }
        line.push_back({n->start, n->end, n->note, n->fermata});
    }
    return true;
}

bool Step(const CReadNote& a, const CReadNote& b) {
    const int d = std::abs(a.midi - b.midi);
    return d == 1 || d == 2;
}

// Two neighbours of a tone, one above and one below, in either order, closing on it.
bool DoubleNeighbour(const CReadNote& a, const CReadNote& b, const CReadNote& tone) {
    return Step(a, tone) && Step(b, tone) && (a.midi > tone.midi) != (b.midi > tone.midi);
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
    kEscapeTone, // a step, then a leap back the other way
    kEscape,     // approached by step, left by a leap on the same way: a fault of the course
    kLeaps,      // approached and left by a leap: a tone of a harmony within the beat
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
    {"escape tone", "отклоняющийся звук (эшаппе)", false},
    {"passing note left by a leap", "проходящий звук покинут скачком", true},
    {"tone of a harmony that changes within the beat", "звук гармонии, сменившейся внутри доли",
     false},
    {"suspension not prepared: its note is no tone of the chord before",
     "задержание не приготовлено: его звук не входит в предыдущий аккорд", true},
    {"non-chord tone not resolved by step", "неаккордовый звук не разрешён на секунду", true},
};
static_assert(std::size(kToneNames) == static_cast<std::size_t>(ETone::kUnresolved) + 1);

struct CReducer {
    const CTimeline& t;
    CReadWork& work;
    const std::array<std::vector<CSound>, 4>& voices;
    std::int64_t beat = 1;
    int beatsPerBar = 4;
    std::vector<CCheckKey> keys; // the keys the file's signature may mean
    // Per beat, the local key its chord is read in first, where it is known (ReduceAgain).
    const std::vector<std::optional<CCheckKey>>* keyOfBeat = nullptr;
    const CCheckKey* local = nullptr; // the beat's, as it is reduced

    void Place(std::int64_t tick, CVertical& v) const {
        v.beatIndex = static_cast<int>(tick / beat);
        BarAndBeat(t, tick, v.bar, v.beat);
    }

    // The chord tones of a recognised chord as pitch classes; else the notes' own.
    static std::array<bool, 12> ChordTones(const CRecognised& r, const CReadNote (&notes)[4]) {
        std::array<bool, 12> tones{};
        if (r.status == ERecognition::kCourseChord || r.status == ERecognition::kOutsideTheCourse) {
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

    // The chord of the notes in one of the keys the signature may mean; `wide` also outside
    // the course.
    CRecognised Recognise(const CReadNote (&notes)[4], bool wide) const {
        CRecognised best;
        if (local) {
            CRecognised r =
                wide ? RecogniseChordWide(notes, *local) : RecogniseChord(notes, *local);
            if (r.status == ERecognition::kCourseChord ||
                r.status == ERecognition::kOutsideTheCourse)
                return r;
            best = std::move(r);
        }
        for (const CCheckKey& key : keys) {
            if (local && key.tonic == local->tonic && key.minor == local->minor)
                continue;
            CRecognised r = wide ? RecogniseChordWide(notes, key) : RecogniseChord(notes, key);
            if (r.status == ERecognition::kCourseChord ||
                r.status == ERecognition::kOutsideTheCourse)
                return r;
            if (&key == &keys.front() && !local)
                best = std::move(r);
        }
        return best;
    }

    // The note is a tone of the chord the four voices sound at the tick; `root`, when given,
    // the pitch class of that chord's root (-1 when they sound none).
    bool ToneOfHarmonyAt(std::int64_t tick, const CReadNote& note, int* root = nullptr) const {
        if (root)
            *root = -1;
        CReadNote notes[4];
        for (int v = 0; v < 4; ++v) {
            const auto& line = voices[static_cast<std::size_t>(v)];
            const auto it = std::upper_bound(
                line.begin(), line.end(), tick,
                [](std::int64_t at, const CSound& sound) { return at < sound.start; });
            if (it == line.begin() || std::prev(it)->end <= tick)
                return false;
            notes[v] = std::prev(it)->note;
        }
        const CRecognised r = Recognise(notes, true);
        if (r.status != ERecognition::kCourseChord && r.status != ERecognition::kOutsideTheCourse)
            return false;
        if (root)
            *root = Mod12(r.chord.m_scale[static_cast<std::size_t>(r.chord.m_root)]);
        return ChordTones(r, notes)[static_cast<std::size_t>(Mod12(note.midi))];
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
    // The notes left by a leap at the end of the beat before, judged by the chord they lead to.
    struct CPendingTone {
        std::size_t finding;
        int pitchClass, nextPitchClass;
    };
    std::vector<CPendingTone> pending;
    std::size_t symbol = 0;
    for (std::int64_t k = 0; k < beats; ++k) {
        const std::int64_t from = k * beat, to = from + beat;
        local = keyOfBeat && static_cast<std::size_t>(k) < keyOfBeat->size() &&
                        (*keyOfBeat)[static_cast<std::size_t>(k)]
                    ? &*(*keyOfBeat)[static_cast<std::size_t>(k)]
                    : nullptr;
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
        if (sounding == 0) {
            pending.clear();
            continue; // a rest in every voice: no chord here
        }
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
            pending.clear();
            continue;
        }

        // The chord of the beat: the notes at its onset, or, where those make no chord, with a
        // voice's note replaced by the step it moves to within the beat (the resolution of a
        // suspension or an appoggiatura), as few replaced as will do.
        std::array<const CSound*, 4> resolution{};
        std::array<bool, 4> delayed{};   // the resolution comes at the next beat
        std::array<bool, 4> turnsBack{}; // ... a neighbour that returns to the note at the beat
        std::array<bool, 4>
            neighbours{}; // ... after two neighbours, for a chord with no added tone
        // A voice leaping within the beat to another tone of the beat's harmony (Bb3 D4 under
        // G3 G4 Bb4): its later tone, where the notes at the onset make no chord.
        std::array<const CSound*, 4> arpeggio{};
        for (int v = 0; v < 4; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            const std::size_t next = first[vi] + 1;
            const auto& line = voices[vi];
            if (next < last[vi] && !Step(line[first[vi]].note, line[next].note) &&
                line[next].note.midi != line[first[vi]].note.midi &&
                std::abs(line[next].note.midi - line[first[vi]].note.midi) <= 12)
                arpeggio[vi] = &line[next];
            // A neighbour that turns back to the note at the beat (Bb2 A2 Bb2).
            turnsBack[vi] = next < last[vi] && next + 1 < line.size() &&
                            Step(line[first[vi]].note, line[next].note) &&
                            line[next + 1].note.midi == line[first[vi]].note.midi;
            if (next < last[vi] && Step(line[first[vi]].note, line[next].note))
                resolution[vi] = &line[next];
            // A suspension held through the beat (tied over, or struck again) resolves at the
            // next one.
            else if (next < line.size() && line[next].start == to &&
                     Step(line[first[vi]].note, line[next].note) &&
                     (line[first[vi]].start < from ||
                      (first[vi] > 0 &&
                       line[first[vi] - 1].note.midi == line[first[vi]].note.midi &&
                       line[first[vi] - 1].end == from))) {
                resolution[vi] = &line[next];
                delayed[vi] = true;
            } else if (next < last[vi] && next + 1 < line.size() && line[next + 1].start <= to &&
                       DoubleNeighbour(line[first[vi]].note, line[next].note,
                                       line[next + 1].note)) {
                // Two neighbours about the chord tone, the second reached by a leap (F# D# E):
                // the tone they close on stands for the beat, where nothing simpler will do.
                resolution[vi] = &line[next + 1];
                delayed[vi] = true;
                neighbours[vi] = true;
            }
        }
        CReadNote notes[4];
        CRecognised chord;
        int chosen = -1;
        // The notes of a choice of voices (a mask) are the same at every reading: each is named
        // once in the course alone and once outside it too, however many readings try it.
        std::array<std::array<std::optional<CRecognised>, 4>, 16> named;
        // The readings in turn (kReadings); a chord with an added tone comes after the one
        // without, since the added fourth or sixth of V is mostly a suspension or an
        // appoggiatura that resolves within the beat.
        for (const CReading& reading : kReadings) {
            if (chosen >= 0)
                break;
            const int pass = reading.pass, replaced = reading.replaced;
            // A voice's later tone is read for the beat only where its notes at the onset name
            // no chord at all, not even one built wrongly, which is judged as it stands.
            if (pass >= 6) {
                std::optional<CRecognised>& struck = named[0][1];
                if (!struck) {
                    for (int v = 0; v < 4; ++v)
                        notes[v] = onset[static_cast<std::size_t>(v)]->note;
                    struck = Recognise(notes, true);
                }
                if (struck->status == ERecognition::kCourseChord ||
                    struck->status == ERecognition::kOutsideTheCourse ||
                    struck->status == ERecognition::kFaultyChord)
                    break;
            }
            for (int mask = 0; mask < 16 && chosen < 0; ++mask) {
                if (__builtin_popcount(static_cast<unsigned>(mask)) != replaced)
                    continue;
                const bool arpeggiated = pass >= 6;
                bool possible = true, late = false, plain = false, leaps = false;
                for (int v = 0; v < 4; ++v) {
                    const auto vi = static_cast<std::size_t>(v);
                    const bool replace = (mask >> v) & 1;
                    // The later tone where the voice leaps, its step within the beat else.
                    const CSound* by = arpeggiated && arpeggio[vi]  ? arpeggio[vi]
                                       : delayed[vi] && arpeggiated ? nullptr
                                                                    : resolution[vi];
                    possible = possible && (!replace || by);
                    late = late || (replace && delayed[vi] && !arpeggiated);
                    plain = plain || (replace && neighbours[vi]);
                    leaps = leaps || (replace && by == arpeggio[vi]);
                    notes[v] = replace && by ? by->note : onset[vi]->note;
                }
                if (!possible || late != (pass == 4 || pass == 5) || (arpeggiated && !leaps))
                    continue;
                const bool wide = pass == 2 || pass == 3 || pass == 5 || pass == 7;
                std::optional<CRecognised>& known =
                    named[static_cast<std::size_t>(mask)][(wide ? 1 : 0) + (arpeggiated ? 2 : 0)];
                if (!known)
                    known = Recognise(notes, wide);
                chord = *known;
                // A voice sings two tones of the harmony: the one it leaves is a tone too.
                if (arpeggiated) {
                    const std::array<bool, 12> tones = ChordTones(chord, notes);
                    bool both = chord.status == ERecognition::kCourseChord ||
                                chord.status == ERecognition::kOutsideTheCourse;
                    for (int v = 0; v < 4; ++v)
                        if ((mask >> v) & 1 && arpeggio[static_cast<std::size_t>(v)])
                            both = both && tones[static_cast<std::size_t>(Mod12(
                                               onset[static_cast<std::size_t>(v)]->note.midi))];
                    if (!both)
                        continue;
                }
                if (plain && chord.chord.m_extra >= 0)
                    continue;
                // The bass at the beat is the chord's where the note it passes to turns back to
                // it: no six-four chord over that neighbour.
                if ((mask & 1) && turnsBack[0] && chord.chord.m_size == 3 &&
                    chord.chord.m_inversion == 2)
                    continue;

                // The augmented triad (III of harmonic minor) is mostly a passing note's
                // making: it is taken with the chords that have an added tone.
                const CChord& c = chord.chord;
                const bool augmented =
                    chord.status == ERecognition::kCourseChord && c.m_size <= 3 && c.m_extra < 0 &&
                    Mod12(c.m_scale[Mod7(c.m_root + 4)] - c.m_scale[c.m_root]) == 8;
                // A major seventh that steps up into the root within the beat is a suspension
                // or an appoggiatura resolving upwards (B4 C5 over C3 G3 Eb4): the chord is the
                // triad, not I7 with the raised seventh of minor.
                bool risingSeventh = false;
                if (c.m_size >= 4 && (chord.status == ERecognition::kCourseChord ||
                                      chord.status == ERecognition::kOutsideTheCourse)) {
                    const int seventh = Mod12(c.m_scale[Mod7(c.m_root + 6)]);
                    if (Mod12(c.m_scale[c.m_root] - seventh) == 1)
                        for (int v = 0; v < 4; ++v) {
                            const auto vi = static_cast<std::size_t>(v);
                            risingSeventh =
                                risingSeventh || (!((mask >> v) & 1) && resolution[vi] &&
                                                  !delayed[vi] && Mod12(notes[v].midi) == seventh &&
                                                  resolution[vi]->note.midi == notes[v].midi + 1);
                        }
                }
                if (risingSeventh)
                    continue;
                if ((chord.status == ERecognition::kCourseChord &&
                     (pass != 0 || (c.m_extra < 0 && !augmented))) ||
                    (wide && chord.status == ERecognition::kOutsideTheCourse &&
                     (pass != 2 || chord.chord.m_extra < 0)))
                    chosen = mask;
            }
        }
        if (chosen < 0) {
            chosen = 0;
            for (int v = 0; v < 4; ++v)
                notes[v] = onset[static_cast<std::size_t>(v)]->note;
            chord = Recognise(notes, true);
        }
        vertical.count = 4;
        // The chord under a fermata ends its phrase, on every beat it lasts.
        for (int v = 0; v < 4; ++v)
            vertical.fermata = vertical.fermata || onset[static_cast<std::size_t>(v)]->fermata;
        for (int v = 0; v < 4; ++v) {
            const auto vi = static_cast<std::size_t>(v);
            if (last[vi] > first[vi])
                vertical.lastMidi[v] = voices[vi][last[vi] - 1].note.midi;
            vertical.struck[v] = onset[vi]->note.midi;
            for (std::size_t n = first[vi] + 1, w = 0; n < last[vi] && w < 3; ++n, ++w)
                vertical.within[v][w] = static_cast<std::int8_t>(voices[vi][n].note.midi);
            vertical.notes[v] = notes[v];
            vertical.held[v] =
                onset[static_cast<std::size_t>(v)]->start < from && !(chosen >> v & 1);
        }
        work.verticals.push_back(vertical);

        // The non-chord tones of the beat, voice by voice.
        const std::array<bool, 12> tones = ChordTones(chord, notes);
        // A note of the beat before, left by a leap, that is a tone of this chord and leaps
        // to another of its tones: the next harmony taken early (a free anticipation).
        for (const CPendingTone& p : pending)
            if (tones[static_cast<std::size_t>(p.pitchClass)] &&
                tones[static_cast<std::size_t>(p.nextPitchClass)]) {
                CFinding& f = work.findings[p.finding];
                const CToneName& name = kToneNames[static_cast<int>(ETone::kAnticipation)];
                f.check = ECheck::kNonChordTone;
                f.text = f.text.substr(0, f.text.find(": ") + 2) + name.english;
                f.textRu = f.textRu.substr(0, f.textRu.find(": ") + 2) + name.russian;
            }
        pending.clear();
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
                    // Struck within the beat before, it is prepared as well by the harmony
                    // sounding when it was struck (the seventh of a passing V6/5 tied over into
                    // V as its fourth).
                    const bool prepared =
                        previousMidi[vi] == x.note.midi ||
                        previousTones[static_cast<std::size_t>(Mod12(x.note.midi))] ||
                        ToneOfHarmonyAt(x.start, x.note);
                    kind = !stepOut    ? ETone::kUnresolved
                           : !prepared ? ETone::kUnprepared
                           : out < 0   ? ETone::kSuspension
                                       : ETone::kRetardation;
                } else if (x.start == from && before && before->note.midi == x.note.midi &&
                           stepOut) {
                    // Struck again at the beat: a suspension prepared by the note before.
                    kind = out < 0 ? ETone::kSuspension : ETone::kRetardation;
                } else if (x.start == from && !stepOut && after && i + 2 < line.size() &&
                           DoubleNeighbour(x.note, after->note, line[i + 2].note)) {
                    kind = ETone::kAccentedNeighbour;
                } else if (x.start == from) {
                    kind = !stepOut                ? ETone::kUnresolved
                           : !stepIn               ? ETone::kAppoggiatura
                           : (in > 0) == (out > 0) ? ETone::kAccentedPassing
                                                   : ETone::kAccentedNeighbour;
                } else if (after && after->note.midi == x.note.midi) {
                    kind = ETone::kAnticipation;
                } else if (stepIn && stepOut) {
                    kind = (in > 0) == (out > 0) ? ETone::kPassing : ETone::kNeighbour;
                } else if (stepIn && after) {
                    // A step, then a leap back the other way: the escape tone (échappée); on
                    // the same way, a passing note that leaps on.
                    kind = (in > 0) != (out > 0) ? ETone::kEscapeTone : ETone::kEscape;
                } else if (stepIn) {
                    kind = ETone::kUnresolved;
                } else if (stepOut) {
                    kind = ETone::kAppoggiatura;
                } else {
                    // Reached and left by a leap within the beat: a tone of a harmony that
                    // changes within the beat rather than an ornament.
                    kind = ETone::kLeaps;
                }
                // Struck within the beat as a tone of another harmony that the voices sound
                // then (the dominant reached on the beat's second half), it is no ornament to
                // lead on by step.
                if (kToneNames[static_cast<int>(kind)].fault && x.start > from) {
                    int root = -1;
                    const int beatRoot =
                        chord.status == ERecognition::kCourseChord ||
                                chord.status == ERecognition::kOutsideTheCourse
                            ? Mod12(
                                  chord.chord.m_scale[static_cast<std::size_t>(chord.chord.m_root)])
                            : -1;
                    if (ToneOfHarmonyAt(x.start, x.note, &root) && root != beatRoot)
                        kind = ETone::kLeaps;
                }
                const bool fault = kToneNames[static_cast<int>(kind)].fault;
                if (fault && kind == ETone::kEscape && after && after->start >= to)
                    pending.push_back(
                        {work.findings.size(), Mod12(x.note.midi), Mod12(after->note.midi)});
                Add(fault ? ECheck::kNonChordToneHandling : ECheck::kNonChordTone, index, v, x.note,
                    kind);
            }
            previousMidi[vi] = notes[v].midi;
        }
        previousTones = tones;
    }
}

} // namespace

// The voices of real music as the reduction found them, and the work before it reduced them.
struct CReduction {
    CTimeline timeline; // its bars, chord symbols and beat (its notes are the voices')
    std::array<std::vector<CSound>, 4> voices;
    CReadWork read;
};

void BarAndBeat(const CTimeline& t, std::int64_t tick, int& bar, int& beatInBar) {
    const std::int64_t beat = std::max<std::int64_t>(t.ticksPerBeat, 1);
    const int beatsPerBar = std::max(t.beatsPerBar, 1);
    if (t.bars.empty()) {
        const auto index = static_cast<int>((tick + beat / 2) / beat);
        bar = index / beatsPerBar + 1;
        beatInBar = index % beatsPerBar + 1;
        return;
    }
    auto it = std::upper_bound(t.bars.begin(), t.bars.end(), tick,
                               [](std::int64_t x, const CBarStart& b) { return x < b.start; });
    std::size_t k = it == t.bars.begin() ? 0 : static_cast<std::size_t>(it - t.bars.begin()) - 1;
    // The first part of a bar written in parts.
    while (k > 0 && t.bars[k - 1].number == t.bars[k].number)
        --k;
    const CBarStart& b = t.bars[k];
    bar = b.number;
    beatInBar = static_cast<int>(std::max<std::int64_t>(tick - b.start, 0) / beat) + 1;
    if (k == 0 && t.bars.size() > 1 && t.bars[1].number != b.number) {
        const std::int64_t length = t.bars[1].start - b.start;
        if (length < beatsPerBar * beat)
            beatInBar += beatsPerBar - static_cast<int>(length / beat);
    }
}

void ReadTonesAgainstHeldNotes(CReadWork& work, const CCheckKey& mainKey,
                               const std::vector<CCheckKey>* keyOfVertical) {
    std::vector<CVertical>& verticals = work.verticals;
    // The notes as the voices sing them, before any is read as a non-chord tone: the
    // verticals themselves until the first is so read.
    std::vector<CVertical> sung;
    for (std::size_t i = 1; i + 1 < verticals.size(); ++i) {
        CVertical& v = verticals[i];
        const CCheckKey& key =
            keyOfVertical && i < keyOfVertical->size() ? (*keyOfVertical)[i] : mainKey;
        const std::vector<CVertical>& as = sung.empty() ? verticals : sung;
        const CVertical& before = as[i - 1];
        const CVertical& after = as[i + 1];
        // Every reading here is of a voice moving against notes held. In real music reduced
        // to one chord a beat a note struck again is held too, and a voice moves from the note
        // it sounds last in the beat before to the first it strikes after its own (the bass
        // passing in eighths, C4 B3 A3, under the upper voices of III struck again).
        const bool figured = v.struck[0] >= 0;
        std::array<bool, 4> keeps{};
        for (int k = 0; k < 4; ++k)
            keeps[static_cast<std::size_t>(k)] =
                v.held[k] || (figured && before.Complete() && v.Complete() &&
                              before.notes[k].midi == v.notes[k].midi);
        if (!keeps[0] && !keeps[1] && !keeps[2] && !keeps[3])
            continue;
        // A fermata ends a phrase: a tone is read only within one (under a fermata held on
        // over the onsets, the phrase's last chord goes on).
        if (!v.Complete() || !before.Complete() || !after.Complete() || PhraseBreak(before, v) ||
            PhraseBreak(v, after))
            continue;
        const auto named = [](const CRecognised& r) {
            return r.status == ERecognition::kCourseChord ||
                   r.status == ERecognition::kOutsideTheCourse ||
                   r.status == ERecognition::kFaultyChord;
        };
        // A six-four chord other than the tonic's, over a bass that holds into the next chord,
        // with tones held from the chord before that fall by step (IV6/4 tied over the bass
        // of I): the chord of the bass with its suspensions, not a six-four chord.
        const CRecognised heard = RecogniseChordWide(v.notes, key, v.symbol);
        const bool sixFour = heard.status == ERecognition::kCourseChord &&
                             heard.chord.m_size == 3 && heard.chord.m_inversion == 2 &&
                             heard.chord.m_root != 0 && after.notes[0].midi == v.notes[0].midi;
        // A seventh chord, an added tone or a chord outside the course that one voice makes
        // by passing against the other three held: the chord held, with a passing note.
        int holding = 0;
        for (int k = 0; k < 4; ++k)
            holding += keeps[static_cast<std::size_t>(k)];
        const bool passingChord =
            holding == 3 && (heard.status == ERecognition::kOutsideTheCourse ||
                             (heard.status == ERecognition::kCourseChord &&
                              (heard.chord.m_size >= 4 || heard.chord.m_extra >= 0)));
        if (named(heard) && !sixFour && !passingChord)
            continue;
        // Per voice: the note that may stand for the voice's own, and what its own then is.
        std::array<CReadNote, 4> stand{};
        std::array<ETone, 4> kind{};
        std::array<bool, 4> can{};
        for (int k = 0; k < 4; ++k) {
            const CReadNote& p = before.notes[k];
            const CReadNote& c = v.notes[k];
            const CReadNote& q = after.notes[k];
            // Where the voice goes on within a beat, the notes it steps from and to.
            CReadNote from = p, to = q;
            if (figured && before.lastMidi[k] >= 0)
                from = {before.lastMidi[k], -1, 0};
            if (figured && v.within[k][0] >= 0)
                to = {v.within[k][0], -1, 0};
            if (sixFour) {
                if (v.held[k] && q.midi < c.midi && Step(c, q)) {
                    can[k] = true;
                    stand[k] = q;
                    kind[k] = ETone::kSuspension;
                }
            } else if (!keeps[static_cast<std::size_t>(k)] && holding > 0 && Step(from, c) &&
                       Step(c, to)) {
                // Stepped into against the held notes and left by step: the chord before goes
                // on under (or over) a passing or a neighbour note.
                can[k] = true;
                stand[k] = p;
                kind[k] = (c.midi > from.midi) == (to.midi > c.midi) ? ETone::kPassing
                                                                     : ETone::kNeighbour;
            } else if (v.held[k] && !after.held[k] && Step(c, q)) {
                // Held from the chord before, where it was a tone, and resolved by step: a
                // suspension.
                can[k] = true;
                stand[k] = q;
                kind[k] = q.midi < c.midi ? ETone::kSuspension : ETone::kRetardation;
            }
        }
        // One voice before two; a chord of the course without an added tone first, then with
        // one, then a chord outside the course.
        int chosen = -1;
        CReadNote notes[4];
        for (int pass = 0; pass < 3 && chosen < 0; ++pass)
            for (int replaced = 1; replaced <= 2 && chosen < 0; ++replaced)
                for (int mask = 1; mask < 16 && chosen < 0; ++mask) {
                    if (__builtin_popcount(static_cast<unsigned>(mask)) != replaced)
                        continue;
                    bool possible = true;
                    for (int k = 0; k < 4; ++k) {
                        const bool replace = (mask >> k) & 1;
                        possible = possible && (!replace || can[static_cast<std::size_t>(k)]);
                        notes[k] = replace ? stand[static_cast<std::size_t>(k)] : v.notes[k];
                    }
                    if (!possible)
                        continue;
                    const CRecognised r = RecogniseChordWide(notes, key, v.symbol);
                    // The six-four's suspensions resolve into a chord on its bass; a passing
                    // chord gives way to a triad.
                    if ((sixFour && (r.chord.m_inversion != 0 || (mask & 1))) ||
                        (passingChord && r.chord.m_size >= 4))
                        continue;
                    if ((pass == 0 && r.status == ERecognition::kCourseChord &&
                         r.chord.m_extra < 0) ||
                        (pass == 1 && r.status == ERecognition::kCourseChord) ||
                        (pass == 2 && r.status == ERecognition::kOutsideTheCourse))
                        chosen = mask;
                }
        if (chosen < 0)
            continue;
        if (sung.empty())
            sung = verticals;
        const int index = static_cast<int>(i);
        for (int k = 0; k < 4; ++k) {
            if (!((chosen >> k) & 1))
                continue;
            const CToneName& name = kToneNames[static_cast<int>(kind[static_cast<std::size_t>(k)])];
            CFinding f;
            f.check = ECheck::kNonChordTone;
            f.first = index;
            f.voices = static_cast<std::uint8_t>(1u << k);
            f.text = std::string(kVoiceEn[k]) + " " + Name(v.notes[k]) + ": " + name.english;
            f.textRu = std::string(kVoiceRu[k]) + " " + Name(v.notes[k]) + ": " + name.russian;
            work.findings.push_back(f);
            // The voice sounds its own note last (or the last it strikes in the beat):
            // overlapping is judged against it.
            if (v.lastMidi[k] < 0)
                v.lastMidi[k] = v.notes[k].midi;
            v.notes[k] = notes[k];
        }
    }
}

bool ReduceToBeats(CTimeline& timeline, CReadWork& work) {
    if (timeline.lines != 4)
        return false;
    auto kept = std::make_shared<CReduction>();
    if (!Voices(timeline, kept->voices))
        return false;
    const std::int64_t beat = std::max<std::int64_t>(timeline.ticksPerBeat, 1);
    bool moves = false;
    for (const auto& line : kept->voices)
        for (const CSound& s : line)
            moves = moves || s.start % beat != 0;
    if (!moves)
        return false;
    kept->timeline.bars = timeline.bars;
    kept->timeline.symbols = timeline.symbols;
    kept->timeline.ticksPerBeat = timeline.ticksPerBeat;
    kept->timeline.beatsPerBar = timeline.beatsPerBar;
    kept->timeline.lines = timeline.lines;
    kept->timeline.tolerance = timeline.tolerance;
    kept->read = work;
    CReducer r{kept->timeline, work, kept->voices, 1, 4, {}};
    r.Run();
    work.reduction = std::move(kept);
    return true;
}

CReadWork ReduceAgain(const CReadWork& reduced,
                      const std::vector<std::optional<CCheckKey>>& keyOfBeat) {
    const CReduction& reduction = *reduced.reduction;
    // The work as read, with what its caller said of it since (its name, its given voice).
    CReadWork work = reduction.read;
    work.source = reduced.source;
    work.given = reduced.given;
    CReducer r{reduction.timeline, work, reduction.voices, 1, 4, {}};
    r.keyOfBeat = &keyOfBeat;
    r.Run();
    work.reduction = reduced.reduction;
    return work;
}

} // namespace varto
