/*
 * Turns a check result into the text a user reads, in English or Russian: the place of a finding,
 * its name, the voices and notes concerned, advice, and a closing summary. FindingText is the
 * centre: it joins FindingPlace and FindingName with notes and chord symbols looked up in the
 * result. A second path serves the chord line, where ChordLineSymbol sets a key change and its
 * pivot before the symbol. No state is kept between calls, and the result is read, not altered.
 * One vertical index addresses both r.work.verticals and r.chords, so the two must be filled in
 * step beforehand.
 */
#include "checker/Report.h"

#include "model/Degrees.h"
#include "output/Notation.h"
#include "output/Spelling.h"

#include <array>
#include <string_view>
#include <utility>

namespace varto {

namespace {

// Indexed by voice number, lowest voice first. The voice masks use the same order, bit 0 for the
// bass and bit 3 for the soprano, so reordering the names would mislabel findings.
constexpr std::array<const char*, 4> kVoicesEn = {"bass", "tenor", "alto", "soprano"};
// Semitones above C of the seven natural letters, with C as letter 0. VerticalNoteName subtracts
// them to find a spelled note's octave.
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<const char*, 4> kVoicesRu = {"бас", "тенор", "альт", "сопрано"};

// Any language other than Russian is answered in English.
bool Ru(ECheckLanguage l) {
    return l == ECheckLanguage::kRussian;
}

// Names the voices of a mask, lowest first: 0x09 gives "bass–soprano", 0x07 gives "bass, tenor,
// alto", and 0 gives an empty string.
std::string Voices(std::uint8_t voices, ECheckLanguage l) {
    if (voices == 0x0F)
        return Ru(l) ? "все голоса" : "all voices";
    std::string s;
    // The voices are counted before any is written because the separator depends on the total: a
    // pair is joined by a dash, a larger group by commas.
    int n = 0;
    for (int v = 0; v < 4; ++v)
        if (voices & (1u << v))
            ++n;
    for (int v = 0; v < 4; ++v) {
        if (!(voices & (1u << v)))
            continue;
        if (!s.empty())
            s += n == 2 ? "–" : ", ";
        s += VoiceName(v, l);
    }
    return s;
}

// The notes of the voices in one vertical, lowest first: "G3–D5".
std::string NotesOf(const CCheckResult& r, int vertical, std::uint8_t voices, const char* join) {
    // A voice with no note in the vertical still takes its place, as the "?" of VerticalNoteName,
    // so the notes stay in step with the voices named beside them.
    std::string s;
    for (int v = 0; v < 4; ++v) {
        if (!(voices & (1u << v)))
            continue;
        if (!s.empty())
            s += join;
        s += VerticalNoteName(r, vertical, v);
    }
    return s;
}

// All four notes from the bass up, or an empty string when the vertical is not complete. For a
// finding such as kNotACourseChord the empty detail leaves the bare name standing.
std::string AllNotes(const CCheckResult& r, int vertical) {
    const CVertical& v = r.work.verticals[static_cast<std::size_t>(vertical)];
    if (v.Complete())
        return NotesOf(r, vertical, 0x0F, " ");
    return {};
}

// What a chord doubles that it should not: "I: the third E is doubled (tenor E3, soprano E5);
// double the root". Empty when the chord doubles nothing (a tone left out is the fault).
std::string DoublingText(const CCheckResult& r, int vertical, ECheckLanguage l) {
    const CRecognised& named = r.chords[static_cast<std::size_t>(vertical)];
    const CChord& c = named.chord;
    // Without a root there is nothing to measure the doubling from. The empty result sends
    // FindingText on to its general wording for strict findings.
    if (c.m_root < 0)
        return {};
    // Counts the voices by their distance in scale steps above the root: 0 is the root, 2 the
    // third, 4 the fifth, 6 the seventh. In a chord on degree 4, a voice on degree 1 gives 1 - 4 =
    // -3, which wraps to 4, the fifth. Voices with a negative degree are left out.
    int count[7] = {};
    for (int v = 0; v < 4; ++v)
        if (c.m_voiceDegree[v] >= 0)
            ++count[Mod7(c.m_voiceDegree[v] - c.m_root)];
    static constexpr const char* kEn[7] = {"root", "", "third", "", "fifth", "", "seventh"};
    static constexpr const char* kRu[7] = {"основной тон", "", "терция", "",
                                           "квинта",       "", "септима"};
    // A six-four chord doubles its bass, the fifth; every other triad its root.
    const bool sixFour = c.m_size == 3 && c.m_inversion == 2;
    // The order is a priority, since the first doubled tone that qualifies is the one reported: a
    // chord with both its third and its fifth doubled is described by the third.
    for (const int o : {6, 2, 4, 0}) {
        if (count[o] < 2 || (o == 0 && c.m_size <= 3 && c.m_inversion == 0) || (o == 4 && sixFour))
            continue;
        std::string where, tone;
        for (int v = 0; v < 4; ++v)
            if (c.m_voiceDegree[v] >= 0 && Mod7(c.m_voiceDegree[v] - c.m_root) == o) {
                const std::string note = VerticalNoteName(r, vertical, v);
                // Cuts the octave off the note name, so "F#3" gives "F#". The minus sign is among
                // the stop characters for octaves below zero. A name with no octave, such as "?",
                // is kept whole, because substr then runs to the end.
                tone = note.substr(0, note.find_first_of("-0123456789"));
                where += (where.empty() ? "" : ", ") + std::string(VoiceName(v, l)) + " " + note;
            }
        const std::string symbol = ChordSymbol(r, vertical, l);
        if (Ru(l))
            return symbol + ": " + (o == 0 ? "удвоен " : "удвоена ") + kRu[o] + " " + tone + " (" +
                   where + "); " + (sixFour ? "удвойте квинту (бас)" : "удвойте основной тон");
        return symbol + ": the " + kEn[o] + " " + tone + " is doubled (" + where + "); " +
               (sixFour ? "double the fifth (the bass)" : "double the root");
    }
    return {};
}

// The stretch in a close key the vertical is read in; -1 for the main key.
int StretchAt(const CCheckResult& r, int vertical) {
    // Both ends of a stretch belong to it. Should two stretches share a vertical, the earlier one
    // in the list is taken.
    for (std::size_t k = 0; k < r.stretches.size(); ++k)
        if (vertical >= r.stretches[k].first && vertical <= r.stretches[k].last)
            return static_cast<int>(k);
    return -1;
}

} // namespace

// The mask with 3 keeps the index inside the four names whatever number is passed; 4 would wrap
// round to the bass.
const char* VoiceName(int voice, ECheckLanguage language) {
    const auto& names = Ru(language) ? kVoicesRu : kVoicesEn;
    return names[static_cast<std::size_t>(voice & 3)];
}

// Spells a sounding note by the best source at hand: the spelling read with the note, else its
// degree in the key of its chord, else the main key alone. The vertical must be a valid index and
// the voice 0 to 3, as neither is checked here.
std::string VerticalNoteName(const CCheckResult& r, int vertical, int voice) {
    const CVertical& v = r.work.verticals[static_cast<std::size_t>(vertical)];
    const CReadNote& n = v.notes[voice];
    // A negative pitch marks a voice with no note here. It has to be caught before the octave
    // arithmetic below.
    if (n.midi < 0)
        return "?";
    // The alteration and the letter's pitch are removed before dividing, so the octave follows the
    // letter and not the sounding pitch. B# at MIDI 60 gives (60 - 1 - 11) / 12 - 1 = 3, hence
    // B#3, while C at 60 gives C4.
    if (n.Spelled())
        return NoteName({n.letter, n.alter, (n.midi - n.alter - kLetterPitch[n.letter]) / 12 - 1});
    const CChord& c = r.chords[static_cast<std::size_t>(vertical)].chord;
    const int degree = c.m_voiceDegree[voice];
    // The degree is the chord's key's: the main key's, a close key's the music turns to, or
    // the key a chord outside the course is described in (V7/V in the key of V).
    CCheckKey local = r.key;
    // The stretch replaces the main key first, and the chord's own tonic and mode are compared
    // with the outcome afterwards. In the other order, a chord described in a third key would have
    // its degree read in the stretch's key and get the wrong letter.
    if (const int k = StretchAt(r, vertical); k >= 0)
        local = r.stretches[static_cast<std::size_t>(k)].key;
    if (degree >= 0 && (c.m_tonic != local.tonic || (c.m_minor != 0) != local.minor))
        local = KeyFromTonic(c.m_tonic, c.m_minor != 0);
    CKeySpelling key = SpellKey(local.tonic, local.minor);
    // SpellKey is given the tonic and mode alone. The letter and signature carried by the key
    // itself replace its choice, so that notes are spelled in the same form of the key as the rest
    // of the report.
    key.tonicLetter = local.tonicLetter;
    key.fifths = local.fifths;
    if (degree >= 0)
        return NoteName(SpellDegree(key, degree, n.midi));
    // With no degree to go by, a chord holding just this pitch in the main key is built for
    // SpellVoice. Its octaves count from MIDI 36: 60 becomes pitch 0 in octave 2. Taking the pitch
    // class off before dividing keeps the division exact, so 35 becomes pitch 11 in octave -1.
    CChord bare;
    bare.m_tonic = static_cast<std::int16_t>(r.key.tonic);
    bare.m_minor = r.key.minor ? 1 : 0;
    bare.m_voices[0].m_pitch = static_cast<std::int16_t>(n.midi % 12);
    bare.m_voices[0].m_octave = static_cast<std::int16_t>((n.midi - 36 - n.midi % 12) / 12);
    return NoteName(SpellVoice(bare, 0));
}

// Gives "bar 3, beat 1 → 2" within a bar and "bar 3, beat 4 → bar 4, beat 1" across a bar line. A
// finding with neither a bar nor a first vertical has no place and yields an empty string, which
// FindingText allows for.
std::string FindingPlace(const CCheckResult& r, const CFinding& f, ECheckLanguage l) {
    const char* bar = Ru(l) ? "такт " : "bar ";
    const char* beat = Ru(l) ? "доля " : "beat ";
    // A bar number held by the finding itself comes first and marks a spot between beats, hence
    // "after beat"; the verticals are not consulted then.
    if (f.bar >= 0)
        return std::string(bar) + std::to_string(f.bar) + ", " +
               (Ru(l) ? "после доли " : "after beat ") + std::to_string(f.beat);
    if (f.first < 0)
        return {};
    const CVertical& a = r.work.verticals[static_cast<std::size_t>(f.first)];
    std::string s = bar + std::to_string(a.bar) + ", " + beat + std::to_string(a.beat);
    if (f.second >= 0) {
        const CVertical& b = r.work.verticals[static_cast<std::size_t>(f.second)];
        s += " → ";
        if (b.bar != a.bar)
            s += bar + std::to_string(b.bar) + ", " + beat;
        s += std::to_string(b.beat);
    }
    return s;
}

// The name is normally the one in the check's row. For consecutive and hidden intervals it is
// built from the interval, the notes and the direction of movement, so that one check can be
// called "consecutive fifths" or "hidden octaves".
std::string FindingName(const CCheckResult& r, const CFinding& f, ECheckLanguage l) {
    const CCheckRow& row = CheckRow(f.check);
    if (f.check == RulebookCheck(EVoiceRule::kConsecutiveIntervals) ||
        f.check == RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves) ||
        f.check == ECheck::kFinalOuterOctaves) {
        bool hidden = f.check == RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves);
        if (f.check == ECheck::kFinalOuterOctaves && f.second >= 0) {
            const CVertical& a = r.work.verticals[static_cast<std::size_t>(f.first)];
            // The final octaves are hidden unless bass and soprano were already whole octaves
            // apart in the first vertical. From C3 and E4 (48 and 64) the difference is 16,
            // remainder 4, so hidden; from C3 and C5 it is 24, remainder 0, so consecutive.
            hidden = (a.notes[3].midi - a.notes[0].midi) % 12 != 0;
        }
        std::string what;
        // The interval counts scale steps from zero, so 4 is a fifth and 6 a seventh. A value
        // without a case falls back to the row's general name.
        switch (f.interval) {
        case 0: {
            // Unisons when the pair sang one note, octaves otherwise.
            int low = -1, high = -1;
            // The first voice found goes to low and a later one to high. This picks out the pair
            // when the mask holds exactly two voices; with fewer, high stays -1 and the name is
            // octaves.
            for (int v = 0; v < 4; ++v)
                if (f.voices & (1u << v))
                    (low < 0 ? low : high) = v;
            const CVertical& p = r.work.verticals[static_cast<std::size_t>(f.first)];
            const bool unison = low >= 0 && high >= 0 && p.notes[low].midi == p.notes[high].midi;
            what = Ru(l) ? (unison ? "примы" : "октавы") : (unison ? "unisons" : "octaves");
            break;
        }
        case 1:
            what = Ru(l) ? "секунды" : "seconds";
            break;
        case 4:
            what = Ru(l) ? "квинты" : "fifths";
            break;
        case 6:
            what = Ru(l) ? "септимы" : "sevenths";
            break;
        default:
            return Ru(l) ? row.russian : row.english;
        }
        // Consecutive intervals in contrary motion are named so: the rulebook refuses them too.
        bool contrary = false;
        if (!hidden && f.second >= 0) {
            // Each direction is reduced to 1, 0 or -1, so the product is negative just when one
            // voice rises and the other falls. A voice that holds makes it 0, and the motion is
            // not called contrary.
            int dirs[2] = {0, 0}, k = 0;
            const CVertical& a = r.work.verticals[static_cast<std::size_t>(f.first)];
            const CVertical& b = r.work.verticals[static_cast<std::size_t>(f.second)];
            for (int v = 0; v < 4 && k < 2; ++v)
                if (f.voices & (1u << v)) {
                    const int m = b.notes[v].midi - a.notes[v].midi;
                    dirs[k++] = (m > 0) - (m < 0);
                }
            contrary = dirs[0] * dirs[1] < 0;
        }
        if (Ru(l))
            return std::string(hidden ? "скрытые " : "параллельные ") + what +
                   (contrary ? " противоположным движением" : "");
        return std::string(hidden ? "hidden " : "consecutive ") + what +
               (contrary ? " by contrary motion" : "");
    }
    return Ru(l) ? row.russian : row.english;
}

