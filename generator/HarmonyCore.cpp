#include "HarmonyCore.h"

#include "StrictComposer.h"
#include "TopicRules.h"
#include "VoiceLeading.h"
#include "model/Random.h"

#include <cstddef>

namespace varto {

namespace {

using i16 = std::int16_t;

// A progression opens with the tonic triad, complete or incomplete, in root position or as a
// sixth chord, and with no voice below the voice beneath it: nothing tests the first chord
// against a predecessor, so its crossing is ruled out here.
bool OpensProgression(const CChord& c) {
    if (c.m_root != 0 || c.m_size > 3 || c.m_inversion > 1)
        return false;
    for (i16 v = 0; v < 3; ++v)
        if (c.GetNote(v) > c.GetNote(static_cast<i16>(v + 1)))
            return false;
    return true;
}

} // namespace

bool CHarmonyCore::CheckVoiceLeading(int index) const {
    const CLeadingContext context{m_progression.data(), static_cast<int>(m_progression.size()),
                                  m_nMode, m_nMeter};
    return varto::CheckVoiceLeading(context, index);
}

// Writes the key into the chord at `position` and draws it until the topic admits it (and, at the
// first position, until it can open a progression). False when m_bAbort was set meanwhile.
bool CHarmonyCore::DrawAdmittedChord(i16 position) {
    const auto at = static_cast<std::size_t>(position);
    m_progression[at].m_tonic = static_cast<i16>(m_nKey);
    m_progression[at].m_minor = m_nMode != 0 ? 1 : 0;
    for (;;) {
        if (m_onDraw)
            m_onDraw(); // the window takes its pending events; settings may change here
        if (m_bAbort)
            return false;
        CChord& chord = m_progression[at];
        chord.Randomize();
        if (position == 0 && !OpensProgression(chord))
            continue;
        if (!IsAllowedInTopic(chord, static_cast<i16>(m_nTopic)))
            continue;
        return true;
    }
}

// Tests the chord at `position` after its predecessor; while it is refused and its tenor lies an
// octave or more above the bass, the bass goes up an octave and it is tested again. True when
// accepted, false when the position is given up. A ninth chord whose tenor lies a ninth above
// the bass is not folded into a second.
bool CHarmonyCore::PlaceChord(i16 position) {
    CChord& chord = m_progression[static_cast<std::size_t>(position)];
    for (;;) {
        if (CheckVoiceLeading(position))
            return true;
        const auto d = static_cast<i16>(chord.GetNote(1) - chord.GetNote(0));
        if (d < 12 || (chord.m_size == 5 && (d == 13 || d == 14)))
            return false;
        ++chord.m_voices[0].m_octave;
    }
}

bool CHarmonyCore::BuildProgression() {
    const i16 n = m_nLength;
    m_progression.clear();
    m_progression.resize(n > 0 ? static_cast<std::size_t>(n) : 0);

    i16 p = 0;
    std::int32_t decisions = 0;
    while (p < n) {
        if (!DrawAdmittedChord(p))
            return false;
        if (p == 0) {
            p = 1; // the first chord is placed as drawn, and not counted
            continue;
        }
        if (PlaceChord(p))
            ++p;
        // An acceptance and a give-up count alike, the last acceptance included.
        if (++decisions > kDecisionBudget)
            return false;
    }
    return true;
}

bool CHarmonyCore::BuildProgressionSteppingBack() {
    const i16 n = m_nLength;
    m_progression.clear();
    m_progression.resize(n > 0 ? static_cast<std::size_t>(n) : 0);

    // giveUps[p]: how often position p has been given up since the chord before it was placed
    // (a step back from p clears it, so it counts from zero whenever p is reached anew). Giving
    // up the position before (a step back) counts as one of that position's give-ups, so a chord
    // that leads only into dead ends is itself given up in its turn.
    std::vector<int> giveUps(m_progression.size(), 0);
    i16 p = 0;
    while (p < n) {
        if (!DrawAdmittedChord(p))
            return false;
        if (p == 0) {
            p = 1;
            continue;
        }
        if (PlaceChord(p)) {
            ++p;
            continue;
        }
        while (p > 0 && ++giveUps[static_cast<std::size_t>(p)] >= kGiveUpsBeforeStepBack) {
            giveUps[static_cast<std::size_t>(p)] = 0;
            m_progression[static_cast<std::size_t>(p)] = CChord();
            --p; // the first chord has no predecessor to blame: it is simply drawn anew
        }
    }
    return true;
}

bool CHarmonyCore::HasTopicFeature() const {
    const std::size_t n = m_progression.size();
    for (std::size_t i = 0; i < n; ++i)
        if (MarksTopic(m_progression[i], m_nTopic))
            return true;
    return false;
}

void CHarmonyCore::DrawRandomSettings() {
    m_nLength = static_cast<i16>(Rand() % 11 + 5);
    m_nKey = Rand() % 12;
    // Harmonic major is a topic of the major mode: no draw there.
    m_nMode = m_nTopic == kTopicHarmonicMajor ? 0 : Rand() % 2;
    // 4/4 in the strict style; the rulebook keeps its draw of 2/4 or 3/4.
    m_nMeter = Rand() % (m_nStyle == kStyleStrict ? 3 : 2);
}

CComposeResult CHarmonyCore::ComposeProgression() {
    if (m_nStyle == kStyleStrict)
        return ComposeStrictProgression(*this);
    CComposeResult result;
    // Long progressions run into chords that no chord can follow, and an attempt that never
    // steps back then spends its budget at the next position. When attempt after attempt has
    // failed so, the builder that steps back takes over for the rest of the composition.
    bool steppingBack = false;
    int failedInARow = 0;
    for (;;) {
        bool built = false;
        while (!built) {
            built = steppingBack ? BuildProgressionSteppingBack() : BuildProgression();
            ++result.attempts;
            if (steppingBack)
                ++result.fallbackBuilds;
            if (m_bAbort) {
                result.aborted = true;
                return result;
            }
            if (!built && ++failedInARow >= kFailedAttemptsBeforeStepBack)
                steppingBack = true;
        }
        failedInARow = 0;
        if (HasTopicFeature() || m_nLength <= 1)
            return result;
    }
}

CExerciseSettings CHarmonyCore::Exercise(std::uint32_t seed) const {
    return {m_nTopic,       m_nKey,   m_nMode, m_nMeter,  m_nLength,
            m_bRandom != 0, m_nStyle, seed,    m_spelling};
}

void CHarmonyCore::SetExercise(const CExerciseSettings& exercise) {
    m_nTopic = exercise.topic;
    m_nKey = exercise.key;
    m_nMode = exercise.mode;
    m_nMeter = exercise.meter;
    m_nLength = static_cast<std::int16_t>(exercise.length);
    m_bRandom = exercise.random ? 1 : 0;
    m_nStyle = exercise.style;
    m_spelling = exercise.spelling;
}

// The field's getter and setter.
#define VARTO_FIELD(field)                                                                         \
    [](const CExerciseSettings& e) -> int { return e.field; },                                     \
        [](CExerciseSettings& e, int value) { e.field = static_cast<decltype(e.field)>(value); }

const std::array<CExerciseField, static_cast<std::size_t>(EExerciseField::Count)> kExerciseFields =
    {{
        // name      range           field
        {"topic", kTopicSetting, VARTO_FIELD(topic)},
        {"key", kKeySetting, VARTO_FIELD(key)},
        {"mode", kModeSetting, VARTO_FIELD(mode)},
        {"meter", kMeterSetting, VARTO_FIELD(meter)},
        {"length", kLengthSetting, VARTO_FIELD(length)},
        {"random", kFlagSetting, VARTO_FIELD(random)},
        {"style", kStyleSetting, VARTO_FIELD(style)},
        {"ges_dur", kFlagSetting, VARTO_FIELD(spelling.gesDur)},
        {"dis_moll", kFlagSetting, VARTO_FIELD(spelling.disMoll)},
    }};

#undef VARTO_FIELD

} // namespace varto
