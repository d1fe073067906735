#include "TopicRules.h"

#include <array>

namespace varto {

namespace {

using i16 = std::int16_t;

bool SoundsDegree(const CChord& c, i16 degree) {
    for (i16 t : c.m_tones)
        if (t == degree)
            return true;
    return false;
}

// The sixth degree of the chord's own scale differs from the natural major sixth (9 semitones
// above the tonic): the lowered sixth of harmonic major (or, in minor, any sixth at all).
bool SixthNotNaturalMajor(const CChord& c) {
    return c.m_scale[5] != (c.m_tonic + 9) % 12;
}

// The refusals of topic admission. Each holds only below its topic bound, so every topic admits
// what the topics before it admit and adds the chords it is about.
struct CAdmissionRule {
    int below;                      // the rule applies at topic indexes 0 .. below - 1
    bool (*refuses)(const CChord&); // the chord that the topics below the bound do not know yet
};

// clang-format off
constexpr std::array<CAdmissionRule, 11> kAdmissionRules = {{
    //  below  refused
    {11, [](const CChord& c) {   // III, the triad on VII, sevenths on I, IV, VI, added tones
         return c.m_root == 2 || (c.m_size == 3 && c.m_root == 6) ||
                (c.m_size == 4 && (c.m_root == 0 || c.m_root == 3 || c.m_root == 5)) ||
                c.m_extra >= 0; }},
    {10, [](const CChord& c) { return c.m_size == 5; }},                     // ninth chords
    { 9, [](const CChord& c) { return c.m_root == 6; }},                     // any chord on VII
    { 8, [](const CChord& c) { return c.m_root == 1 && c.m_size == 4; }},    // seventh on II
    { 7, [](const CChord& c) { return c.m_root == 5; }},                     // any chord on VI
    { 6, [](const CChord& c) {   // harmonic major: a chord that sounds the lowered sixth
         return c.m_minor == 0 && SixthNotNaturalMajor(c) && SoundsDegree(c, 5); }},
    { 5, [](const CChord& c) { return c.m_root == 1; }},                     // any chord on II
    { 4, [](const CChord& c) { return c.m_size == 4 && c.m_inversion > 0; }},// inverted seventh
    { 3, [](const CChord& c) { return c.m_size == 4; }},                     // any seventh chord
    { 2, [](const CChord& c) { return c.m_inversion == 2; }},                // six-four chord
    { 1, [](const CChord& c) { return c.m_inversion == 1; }},                // sixth chord
}};
// clang-format on

// The chord each topic is about; a progression of the topic must contain one (except at the
// first topic, which any chord marks).
using TopicMark = bool (*)(const CChord&);

// clang-format off
constexpr std::array<TopicMark, kTopicCount> kTopicMarks = {{
    /*  0 principal triads         */ [](const CChord&) { return true; },
    /*  1 sixth chords             */ [](const CChord& c) { return c.m_inversion == 1; },
    /*  2 six-four chords          */ [](const CChord& c) { return c.m_inversion == 2; },
    /*  3 dominant seventh         */ [](const CChord& c) { return c.m_size == 4; },
    /*  4 its inversions           */ [](const CChord& c) {
                                          return c.m_size == 4 && c.m_inversion > 0; },
    /*  5 triad on II              */ [](const CChord& c) { return c.m_root == 1; },
    /*  6 harmonic major           */ [](const CChord& c) {
                                          return SoundsDegree(c, 5) && SixthNotNaturalMajor(c); },
    /*  7 triad on VI              */ [](const CChord& c) { return c.m_root == 5; },
    /*  8 seventh chord on II      */ [](const CChord& c) {
                                          return c.m_root == 1 && c.m_size == 4; },
    /*  9 seventh chord on VII     */ [](const CChord& c) { return c.m_root == 6; },
    /* 10 ninth chords             */ [](const CChord& c) { return c.m_size == 5; },
    /* 11 full diatonic: III, an inverted triad on VI, the triad on VII, sevenths on I, IV, VI */
    [](const CChord& c) {
        return c.m_root == 2 ||
               (c.m_size == 3 && ((c.m_root == 5 && c.m_inversion > 0) || c.m_root == 6)) ||
               (c.m_size == 4 && (c.m_root == 0 || c.m_root == 3 || c.m_root == 5)); },
}};
// clang-format on

// The bounds fall from rule to rule, so the rules that apply to a topic come first.
constexpr bool BoundsFall() {
    for (std::size_t i = 1; i < kAdmissionRules.size(); ++i)
        if (kAdmissionRules[i].below >= kAdmissionRules[i - 1].below)
            return false;
    return true;
}
static_assert(BoundsFall());

} // namespace

bool IsAllowedInTopic(const CChord& chord, std::int16_t topic) {
    for (const CAdmissionRule& rule : kAdmissionRules) {
        if (topic >= rule.below)
            break;
        if (rule.refuses(chord))
            return false;
    }
    return true;
}

bool MarksTopic(const CChord& chord, int topic) {
    if (topic < 0 || topic >= kTopicCount)
        return false;
    return kTopicMarks[static_cast<std::size_t>(topic)](chord);
}

} // namespace varto