// The symbol depends on how the chord was recognised. One outside the course brings its own text
// in both languages, a course chord is written by the sequence notation as a sequence of one, and
// anything else is "?". A faulty chord keeps its symbol, so that findings about it can name it.
std::string ChordSymbol(const CCheckResult& r, int vertical, ECheckLanguage l) {
    const CRecognised& c = r.chords[static_cast<std::size_t>(vertical)];
    if (c.status == ERecognition::kOutsideTheCourse)
        return Ru(l) ? c.outsideSymbolRu : c.outsideSymbol;
    if (c.status != ERecognition::kCourseChord && c.status != ERecognition::kFaultyChord)
        return "?";
    return BuildSequenceText(&c.chord, 1).text;
}

// An empty string stands for the main key, so a caller can tell a chord read in a close key by the
// text alone.
std::string ChordKey(const CCheckResult& r, int vertical) {
    const int k = StretchAt(r, vertical);
    return k < 0 ? std::string() : KeyName(r.stretches[static_cast<std::size_t>(k)].key);
}

// Names the key that begins at this vertical, including the main key on a return to it, and is
// empty where nothing changes. The first vertical has none before it to compare with and gives no
// change, even inside a stretch.
std::string KeyChangeAt(const CCheckResult& r, int vertical) {
    if (vertical <= 0)
        return {};
    const int here = StretchAt(r, vertical);
    // Stretch numbers are compared, not keys, so two stretches that adjoin count as a change at
    // the seam.
    if (here == StretchAt(r, vertical - 1))
        return {};
    return here < 0 ? KeyName(r.key) : KeyName(r.stretches[static_cast<std::size_t>(here)].key);
}

