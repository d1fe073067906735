#include "checker/Report.h"

#include "output/Notation.h"
#include "output/Spelling.h"

#include <array>

namespace varto {

namespace {

constexpr std::array<const char*, 4> kVoicesEn = {"bass", "tenor", "alto", "soprano"};
constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<const char*, 4> kVoicesRu = {"бас", "тенор", "альт", "сопрано"};

bool Ru(ECheckLanguage l) {
    return l == ECheckLanguage::kRussian;
}

std::string Voices(std::uint8_t voices, ECheckLanguage l) {
    if (voices == 0x0F)
        return Ru(l) ? "все голоса" : "all voices";
    std::string s;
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

std::string AllNotes(const CCheckResult& r, int vertical) {
    const CVertical& v = r.work.verticals[static_cast<std::size_t>(vertical)];
    if (v.Complete())
        return NotesOf(r, vertical, 0x0F, " ");
    return {};
}

} // namespace

const char* VoiceName(int voice, ECheckLanguage language) {
    const auto& names = Ru(language) ? kVoicesRu : kVoicesEn;
    return names[static_cast<std::size_t>(voice & 3)];
}

std::string VerticalNoteName(const CCheckResult& r, int vertical, int voice) {
    const CVertical& v = r.work.verticals[static_cast<std::size_t>(vertical)];
    const CReadNote& n = v.notes[voice];
    if (n.midi < 0)
        return "?";
    if (n.Spelled())
        return NoteName({n.letter, n.alter, (n.midi - n.alter - kLetterPitch[n.letter]) / 12 - 1});
    const CChord& c = r.chords[static_cast<std::size_t>(vertical)].chord;
    const int degree = c.m_voiceDegree[voice];
    const CKeySpelling& spelling = SpellKey(r.key.tonic, r.key.minor);
    CKeySpelling key = spelling;
    key.tonicLetter = r.key.tonicLetter;
    key.fifths = r.key.fifths;
    if (degree >= 0)
        return NoteName(SpellDegree(key, degree, n.midi));
    CChord bare;
    bare.m_tonic = static_cast<std::int16_t>(r.key.tonic);
    bare.m_minor = r.key.minor ? 1 : 0;
    bare.m_voices[0].m_pitch = static_cast<std::int16_t>(n.midi % 12);
    bare.m_voices[0].m_octave = static_cast<std::int16_t>((n.midi - 36 - n.midi % 12) / 12);
    return NoteName(SpellVoice(bare, 0));
}

std::string FindingPlace(const CCheckResult& r, const CFinding& f, ECheckLanguage l) {
    const char* bar = Ru(l) ? "такт " : "bar ";
    const char* beat = Ru(l) ? "доля " : "beat ";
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

std::string FindingName(const CCheckResult& r, const CFinding& f, ECheckLanguage l) {
    const CCheckRow& row = CheckRow(f.check);
    if (f.check == ECheck::kConsecutiveIntervals || f.check == ECheck::kHiddenFifthsAndOctaves) {
        const bool hidden = f.check == ECheck::kHiddenFifthsAndOctaves;
        std::string what;
        switch (f.interval) {
        case 0: {
            // Unisons when the pair sang one note, octaves otherwise.
            int low = -1, high = -1;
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

std::string ChordSymbol(const CCheckResult& r, int vertical) {
    const CRecognised& c = r.chords[static_cast<std::size_t>(vertical)];
    if (c.status != ERecognition::kCourseChord)
        return "?";
    return BuildSequenceText(&c.chord, 1).text;
}

std::string FindingText(const CCheckResult& r, const CFinding& f, ECheckLanguage l) {
    std::string place = FindingPlace(r, f, l);
    std::string s = place;
    const std::string name = FindingName(r, f, l);
    const auto tail = [&](const std::string& detail) {
        if (!s.empty())
            s += ": ";
        s += name;
        if (!detail.empty())
            s += " " + detail;
    };
    const std::string& extra = Ru(l) ? f.textRu : f.text;
    if (!extra.empty()) {
        s += (s.empty() ? "" : ": ") + extra;
        return s;
    }
    if (f.second >= 0 && CheckRow(f.check).rule != EVoiceRule::kNone) {
        const bool chordOnly = f.check == ECheck::kMinorSecondInSeventhChord ||
                               f.check == ECheck::kClosingTonicKeptForTheEnd;
        if (chordOnly) {
            s += ", " + Voices(f.voices, l);
            tail(NotesOf(r, f.second, f.voices, "–"));
        } else if (f.voices != 0 && f.voices != 0x0F) {
            s += ", " + Voices(f.voices, l);
            const char* join = __builtin_popcount(f.voices) == 2 ? "–" : " ";
            tail(NotesOf(r, f.first, f.voices, join) + " → " +
                 NotesOf(r, f.second, f.voices, join));
        } else if (f.voices == 0x0F) {
            tail(AllNotes(r, f.first) + " → " + AllNotes(r, f.second));
        } else {
            tail(ChordSymbol(r, f.first) + " → " + ChordSymbol(r, f.second));
        }
        return s;
    }
    switch (f.check) {
    case ECheck::kTie:
    case ECheck::kHeldNote:
    case ECheck::kRest:
    case ECheck::kMissingVoice:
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
    case ECheck::kStrictVoiceRanges:
    case ECheck::kStrictSpacing:
    case ECheck::kStrictCompleteChord:
    case ECheck::kStrictDoubling:
    case ECheck::kStrictLeadingTone:
    case ECheck::kStrictSeventhResolution:
    case ECheck::kStrictFunctionalOrder:
    case ECheck::kStrictRaisedSeventhInMinor:
    case ECheck::kStrictMelody:
    case ECheck::kStrictSixFourUse:
    case ECheck::kStrictBassOverBarLine:
    case ECheck::kStrictBeginningAndEnd:
    case ECheck::kStrictSmoothConnection:
    case ECheck::kStrictAlteredSixth:
    case ECheck::kStrictPreparedSeventh:
    case ECheck::kStrictSopranoLine:
        if (f.voices) {
            s += ", " + Voices(f.voices, l);
            tail(NotesOf(r, f.first, f.voices, __builtin_popcount(f.voices) == 2 ? "–" : " "));
        } else {
            tail(ChordSymbol(r, f.first));
        }
        return s;
    case ECheck::kNotInTopic:
    case ECheck::kFirstChordNotTonic:
        tail(ChordSymbol(r, f.first));
        return s;
    default:
        tail({});
        return s;
    }
}

std::string SummaryText(const CCheckResult& r, ECheckLanguage l) {
    std::string s = std::to_string(r.work.verticals.size()) + (Ru(l) ? " акк., " : " chords, ") +
                    std::to_string(r.mark.findings) + (Ru(l) ? " ошибок" : " findings");
    bool first = true;
    for (const CCheckRow& row : CheckRows()) {
        const int n = r.mark.counts[static_cast<std::size_t>(row.check)];
        if (n == 0 || row.severity == ESeverity::kNote)
            continue;
        s += first ? ": " : ", ";
        first = false;
        s += (Ru(l) ? row.russian : row.english) + std::string(" ") + std::to_string(n);
    }
    s += "; " + std::to_string(r.mark.points) + (Ru(l) ? " баллов, оценка " : " points, mark ") +
         std::to_string(r.mark.mark);
    return s;
}

} // namespace varto
