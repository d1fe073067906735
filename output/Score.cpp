/*
 * Lays a chord progression out in bars, one chord a beat, and spells each written voice. The other
 * overloads end in the one that takes a voice mask. It walks the chords in order because the
 * accidental trackers, one per staff, carry signs from chord to chord until the next bar begins.
 */
#include "output/Score.h"
#include "model/Settings.h"

#include <algorithm>

namespace varto {

int CScore::Bars() const {
    const int n = static_cast<int>(chords.size());
    // Rounds up: 5 chords in 4/4 give (5 + 3) / 4 = 2 bars; no chords give 0, raised to 1.
    return std::max(1, (n + beats - 1) / beats);
}

int CScore::RestsAtEnd() const {
    return Bars() * beats - static_cast<int>(chords.size());
}

CScore BuildScore(const std::vector<CChord>& chords, const CKeySpelling& key, int meter) {
    return BuildScore(chords, key, meter, kAllVoices);
}

CScore BuildScore(const std::vector<CChord>& chords, const CKeySpelling& key, int meter,
                  const CVoiceMask& written) {
    CScore score;
    score.key = key;
    score.beats = MeterBeats(meter);
    score.chords.resize(chords.size());
    std::array<CAccidentalTracker, 2> staves = {CAccidentalTracker(key.fifths),
                                                CAccidentalTracker(key.fifths)};
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const CChord& chord = chords[i];
        CScoreChord& out = score.chords[i];
        out.bar = static_cast<int>(i) / score.beats;
        out.beat = static_cast<int>(i) % score.beats;
        if (out.beat == 0)
            for (CAccidentalTracker& staff : staves)
                staff.NewBar();
        // Top voice first: soprano, alto on the treble staff; tenor, bass on the bass staff.
        for (int v = 3; v >= 0; --v) {
            CScoreNote& note = out.voices[static_cast<std::size_t>(v)];
            note.midi = chord.GetNote(static_cast<std::int16_t>(v));
            note.present = written[static_cast<std::size_t>(v)] && chord.m_voices[v].m_pitch >= 0;
            // A voice left out must not reach the tracker, or its sign would suppress one the
            // reader needs later in the bar.
            if (!note.present)
                continue;
            note.note = SpellVoice(chord, v, key);
            note.sign = staves[OnTrebleStaff(v) ? 0 : 1].SignFor(note.note);
        }
        out.symbol = ChordSymbol(chord);
    }
    return score;
}

CScore BuildScore(const std::vector<CChord>& chords, int meter, CKeyChoice choice) {
    const bool known = !chords.empty() && chords.front().m_tonic >= 0;
    // Both branches yield entries of static tables, so the reference stays valid through the call.
    const CKeySpelling& key =
        known ? SpellKey(chords.front().m_tonic, chords.front().m_minor != 0, choice)
              : KeyOfFifths(0, false);
    return BuildScore(chords, key, meter);
}

} // namespace varto
