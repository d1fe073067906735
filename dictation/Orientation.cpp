#include "dictation/Orientation.h"

#include <array>

namespace varto {

namespace {

// A voice of an orientation chord: the degree it sings, and its octave counted from the bass's
// tonic.
struct CVoiceSpec {
    int degree;
    int octave;
};
struct CChordSpec {
    int root;
    std::array<CVoiceSpec, 4> voices; // bass, tenor, alto, soprano
};

// A plain cadence in close position: the soprano G - A - G - G, the leading tone in the tenor
// rising to the tonic (in C).
// clang-format off
constexpr CChordSpec kTonic       = {0, {{{0, 0}, {0, 1}, {2, 1}, {4, 1}}}};
constexpr CChordSpec kSubdominant = {3, {{{3, 0}, {0, 1}, {3, 1}, {5, 1}}}};
constexpr CChordSpec kDominant    = {4, {{{4, -1}, {6, 0}, {1, 1}, {4, 1}}}};
// clang-format on

CChord Make(const CChordSpec& spec, int key, int mode) {
    CChord c;
    c.m_tonic = static_cast<std::int16_t>(key);
    c.m_minor = mode ? 1 : 0;
    c.FillScale();
    if (mode && spec.root == 4) // the dominant of minor: harmonic minor's leading tone
        c.AlterScale(false, true);
    c.m_root = static_cast<std::int16_t>(spec.root);
    c.m_size = 3;
    c.m_inversion = 0;
    // The bass's tonic in the octave that keeps the whole cadence within the voices' ranges.
    const int bassTonic = 36 + key + (key < 7 ? 12 : 0);
    for (int v = 0; v < 4; ++v) {
        const CVoiceSpec& s = spec.voices[static_cast<std::size_t>(v)];
        const int above = (c.m_scale[s.degree] - key + 12) % 12;
        const int note = bassTonic + above + 12 * s.octave;
        c.m_voices[v].m_octave = static_cast<std::int16_t>((note - 36) / 12);
        c.m_voices[v].m_pitch = static_cast<std::int16_t>((note - 36) % 12);
        c.m_voiceDegree[v] = static_cast<std::int16_t>(s.degree);
    }
    return c;
}

} // namespace

std::vector<CChord> OrientationChords(int key, int mode, EOrientation kind) {
    if (kind == EOrientation::kTonicTriad)
        return {Make(kTonic, key, mode)};
    return {Make(kTonic, key, mode), Make(kSubdominant, key, mode), Make(kDominant, key, mode),
            Make(kTonic, key, mode)};
}

} // namespace varto