std::string PivotAt(const CCheckResult& r, int vertical) {
    if (vertical <= 0)
        return {};
    const int here = StretchAt(r, vertical);
    const int before = StretchAt(r, vertical - 1);
    if (here == before)
        return {};
    // Into a stretch at its first chord, or out of one at the chord after its last.
    if (here >= 0 && r.stretches[static_cast<std::size_t>(here)].first == vertical)
        return r.stretches[static_cast<std::size_t>(here)].pivotIn;
    if (before >= 0 && r.stretches[static_cast<std::size_t>(before)].last == vertical - 1)
        return r.stretches[static_cast<std::size_t>(before)].pivotOut;
    return {};
}

// Gives "pivot = key: " where a pivot is known, "key: " where the key changes without one, and
// nothing elsewhere, so it can be set before any chord symbol as it is.
std::string KeyPrefixAt(const CCheckResult& r, int vertical) {
    const std::string key = KeyChangeAt(r, vertical);
    if (key.empty())
        return {};
    const std::string pivot = PivotAt(r, vertical);
    return (pivot.empty() ? std::string() : pivot + " = ") + key + ": ";
}

std::string ChordLineSymbol(const CCheckResult& r, int vertical, ECheckLanguage l) {
    return KeyPrefixAt(r, vertical) + ChordSymbol(r, vertical, l);
}

