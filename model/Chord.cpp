#include "Chord.h"

#include "Random.h"
#include "Vocabulary.h"

namespace varto {

namespace {

using i16 = std::int16_t;

// x mod 7 for the small sums and differences of degrees and step offsets (-7..20), by table:
// the voicing runs this in its innermost loops.
constexpr auto kMod7 = [] {
    std::array<i16, 28> t{};
    for (int x = -7; x < 21; ++x)
        t[x + 7] = static_cast<i16>((x + 14) % 7);
    return t;
}();
i16 Mod7(int x) {
    return kMod7[x + 7];
}

// Upward diatonic steps from degree `from` to the nearest degree `to` at or above it.
i16 UpSteps(i16 from, i16 to) {
    return Mod7(to - from);
}

// Up to a fourth is close, a fifth or more is wide.
bool IsWide(i16 steps) {
    return steps >= 4;
}

bool Coin() {
    return Rand() % 2 == 1;
}

} // namespace

void CChord::Reset() {
    m_root = m_size = m_inversion = m_extra = m_melody = m_spacing = m_tonic = -1;
    m_minor = 1;
    for (auto& d : m_doubled)
        d = -1;
    for (auto& o : m_omit)
        o = -1;
    for (auto& t : m_tones)
        t = -1;
    for (auto& d : m_voiceDegree)
        d = -1;
    for (auto& s : m_scale)
        s = -1;
    for (auto& v : m_voices)
        v.m_pitch = -1;
}

void CChord::FillScale() {
    const auto& table = m_minor ? kMinorScale : kMajorScale;
    for (int d = 0; d < 7; ++d) {
        const int pc = table[d] + m_tonic; // below 23
        m_scale[d] = static_cast<i16>(pc >= 12 ? pc - 12 : pc);
    }
}

void CChord::AlterScale(bool sixth, bool raiseSeventh) {
    if (m_minor) {
        if (raiseSeventh)
            m_scale[6] = static_cast<i16>((m_scale[6] + 1) % 12);
        if (sixth)
            m_scale[5] = static_cast<i16>((m_scale[5] + 1) % 12);
    } else if (sixth) {
        m_scale[5] = static_cast<i16>((m_scale[5] + 11) % 12);
    }
}

void CChord::Randomize() {
    const std::uint8_t minor = m_minor;
    const i16 tonic = m_tonic;
    Reset();
    m_minor = minor;
    m_tonic = tonic;

    m_root = static_cast<i16>(Rand() % 7);

    // Kind, inversion and added tone from the vocabulary, one draw each.
    const CSizeRange sizes = ChordSizes(m_root, m_minor != 0);
    m_size = static_cast<i16>(Rand() % sizes.count + sizes.first);

    const int inversions = InversionCount(m_size);
    m_inversion = inversions == 1 ? 0 : static_cast<i16>(Rand() % inversions);

    if (HasAddedTones(m_root, m_size)) {
        if (Coin())
            m_extra = Rand() % 4 < 2 ? 3 : 5;
        if (m_extra != -1 && !AddedToneFits(m_inversion, m_extra))
            m_extra = -1;
    }
    if (m_extra == 3)
        m_omit[0] = 2; // the fourth replaces the third
    else if (m_extra == 5) {
        if (m_size == 5)
            m_omit[0] = 2; // a ninth chord's fifth goes anyway: the sixth replaces the third
        else
            m_omit[1] = 4; // the sixth replaces the fifth
    }

    // The dominant seventh chord in root position may leave out its fifth; every ninth chord does.
    if (m_root == 4 && m_size == 4 && m_inversion == 0) {
        if (Coin() && m_extra == -1)
            m_omit[1] = 4;
    } else if (m_size == 5) {
        m_omit[1] = 4;
    }

    FillScale();

    // Harmonic alterations: raised seventh and sixth in minor, lowered sixth in major (the
    // seventh drawn before the sixth).
    if (m_minor) {
        const bool raiseSeventh = m_omit[1] == 4 || Coin();
        AlterScale(Coin(), raiseSeventh);
    } else {
        AlterScale(m_extra != -1 || Coin(), false);
    }

    // A diminished triad is always used as a sixth chord.
    if (m_size == 3 && m_inversion == 0) {
        int fifth = m_scale[(m_root + 4) % 7] - m_scale[m_root];
        if (fifth < 0)
            fifth += 12;
        if (fifth == 6)
            m_inversion = 1;
    }

    // Soprano tone: the added tone when there is one; never an omitted tone, and in seventh and
    // ninth chords other than on V never the bass tone.
    if (m_extra != -1) {
        m_melody = m_extra;
    } else {
        do {
            m_melody = static_cast<i16>((Rand() % m_size) * 2);
        } while (m_melody == m_omit[0] || m_melody == m_omit[1] ||
                 (m_size >= 4 && m_root != 4 && m_melody == 2 * m_inversion));
    }

    switch (m_size) {
    case 2:
        m_doubled[0] = m_doubled[1] = 0;
        break;
    case 3:
        if (m_inversion == 2)
            m_doubled[0] = 4; // the six-four chord doubles its bass tone
        else if (m_melody == 2 * m_inversion)
            m_doubled[0] = m_melody;
        else
            m_doubled[0] = static_cast<i16>((Rand() % 3) * 2);
        break;
    case 4:
        if ((m_omit[0] != -1 || m_omit[1] != -1) && m_extra == -1)
            m_doubled[0] = 0; // the incomplete dominant seventh chord doubles its root
        break;
    default:
        break;
    }

    // The variant flag keeps its value from one pass to the next.
    bool variant = true;
    do {
        m_spacing = static_cast<i16>(Rand() % 3);
        if (m_spacing == 1)
            variant = Coin();
    } while (!VoiceChord(variant));
}

void CChord::DistributeTones() {
    i16 g = m_root;
    i16 doubled[2] = {m_doubled[0], m_doubled[1]};
    for (int i = 0; i < 4; ++i) {
        if (i == 3 && m_extra != -1) {
            m_tones[3] = Mod7(m_root + m_extra);
            return;
        }
        for (i16 omit : m_omit)
            if (omit != -1 && g == Mod7(m_root + omit))
                g = Mod7(g + 2);
        m_tones[i] = g;
        const i16 offset = Mod7(g - m_root);
        if (doubled[0] == offset)
            doubled[0] = -1;
        else if (doubled[1] == offset)
            doubled[1] = -1;
        else
            g = Mod7(g + 2);
    }
}

bool CChord::VoiceChord(bool variant) {
    DistributeTones();

    const i16 bass = Mod7(m_root + 2 * m_inversion);
    m_voiceDegree[0] = bass;
    m_voices[0].m_pitch = m_scale[bass];
    m_voices[0].m_octave = 0;

    const i16 soprano = Mod7(m_root + m_melody);
    m_voiceDegree[3] = soprano;
    m_voices[3].m_pitch = m_scale[soprano];
    m_voices[3].m_octave = m_spacing == 0 ? 3 : 2;

    // The pool: the bass and the soprano each take their tone once; the rest are candidates.
    bool used[4] = {false, false, false, false};
    bool bassTaken = false, sopranoTaken = false;
    for (int k = 0; k < 4; ++k) {
        if (m_tones[k] == bass && !bassTaken)
            used[k] = bassTaken = true;
        else if (m_tones[k] == soprano && !sopranoTaken)
            used[k] = sopranoTaken = true;
    }

    // Alto: scan the candidates by their distance up to the soprano.
    int alto = -1;
    bool tracked = false;
    i16 best = -1;
    for (int k = 0; k < 4; ++k) {
        if (used[k])
            continue;
        const i16 d = UpSteps(m_tones[k], soprano);
        if (m_spacing == 2) {
            alto = k;
            break;
        }
        if (m_spacing == 0 && IsWide(d)) {
            alto = k;
            break;
        }
        if (!tracked || (variant && d <= 3 && d > best) || (!variant && d >= 4 && d <= best)) {
            alto = k;
            best = d;
            tracked = true;
        }
    }
    const i16 altoDegree = m_tones[alto];
    m_voiceDegree[2] = altoDegree;
    m_voices[2].m_pitch = m_scale[altoDegree];
    if (m_voices[2].m_pitch < m_voices[3].m_pitch)
        m_voices[2].m_octave = m_voices[3].m_octave;
    else if (m_voices[2].m_pitch > m_voices[3].m_pitch)
        m_voices[2].m_octave = static_cast<i16>(m_voices[3].m_octave - 1);
    else
        m_voices[2].m_octave = static_cast<i16>(m_voices[3].m_octave - (variant ? 0 : 1));

    // Tenor: scan the remaining candidates by their distance up to the alto.
    int tenor = -1;
    for (int k = 0; k < 4; ++k) {
        if (used[k] || k == alto)
            continue;
        const bool wide = IsWide(UpSteps(m_tones[k], altoDegree));
        if (m_spacing == 2 || (m_spacing == 0 && wide)) {
            tenor = k;
            break;
        }
        if (m_spacing == 0 ? !variant : (wide == variant))
            tenor = k;
    }
    if (tenor < 0)
        return false;

    const i16 tenorDegree = m_tones[tenor];
    m_voiceDegree[1] = tenorDegree;
    m_voices[1].m_pitch = m_scale[tenorDegree];
    if (m_voices[1].m_pitch < m_voices[2].m_pitch)
        m_voices[1].m_octave = m_voices[2].m_octave;
    else if (m_voices[1].m_pitch > m_voices[2].m_pitch)
        m_voices[1].m_octave = static_cast<i16>(m_voices[2].m_octave - 1);
    else
        m_voices[1].m_octave = static_cast<i16>(m_voices[2].m_octave - (variant ? 1 : 0));

    // Keep the bass within two octaves of the tenor.
    while (GetNote(1) - GetNote(0) > 24)
        ++m_voices[0].m_octave;

    // A ninth chord's ninth must sound as a ninth above the bass, not as a second.
    if (m_size == 5) {
        const int d = GetNote(1) - GetNote(0);
        if (d == 1 || d == 2)
            for (int v = 1; v < 4; ++v)
                ++m_voices[v].m_octave;
    }
    return true;
}

} // namespace varto
