#include "checker/Succession.h"

#include "generator/VoiceLeadingReport.h"
#include "model/Degrees.h"

#include <array>
#include <cstdlib>

namespace varto {

namespace {

constexpr std::array<int, 7> kLetterPitch = {0, 2, 4, 5, 7, 9, 11};

std::uint8_t Bit(int v) {
    return static_cast<std::uint8_t>(1u << v);
}

int Sign(int x) {
    return (x > 0) - (x < 0);
}

// The rules the checker reads in its own way; the rulebook judges the others.
constexpr CRuleMask kOwnRules =
    RuleBit(EVoiceRule::kClosingTonicKeptForTheEnd) | RuleBit(EVoiceRule::kAllVoicesOneWay) |
    RuleBit(EVoiceRule::kConsecutiveIntervals) | RuleBit(EVoiceRule::kHiddenFifthsAndOctaves) |
    RuleBit(EVoiceRule::kSixFourApproachAndBeat);
// Of the rulebook's, those that need no more than the notes, and those that need the degrees
// the voices sing; the others need both chords named in the key.
constexpr CRuleMask kNoteRules =
    RuleBit(EVoiceRule::kCrossingOrOverlapping) | RuleBit(EVoiceRule::kBassMotion);
constexpr CRuleMask kDegreeRules = kNoteRules | RuleBit(EVoiceRule::kAugmentedMelodicInterval) |
                                   RuleBit(EVoiceRule::kFalseRelation);

bool Named(const CRecognised& r) {
    return IsNamedChord(r);
}

bool AllDegrees(const CChord& c) {
    for (std::int16_t d : c.m_voiceDegree)
        if (d < 0)
            return false;
    return true;
}

// A note's place on the staff, in letters from C0: where the file spells it, else unknown.
int StaffStep(const CReadNote& n) {
    if (!n.Spelled())
        return -1;
    const int octave = (n.midi - n.alter - kLetterPitch[static_cast<std::size_t>(n.letter)]) / 12;
    return octave * 7 + n.letter;
}

// The interval between two notes, the lower first in pitch: 0 a perfect unison or octave, 4 a
// perfect fifth (or a twelfth...), -1 anything else. A written diminished sixth (B#3-G4) sounds
// a fifth but is none.
int PerfectInterval(const CReadNote& a, const CReadNote& b) {
    const CReadNote& low = a.midi <= b.midi ? a : b;
    const CReadNote& high = a.midi <= b.midi ? b : a;
    const int semitones = Mod12(high.midi - low.midi);
    const int kind = semitones == 0 ? 0 : semitones == 7 ? 4 : -1;
    if (kind < 0)
        return -1;
    const int lowStep = StaffStep(low), highStep = StaffStep(high);
    if (lowStep >= 0 && highStep >= 0 && Mod7(highStep - lowStep) != kind)
        return -1;
    return kind;
}

bool IsSixFour(const CRecognised& r) {
    return Named(r) && r.chord.m_size == 3 && r.chord.m_inversion == 2;
}

// The cadential six-four: the tonic six-four over the dominant, which goes on to a dominant
// chord over the same bass (in the key or in the key the music has turned to: the six-four of
// III going to VII in minor). It stands on the strong beat by nature.
bool IsCadentialSixFour(const CSuccession& s) {
    if (!IsSixFour(*s.currentChord) || !s.next || !s.nextChord)
        return false;
    const ERecognition status = s.nextChord->status;
    const CChord& n = s.nextChord->chord;
    if (status == ERecognition::kNotInKey || status == ERecognition::kNoChord ||
        n.m_inversion != 0 || Mod12(s.next->notes[0].midi - s.current->notes[0].midi) != 0)
        return false;
    // The chord after is a major triad or seventh chord on the six-four's bass, or the
    // dominant whose fourth still stands for its third (the six-four's sixth and fourth
    // resolving one after the other: I6/4 - V4 - V).
    const int bass = Mod12(s.current->notes[0].midi);
    const int root = Mod12(n.m_scale[n.m_root]);
    int third = Mod12(n.m_scale[Mod7(n.m_root + 2)] - n.m_scale[n.m_root]);
    if (n.m_extra == 3) {
        third = 4;
        for (const CReadNote& note : s.next->notes)
            if (Mod12(note.midi - root) == 3)
                third = 3;
    }
    // IV six-four going to I over its bass is the auxiliary six-four, which is no cadence.
    const CChord& c = s.currentChord->chord;
    return root == bass && third == 4 && !(c.m_tonic == n.m_tonic && c.m_root == 3);
}

// The passing fifths the rulebook admits: V4/3 to I6 on a weak beat, no voice leaping.
bool PassingFifths(const CSuccession& s, std::uint8_t leaping) {
    const CChord& p = s.previousChord->chord;
    const CChord& c = s.currentChord->chord;
    return Named(*s.previousChord) && Named(*s.currentChord) && !s.strongBeat && leaping == 0 &&
           p.m_root == 4 && p.m_size == 4 && p.m_inversion == 2 && c.m_root == 0 && c.m_size == 3 &&
           c.m_inversion == 1;
}

// Two neighbouring voices cross in the chord, or one passes the note the other sounded last
// before it.
bool Overlaps(const CVertical& p, const CVertical& c, std::uint8_t voices) {
    int low = 0;
    while (low < 3 && !(voices & (1u << low)))
        ++low;
    const int high = low + 1;
    if (high > 3)
        return true;
    const auto last = [&](int v) { return p.lastMidi[v] >= 0 ? p.lastMidi[v] : p.notes[v].midi; };
    return c.notes[low].midi > c.notes[high].midi || c.notes[low].midi > last(high) ||
           last(low) > c.notes[high].midi;
}

// The two neighbouring voices of the pair sing one note.
bool InUnison(const CVertical& c, std::uint8_t voices) {
    int low = 0;
    while (low < 3 && !(voices & (1u << low)))
        ++low;
    return low < 3 && c.notes[low].midi == c.notes[low + 1].midi;
}

// The two neighbouring voices of the pair stand in the wrong order within the chord.
bool Crossed(const CVertical& c, std::uint8_t voices) {
    int low = 0;
    while (low < 3 && !(voices & (1u << low)))
        ++low;
    return low < 3 && c.notes[low].midi > c.notes[low + 1].midi;
}

// The perfect interval a pair of voices makes from beat to beat, broken up within the beat
// before: one of the two voices leaps to or from a note it strikes between the two chords
// (E4 B3 C4 over E3 D3 C3: the octave becomes a sixth, then the octave again) and reaches its
// new note only at the chord, and the pair makes no such interval at its last notes between.
// A passing or neighbour note that steps, or a voice that reaches its new note early and turns
// back (G3 C4 B3 C4), keeps the beats' octaves.
bool BrokenUp(const CVertical& p, const CVertical& c, int i, int j, int interval) {
    const auto leaps = [&](int v) {
        int from = p.notes[v].midi;
        bool leap = false;
        for (const std::int8_t n : p.within[v]) {
            if (n < 0)
                break;
            if (n == c.notes[v].midi)
                return false;
            leap = leap || std::abs(n - from) > 2;
            from = n;
        }
        return from != p.notes[v].midi && (leap || std::abs(c.notes[v].midi - from) > 2);
    };
    if (!leaps(i) && !leaps(j))
        return false;
    const auto last = [&](int v) {
        CReadNote n = p.notes[v];
        if (p.lastMidi[v] >= 0 && p.lastMidi[v] != n.midi) {
            n.midi = p.lastMidi[v];
            n.letter = -1; // its spelling is not kept
        }
        return n;
    };
    return PerfectInterval(last(i), last(j)) != interval;
}

// In real music a voice moves within the beat, and its seventh is treated there: reached by
// step from the note it sounds last before the chord (D4 E4 F4 into VII7), or falling a step to
// the first note it strikes after it (E4 D#4 in II7 going on to V7 within the beat; E4 D4 C#4
// with the D4 at the next beat read as a passing note).
bool SeventhTreatedWithinTheBeat(const CVertical& p, const CVertical& c, const CChord& pc,
                                 const CChord& cc, int v) {
    const auto seventh = [v](const CChord& x) {
        return x.m_size >= 4 && x.m_voiceDegree[v] >= 0 && Mod7(x.m_voiceDegree[v] - x.m_root) == 6;
    };
    const int move = c.notes[v].midi - p.notes[v].midi;
    bool wrong = false;
    if (seventh(cc) && move >= 3 && move <= 4) {
        const int last = p.lastMidi[v];
        wrong = !(last >= 0 && last != p.notes[v].midi && std::abs(c.notes[v].midi - last) <= 2);
    }
    if (seventh(pc) && move != 0 && !(move < 0 && move >= -2))
        wrong = wrong || !FallsAStepWithinTheBeat(p, c, v);
    return !wrong;
}

// In real music the chord's interval between two voices that never sounds: one voice comes to
// its note only within the beat (C5 B4 in the alto, an appoggiatura at the beat) as the other
// leaves its own (B3 D4 in the tenor at the same half-beat).
bool NeverSounds(const CVertical& c, int i, int j) {
    const auto late = [&](int v) { return c.struck[v] >= 0 && c.struck[v] != c.notes[v].midi; };
    const auto leaves = [&](int v) {
        return !late(v) && c.within[v][0] >= 0 && c.within[v][0] != c.notes[v].midi;
    };
    return (late(i) && leaves(j)) || (late(j) && leaves(i));
}

CFinding Finding(ECheck check, const CSuccession& s, std::uint8_t voices, int interval = -1) {
    CFinding f;
    f.check = check;
    f.first = s.index - 1;
    f.second = s.index;
    f.voices = voices;
    f.interval = interval;
    return f;
}

} // namespace

bool FallsAStepWithinTheBeat(const CVertical& vertical, const CVertical& next, int v) {
    int first = vertical.within[v][0];
    if (first < 0)
        first = next.struck[v] >= 0 ? next.struck[v] : next.notes[v].midi;
    return vertical.notes[v].midi - first >= 1 && vertical.notes[v].midi - first <= 2;
}

void JudgeSuccession(const CSuccession& s, std::vector<CFinding>& out) {
    const CVertical& pv = *s.previous;
    const CVertical& cv = *s.current;
    const CChord& pc = s.previousChord->chord;
    const CChord& cc = s.currentChord->chord;
    const bool named = Named(*s.previousChord) && Named(*s.currentChord);
    const bool sameKey = pc.m_tonic == cc.m_tonic;
    const bool degrees = sameKey && AllDegrees(pc) && AllDegrees(cc);

    // Each voice's motion from chord to chord, and as it is sung: from the note it sounds last
    // within the beat before (in real music the voice may step there through a passing note).
    // A leap into the chord, or all voices one way, is one both ways.
    int move[4], sung[4];
    std::uint8_t leaping = 0, leapingIn = 0;
    const auto leap = [](int v, int semitones) {
        semitones = std::abs(semitones);
        // An octave leap keeps the voice's tone: no leap to the rules of the six-four chord.
        return (semitones >= 5 || (v == 0 && semitones >= 3)) && semitones % 12 != 0;
    };
    for (int v = 0; v < 4; ++v) {
        move[v] = cv.notes[v].midi - pv.notes[v].midi;
        sung[v] = cv.notes[v].midi - (pv.lastMidi[v] >= 0 ? pv.lastMidi[v] : pv.notes[v].midi);
        if (leap(v, move[v]))
            leaping = static_cast<std::uint8_t>(leaping | Bit(v));
        if (leap(v, move[v]) && leap(v, sung[v]))
            leapingIn = static_cast<std::uint8_t>(leapingIn | Bit(v));
    }

    // The rulebook, for what it reads as the course does. Its rules see the degrees the voices
    // sing as the chord's tones: a tone the chord names but no voice sings is not heard.
    {
        CChord p = pc, c = cc;
        for (int k = 0; k < 4; ++k) {
            p.m_tones[k] = p.m_voiceDegree[k];
            c.m_tones[k] = c.m_voiceDegree[k];
        }
        const CRuleMask rules = (named && sameKey ? ~CRuleMask{0}
                                 : degrees        ? kDegreeRules
                                                  : kNoteRules) &
                                ~kOwnRules;
        const CSuccessionPlace place{&p, &c, s.minor ? 1 : 0, s.strongBeat, s.last};
        std::vector<CVoiceFault> faults;
        ReportVoiceLeadingFaults(place, faults, rules);
        for (const CVoiceFault& fault : faults) {
            // The upbeat that opens the work or a phrase may bring its harmony to the first
            // strong beat, and a new phrase after a fermata begins afresh: its harmony and the
            // voices' places are not tied to the chord that closed the phrase before.
            if (fault.rule == EVoiceRule::kNewHarmonyOnStrongBeat &&
                (s.index == 1 || s.phraseOpening || pv.fermata))
                continue;
            if (fault.rule == EVoiceRule::kCrossingOrOverlapping && pv.fermata &&
                !(cv.notes[0].midi > cv.notes[1].midi || cv.notes[1].midi > cv.notes[2].midi ||
                  cv.notes[2].midi > cv.notes[3].midi))
                continue;
            // A seventh chord in a new position keeps its seventh: the seventh may pass to
            // another voice (the voices exchanging their tones), and its resolution is judged
            // where the harmony changes.
            if (fault.rule == EVoiceRule::kSevenths && named && sameKey && pc.m_root == cc.m_root &&
                pc.m_size == cc.m_size)
                continue;
            // So does the dominant going on as VII7 (V7 - VII7, one dominant ninth chord): the
            // seventh of V, still sounding in another voice, resolves where the harmony goes.
            if (fault.rule == EVoiceRule::kSevenths && named && sameKey && pc.m_root == 4 &&
                pc.m_size == 4 && cc.m_root == 6 && cc.m_size == 4) {
                const int seventh = Mod12(pc.m_scale[Mod7(pc.m_root + 6)]);
                bool kept = false;
                for (const CReadNote& n : cv.notes)
                    kept = kept || Mod12(n.midi) == seventh;
                if (kept)
                    continue;
            }
            if (fault.rule == EVoiceRule::kSevenths && named && sameKey) {
                std::uint8_t voices = 0;
                for (int v = 0; v < 4; ++v)
                    if ((fault.voices & Bit(v)) && !SeventhTreatedWithinTheBeat(pv, cv, pc, cc, v))
                        voices = static_cast<std::uint8_t>(voices | Bit(v));
                if (voices == 0)
                    continue;
            }
            // Overlapping is judged against the note each voice sounds last before the chord.
            if (fault.rule == EVoiceRule::kCrossingOrOverlapping && !Overlaps(pv, cv, fault.voices))
                continue;
            // A crossing is found once, where it begins: two voices that stand crossed already
            // cross nowhere new as they hold, go on crossed or come back to their order (which
            // passes the other's last note). The first chord's crossing is found at the next.
            if (fault.rule == EVoiceRule::kCrossingOrOverlapping && s.index >= 2 &&
                Crossed(pv, fault.voices))
                continue;
            // Two voices in unison that move on in unison make consecutive unisons, found
            // below; that one voice passes the other's last note is the same motion.
            if (fault.rule == EVoiceRule::kCrossingOrOverlapping && InUnison(pv, fault.voices) &&
                InUnison(cv, fault.voices))
                continue;
            const CCheckRow* row = RowOfRule(fault.rule);
            if (row && fault.rule == EVoiceRule::kCrossingOrOverlapping && s.licences &&
                !Crossed(cv, fault.voices))
                row = &CheckRow(ECheck::kOverlappingLicence);
            // A harmony carried into the strong beat over a bass that moves to another of its
            // tones (VI6 - VI over the bar line): a chorale's way, a remark.
            if (row && fault.rule == EVoiceRule::kNewHarmonyOnStrongBeat && s.licences &&
                Mod12(move[0]) != 0)
                row = &CheckRow(ECheck::kHarmonyOverBarLineLicence);
            if (row)
                out.push_back(Finding(row->check, s, fault.voices, fault.interval));
        }
    }

    // All voices one way: every voice moves, and in one direction, from chord to chord and as
    // it is sung into the chord. A chord held in all four voices moves in none, and a new position
    // of one harmony over a bass that keeps its tone is no progression.
    const bool newPosition =
        named && sameKey && pc.m_root == cc.m_root && pc.m_size == cc.m_size && Mod12(move[0]) == 0;
    // A fermata ends a phrase, and the next begins afresh: the voices' motion from the chord
    // that closed it (all one way, into fifths or octaves) joins no two chords of one phrase.
    const bool newPhrase = PhraseBreak(pv, cv);
    const auto oneWay = [](const int* m) {
        return m[0] != 0 && Sign(m[0]) == Sign(m[1]) && Sign(m[1]) == Sign(m[2]) &&
               Sign(m[2]) == Sign(m[3]);
    };
    if (!newPhrase && oneWay(move) && oneWay(sung) && !newPosition)
        out.push_back(Finding(s.licences ? ECheck::kAllVoicesOneWayLicence
                                         : RulebookCheck(EVoiceRule::kAllVoicesOneWay),
                              s, 0x0F));

    // Consecutive intervals, one finding a pair of voices. Both voices move (a voice that holds
    // its note makes oblique motion, no parallel), the pair stands a perfect fifth or an octave
    // apart in both chords, judged by the pitches (crossed voices by their order), and an octave
    // moves to another pitch (an octave leap in contrary motion keeps it). A fifth that becomes
    // diminished is no parallel. Seconds and sevenths in parallel are no fault of the course.
    bool outerConsecutive = false;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            if (move[i] == 0 || move[j] == 0 || newPhrase)
                continue;
            // A voice that reached its new note within the beat before holds it into the chord.
            if (pv.lastMidi[i] == cv.notes[i].midi || pv.lastMidi[j] == cv.notes[j].midi)
                continue;
            const std::uint8_t voices = static_cast<std::uint8_t>(Bit(i) | Bit(j));
            const int before = PerfectInterval(pv.notes[i], pv.notes[j]);
            const int after = PerfectInterval(cv.notes[i], cv.notes[j]);
            const bool contrary = Sign(move[i]) != Sign(move[j]);
            int found = -1;
            if (before >= 0 && before == after) {
                if (before == 0 && Mod12(pv.notes[i].midi - cv.notes[i].midi) == 0)
                    continue; // the same octave, one voice leaping over the other
                if (before == 4 && PassingFifths(s, leaping))
                    continue;
                if (BrokenUp(pv, cv, i, j, before) || NeverSounds(cv, i, j))
                    continue;
                found = before;
            }
            if (found < 0)
                continue;
            const bool outer = i == 0 && j == 3;
            outerConsecutive = outerConsecutive || outer;
            // The final cadence may bring the outer voices to their octave by contrary motion;
            // the rulebook's progressions bring them there in similar motion too, which the
            // strict style refuses.
            if (s.last && outer && found == 0 && (contrary || !s.strict))
                out.push_back(Finding(ECheck::kFinalOuterOctaves, s, voices, 0));
            else
                out.push_back(
                    Finding(RulebookCheck(EVoiceRule::kConsecutiveIntervals), s, voices, found));
        }