// Builds the line in a fixed order: place, voices, name, detail. The more particular cases come
// first and return early: the given voice's line, a finding with its own text, a movement between
// two verticals, a strict rule, then the remaining checks. A full line reads "bar 2, beat 1 → 2,
// tenor–soprano: consecutive fifths C4–G4 → D4–A4".
std::string FindingText(const CCheckResult& r, const CFinding& f, ECheckLanguage l) {
    std::string place = FindingPlace(r, f, l);
    std::string s = place;
    const std::string name = FindingName(r, f, l);
    // Adds the name and the detail to what s already holds, so the voices must be appended before
    // it is called. With nothing in s the colon is dropped, and the line starts with the name.
    const auto tail = [&](const std::string& detail) {
        if (!s.empty())
            s += ": ";
        s += name;
        if (!detail.empty())
            s += " " + detail;
    };
    // A fault of the given voice's line, said as the fault it is, with whose line it is.
    if (f.check == ECheck::kGivenVoiceLine && f.standsFor != ECheck::kCount) {
        CFinding fault = f;
        fault.check = f.standsFor;
        const bool bass = f.voices == 0x01;
        return FindingText(r, fault, l) +
               (Ru(l) ? (bass ? " (в заданном басе)" : " (в заданной мелодии)")
                      : (bass ? " (in the given bass)" : " (in the given melody)"));
    }
    const std::string& extra = Ru(l) ? f.textRu : f.text;
    // A finding's own text takes the place of both the name and the detail; just the finding's
    // place is kept before it.
    if (!extra.empty()) {
        s += (s.empty() ? "" : ": ") + extra;
        return s;
    }
    // Findings about a movement, shown as before and after. Besides the voice rules these are the
    // final octaves, three licences, and the strict rule on beginning and end when it concerns
    // bass and soprano together (0x09) over two different verticals.
    if (f.second >= 0 &&
        (CheckRow(f.check).rule != EVoiceRule::kNone || f.check == ECheck::kFinalOuterOctaves ||
         f.check == ECheck::kOverlappingLicence || f.check == ECheck::kAllVoicesOneWayLicence ||
         f.check == ECheck::kHarmonyOverBarLineLicence ||
         (f.check == StrictCheck(EStrictRule::kBeginningAndEnd) && f.first != f.second &&
          f.voices == 0x09))) {
        // These two rules concern what sounds in the second vertical, so its notes are given
        // alone, without an arrow.
        const bool chordOnly = f.check == RulebookCheck(EVoiceRule::kMinorSecondInSeventhChord) ||
                               f.check == RulebookCheck(EVoiceRule::kClosingTonicKeptForTheEnd);
        if (chordOnly) {
            s += ", " + Voices(f.voices, l);
            tail(NotesOf(r, f.second, f.voices, "–"));
        } else if (f.voices != 0 && f.voices != 0x0F) {
            s += ", " + Voices(f.voices, l);
            // Two notes are joined by a dash, to be read as an interval; any other number is set
            // apart by spaces.
            const char* join = __builtin_popcount(f.voices) == 2 ? "–" : " ";
            tail(NotesOf(r, f.first, f.voices, join) + " → " +
                 NotesOf(r, f.second, f.voices, join));
        } else if (f.voices == 0x0F) {
            tail(AllNotes(r, f.first) + " → " + AllNotes(r, f.second));
        } else {
            // No voice is marked, so the finding is about the harmony and the two chord symbols
            // are shown.
            tail(ChordSymbol(r, f.first, l) + " → " + ChordSymbol(r, f.second, l));
        }
        return s;
    }
    if (IsStrictCheck(f.check)) {
        // The doubling text already has the chord symbol and voices in it, so it bypasses tail.
        // When it comes back empty, control goes on to the branches below, and the finding is
        // still reported by its voices or chord.
        if (f.check == StrictCheck(EStrictRule::kDoubling))
            if (const std::string what = DoublingText(r, f.first, l); !what.empty()) {
                s += (s.empty() ? "" : ": ") + name + (Ru(l) ? " в " : " in ") + what;
                return s;
            }
        if (f.check == StrictCheck(EStrictRule::kBeginningAndEnd) && f.second < 0 &&
            f.voices == 0x08) {
            // The soprano's note decides the chord that opens or closes: the chord under it.
            s += ", " + Voices(f.voices, l);
            tail(ChordSymbol(r, f.first, l) + (Ru(l) ? " под " : " under ") +
                 NotesOf(r, f.first, f.voices, " "));
        } else if (f.voices == 0x01 || f.voices == 0x02 || f.voices == 0x04 || f.voices == 0x08) {
            // A rule of one voice's way into the chord names the note it comes from as well:
            // the leading tone F#3 that falls to E3, not E3 alone.
            s += ", " + Voices(f.voices, l);
            // The test for a first vertical above 0 guards the index first - 1 used below. If the
            // vertical before is not complete, the note is given without the one it comes from.
            const bool motion =
                f.first > 0 && (f.check == StrictCheck(EStrictRule::kLeadingTone) ||
                                f.check == StrictCheck(EStrictRule::kSeventhResolution) ||
                                f.check == StrictCheck(EStrictRule::kPreparedSeventh) ||
                                f.check == StrictCheck(EStrictRule::kRaisedSeventhInMinor) ||
                                f.check == StrictCheck(EStrictRule::kAlteredSixth));
            tail((motion && r.work.verticals[static_cast<std::size_t>(f.first - 1)].Complete()
                      ? NotesOf(r, f.first - 1, f.voices, " ") + " → "
                      : std::string()) +
                 NotesOf(r, f.first, f.voices, " "));
        } else if (f.voices) {
            s += ", " + Voices(f.voices, l);
            tail(NotesOf(r, f.first, f.voices, __builtin_popcount(f.voices) == 2 ? "–" : " "));
        } else {
            tail(ChordSymbol(r, f.first, l));
        }
        return s;
    }
    switch (f.check) {
    case ECheck::kTie:
    case ECheck::kHeldNote:
    case ECheck::kRest:
    case ECheck::kMissingVoice:
        // Either the voices at fault are known and named, or the number of notes found is given. A
        // negative count means it is not known, and the name stands alone.
        if (f.voices) {
            s += ", " + Voices(f.voices, l);
            tail({});
        } else {
            tail(f.count >= 0 ? std::string("(") + std::to_string(f.count) +
                                    (Ru(l) ? " ноты вместо четырёх)" : " notes, not four)")
                              : std::string());
        }
        return s;
    case ECheck::kExtraVoice:
        tail(std::string("(") + std::to_string(f.count) +
             (Ru(l) ? " нот вместо четырёх)" : " notes, not four)"));
        return s;
    case ECheck::kNotACourseChord:
        tail(AllNotes(r, f.first));
        return s;
    case ECheck::kDoubledFifth:
        s += ", " + Voices(f.voices, l);
        tail((Ru(l) ? "в " : "in ") + ChordSymbol(r, f.first, l) + ": " +
             NotesOf(r, f.first, f.voices, "–") +
             (Ru(l) ? "; лучше удвоить основной тон" : "; the root is the better tone to double"));
        return s;
    case ECheck::kOutsideTheCourse:
        tail(ChordSymbol(r, f.first, l) + " (" + AllNotes(r, f.first) + ")");
        return s;
    case ECheck::kNotInTopic:
    case ECheck::kFirstChordNotTonic:
        tail(ChordSymbol(r, f.first, l));
        return s;
    default:
        tail({});
        return s;
    }
}

// Looks the check up in a short table and returns an empty string for a check without advice, so
// callers must allow for that. The table is constexpr: the check of a new row must be a constant
// expression.
std::string FindingAdvice(const CFinding& f, ECheckLanguage l) {
    struct CAdvice {
        ECheck check;
        const char* english;
        const char* russian;
    };
    static constexpr CAdvice kAdvice[] = {
        {RulebookCheck(EVoiceRule::kConsecutiveIntervals),
         "two voices a fifth or an octave apart move to another interval, or one of them holds",
         "два голоса в квинту или октаву переходят в другой интервал, или один из них стоит на "
         "месте"},
        {RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves),
         "the outer voices reach a fifth or an octave in similar motion only with a step in the "
         "soprano",
         "крайние голоса приходят в квинту или октаву прямым движением только при ходе сопрано на "
         "секунду"},
        {RulebookCheck(EVoiceRule::kAllVoicesOneWay),
         "let at least one voice move against the others or hold",
         "хотя бы один голос ведите в другую сторону или задержите"},
        {RulebookCheck(EVoiceRule::kCrossingOrOverlapping),
         "each voice stays below the voice above it, and does not pass its last note",
         "каждый голос остаётся ниже верхнего соседа и не заходит за его прежний звук"},
        {RulebookCheck(EVoiceRule::kSevenths),
         "the seventh is taken by step or held, and falls a step",
         "септима берётся плавно или выдерживается и разрешается на секунду вниз"},
        {RulebookCheck(EVoiceRule::kAugmentedMelodicInterval),
         "no voice moves by an augmented interval", "голоса не ходят на увеличенные интервалы"},
        {RulebookCheck(EVoiceRule::kFalseRelation), "the chromatic change stays in one voice",
         "хроматизм остаётся в одном голосе"},
        {RulebookCheck(EVoiceRule::kSixFourApproachAndBeat),
         "a six-four chord is reached by step or held voices; only the cadential six-four takes "
         "the strong beat",
         "квартсекстаккорд берётся плавно; на сильной доле стоит только кадансовый"},
        {ECheck::kFaultyChord, "sing every tone the chord needs, and double only its root or fifth",
         "возьмите все нужные звуки аккорда, удваивайте только основной тон или квинту"},
        {ECheck::kNonChordToneHandling,
         "a passing or neighbour note is left by step; a suspension is prepared and falls a step",
         "проходящий и вспомогательный звук покидаются плавно; задержание приготовлено и "
         "разрешается на секунду вниз"},
    };
    for (const CAdvice& a : kAdvice)
        if (a.check == f.check)
            return Ru(l) ? a.russian : a.english;
    return {};
}