    // Hidden fifths and octaves: the outer voices reach a perfect fifth or an octave in similar
    // motion, the soprano by a leap, both from chord to chord and as they are sung (a soprano
    // that steps in from a passing note, or a bass that turns back to the chord, makes none).
    // A soprano that moves by step makes none. Nor does a bass that keeps its tone (an octave
    // leap), or a new position of one harmony.
    const bool sameHarmony = named && sameKey && pc.m_root == cc.m_root && pc.m_size == cc.m_size;
    if (!outerConsecutive && !newPhrase && move[0] != 0 && Sign(move[0]) == Sign(move[3]) &&
        Sign(sung[0]) == Sign(sung[3]) && Mod12(move[0]) != 0 && !sameHarmony) {
        const int after = PerfectInterval(cv.notes[0], cv.notes[3]);
        bool sopranoLeaps = std::abs(move[3]) > 2 && std::abs(sung[3]) > 2;
        if (degrees) {
            const int steps = Mod7(cc.m_voiceDegree[3] - pc.m_voiceDegree[3]);
            sopranoLeaps =
                !((steps == 1 || steps == 6) && std::abs(move[3]) < 12) && std::abs(sung[3]) > 2;
        }
        // Hidden octaves into the last chord are the rulebook's licence, and a remark. The
        // strict style's cadence takes the outer voices to the last chord's octave or fifth in
        // no similar motion at all, by a leap or by the soprano's step from the leading tone.
        if (after >= 0 && s.last && s.strict)
            out.push_back(
                Finding(StrictCheck(EStrictRule::kBeginningAndEnd), s, Bit(0) | Bit(3), after));
        else if (after >= 0 && sopranoLeaps)
            out.push_back(Finding(s.last && after == 0
                                      ? ECheck::kFinalOuterOctaves
                                      : RulebookCheck(EVoiceRule::kHiddenFifthsAndOctaves),
                                  s, Bit(0) | Bit(3), after));
    }

    // The six-four chord: reached without a leap of the upper voices, and, unless it is the
    // cadential six-four, on a weak beat with the bass moving by step or holding.
    if (IsSixFour(*s.currentChord)) {
        const bool cadential = IsCadentialSixFour(s);
        std::uint8_t voices = static_cast<std::uint8_t>(leapingIn & (cadential ? 0x0E : 0x0F));
        if (voices != 0 || (!cadential && s.strongBeat))
            out.push_back(Finding(RulebookCheck(EVoiceRule::kSixFourApproachAndBeat), s, voices));
    }
}

} // namespace varto