// English messages pass through unchanged. For Russian, the known beginning is replaced and the
// remainder kept; a message that matches nothing is returned in English.
std::string ReaderErrorText(const std::string& error, ECheckLanguage l) {
    if (!Ru(l))
        return error;
    // The readers' words, longest first where one begins another; what follows a prefix (a
    // file's name, a system's reason) is kept as it is.
    static constexpr std::pair<const char*, const char*> kWords[] = {
        {"a MIDI file timed in SMPTE frames: save it with beats",
         "MIDI-файл отсчитывает время в кадрах SMPTE: сохраните его в долях"},
        {"a MIDI file with a broken header", "заголовок MIDI-файла повреждён"},
        {"a MIDI track with a broken event", "в дорожке MIDI повреждено событие"},
        {"a truncated MIDI file", "MIDI-файл обрезан"},
        {"a zip archive without a MusicXML score", "в zip-архиве нет партитуры MusicXML"},
        {"an empty file", "пустой файл"},
        {"no notes in the MIDI file", "в MIDI-файле нет нот"},
        {"no notes in the score", "в партитуре нет нот"},
        {"not readable as a compressed MusicXML file", "не читается как сжатый файл MusicXML"},
        {"not readable as XML", "не читается как XML"},
        {"not a MIDI file", "не MIDI-файл"},
        {"not a note", "не нота"},
        {"not a file but", "не файл, а"},
        {"no notes", "нет нот"},
        {"too large to check", "слишком велик для проверки"},
        {"cannot open the file", "не удаётся открыть файл"},
        {"cannot read the file", "не удаётся прочитать файл"},
    };
    // The first match wins, so the order of the table matters. If "no notes" stood before "no
    // notes in the score", the longer message would be half translated, with "in the score" left
    // in English.
    for (const auto& [english, russian] : kWords) {
        const std::string_view prefix = english;
        // For a message shorter than the prefix, substr simply gives the whole of it, which then
        // compares unequal, so no length test is needed.
        if (std::string_view(error).substr(0, prefix.size()) == prefix)
            return russian + error.substr(prefix.size());
    }
    return error;
}

// Picks the Russian plural by the last digits: 1 and 21 take the first form, 2 to 4 and 22 to 24
// the second, the others the third. The count must not be negative.
std::string CountText(int n, const char* one, const char* few, const char* many) {
    // The last two digits are tested first because 11 to 14 break the rule of the last digit: 112
    // has units 2, but its 12 selects the third form.
    const int tens = n % 100, units = n % 10;
    const char* word = (tens >= 11 && tens <= 14)   ? many
                       : units == 1                 ? one
                       : (units >= 2 && units <= 4) ? few
                                                    : many;
    return std::to_string(n) + " " + word;
}

// Joins the number of chords, the errors, any remarks, and the points with the mark into one line.
// The totals come from r.mark and are not recounted here.
std::string SummaryText(const CCheckResult& r, ECheckLanguage l) {
    const int chords = static_cast<int>(r.work.verticals.size());
    std::string s = Ru(l) ? CountText(chords, "аккорд", "аккорда", "аккордов")
                          : std::to_string(chords) + (chords == 1 ? " chord" : " chords");
    const auto part = [&](bool errors) {
        const int n = errors ? r.mark.findings : r.mark.remarks;
        if (Ru(l))
            s += ", " + (errors ? CountText(n, "ошибка", "ошибки", "ошибок")
                                : CountText(n, "замечание", "замечания", "замечаний"));
        else
            s += ", " + std::to_string(n) +
                 (errors ? (n == 1 ? " error" : " errors") : (n == 1 ? " remark" : " remarks"));
        bool first = true;
        for (const CCheckRow& row : CheckRows()) {
            const int k = r.mark.counts[static_cast<std::size_t>(row.check)];
            // Rows with no hits are passed over, and so are rows of the other kind. A severity
            // that is neither error nor remark is listed in neither pass.
            if (k == 0 || IsError(row.severity) != errors ||
                (!errors && row.severity != ESeverity::kRemark))
                continue;
            s += first ? " (" : ", ";
            first = false;
            s += (Ru(l) ? row.russian : row.english) + std::string(" ") + std::to_string(k);
        }
        // The bracket is closed only if a row opened one, so a total of zero stands without empty
        // brackets.
        if (!first)
            s += ")";
    };
    // The errors are stated even when there are none, so that a faultless work says so; remarks
    // appear only when there are some.
    part(true);
    if (r.mark.remarks > 0)
        part(false);
    s += "; " +
         (Ru(l) ? CountText(r.mark.points, "балл", "балла", "баллов") + ", оценка "
                : std::to_string(r.mark.points) + " points, mark ") +
         std::to_string(r.mark.mark);
    return s;
}

} // namespace varto
