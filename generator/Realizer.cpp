#include "Realizer.h"

#include "TopicRules.h"
#include "generator/Motion.h"
#include "model/Degrees.h"
#include "model/Vocabulary.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

// The quick screen's vectors of 32 bytes (CScreen) pass only between functions inlined into one
// another, so the warning that their passing differs with and without AVX concerns no call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace varto {

namespace {

using i16 = std::int16_t;

constexpr int kInfinite = std::numeric_limits<int>::max() / 4;

// One harmony of the vocabulary: its description and scale, and the offsets it names.
struct CHarmony {
    CChord proto;
    std::vector<int> named;    // offsets above the root the symbol names
    unsigned required = 0;     // bits of the offsets that must sound
    int bassOffset = 0;        // the offset its inversion puts in the bass
    unsigned pitchClasses = 0; // bit pc: a tone of the harmony
};

std::vector<int> NamedOffsets(int size, int extra) {
    switch (size) {
    case 3:
        return {0, 2, 4};
    case 4:
        if (extra == 3)
            return {0, 3, 4, 6};
        if (extra == 5)
            return {0, 2, 5, 6};
        return {0, 2, 4, 6};
    default:
        if (extra == 3)
            return {0, 3, 6, 1};
        if (extra == 5)
            return {0, 5, 6, 1};
        return {0, 2, 6, 1};
    }
}

// The harmonies of the course's chords in the key that the topic admits: every root, kind,
// inversion and added tone, with the alterations a sounding sixth or seventh degree may take.
std::vector<CHarmony> Vocabulary(int topic, int key, bool minor) {
    std::vector<CHarmony> out;
    for (int root = 0; root < 7; ++root) {
        std::vector<int> sizes = {3, 4};
        if (root == 4 || (root == 1 && !minor))
            sizes.push_back(5);
        for (int size : sizes) {
            const int inversions = size == 5 ? 1 : size;
            for (int inversion = 0; inversion < inversions; ++inversion) {
                const bool addedTones = (root == 4 || root == 6) && size >= 4;
                for (int extra : {-1, 3, 5}) {
                    if (extra != -1 && (!addedTones || (inversion == 1 && extra == 3) ||
                                        (inversion == 2 && extra == 5)))
                        continue;
                    const std::vector<int> named = NamedOffsets(size, extra);
                    const int bassOffset = Mod7(2 * inversion);
                    if (std::find(named.begin(), named.end(), bassOffset) == named.end())
                        continue;
                    bool sixth = false, seventh = false;
                    for (int o : named) {
                        sixth = sixth || Mod7(root + o) == 5;
                        seventh = seventh || Mod7(root + o) == 6;
                    }
                    // The alterations, where a tone shows them: in major the lowered sixth
                    // (always with an added tone), in minor the raised sixth and seventh (the
                    // seventh always in a ninth chord).
                    std::vector<std::pair<bool, bool>> variants; // (sixth altered, seventh raised)
                    for (int s6 = 0; s6 <= 1; ++s6)
                        for (int s7 = 0; s7 <= 1; ++s7) {
                            if (s6 && !sixth)
                                continue;
                            if (!minor && s7)
                                continue;
                            if (minor && s7 && !seventh && size != 5)
                                continue;
                            if (!minor && extra != -1 && sixth && !s6)
                                continue;
                            if (minor && size == 5 && !s7)
                                continue;
                            variants.emplace_back(s6 != 0, s7 != 0);
                        }
                    for (const auto& [alterSixth, raiseSeventh] : variants) {
                        CChord c;
                        c.m_tonic = static_cast<i16>(key);
                        c.m_minor = minor ? 1 : 0;
                        c.m_root = static_cast<i16>(root);
                        c.m_size = static_cast<i16>(size);
                        c.m_inversion = static_cast<i16>(inversion);
                        c.m_extra = static_cast<i16>(extra);
                        c.FillScale();
                        c.AlterScale(alterSixth, raiseSeventh);
                        const int fifth = FifthSemitones(c);
                        if (fifth == 8)
                            continue; // no augmented triad
                        if (size == 3 && inversion == 0 && fifth == 6)
                            continue; // a diminished triad stands as a sixth chord
                        for (int k = 0; k < 4; ++k)
                            c.m_tones[k] = static_cast<i16>(
                                Mod7(root + named[static_cast<std::size_t>(k) % named.size()]));
                        if (!IsAllowedInTopic(c, static_cast<i16>(topic)))
                            continue;
                        CHarmony h;
                        h.proto = c;
                        h.named = named;
                        h.bassOffset = bassOffset;
                        for (int o : named) {
                            const bool optional =
                                o == 4 && (size == 3 || (size == 4 && root == 4 && inversion == 0 &&
                                                         extra == -1));
                            if (!optional)
                                h.required |= 1u << o;
                            h.pitchClasses |= 1u << c.m_scale[Mod7(root + o)];
                        }
                        out.push_back(std::move(h));
                    }
                }
            }
        }
    }
    return out;
}

// Fills a voicing's description from the offsets its voices sing: its tones (doubled ones
// repeated), doublings, omissions and the soprano's tone.
void Describe(CChord& c, const int (&offsets)[4]) {
    int sorted[4] = {offsets[0], offsets[1], offsets[2], offsets[3]};
    std::sort(std::begin(sorted), std::end(sorted),
              [](int a, int b) { return ToneOrder(a) < ToneOrder(b); });
    for (int k = 0; k < 4; ++k)
        c.m_tones[k] = static_cast<i16>(Mod7(c.m_root + sorted[k]));
    c.m_doubled[0] = c.m_doubled[1] = -1;
    int d = 0;
    for (int k = 1; k < 4 && d < 2; ++k)
        if (sorted[k] == sorted[k - 1] && (d == 0 || c.m_doubled[0] != sorted[k]))
            c.m_doubled[d++] = static_cast<i16>(sorted[k]);
    bool third = false, fifth = false;
    for (int o : offsets) {
        third = third || o == 2;
        fifth = fifth || o == 4;
    }
    c.m_omit[0] = c.m_omit[1] = -1;
    if (!third && c.m_extra != 3)
        c.m_omit[0] = 2;
    if (!fifth && (c.m_size == 3 || (c.m_size == 4 && c.m_extra != 5) || c.m_size == 5))
        c.m_omit[1] = 4;
    c.m_melody = static_cast<i16>(offsets[kSoprano] == 1 ? 8 : offsets[kSoprano]);
    c.m_spacing = 0;
}

// ---- Costs -----------------------------------------------------------------------------------

// A voice lies freely within this many semitones of its range's middle.
constexpr int kRangeFree = 5;

// A secondary triad (III, VI) inverted: III6 and VI6 stand in a textbook only where no principal
// chord fits the line.
constexpr int kSecondaryInverted = 10;
// An altered chord (the lowered sixth in major, the raised sixth or the natural seventh in
// minor): a little more than the semitone it may spare a voice (II6/5 with A rather than A flat
// between G and G), so that it is written where the line asks for it.
constexpr int kAltered = 3;
// II7 and VII7 are the secondary seventh chords of the course (2 more than their triads); I7,
// III7, IV7 and VI7 a textbook writes only in a sequence, and a ninth chord or an added tone
// is a colour of its own, written where the line asks for it (V with the sixth falling to V7
// is dearer than the cadential six-four before V7).
constexpr int kRareSeventh = 8;
constexpr int kLeadingToneSeventh = 5;
constexpr int kNinthOrAdded = 7;
// V without its third: the ninth chord with the sixth and the seventh chord with the fourth.
constexpr int kDominantWithoutLeadingTone = 4;

// The chord's own cost; `last`: it ends the progression.
void ChordCost(const CChord& c, bool last, std::array<int, kCostCount>& parts) {
    const auto add = [&](ECost k, int n) { parts[static_cast<std::size_t>(k)] += n; };
    int count[7] = {};
    for (int v = 0; v < 4; ++v)
        ++count[VoiceOffset(c, v)];
    if (c.m_size == 3) {
        // The root is the tone to double. The third of a major triad sounds thick doubled; a
        // minor triad's less so; in II6 and VII6 the textbook doubles the bass, which is the
        // third. In the tonic's sixth chord the bass (the third) is doubled where the voices
        // lead there, most often with the soprano on it too (V4/3 - I6 under a falling 4 - 3),
        // so it costs less there.
        const bool bassDoubled = c.m_inversion == 1 && (c.m_root == 1 || c.m_root == 6);
        const bool sixthChord = c.m_inversion == 1 && c.m_root == 0;
        const int third = Mod12(c.m_scale[Mod7(c.m_root + 2)] - c.m_scale[c.m_root]);
        if (count[2] > 1 && !bassDoubled)
            add(ECost::kDoubledThird, sixthChord ? 2 : third == 4 ? 4 : 2);
        if (count[4] > 1 && c.m_inversion == 0)
            add(ECost::kDoubledFifth, 1);
        // A triad without its fifth; the closing tonic less, as a dominant seventh chord often
        // resolves into it.
        if (count[4] == 0)
            add(ECost::kIncomplete, last ? 1 : 3);
    } else if (c.m_size == 4 && c.m_extra == -1 && count[4] == 0) {
        add(ECost::kIncomplete, 1); // the dominant seventh chord without its fifth
    }
    // A dominant without its third, the leading tone (the ninth chord with the sixth, V7 with
    // the fourth): no dominant of a textbook's cadence.
    if (c.m_root == 4 && count[2] == 0)
        add(ECost::kIncomplete, kDominantWithoutLeadingTone);
    for (int v = 1; v < 3; ++v)
        if (c.GetNote(static_cast<i16>(v)) == c.GetNote(static_cast<i16>(v + 1)))
            add(ECost::kUnison, 4);
    for (int v = 0; v < 4; ++v) {
        const int middle = (kStrictLowest[v] + kStrictHighest[v]) / 2;
        const int off = std::abs(c.GetNote(static_cast<i16>(v)) - middle);
        if (off > kRangeFree)
            add(ECost::kRange, off - kRangeFree);
    }
    // Given the choice, the plainer chord: the principal ones (I, IV, V, V7) first, then II
    // and VI, then VII and III; a seventh chord other than V7 (II7 and VII7 less than the
    // rarer ones), an altered chord, a ninth chord or an added tone each cost more, and so does
    // a secondary triad (III, VI) inverted.
    static constexpr int kDegreeColour[7] = {0, 1, 4, 0, 0, 2, 3}; // I II III IV V VI VII
    add(ECost::kColour, kDegreeColour[Mod7(c.m_root)]);
    if ((c.m_root == 2 || c.m_root == 5) && c.m_inversion != 0)
        add(ECost::kColour, kSecondaryInverted);
    if (ChordMarks(c) != 0)
        add(ECost::kColour, kAltered);
    if (c.m_size == 5 || c.m_extra != -1)
        add(ECost::kColour, kNinthOrAdded);
    else if (c.m_size == 4 && c.m_root != 4)
        add(ECost::kColour, c.m_root == 1 ? 2 : c.m_root == 6 ? kLeadingToneSeventh : kRareSeventh);
}

// The dominant chords that a textbook resolves into the tonic: V and V7 inverted (the bass is not
// the root, so the chord leans on the tonic's bass note), and the leading-tone triad. Going on to
// another chord (V6/5 to VI6, V4/3 to III6, VII6 to V) costs this much; the same dominant harmony
// again (V6 to V7) does not.
constexpr int kUnresolvedDominant = 6;
constexpr bool LeansOnTonic(int root, int size, int inversion) {
    return (root == 4 && size < 5 && inversion != 0) || (root == 6 && size == 3);
}
constexpr int ResolutionCost(int rootBefore, int size, int inversion, int root) {
    return LeansOnTonic(rootBefore, size, inversion) && root != 0 && root != rootBefore
               ? kUnresolvedDominant
               : 0;
}

// The strict style lets the outer voices reach a fifth or an octave in similar motion where the
// soprano steps into it (StrictRules.h). The textbook takes that licence between the principal
// chords (I, IV, V: the horn fifths of I6 - V, IV - I under 6 - 5), if a little less gladly
// than a way without it (the cadential six-four before V); elsewhere a teacher accepts it but
// writes without it where the line allows (I - VI with the bass leaping a sixth into the
// octave). A bass that leaps an octave, or one harmony in a new position, takes none.
constexpr int kHiddenLicence = 5;
constexpr int kHiddenLicencePrincipal = 1;
constexpr bool IsPrincipalRoot(int root) {
    return root == 0 || root == 3 || root == 4;
}
// `sameHarmony`: the root and the kind of chord stay.
constexpr int HiddenLicenceCost(int bassMove, int sopranoMove, int outerSteps, int rootBefore,
                                int root, bool sameHarmony) {
    if (bassMove == 0 || (bassMove > 0) != (sopranoMove > 0) || sopranoMove == 0 ||
        (outerSteps != 0 && outerSteps != 4) || bassMove % 12 == 0 || sameHarmony)
        return 0;
    return IsPrincipalRoot(rootBefore) && IsPrincipalRoot(root) ? kHiddenLicencePrincipal
                                                                : kHiddenLicence;
}

void ConnectionCost(const CChord& p, const CChord& c, std::array<int, kCostCount>& parts) {
    const auto add = [&](ECost k, int n) { parts[static_cast<std::size_t>(k)] += n; };
    int notesP[4], notesC[4];
    for (int v = 0; v < 4; ++v) {
        notesP[v] = p.GetNote(static_cast<i16>(v));
        notesC[v] = c.GetNote(static_cast<i16>(v));
    }
    for (int v = 1; v < 4; ++v) {
        const int m = std::abs(notesC[v] - notesP[v]);
        add(ECost::kMotion, m);
        if (m > 4)
            add(ECost::kLeaps, 3 * (m - 4));
    }
    const int bass = std::abs(notesC[0] - notesP[0]);
    if (bass > 7)
        add(ECost::kBassLeap, bass - 7);
    // Common tones: a pitch class that both chords sound should stay in a voice.
    unsigned both = 0, held = 0;
    unsigned inP = 0, inC = 0;
    for (int v = 0; v < 4; ++v) {
        inP |= 1u << Mod12(notesP[v]);
        inC |= 1u << Mod12(notesC[v]);
        if (notesP[v] == notesC[v])
            held |= 1u << Mod12(notesC[v]);
    }
    both = inP & inC;
    for (int pc = 0; pc < 12; ++pc)
        if ((both >> pc & 1u) && !(held >> pc & 1u))
            add(ECost::kCommonTones, 3);
    if (p.m_root == c.m_root && p.m_size == c.m_size && p.m_inversion == c.m_inversion &&
        p.m_extra == c.m_extra)
        add(ECost::kRepeat, 4);
    add(ECost::kResolution, ResolutionCost(p.m_root, p.m_size, p.m_inversion, c.m_root));
    add(ECost::kHiddenLicence,
        HiddenLicenceCost(notesC[0] - notesP[0], notesC[3] - notesP[3],
                          Mod7(c.m_voiceDegree[kSoprano] - c.m_voiceDegree[kBass]), p.m_root,
                          c.m_root, p.m_root == c.m_root && p.m_size == c.m_size));
}

int Sum(const std::array<int, kCostCount>& parts) {
    int t = 0;
    for (int x : parts)
        t += x;
    return t;
}

int ChordCostTotal(const CChord& c, bool last) {
    std::array<int, kCostCount> parts{};
    ChordCost(c, last, parts);
    return Sum(parts);
}

// ---- The voicings ----------------------------------------------------------------------------

// What the connection cost and the quick refusals read of a voicing, worked out once: the
// notes, the pitch classes sounding, the symbol, and the intervals between its voices.
struct CVoicingView {
    std::int8_t notes[4];
    std::uint16_t pitchClass[4]; // bit pc of each voice's pitch class
    std::uint16_t pitchClasses = 0;
    std::int16_t symbol;
    // Bit p (voice pair p of kVoicePairs) for a pair a unison or octave apart in scale steps,
    // bit 6 + p a second, 12 + p a fifth, 18 + p a seventh.
    unsigned intervals = 0;
    std::int8_t degree[4]; // the degree each voice sings
    std::int8_t pc[4];     // each voice's pitch class
    std::int8_t offset[4]; // what it sings: 0 root, 2 third, 4 fifth, 6 seventh, 1 ninth
    std::int8_t outer;     // bass to soprano in scale steps, within an octave
    std::int8_t root;      // the root's degree
    bool fifthsFrom;       // V six-four or four-three: consecutive fifths may pass into I6
    bool fifthsInto;       // the tonic sixth chord that they may pass into
    bool closingTonic;     // the full close: I in root position, the root in the soprano
    bool sixFour;          // a triad in second inversion
    bool loweredSixth;     // (major) the lowered sixth degree is a tone of the chord
    bool naturalSixth;     // (major) the natural sixth degree is a tone of the chord
    bool dominant;         // on V or VII
    bool subdominant;      // on II or IV
    bool prepared;         // a seventh chord whose seventh is prepared
    // The rulebook refuses the chord itself, whatever comes before: an augmented triad, or a
    // seventh chord with two voices a minor second (or ninth) apart.
    bool refusedAlone = false;
    // What the strict style's succession rules read of it, voice by voice (bit v): the leading
    // tone, the raised sixth of minor, the lowered sixth of major, a seventh or ninth (bits 0-3)
    // or an added fourth (bits 4-7) to resolve.
    std::uint8_t leadingVoices = 0, raisedVoices = 0, loweredVoices = 0, dissonantVoices = 0;
    std::int8_t inversion;
    bool naturalSeventh = false; // (minor) it sings the unraised seventh degree
    bool rootPositionV;          // V or V7 in root position
    std::int8_t leaning; // the resolution cost of going on from it elsewhere than to the tonic

    explicit CVoicingView(const CChord& c)
        : symbol(c.m_root | c.m_size << 4 | c.m_inversion << 8 | (c.m_extra + 1) << 12),
          root(c.m_root), fifthsFrom(c.m_root == 4 && c.m_inversion == 2),
          fifthsInto(c.m_root == 0 && c.m_size == 3 && c.m_inversion == 1),
          closingTonic(c.m_root == 0 && c.m_inversion == 0 && c.m_melody == 0),
          sixFour(IsSixFourChord(c)),
          loweredSixth(HasToneOfDegree(c, 5) && c.m_scale[5] == (c.m_tonic + 8) % 12),
          naturalSixth(HasToneOfDegree(c, 5) && c.m_scale[5] == (c.m_tonic + 9) % 12),
          dominant(IsDominantChord(c)), subdominant(c.m_root == 1 || c.m_root == 3),
          prepared(NeedsPreparedSeventh(c)),
          leaning(LeansOnTonic(c.m_root, c.m_size, c.m_inversion) ? kUnresolvedDominant : 0) {
        for (int v = 0; v < 4; ++v) {
            notes[v] = c.GetNote(static_cast<i16>(v));
            pc[v] = Mod12(notes[v]);
            pitchClass[v] = 1u << pc[v];
            pitchClasses |= pitchClass[v];
            degree[v] = c.m_voiceDegree[v];
            offset[v] = VoiceOffset(c, v);
        }
        for (std::size_t p = 0; p < kVoicePairs.size(); ++p) {
            const auto [i, j] = kVoicePairs[p];
            const int steps = Mod7(c.m_voiceDegree[j] - c.m_voiceDegree[i]);
            const int group = steps == 0   ? 0
                              : steps == 1 ? 1
                              : steps == 4 ? 2
                              : steps == 6 ? 3
                                           : -1;
            if (group >= 0)
                intervals |= 1u << (6 * group + static_cast<int>(p));
        }
        outer = Mod7(c.m_voiceDegree[kSoprano] - c.m_voiceDegree[kBass]);
        refusedAlone = FifthSemitones(c) == 8;
        inversion = c.m_inversion;
        rootPositionV = c.m_root == 4 && c.m_inversion == 0 && c.m_size <= 4;
        for (int v = 0; v < 4; ++v) {
            const unsigned bit = 1u << v;
            if (c.m_voiceDegree[v] == 6 && c.m_voices[v].m_pitch == (c.m_tonic + 11) % 12)
                leadingVoices |= bit;
            if (IsRaisedSixth(c, v))
                raisedVoices |= bit;
            if (IsLoweredSixth(c, v))
                loweredVoices |= bit;
            if ((c.m_size >= 4 && offset[v] == 6) || (c.m_size == 5 && offset[v] == 1))
                dissonantVoices |= bit;
            if (c.m_size >= 4 && c.m_extra == 3 && offset[v] == 3)
                dissonantVoices |= bit << 4;
            if (c.m_voiceDegree[v] == 6 && c.m_voices[v].m_pitch == (c.m_tonic + 10) % 12)
                naturalSeventh = true;
        }
        for (int v = 1; v < 4 && c.m_size == 4; ++v)
            for (int w = 0; w < v; ++w)
                refusedAlone = refusedAlone || Mod12(notes[v] - notes[w]) == 1;
    }
};

// The chord rules of the style: the strict chord rules (ranges, spacing, complete chord,
// doubling) serve both styles, as the plain rules of voicing a chord in four parts.
struct CVoicings {
    std::vector<CChord> middle; // voicings that may stand anywhere
    std::vector<CChord> last;   // voicings that may end a progression
    // What the search reads of each, and each one's own cost, in the same order.
    std::vector<CVoicingView> middleViews, lastViews;
    std::vector<int> middleCosts, lastCosts;
};

bool SecondInSeventhChord(const int (&notes)[4]) {
    for (int v = 1; v < 4; ++v)
        for (int w = 0; w < v; ++w)
            if (Mod12(notes[v] - notes[w]) == 1)
                return true;
    return false;
}

// Every voicing of h with the given bass and soprano notes (or any, at -1), the voices in order
// (the upper ones may meet in a unison), within the choir's ranges and spacing.
CVoicings Voice(const CHarmony& h, int givenBass, int givenSoprano) {
    CVoicings out;
    const CChord& proto = h.proto;
    const auto pcOf = [&](int o) {
        return static_cast<int>(proto.m_scale[Mod7(proto.m_root + o)]);
    };
    const auto first = [](int pc, int low) { return low + Mod12(pc - low); };
    const int bassPc = pcOf(h.bassOffset);
    CChord pair[2];
    const CLeadingContext middle{pair, 2, proto.m_minor, 0};
    const CLeadingContext last{pair, 1, proto.m_minor, 0};
    for (int b = first(bassPc, kStrictLowest[0]); b <= kStrictHighest[0]; b += 12) {
        if (givenBass >= 0 && b != givenBass)
            continue;
        for (int o1 : h.named)
            for (int o2 : h.named)
                for (int o3 : h.named) {
                    const int offsets[4] = {h.bassOffset, o1, o2, o3};
                    unsigned sung = 0;
                    for (int o : offsets)
                        sung |= 1u << o;
                    if ((h.required & ~sung) != 0)
                        continue;
                    const int pc1 = pcOf(o1), pc2 = pcOf(o2), pc3 = pcOf(o3);
                    for (int t = first(pc1, std::max(kStrictLowest[1], b + 1));
                         t <= std::min(kStrictHighest[1], b + 19); t += 12)
                        for (int a = first(pc2, std::max(kStrictLowest[2], t));
                             a <= std::min(kStrictHighest[2], t + 12); a += 12)
                            for (int s = first(pc3, std::max(kStrictLowest[3], a));
                                 s <= std::min(kStrictHighest[3], a + 12); s += 12) {
                                if (givenSoprano >= 0 && s != givenSoprano)
                                    continue;
                                const int notes[4] = {b, t, a, s};
                                bool refused = proto.m_size == 4 && SecondInSeventhChord(notes);
                                // a ninth sounds a ninth above the bass, not a second
                                for (int v = 1; v < 4 && !refused; ++v)
                                    if (proto.m_size == 5 && offsets[v] == 1 && notes[v] - b < 13)
                                        refused = true;
                                if (refused)
                                    continue;
                                CChord c = proto;
                                for (int v = 0; v < 4; ++v) {
                                    c.m_voiceDegree[v] =
                                        static_cast<i16>(Mod7(proto.m_root + offsets[v]));
                                    c.m_voices[v].m_pitch = static_cast<i16>(Mod12(notes[v]));
                                    c.m_voices[v].m_octave = static_cast<i16>((notes[v] - 36) / 12);
                                }
                                Describe(c, offsets);
                                pair[0] = pair[1] = c;
                                if (FindStrictChordFaults(middle, 0) == 0)
                                    out.middle.push_back(c);
                                if (FindStrictChordFaults(last, 0) == 0)
                                    out.last.push_back(c);
                            }
                }
    }
    for (const CChord& c : out.middle) {
        out.middleViews.emplace_back(c);
        out.middleCosts.push_back(ChordCostTotal(c, false));
    }
    for (const CChord& c : out.last) {
        out.lastViews.emplace_back(c);
        out.lastCosts.push_back(ChordCostTotal(c, true));
    }
    return out;
}

bool SameSymbol(const CChord& a, const CChord& b) {
    return a.m_root == b.m_root && a.m_size == b.m_size && a.m_inversion == b.m_inversion &&
           a.m_extra == b.m_extra;
}

// Does the harmony fit what is given, as far as its description tells?
bool HarmonyFits(const CHarmony& h, const CGivenChord& g) {
    const CChord& c = h.proto;
    if (g.root >= 0 && c.m_root != g.root)
        return false;
    if (g.size >= 0 && c.m_size != (g.size == 2 ? 3 : g.size))
        return false;
    if (g.inversion >= 0 && c.m_inversion != g.inversion)
        return false;
    if (g.extra != -2 && c.m_extra != g.extra)
        return false;
    const int bassDegree = Mod7(c.m_root + h.bassOffset);
    if (g.note[kBass] >= 0 && c.m_scale[bassDegree] != Mod12(g.note[kBass]))
        return false;
    for (int v = 1; v < 4; ++v)
        if (g.note[static_cast<std::size_t>(v)] >= 0 &&
            !(h.pitchClasses >> Mod12(g.note[static_cast<std::size_t>(v)]) & 1u))
            return false;
    for (int steps = 0; steps < 7; ++steps) {
        const int pc = g.pitchAbove[static_cast<std::size_t>(steps)];
        if (pc < 0)
            continue;
        const int degree = Mod7(bassDegree + steps);
        if (c.m_scale[degree] != pc)
            return false;
        // The figure names a tone of the chord.
        bool named = false;
        for (int o : h.named)
            named = named || Mod7(c.m_root + o) == degree;
        if (!named)
            return false;
    }
    return true;
}

bool VoicingFits(const CChord& c, const CGivenChord& g) {
    for (int v = 0; v < 4; ++v)
        if (g.note[static_cast<std::size_t>(v)] >= 0 &&
            c.GetNote(static_cast<i16>(v)) != g.note[static_cast<std::size_t>(v)])
            return false;
    return g.marks < 0 || ChordMarks(c) == g.marks;
}

// The vocabulary of one request with the voicings worked out as they are first wanted.
class CVoicingCache {
public:
    CVoicingCache(int topic, int key, bool minor) : m_harmonies(Vocabulary(topic, key, minor)) {}

    const std::vector<CHarmony>& Harmonies() const { return m_harmonies; }

    const CVoicings& Get(int harmony, int bass, int soprano) {
        const std::uint64_t k = static_cast<std::uint64_t>(harmony) << 16 |
                                static_cast<std::uint64_t>(bass + 1) << 8 |
                                static_cast<std::uint64_t>(soprano + 1);
        auto it = m_cache.find(k);
        if (it == m_cache.end())
            it = m_cache
                     .emplace(k,
                              Voice(m_harmonies[static_cast<std::size_t>(harmony)], bass, soprano))
                     .first;
        return it->second;
    }

private:
    std::vector<CHarmony> m_harmonies;
    std::unordered_map<std::uint64_t, CVoicings> m_cache;
};

// The vocabulary and voicings of one topic and key, kept for the corrections of one thread: a
// check with --fix mends finding after finding in the same key.
CVoicingCache& SharedCache(int topic, int key, bool minor) {
    thread_local std::map<int, std::unique_ptr<CVoicingCache>> caches;
    std::unique_ptr<CVoicingCache>& c = caches[(topic * 12 + key) * 2 + (minor ? 1 : 0)];
    if (!c)
        c = std::make_unique<CVoicingCache>(topic, key, minor);
    return *c;
}

// ---- The search ------------------------------------------------------------------------------

// One way of reaching a voicing: its cost so far and the way into the voicing before it.
struct CPath {
    int cost = kInfinite;
    int previous = -1;    // state at the position before
    int previousWay = -1; // which of that state's ways
    // What the rules that look two chords back read of the chord before: its soprano and bass
    // notes and its root. The ways kept into a voicing differ in it, so that a rule refusing the
    // cheapest way on leaves another.
    int before = -1;
    // What the look-back rules read of the motion into the voicing from the one before, worked
    // out when the next position first asks it (most ways are never asked: they are pushed out
    // by cheaper ones, or their voicing is dropped).
    mutable CLookBackMotion into{};
    mutable bool intoKnown = false;
};

int BeforeKey(const CVoicingView& v) {
    return v.notes[kSoprano] | v.notes[kBass] << 7 | v.root << 14;
}

// The augmented interval of each step distance, as the screen works it out.
constexpr bool AugmentedByFormula() {
    for (int s = 1; s < 7; ++s)
        if (kAugmentedSemitones[static_cast<std::size_t>(s)] != 2 * s + (s <= 2 ? 1 : 0))
            return false;
    return true;
}
static_assert(AugmentedByFormula());

// The bits of CVoicingView::intervals (in either half of twelve) of the pairs a voice is in.
constexpr std::array<int, 4> PairsOfVoice() {
    std::array<int, 4> out{};
    for (std::size_t p = 0; p < kVoicePairs.size(); ++p)
        for (const int v : {kVoicePairs[p].first, kVoicePairs[p].second})
            out[static_cast<std::size_t>(v)] |= 0x41 << p;
    return out;
}
constexpr std::array<int, 4> kPairsOfVoice = PairsOfVoice();

// The voicings of the position before, one array a field, so that a voicing here is screened
// against all of them at once in the lanes of the processor's vector unit: the connection cost
// but for the common tones (ConnectionTotal less its common tones), and the quick refusals.
//
// The quick refusals are the whole rulebook of the chosen style (generator/VoiceLeading.cpp, as
// the strict style reads it), read off the notes, degrees and intervals of two voicings: all
// voices one way, crossing or overlapping voices, the bass's motion, an augmented melodic
// interval, a false relation, consecutive intervals (but the fifths passing from V6/4 or V4/3
// into I6 on a weak beat without a leap and, in the strict style, intervals that a voice holding
// its note keeps obliquely), hidden fifths and octaves in the outer voices (in the strict style
// none where the soprano steps, the bass leaps an octave or one harmony takes a new position:
// the licence costs as HiddenLicenceCost counts it), the treatment of sevenths, the six-four
// chord's approach, beat and departure (the strict style writing the cadential six-four,
// entered without a leap after II or IV, on the strong beat), the harmony held into the strong
// beat, II to IV, the lowered sixth raised back, the closing tonic before the end, and what
// refuses the chord alone (an augmented triad, a minor second in a seventh chord). A
// succession they let pass is one the rulebook accepts, so the search asks the rulebook
// nothing more. So too the strict style's own rules of two chords (StrictPairAccepts in
// generator/StrictRules.cpp), when it is chosen, each as the rule says it: the leading tone,
// the resolution of a seventh, a ninth or an added fourth, dominant to subdominant, the raised
// seventh in minor, melodic leaps, the six-four chord's use, the bass repeated over the bar
// line, the smooth connection, the altered sixth, the prepared seventh; all but the close,
// which reads the last chord and the one before whole and is asked of them. The rules that
// look two chords back are asked way by way.
class CScreen {
public:
    void Fill(const std::vector<const CVoicingView*>& views) {
        m_count = views.size();
        const std::size_t padded = (m_count + kLanes - 1) / kLanes * kLanes;
        for (std::vector<i16>* column : Columns())
            column->assign(padded, 0);
        m_okBits.assign(padded / kLanes, 0);
        const auto flag = [](bool x) { return x ? i16{-1} : i16{0}; };
        for (std::size_t b = 0; b < m_count; ++b) {
            const CVoicingView& v = *views[b];
            for (int voice = 0; voice < 4; ++voice) {
                m_n[voice][b] = static_cast<i16>(v.notes[voice]);
                m_degree[voice][b] = static_cast<i16>(v.degree[voice]);
                m_offset[voice][b] = static_cast<i16>(v.offset[voice]);
                m_pc[voice][b] = static_cast<i16>(v.pc[voice]);
            }
            m_symbol[b] = static_cast<i16>(v.symbol);
            m_low[b] = static_cast<i16>(v.intervals & 0xFFFu);
            m_high[b] = static_cast<i16>(v.intervals >> 12 & 0xFFFu);
            m_root[b] = static_cast<i16>(v.root);
            m_fifthsFrom[b] = flag(v.fifthsFrom);
            m_principal[b] = flag(IsPrincipalRoot(v.root));
            m_sixFour[b] = flag(v.sixFour);
            m_loweredSixth[b] = flag(v.loweredSixth);
            m_dominant[b] = flag(v.dominant);
            m_leaning[b] = static_cast<i16>(v.leaning);
            m_leadingVoices[b] = static_cast<i16>(v.leadingVoices);
            m_raisedVoices[b] = static_cast<i16>(v.raisedVoices);
            m_loweredVoices[b] = static_cast<i16>(v.loweredVoices);
            m_dissonantVoices[b] = static_cast<i16>(v.dissonantVoices);
            m_naturalSeventh[b] = flag(v.naturalSeventh);
            m_rootPositionV[b] = flag(v.rootPositionV);
        }
    }

    // For each voicing before: the step's cost less its common tones (`Step`), and whether the
    // quick refusals refuse the succession into c (`Refused`). Mode 0 major, 1 minor.
    // Only the first `count` voicings before are wanted (at least: the last vector is filled).
    // The screen of c against the first `count` voicings before (at least: the last vector is
    // filled), eight lanes at a time with SSE2, sixteen where the processor has AVX2.
    void Run(const CVoicingView& c, int alone, bool strongBeat, bool last, int mode, bool strict,
             std::size_t count, int limit = kInfinite) {
        static const bool avx2 = [] {
            __builtin_cpu_init(); // (should a search run before the processor's features are read)
            return __builtin_cpu_supports("avx2") != 0;
        }();
        if (avx2)
            RunAvx2(c, alone, strongBeat, last, mode, strict, count, limit);
        else
            RunLanes<V8>(c, alone, strongBeat, last, mode, strict, count, limit);
    }

private:
    __attribute__((target("avx2"))) void RunAvx2(const CVoicingView& c, int alone, bool strongBeat,
                                                 bool last, int mode, bool strict,
                                                 std::size_t count, int limit) {
        RunLanes<V16>(c, alone, strongBeat, last, mode, strict, count, limit);
    }

    template <typename V>
    [[gnu::always_inline]] inline void RunLanes(const CVoicingView& c, int alone, bool strongBeat,
                                                bool last, int mode, bool strict, std::size_t count,
                                                int limit) {
        using L = CLanes<V>;
        constexpr std::size_t kStep = L::kCount;
        const V limitHere = L::Splat(std::clamp(limit - m_base, -1, static_cast<int>(kFar)));
        // Eight or sixteen voicings at a time; what depends on the chord here alone is the same in
        // every lane.
        const V zero = V{};
        V cn[4], cdegree[4], cpc[4];
        for (int v = 0; v < 4; ++v) {
            cn[v] = L::Splat(c.notes[v]);
            cdegree[v] = L::Splat(c.degree[v]);
            cpc[v] = L::Splat(c.pc[v]);
        }
        // bass and soprano may go in octaves into the last chord (voice pair 2)
        const V low = L::Splat(static_cast<int>(c.intervals & (last ? 0xFFBu : 0xFFFu)));
        const V high = L::Splat(static_cast<int>(c.intervals >> 12 & 0xFFFu));
        // the outer voices a fifth or octave apart here (the octave into the last chord is
        // allowed, but takes the strict style's licence as any other)
        const bool hiddenHere = c.outer == 4 || c.outer == 0;
        const bool hiddenRefused = c.outer == 4 || (c.outer == 0 && !last);
        // (and in the strict style a six-four chord that is none of the textbook's three, or
        // ends the line)
        const bool alwaysCase =
            ((!last && c.closingTonic) || c.refusedAlone ||
             (strict && c.sixFour && (last || !(c.root == 0 || c.root == 3 || c.root == 4))));
        const V root = L::Splat(c.root);
        const V alsoHeld = L::Splat(c.root == 4 ? 6 : c.root == 6 ? 4 : c.root); // V and VII alike
        const V iiBefore = L::Splat(c.root == 3 ? 1 : -1);                       // II to IV
        // A six-four chord here is entered without a leap and stands on a weak beat (but the
        // cadential one of the strict style, below).
        const bool naturalSixthCase = mode == 0 && c.naturalSixth;
        const bool subdominantCase = strict && c.subdominant;
        const bool bassHeldCase = strict && strongBeat; // the bass repeated over the bar line
        const V symbol = L::Splat(c.symbol);
        const V base = L::Splat(alone);
        const V four = L::Splat(4);
        const V seven = L::Splat(7);
        // What applies to this chord at all, so that the lanes skip the rest: the strict style
        // writes the cadential six-four (I6/4 after II or IV, entered without a leap) on the
        // strong beat; a seventh chord whose seventh is prepared; the fifths passing into I6.
        const bool cadentialCase = strict && strongBeat && c.root == 0 && c.sixFour;
        const bool preparedCase = strict && c.prepared;
        const bool passingCase = c.fifthsInto && !strongBeat;
        // The strict style: the leading tone of a dominant going to I or VI, its natural seventh
        // in minor; a six-four chord that is none of the textbook's three, or ends.
        const bool leadingCase = strict && (c.root == 0 || c.root == 5);
        const bool naturalSeventhCase = leadingCase && mode == 1;
        for (std::size_t b = 0; b < std::min(count, m_count); b += kStep) {
            // First what the notes alone tell: the motions, the step's cost and the refusals
            // that read no degree. Most successions are refused here, or cost too much, and
            // where every lane is, the rest is not worked out.
            const V rootB = L::Load(m_root, b);
            V refused = rootB == iiBefore;
            if (alwaysCase)
                refused = L::Mask(true);
            if (strongBeat)
                refused |= (rootB == root) | (rootB == alsoHeld);
            V move[4], semitones[4], dir[4];
            for (int v = 0; v < 4; ++v) {
                move[v] = cn[v] - L::Load(m_n[v], b);
                dir[v] = L::Sign(move[v]);
                semitones[v] = L::Abs(move[v]);
            }
            const V oneWay = (dir[0] == dir[1]) & (dir[1] == dir[2]) & (dir[2] == dir[3]);
            const V cross = (cn[0] > L::Load(m_n[1], b)) | (L::Load(m_n[0], b) > cn[1]) |
                            (cn[1] > L::Load(m_n[2], b)) | (L::Load(m_n[1], b) > cn[2]) |
                            (cn[2] > L::Load(m_n[3], b)) | (L::Load(m_n[2], b) > cn[3]);
            // consecutive intervals (the fifths that may pass into I6 left to the second step);
            // in the strict style a pair with a voice that holds keeps its interval obliquely
            const V keptAll = (L::Load(m_low, b) & low) | (L::Load(m_high, b) & high);
            const V keptLenient =
                passingCase
                    ? (L::Load(m_low, b) & low) |
                          (L::Load(m_high, b) & high & ~(L::Load(m_fifthsFrom, b) & L::Splat(0x3F)))
                    : keptAll;
            V heldPairs = zero;
            if (strict)
                for (int v = 0; v < 4; ++v)
                    heldPairs |= (move[v] == zero) & L::Splat(kPairsOfVoice[v]);
            const V kept = keptLenient & ~heldPairs;
            const V bassMotion = (semitones[kBass] > L::Splat(12)) |
                                 ((move[kBass] >= L::Splat(-11)) & (move[kBass] <= L::Splat(-10)));
            // Hidden fifths and octaves; in the strict style none where the soprano steps (on
            // the second step), the bass leaps an octave or the harmony stays. The licence taken
            // costs as HiddenLicenceCost counts it (little between the principal chords).
            V hiddenWay = zero, licence = zero, hiddenFree = zero;
            if (hiddenHere) {
                hiddenWay = dir[kBass] == dir[kSoprano];
                // a bass leaping an octave, or the same root and kind of chord (the symbol's
                // low byte)
                hiddenFree = (semitones[kBass] == L::Splat(12)) |
                             (semitones[kBass] == L::Splat(24)) |
                             ((L::Load(m_symbol, b) & L::Splat(0xFF)) == (symbol & L::Splat(0xFF)));
                const V both = IsPrincipalRoot(c.root) ? L::Load(m_principal, b) : zero;
                licence = hiddenWay & (dir[kBass] != zero) & ~hiddenFree &
                          ((both & L::Splat(kHiddenLicencePrincipal)) |
                           (~both & L::Splat(kHiddenLicence)));
                if (!strict && hiddenRefused)
                    refused |= hiddenWay;
            }
            refused |= oneWay | cross | (kept != zero) | bassMotion;
            if (naturalSixthCase)
                refused |= L::Load(m_loweredSixth, b);
            if (subdominantCase)
                refused |= L::Load(m_dominant, b);
            if (bassHeldCase)
                refused |= move[kBass] == zero;
            // Strict: no leap beyond an octave, the inner voices at most a fifth.
            if (strict)
                refused |= (semitones[kTenor] > L::Splat(7)) | (semitones[kAlto] > L::Splat(7)) |
                           (semitones[kSoprano] > L::Splat(12));
            if (preparedCase) {
                // the prepared seventh: held, or passing down by step from the root of the
                // same harmony
                for (int v = 0; v < 4; ++v) {
                    if (c.offset[v] != 6)
                        continue;
                    const V passingSeventh = (rootB == root) & (L::Load(m_offset[v], b) == zero) &
                                             (move[v] < zero) & (move[v] >= L::Splat(-2));
                    refused |= (move[v] != zero) & ~passingSeventh;
                }
            }
            const V leaps = L::Beyond(semitones[1], 4) + L::Beyond(semitones[2], 4) +
                            L::Beyond(semitones[3], 4);
            const V repeat = (L::Load(m_symbol, b) == symbol) & four;
            // (not to the tonic: a dominant before is unresolved)
            const V unresolved = c.root != 0 ? L::Load(m_leaning, b) & ~(rootB == root) : zero;
            const V step = base + semitones[1] + semitones[2] + semitones[3] + leaps + leaps +
                           leaps + L::Beyond(semitones[kBass], 7) + repeat + unresolved + licence;
            L::Store(m_step, b, step);
            // within the limit, as far as 16 bits tell (the caller checks the survivors
            // exactly)
            const V open = ~refused & (L::Load(m_best, b) + step <= limitHere);
            if (!L::Any(open)) {
                StoreOk<V>(b, zero);
                continue;
            }
            // Then the degrees: step distances, augmented intervals, sevenths, leaps.
            V anyLeap = zero, sopranoDistance = zero;
            for (int v = 0; v < 4; ++v) {
                // The step distance as the rules take it: the degrees' difference the way the
                // voice moved, within an octave.
                // (the degrees' difference taken up for a rising voice, down for a falling one:
                // the direction times (direction times the difference) reduced modulo 7)
                const V r = cdegree[v] - L::Load(m_degree[v], b);
                const V turned = r * dir[v];
                const V reduced = turned < zero ? turned + seven : turned;
                const V steps = dir[v] == zero ? r : reduced * dir[v];
                const V distance = L::Abs(steps);
                if (v == kSoprano)
                    sopranoDistance = distance;
                anyLeap |= (distance >= L::Splat(3)) & (semitones[v] >= L::Splat(5));
                if (v == kBass)
                    anyLeap |= (distance >= L::Splat(2)) & (semitones[v] >= L::Splat(3));
                // kAugmentedSemitones: a second or third a semitone wider than major, 2 * steps
                // + 1; a fourth to a seventh, 2 * steps
                const V augmented = (distance > zero) &
                                    (semitones[v] == distance + distance +
                                                         ((distance <= L::Splat(2)) & L::Splat(1)));
                const V offsetB = L::Load(m_offset[v], b);
                // the seventh is not reached by a rising third, and leaves by holding its degree
                // or falling a step
                const V seventhB = offsetB == L::Splat(6);
                V seventh = seventhB & (steps != zero) & (steps != L::Splat(-1));
                if (c.offset[v] == 6)
                    seventh |= steps == L::Splat(2);
                refused |= augmented | seventh;
                if (strict) {
                    // Strict: no leap of a seventh, no diminished octave (and no leap beyond
                    // an octave, the inner voices at most a fifth, above); a seventh or ninth
                    // held or resolved down by step, an added fourth resolved down by step.
                    const V leap = ((distance == L::Splat(6)) & (semitones[v] >= L::Splat(9)) &
                                    (semitones[v] <= L::Splat(11))) |
                                   ((distance == zero) & (semitones[v] == L::Splat(11)));
                    const V stepDown = ((move[v] == L::Splat(-1)) | (move[v] == L::Splat(-2))) &
                                       ((r == L::Splat(-1)) | (r == L::Splat(6)));
                    const V dissonantB = L::Load(m_dissonantVoices, b);
                    const V dissonance = L::Bit(dissonantB, v);
                    const V fourth = L::Bit(dissonantB, 4 + v);
                    refused |= leap | (dissonance & ~(stepDown | (move[v] == zero))) |
                               (fourth & ~stepDown);
                }
            }
            V sixFourIn = !c.sixFour ? zero : strongBeat ? L::Mask(true) : anyLeap;
            if (cadentialCase) {
                // (the cadential six-four's approach: an octave is no leap)
                V noLeap = (rootB == L::Splat(1)) | (rootB == L::Splat(3));
                for (int v = 0; v < 4; ++v)
                    noLeap &= (semitones[v] == L::Splat(12)) |
                              (semitones[v] < L::Splat(v == kBass ? 3 : 5));
                sixFourIn &= ~noLeap;
            }
            const V sixFourOut = L::Load(m_sixFour, b) & anyLeap;
            refused |= sixFourIn | sixFourOut;
            if (passingCase) {
                // consecutive fifths from V6/4 (V4/3) into I6 pass only without a leap (and, in
                // the strict style, every pair keeping its interval must have a voice that holds
                // for the intervals kept to pass)
                const V fifths = L::Load(m_high, b) & high & L::Splat(0x3F) &
                                 (L::Load(m_fifthsFrom, b) & anyLeap);
                refused |= strict
                               ? ((keptLenient | fifths) != zero) & ((keptAll & ~heldPairs) != zero)
                               : fifths != zero;
            }
            if (strict && hiddenRefused)
                refused |= hiddenWay & ~(hiddenFree | ((sopranoDistance == L::Splat(1)) &
                                                       (semitones[kSoprano] < L::Splat(12))));
            // A false relation: a degree one voice sang comes back altered in another (unless
            // the two voices share a pitch in either chord).
            V pcB[4], degreeB[4];
            for (int v = 0; v < 4; ++v) {
                pcB[v] = L::Load(m_pc[v], b);
                degreeB[v] = L::Load(m_degree[v], b);
            }
            for (const auto& [x, y] : kVoicePairs) {
                if (c.pc[x] == c.pc[y])
                    continue; // (the two share a pitch here, in every lane)
                const V altered = ((cdegree[x] == degreeB[y]) & (cpc[x] != pcB[y])) |
                                  ((degreeB[x] == cdegree[y]) & (pcB[x] != cpc[y]));
                refused |= altered & ~(pcB[x] == pcB[y]);
            }
            if (strict && L::Any(open & ~refused)) {
                // Strict: two upper voices leaping by more than a fourth at once into another
                // harmony; a dominant going to I or VI with its leading tone not rising (but
                // in an inner voice of V or V7 to I in root position, falling to the fifth) or,
                // in minor, with the unraised seventh; the altered sixth not going its way.
                const V upperLeaps = (semitones[kTenor] > L::Splat(5)) +
                                     (semitones[kAlto] > L::Splat(5)) +
                                     (semitones[kSoprano] > L::Splat(5));
                refused |= (rootB != root) & (upperLeaps <= L::Splat(-2));
                const V dominantB = L::Load(m_dominant, b);
                if (naturalSeventhCase)
                    refused |= dominantB & L::Load(m_naturalSeventh, b);
                if (leadingCase) {
                    const V leadingB = L::Load(m_leadingVoices, b);
                    for (int v = 0; v < 4; ++v) {
                        const V unrisen =
                            dominantB & L::Bit(leadingB, v) & (move[v] != L::Splat(1));
                        const bool mayFall = c.root == 0 && (v == kTenor || v == kAlto) &&
                                             c.inversion == 0 && c.offset[v] == 4;
                        refused |= mayFall
                                       ? unrisen & ~(L::Load(m_rootPositionV, b) & (move[v] < zero))
                                       : unrisen;
                    }
                }
                const V raisedB = L::Load(m_raisedVoices, b);
                const V loweredB = L::Load(m_loweredVoices, b);
                if (L::Any(raisedB | loweredB)) {
                    for (int v = 0; v < 4; ++v) {
                        const V moved = move[v] != zero;
                        const V raised = L::Bit(raisedB, v);
                        const V lowered = L::Bit(loweredB, v);
                        const V toLeading =
                            L::Mask((c.leadingVoices >> v & 1u) != 0) & (move[v] == L::Splat(2));
                        const V toFifth = L::Mask(c.degree[v] == 4) & (move[v] == L::Splat(-1));
                        refused |= moved & ((raised & ~toLeading) | (lowered & ~toFifth));
                    }
                }
            }
            StoreOk<V>(b, open & ~refused);
        }
    }

public:
    // The cheapest way into each voicing before, for the limit that Run's `limit` sets.
    void SetBests(const std::vector<int>& bests) {
        m_base = bests.empty() ? 0 : bests.front();
        for (std::size_t b = 0; b < bests.size(); ++b)
            m_best[b] = static_cast<i16>(std::min(bests[b] - m_base, static_cast<int>(kFar)));
    }

    // The voicings before (among the first `count`) that the quick refusals let pass and that
    // may lead here within the limit, in order, into `out`; how many.
    std::size_t Survivors(std::size_t count, std::vector<int>& out) const {
        out.resize(count);
        std::size_t n = 0;
        // Most lanes let none pass: only the lanes set are visited, two bits a lane.
        for (std::size_t from = 0; from < count; from += kLanes) {
            std::uint32_t word = m_okBits[from / kLanes];
            while (word != 0) {
                const int bit = std::countr_zero(word);
                const std::size_t b = from + static_cast<std::size_t>(bit) / 2;
                if (b >= count)
                    return n;
                out[n++] = static_cast<int>(b);
                word &= ~(3u << bit);
            }
        }
        return n;
    }
    // The quick refusals that c alone decides: the closing tonic before the end, what the
    // rulebook refuses of the chord itself, a six-four chord on the strong beat that cannot be
    // the cadential one (I6/4 in the strict style) and, in the strict style, a six-four chord
    // that is none of the textbook's three or ends. Where they refuse every succession into c,
    // Run is not needed.
    static bool RefusesAll(const CVoicingView& c, bool strongBeat, bool last, bool strict) {
        return (!last && c.closingTonic) || c.refusedAlone ||
               (c.sixFour && strongBeat && (!strict || c.root != 0)) ||
               (strict && c.sixFour && (last || !(c.root == 0 || c.root == 3 || c.root == 4)));
    }

    int Step(std::size_t b) const { return m_step[b]; }
    // Whether the quick refusals refuse the succession from voicing b before, where the screen
    // ran without a limit (every succession that they let pass is then within it).
    bool Refused(std::size_t b) const {
        return (m_okBits[b / kLanes] >> (b % kLanes * 2) & 1u) == 0;
    }

private:
    // The widest vector: the columns are padded to its lanes.
    static constexpr std::size_t kLanes = 16;
    using V8 = i16 __attribute__((vector_size(16)));
    using V16 = i16 __attribute__((vector_size(32)));
    // The operations on a vector of lanes, always inlined: a vector of 32 bytes passes between
    // functions compiled with and without AVX in different registers.
    template <typename V> struct CLanes {
        static constexpr std::size_t kCount = sizeof(V) / sizeof(i16);
        // (lane by lane: GCC builds `V{} + x` from sixteen inserts, this with one broadcast)
        [[gnu::always_inline]] static V Splat(int x) {
            const i16 lane = static_cast<i16>(x);
            V v;
            for (std::size_t i = 0; i < kCount; ++i)
                v[i] = lane;
            return v;
        }
        [[gnu::always_inline]] static V Mask(bool x) { return Splat(x ? -1 : 0); }
        // The lanes whose bit `bit` (0..14) is set, shifted into the sign: no constant to splat.
        [[gnu::always_inline]] static V Bit(V v, int bit) { return (v << (15 - bit)) < V{}; }
        [[gnu::always_inline]] static V Sign(V d) { return (d < V{}) - (d > V{}); }
        // (as selections, which GCC writes as the processor's absolute value and maximum)
        [[gnu::always_inline]] static V Abs(V d) { return d < V{} ? -d : d; }
        [[gnu::always_inline]] static V Beyond(V m, int by) {
            const V over = m - Splat(by);
            return over > V{} ? over : V{};
        }
        [[gnu::always_inline]] static bool Any(V v) {
            std::uint64_t words[sizeof(V) / 8];
            std::memcpy(words, &v, sizeof v);
            std::uint64_t any = 0;
            for (std::uint64_t w : words)
                any |= w;
            return any != 0;
        }
        [[gnu::always_inline]] static V Load(const std::vector<i16>& column, std::size_t at) {
            V v;
            std::memcpy(&v, column.data() + at, sizeof v);
            return v;
        }
        [[gnu::always_inline]] static void Store(std::vector<i16>& column, std::size_t at, V v) {
            std::memcpy(column.data() + at, &v, sizeof v);
        }
    };
    std::array<std::vector<i16>*, 34> Columns() {
        return {&m_symbol,
                &m_low,
                &m_high,
                &m_root,
                &m_fifthsFrom,
                &m_sixFour,
                &m_loweredSixth,
                &m_dominant,
                &m_best,
                &m_step,
                &m_n[0],
                &m_n[1],
                &m_n[2],
                &m_n[3],
                &m_degree[0],
                &m_degree[1],
                &m_degree[2],
                &m_degree[3],
                &m_offset[0],
                &m_offset[1],
                &m_offset[2],
                &m_offset[3],
                &m_leaning,
                &m_pc[0],
                &m_pc[1],
                &m_pc[2],
                &m_pc[3],
                &m_leadingVoices,
                &m_raisedVoices,
                &m_loweredVoices,
                &m_dissonantVoices,
                &m_naturalSeventh,
                &m_rootPositionV,
                &m_principal};
    }

    static constexpr i16 kFar = 16000; // further than any limit reaches in 16 bits

    // The lanes that pass (all ones or none), as the sign bits of their two bytes: sixteen lanes
    // a word, so that the survivors are found without reading the lanes one by one.
    template <typename V> [[gnu::always_inline]] void StoreOk(std::size_t b, V ok) {
        if constexpr (sizeof(V) == 32) {
            int bits;
            asm("vpmovmskb %1, %0" : "=r"(bits) : "x"(ok)); // (only ever inlined into RunAvx2)
            m_okBits[b / kLanes] = static_cast<std::uint32_t>(bits);
        } else {
            using B = char __attribute__((vector_size(16)));
            const auto bits =
                static_cast<std::uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<B>(ok)));
            std::uint32_t& word = m_okBits[b / kLanes];
            word = b % kLanes == 0 ? bits : word | bits << 16;
        }
    }

    std::size_t m_count = 0;
    int m_base = 0; // the cheapest way before, from which m_best counts
    std::vector<i16> m_n[4], m_degree[4], m_offset[4], m_pc[4];
    std::vector<i16> m_symbol, m_low, m_high, m_root, m_fifthsFrom, m_sixFour, m_loweredSixth,
        m_dominant, m_leaning, m_best, m_step, m_leadingVoices, m_raisedVoices, m_loweredVoices,
        m_dissonantVoices, m_naturalSeventh, m_rootPositionV, m_principal;
    std::vector<std::uint32_t> m_okBits;
};

// Where AVX2 screens sixteen lanes, one test of the whole vector tells whether any lane is set
// (rather than its four words gathered and or-ed). (Only ever inlined into RunAvx2.)
template <> [[gnu::always_inline]] inline bool CScreen::CLanes<CScreen::V16>::Any(V16 v) {
    bool none;
    asm("vptest %1, %1" : "=@ccz"(none) : "x"(v));
    return !none;
}

// How many of the twelve pitch classes a set holds (std::popcount is a library call where the
// processor's own count is not assumed).
constexpr std::array<std::uint8_t, 64> kSixBitCounts = [] {
    std::array<std::uint8_t, 64> out{};
    for (unsigned x = 0; x < 64; ++x)
        out[x] = static_cast<std::uint8_t>(std::popcount(x));
    return out;
}();
inline int PitchClassCount(unsigned set) {
    return kSixBitCounts[set & 63u] + kSixBitCounts[set >> 6 & 63u];
}

// The common tones of a connection that no voice holds, as ConnectionTotal counts them.
int LostCommonTones(const CVoicingView& p, const CVoicingView& c) {
    unsigned held = 0;
    for (int v = 0; v < 4; ++v)
        held |=
            c.pitchClass[v] & (0u - static_cast<unsigned>(p.notes[v] == c.notes[v])); // (no branch)
    return 3 * PitchClassCount(p.pitchClasses & c.pitchClasses & ~held);
}

// A voicing's ways, the cheapest first, at most K: K places of its position's pool, so that a
// position allocates once rather than once a voicing.
class CWays {
public:
    void Attach(CPath* places) { m_data = places; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const CPath& front() const { return m_data[0]; }
    const CPath& back() const { return m_data[m_size - 1]; }
    const CPath& operator[](std::size_t at) const { return m_data[at]; }
    const CPath* begin() const { return m_data; }
    const CPath* end() const { return m_data + m_size; }
    void Erase(std::size_t at) {
        std::copy(m_data + at + 1, m_data + m_size, m_data + at);
        --m_size;
    }
    // Inserts at `at`, the last falling out when all `k` places are taken.
    void Insert(std::size_t at, const CPath& path, std::size_t k) {
        for (std::size_t x = std::min(m_size, k - 1); x > at; --x)
            m_data[x] = m_data[x - 1];
        m_data[at] = path;
        m_size = std::min(m_size + 1, k);
    }

private:
    CPath* m_data = nullptr;
    std::size_t m_size = 0;
};

struct CState {
    const CChord* chord;
    const CVoicingView* view; // what the search reads of it, kept with the voicings
    int alone;                // the chord's own cost
    int slot = 0;             // its chord's number among the chords at its position
    CWays ways;

    CState(const CChord* c, const CVoicingView& v, int cost) : chord(c), view(&v), alone(cost) {}
};

// ConnectionCost's total, from what the states hold (the search asks it millions of times).
template <typename P, typename C> int ConnectionTotal(const P& p, const C& c) {
    int cost = 0;
    unsigned held = 0;
    for (int v = 0; v < 4; ++v)
        if (p.notes[v] == c.notes[v])
            held |= 1u << Mod12(c.notes[v]);
    for (int v = 1; v < 4; ++v) {
        const int m = std::abs(c.notes[v] - p.notes[v]);
        cost += m + (m > 4 ? 3 * (m - 4) : 0);
    }
    const int bass = std::abs(c.notes[0] - p.notes[0]);
    cost += bass > 7 ? bass - 7 : 0;
    cost += 3 * PitchClassCount(p.pitchClasses & c.pitchClasses & ~held);
    cost += p.symbol == c.symbol ? 4 : 0;
    cost += c.root != 0 && c.root != p.root ? p.leaning : 0;
    cost += HiddenLicenceCost(c.notes[0] - p.notes[0], c.notes[3] - p.notes[3], c.outer, p.root,
                              c.root, (p.symbol & 0xFF) == (c.symbol & 0xFF));
    return cost;
}

// The rulebook as the chosen style reads it: the strict style writes the cadential six-four on
// the strong beat, where the rulebook keeps no six-four chord (the strict rules say how).
bool RulebookAccepts(const CLeadingContext& leading, int index, bool strict) {
    return strict ? RulebookAcceptsInStrictStyle(leading, index, EStrictReading::kLicences)
                  : CheckVoiceLeading(leading, index);
}
CRuleMask RulebookFaults(const CLeadingContext& leading, int index, bool strict) {
    return strict ? FindRulebookFaultsInStrictStyle(leading, index, EStrictReading::kLicences)
                  : FindAllVoiceLeadingFaults(leading, index);
}

// The judge of one succession, with the chords written into a progression of the real length
// (the rules read the positions around the one judged).
class CJudge {
public:
    CJudge(int count, int mode, int meter, bool strict)
        : m_chords(static_cast<std::size_t>(count)), m_count(count), m_mode(mode), m_meter(meter),
          m_strict(strict) {}

    void Place(int index, const CChord& c) { m_chords[static_cast<std::size_t>(index)] = c; }

    bool AcceptsRulebook(int index) const {
        const CLeadingContext leading{m_chords.data(), m_count, m_mode, m_meter};
        return RulebookAccepts(leading, index, m_strict);
    }
    bool AcceptsStrict(int index) const {
        if (!m_strict)
            return true;
        const CLeadingContext strict{m_chords.data(), m_count, m_mode, m_meter};
        return FindStrictSuccessionFaults(strict, index) == 0;
    }

    // The strict succession rules in their two parts (StrictPairAccepts, StrictLookBackAccepts).
    bool AcceptsStrictPair(int index) const {
        return !m_strict || StrictPairAccepts({m_chords.data(), m_count, m_mode, m_meter}, index);
    }
    bool AcceptsStrictLookBack(int index) const {
        return !m_strict ||
               StrictLookBackAccepts({m_chords.data(), m_count, m_mode, m_meter}, index);
    }

    bool Accepts(int index) const {
        const CLeadingContext leading{m_chords.data(), m_count, m_mode, m_meter};
        if (!RulebookAccepts(leading, index, m_strict))
            return false;
        if (!m_strict)
            return true;
        const CLeadingContext strict{m_chords.data(), m_count, m_mode, m_meter};
        return FindStrictSuccessionFaults(strict, index) == 0;
    }

    // Every rule that refuses (for the reason given when nothing fits).
    void Refusals(int index, CRuleMask& rules, CStrictMask& strictRules) const {
        const CLeadingContext leading{m_chords.data(), m_count, m_mode, m_meter};
        rules = RulebookFaults(leading, index, m_strict);
        const CLeadingContext strict{m_chords.data(), m_count, m_mode, m_meter};
        strictRules = m_strict ? FindStrictSuccessionFaults(strict, index) : 0;
    }

private:
    std::vector<CChord> m_chords;
    int m_count, m_mode, m_meter;
    bool m_strict;
};

// Keeps the K cheapest ways, the cheapest first, and of those from chords that the rules read
// alike (CPath::before) at most `alike`.
void Offer(CWays& ways, std::size_t k, std::size_t alike, const CPath& path) {
    if (ways.size() == k && path.cost >= ways.back().cost)
        return;
    std::size_t same = 0;
    for (std::size_t x = 0; x < ways.size(); ++x)
        if (ways[x].before == path.before && ++same == alike) {
            if (ways[x].cost <= path.cost)
                return; // as many ways as cheap from chords the rules read alike
            ways.Erase(x);
            break;
        }
    const CPath* at =
        std::upper_bound(ways.begin(), ways.end(), path,
                         [](const CPath& a, const CPath& b) { return a.cost < b.cost; });
    ways.Insert(static_cast<std::size_t>(at - ways.begin()), path, k);
}

// Counts the rules that refuse a sample of the successions tried where nothing fits, to name
// the one that stands in the way: the rule that refuses the most of them.
struct CRefusalTally {
    std::array<int, 32> rulebook{}, strict{};
    void Add(CRuleMask rules, CStrictMask strictRules) {
        for (int r = 1; r < 32; ++r) {
            rulebook[static_cast<std::size_t>(r)] += (rules >> r) & 1u;
            strict[static_cast<std::size_t>(r)] += (strictRules >> r) & 1u;
        }
    }
    void Name(CRealizeFailure& f) const {
        int best = 0;
        // The rulebook's rule where a strict one refuses no more: it is the more basic.
        for (int r = 1; r < 32; ++r)
            if (rulebook[static_cast<std::size_t>(r)] > best) {
                best = rulebook[static_cast<std::size_t>(r)];
                f.rule = static_cast<EVoiceRule>(r);
            }
        for (int r = 1; r <= kStrictRuleCount; ++r)
            if (strict[static_cast<std::size_t>(r)] > best) {
                best = strict[static_cast<std::size_t>(r)];
                f.strict = static_cast<EStrictRule>(r);
                f.rule = EVoiceRule::kNone;
            }
    }
};

} // namespace

std::uint8_t ChordMarks(const CChord& c) {
    std::uint8_t marks = 0;
    if (!c.m_minor) {
        if (c.m_scale[kDegreeVI] != (c.m_tonic + 9) % 12 && SomeVoiceSings(c, kDegreeVI))
            marks |= kRealizeLoweredSixth;
    } else {
        if (c.m_scale[kDegreeVI] != (c.m_tonic + 8) % 12 && SomeVoiceSings(c, kDegreeVI))
            marks |= kRealizeRaisedSixth;
        if (c.m_scale[kDegreeVII] == (c.m_tonic + 10) % 12 && SomeVoiceSings(c, kDegreeVII))
            marks |= kRealizeNaturalSeventh;
    }
    return marks;
}

const char* CostName(ECost cost) {
    switch (cost) {
    case ECost::kMotion:
        return "voice motion";
    case ECost::kLeaps:
        return "leaps";
    case ECost::kBassLeap:
        return "bass leap";
    case ECost::kCommonTones:
        return "common tones not held";
    case ECost::kDoubledThird:
        return "doubled third";
    case ECost::kUnison:
        return "unison";
    case ECost::kRange:
        return "far from the middle of the range";
    case ECost::kRepeat:
        return "the same chord again";
    case ECost::kColour:
        return "colour";
    case ECost::kIncomplete:
        return "incomplete chord";
    case ECost::kDoubledFifth:
        return "doubled fifth";
    case ECost::kResolution:
        return "dominant not resolved";
    case ECost::kHiddenLicence:
        return "hidden fifths or octaves";
    case ECost::kCount:
        break;
    }
    return "?";
}

const char* CostId(ECost cost) {
    switch (cost) {
    case ECost::kMotion:
        return "motion";
    case ECost::kLeaps:
        return "leaps";
    case ECost::kBassLeap:
        return "bass-leap";
    case ECost::kCommonTones:
        return "common-tones";
    case ECost::kDoubledThird:
        return "doubled-third";
    case ECost::kUnison:
        return "unison";
    case ECost::kRange:
        return "range";
    case ECost::kRepeat:
        return "repeat";
    case ECost::kColour:
        return "colour";
    case ECost::kIncomplete:
        return "incomplete";
    case ECost::kDoubledFifth:
        return "doubled-fifth";
    case ECost::kResolution:
        return "resolution";
    case ECost::kHiddenLicence:
        return "hidden-interval";
    case ECost::kCount:
        break;
    }
    return "?";
}

CRealizeCost CostOf(const CChord* chords, int count) {
    CRealizeCost cost;
    for (int i = 0; i < count; ++i) {
        ChordCost(chords[i], i == count - 1, cost.parts);
        if (i > 0)
            ConnectionCost(chords[i - 1], chords[i], cost.parts);
    }
    cost.total = Sum(cost.parts);
    return cost;
}

bool QuicklyRefused(const CChord& before, const CChord& c, bool strongBeat, bool last, int mode,
                    bool strict) {
    const CVoicingView b(before), here(c);
    CScreen screen;
    screen.Fill({&b});
    screen.Run(here, 0, strongBeat, last, mode, strict, 1);
    return screen.Refused(0) || CScreen::RefusesAll(here, strongBeat, last, strict);
}

namespace {

// The search, keeping only the ways that cost at most `window` more than the cheapest way into
// their position (kInfinite: every way).
CRealizeResult RealizeWithin(const CRealizeRequest& request, int window, int beam) {
    CRealizeResult result;
    const int n = static_cast<int>(request.given.size());
    if (n == 0) {
        result.failure.kind = ERealizeFailure::kEmptyLine;
        result.failure.position = 0;
        return result;
    }
    const std::size_t k = static_cast<std::size_t>(std::max(3, request.solutions));
    const std::size_t alike = static_cast<std::size_t>(std::max(1, request.solutions));
    // The voicings of the key are worked out once per thread, for every line in that key.
    CVoicingCache& cache = SharedCache(request.topic, request.key, request.mode != 0);
    CJudge judge(n, request.mode, request.meter, request.strict);
    std::vector<std::vector<CState>> states(static_cast<std::size_t>(n));
    std::vector<std::vector<CPath>> pools(static_cast<std::size_t>(n)); // the states' ways
    CScreen screen;
    std::vector<const CVoicingView*> views;
    std::vector<int> bests;      // the cheapest way into each voicing before, in the screen's order
    std::vector<int> passed;     // the voicings before that the screen lets pass
    std::vector<int> symbols;    // the chords at a position, each once (CState::slot)
    std::vector<int> cheapestOf; // the cheapest way found into each of them
    std::vector<int> seen;       // how many of each chord's voicings are ranked
    std::vector<std::pair<int, std::size_t>> byCost; // the voicings at a position by their cost
    std::vector<int> rank;      // each voicing's among its chord's, the cheapest 0
    std::vector<int> byAlone;   // where the voicings of each own cost begin, for their sorting
    std::vector<CState> sorted; // and the voicings sorted

    for (int i = 0; i < n; ++i) {
        const CGivenChord& g = request.given[static_cast<std::size_t>(i)];
        const bool lastPosition = i == n - 1;
        std::vector<CState>& here = states[static_cast<std::size_t>(i)];
        CRealizeFailure failure;
        failure.position = i;
        bool anyHarmony = false;
        const std::vector<CHarmony>& harmonies = cache.Harmonies();
        for (std::size_t h = 0; h < harmonies.size(); ++h) {
            if (!HarmonyFits(harmonies[h], g))
                continue;
            anyHarmony = true;
            const CVoicings& v = cache.Get(static_cast<int>(h), g.note[kBass], g.note[kSoprano]);
            const std::vector<CChord>& list = lastPosition ? v.last : v.middle;
            const std::vector<CVoicingView>& listViews = lastPosition ? v.lastViews : v.middleViews;
            const std::vector<int>& costs = lastPosition ? v.lastCosts : v.middleCosts;
            bool triedThis = false;
            for (std::size_t x = 0; x < list.size(); ++x) {
                const CChord& c = list[x];
                if (!VoicingFits(c, g))
                    continue;
                if (!triedThis) {
                    failure.tried.push_back(c);
                    triedThis = true;
                }
                here.emplace_back(&c, listViews[x], costs[x]);
            }
            if (!triedThis)
                failure.tried.push_back(list.empty() ? harmonies[h].proto : list.front());
        }
        if (here.empty()) {
            failure.kind = anyHarmony ? ERealizeFailure::kNoVoicing : ERealizeFailure::kNoChord;
            result.failure = std::move(failure);
            return result;
        }

        // The cheapest voicings first, so that the cheapest way here is found early and the
        // window cuts the search short for the rest.
        // (in the order found where they cost alike, the order of the vocabulary and voicings:
        // a counting sort on the costs, small whole numbers)
        int dearest = 0;
        for (const CState& s : here)
            dearest = std::max(dearest, s.alone);
        byAlone.assign(static_cast<std::size_t>(dearest) + 2, 0);
        for (const CState& s : here)
            ++byAlone[static_cast<std::size_t>(s.alone) + 1];
        for (std::size_t c = 1; c < byAlone.size(); ++c)
            byAlone[c] += byAlone[c - 1];
        sorted.assign(here.size(), here.front());
        for (const CState& s : here)
            sorted[static_cast<std::size_t>(byAlone[static_cast<std::size_t>(s.alone)]++)] = s;
        here.swap(sorted);
        std::vector<CPath>& pool = pools[static_cast<std::size_t>(i)];
        pool.resize(here.size() * k);
        for (std::size_t x = 0; x < here.size(); ++x)
            here[x].ways.Attach(pool.data() + x * k);
        symbols.clear();
        for (CState& s : here) {
            const auto at = std::find(symbols.begin(), symbols.end(), s.view->symbol);
            s.slot = static_cast<int>(at - symbols.begin());
            if (at == symbols.end())
                symbols.push_back(s.view->symbol);
        }
        CRefusalTally tally;
        struct CRefused {
            int target, state, way;
        };
        constexpr std::size_t kRefusalSample = 2048;
        std::vector<CRefused> refused;
        if (i == 0) {
            for (CState& s : here) {
                judge.Place(0, *s.chord);
                ++result.checks;
                if (judge.Accepts(0)) {
                    s.ways.Insert(0, CPath{s.alone, -1, -1}, k);
                } else {
                    CRuleMask r;
                    CStrictMask sr;
                    judge.Refusals(0, r, sr);
                    tally.Add(r, sr);
                }
            }
        } else {
            // Every way into the position before, the cheapest first: for each voicing here the
            // ways are tried in that order, and the trying stops where even a connection that
            // costs nothing could not beat the K ways already found.
            const std::vector<CState>& before = states[static_cast<std::size_t>(i - 1)];
            // The voicings before, the cheapest first.
            struct CBefore {
                const CVoicingView* view;
                int best;
                int index;
            };
            std::vector<CBefore> order;
            order.reserve(before.size());
            for (std::size_t x = 0; x < before.size(); ++x)
                order.push_back(
                    CBefore{before[x].view, before[x].ways.front().cost, static_cast<int>(x)});
            std::sort(order.begin(), order.end(),
                      [](const CBefore& x, const CBefore& y) { return x.best < y.best; });
            views.clear();
            bests.clear();
            for (const CBefore& b : order) {
                views.push_back(b.view);
                bests.push_back(b.best);
            }
            screen.Fill(views);
            screen.SetBests(bests);
            const std::vector<CState>* beforeBefore =
                i >= 2 ? &states[static_cast<std::size_t>(i - 2)] : nullptr;
            // The motion into the voicing before along one of its ways (i >= 2).
            const auto motionInto = [&](const CPath& way,
                                        const CState& s) -> const CLookBackMotion& {
                if (!way.intoKnown) {
                    way.into = LookBackMotion(
                        *(*beforeBefore)[static_cast<std::size_t>(way.previous)].chord, *s.chord);
                    way.intoKnown = true;
                }
                return way.into;
            };
            const bool strongBeat = IsStrongBeat(i, request.meter);
            const bool lastChord = i == n - 1;
            struct CCandidate {
                int least; // the cheapest way through the voicing before into this one
                int step;  // this voicing's own cost and the connection's
                int index; // of the voicing before
            };
            std::vector<CCandidate> candidates;
            candidates.reserve(order.size());
            // Finds the ways into every voicing here. `quick`: the successions that the quick
            // refusals see are not judged at all, and the rules that read only the chord before
            // judge a pair of voicings once for all the ways into the one before. Else every
            // succession is judged whole, and a sample of the refusals kept: the same ways, but
            // the reason when none is found.
            const auto connect = [&](bool quick) {
                // The cheapest way found here so far (kInfinite + kInfinite does not overflow).
                int cheapest = kInfinite;
                cheapestOf.assign(symbols.size(), kInfinite); // and into each chord's voicings
                for (CState& t : here) {
                    // (placed in the judge when a rule is first asked of it)
                    bool placedHere = false;
                    const auto placeHere = [&] {
                        if (!placedHere)
                            judge.Place(i, *t.chord);
                        placedHere = true;
                    };
                    int placedBeforeBefore = -1;
                    int refusedHere = 0; // a few refusals of each voicing go into the sample
                    const auto sample = [&](int state, int way) {
                        if (!quick && refused.size() < kRefusalSample && ++refusedHere <= 4)
                            refused.push_back(
                                CRefused{static_cast<int>(&t - here.data()), state, way});
                    };
                    // Within the window of the cheapest way here, or of the cheapest into this
                    // chord's own voicings (half as wide): a chord dearer than the cheap ones
                    // here is still followed, for they may all come to a dead end later (a
                    // seventh that only the dearer chord prepares). The first voicing of a
                    // chord reached is followed without a window.
                    const auto bound = [&] {
                        const int full = t.ways.size() == k ? t.ways.back().cost - 1 : kInfinite;
                        const int mine = cheapestOf[static_cast<std::size_t>(t.slot)];
                        const int chord = mine == kInfinite ? kInfinite : mine + window / 2;
                        return std::min(full, std::max(cheapest + window, chord));
                    };
                    int limit = bound();
                    // The voicings before in the order of the cheapest way through them into
                    // this one: the first ways the rules accept are the cheapest, the limit
                    // tightens at once, and the trying stops at the first that could not beat
                    // it.
                    candidates.clear();
                    if (quick) {
                        // the voicings before that could lead here within the limit
                        const std::size_t within =
                            CScreen::RefusesAll(*t.view, strongBeat, lastChord, request.strict)
                                ? 0
                                : static_cast<std::size_t>(std::upper_bound(bests.begin(),
                                                                            bests.end(),
                                                                            limit - t.alone) -
                                                           bests.begin());
                        if (within > 0)
                            screen.Run(*t.view, t.alone, strongBeat, lastChord, request.mode,
                                       request.strict, within, limit);
                        const std::size_t survivors = screen.Survivors(within, passed);
                        for (std::size_t y = 0; y < survivors; ++y) {
                            const std::size_t x = static_cast<std::size_t>(passed[y]);
                            const CBefore& b = order[x];
                            const int step = screen.Step(x) + LostCommonTones(*b.view, *t.view);
                            if (b.best + step <= limit)
                                candidates.push_back(CCandidate{b.best + step, step, b.index});
                        }
                    } else {
                        for (const CBefore& b : order) {
                            if (b.best + t.alone > limit)
                                break;
                            const int step = t.alone + ConnectionTotal(*b.view, *t.view);
                            if (b.best + step <= limit)
                                candidates.push_back(CCandidate{b.best + step, step, b.index});
                        }
                    }
                    // (each voicing before once, so the order is whole; by insertion where
                    // there are a few, as there mostly are)
                    const auto earlier = [](const CCandidate& x, const CCandidate& y) {
                        return x.least != y.least ? x.least < y.least : x.index < y.index;
                    };
                    if (candidates.size() > 16)
                        std::sort(candidates.begin(), candidates.end(), earlier);
                    else
                        for (std::size_t y = 1; y < candidates.size(); ++y) {
                            const CCandidate c = candidates[y];
                            std::size_t at = y;
                            for (; at > 0 && earlier(c, candidates[at - 1]); --at)
                                candidates[at] = candidates[at - 1];
                            candidates[at] = c;
                        }
                    for (const CCandidate& b : candidates) {
                        if (b.least > limit)
                            break;
                        const int step = b.step;
                        const int si = b.index;
                        const CState& s = before[static_cast<std::size_t>(si)];
                        if (quick) {
                            // The screen has judged the rulebook and the strict rules that read
                            // the two chords alone, but for the close (the last chord and the
                            // one before, read whole).
                            ++result.checks;
                            if (lastChord) {
                                placeHere();
                                judge.Place(i - 1, *s.chord);
                                if (!judge.AcceptsStrictPair(i))
                                    continue;
                            }
                        } else {
                            placeHere();
                            judge.Place(i - 1, *s.chord);
                            ++result.checks;
                            if (!judge.AcceptsRulebook(i)) {
                                sample(si, 0);
                                continue;
                            }
                        }
                        // The look-back rules read the way into the voicing before: the motion
                        // into it as its way keeps it, or, after a six-four chord, the chord
                        // before it whole (placed above already, but for the screen's pass before
                        // the last chord).
                        const bool wholeLookBack = !quick || s.view->sixFour;
                        if (wholeLookBack && quick && !lastChord) {
                            placeHere();
                            judge.Place(i - 1, *s.chord);
                        }
                        for (std::size_t w = 0; w < s.ways.size(); ++w) {
                            const CPath& way = s.ways[w];
                            const int total = way.cost + step;
                            if (total > limit)
                                break;
                            if (beforeBefore && wholeLookBack &&
                                placedBeforeBefore != way.previous) {
                                judge.Place(
                                    i - 2,
                                    *(*beforeBefore)[static_cast<std::size_t>(way.previous)].chord);
                                placedBeforeBefore = way.previous;
                            }
                            const bool accepted =
                                !quick          ? judge.AcceptsStrict(i)
                                : wholeLookBack ? judge.AcceptsStrictLookBack(i)
                                : !request.strict || !beforeBefore
                                    ? true
                                    : StrictLookBackAccepts(motionInto(way, s), *s.chord, *t.chord);
                            if (accepted) {
                                Offer(t.ways, k, alike,
                                      CPath{total, si, static_cast<int>(w), BeforeKey(*s.view)});
                                cheapest = std::min(cheapest, total);
                                int& mine = cheapestOf[static_cast<std::size_t>(t.slot)];
                                mine = std::min(mine, total);
                                limit = bound();
                            } else {
                                sample(si, static_cast<int>(w));
                            }
                        }
                        placedBeforeBefore = -1;
                    }
                }
            };
            connect(true);
            if (std::all_of(here.begin(), here.end(),
                            [](const CState& s) { return s.ways.empty(); })) {
                // Nothing fits: the sample of refusals says why. (Before the voicings are
                // dropped.) Every succession is judged again, whole, for the sample.
                connect(false);
                for (const CRefused& r : refused) {
                    const CState& from = before[static_cast<std::size_t>(r.state)];
                    judge.Place(i, *here[static_cast<std::size_t>(r.target)].chord);
                    judge.Place(i - 1, *from.chord);
                    if (beforeBefore)
                        judge.Place(i - 2,
                                    *(*beforeBefore)[static_cast<std::size_t>(
                                                         from.ways[static_cast<std::size_t>(r.way)]
                                                             .previous)]
                                         .chord);
                    CRuleMask rules;
                    CStrictMask strictRules;
                    judge.Refusals(i, rules, strictRules);
                    tally.Add(rules, strictRules);
                }
            }
        }
        // Voicings that nothing reaches, or only dearly, take no further part.
        int lowest = kInfinite;
        for (const CState& s : here)
            if (!s.ways.empty())
                lowest = std::min(lowest, s.ways.front().cost);
        // But the few cheapest voicings of each chord stay, however dear: the cheap chords may
        // all come to a dead end later (a seventh that only a dearer chord prepares), and a
        // dearer chord is then the way on.
        rank.assign(here.size(), 0);
        if (window != kInfinite) {
            // (the cheapest first, then in the order here; only the voicings beyond the window
            // need their rank, and every voicing within it comes before them: a voicing that
            // nothing reaches is dropped whatever its rank)
            byCost.clear();
            seen.assign(symbols.size(), 0);
            for (std::size_t x = 0; x < here.size(); ++x) {
                if (here[x].ways.empty())
                    continue;
                const int cost = here[x].ways.front().cost;
                if (cost - lowest <= window)
                    ++seen[static_cast<std::size_t>(here[x].slot)];
                else
                    byCost.emplace_back(cost, x);
            }
            std::sort(byCost.begin(), byCost.end());
            for (const auto& [cost, x] : byCost)
                rank[x] = seen[static_cast<std::size_t>(here[x].slot)]++;
        }
        std::size_t kept = 0;
        for (std::size_t x = 0; x < here.size(); ++x) {
            const CState& s = here[x];
            if (!s.ways.empty() && (s.ways.front().cost - lowest <= window || rank[x] < 4))
                here[kept++] = here[x];
        }
        here.resize(kept, here.front());
        // And of the rest only the `beam` cheapest.
        if (here.size() > static_cast<std::size_t>(beam)) {
            std::nth_element(here.begin(), here.begin() + beam, here.end(),
                             [](const CState& a, const CState& b) {
                                 return a.ways.front().cost < b.ways.front().cost;
                             });
            here.erase(here.begin() + beam, here.end());
        }
        if (here.empty()) {
            failure.kind = i == 0 ? ERealizeFailure::kNotOpening : ERealizeFailure::kNoWayOn;
            tally.Name(failure);
            result.failure = std::move(failure);
            return result;
        }
    }

    // The cheapest ways into the last position, each followed back to the first.
    struct CEnd {
        int cost, state, way;
    };
    std::vector<CEnd> ends;
    const std::vector<CState>& lastStates = states.back();
    for (std::size_t s = 0; s < lastStates.size(); ++s)
        for (std::size_t w = 0; w < lastStates[s].ways.size(); ++w)
            ends.push_back(
                CEnd{lastStates[s].ways[w].cost, static_cast<int>(s), static_cast<int>(w)});
    std::sort(ends.begin(), ends.end(), [](const CEnd& a, const CEnd& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.state < b.state;
    });
    const std::size_t wanted = static_cast<std::size_t>(std::max(1, request.solutions));
    for (std::size_t e = 0; e < ends.size() && result.solutions.size() < wanted; ++e) {
        CRealization r;
        r.chords.resize(static_cast<std::size_t>(n));
        int state = ends[e].state, way = ends[e].way;
        for (int i = n - 1; i >= 0; --i) {
            const CState& s = states[static_cast<std::size_t>(i)][static_cast<std::size_t>(state)];
            r.chords[static_cast<std::size_t>(i)] = *s.chord;
            const CPath& p = s.ways[static_cast<std::size_t>(way)];
            state = p.previous;
            way = p.previousWay;
        }
        // Solutions differ in their chords or their voicing: one that sounds and reads as one
        // given already (a chord of another scale whose altered degree no voice sings) is left
        // out.
        const auto sameAs = [&](const CRealization& other) {
            for (std::size_t i = 0; i < r.chords.size(); ++i) {
                const CChord& a = r.chords[i];
                const CChord& b = other.chords[i];
                for (int v = 0; v < 4; ++v)
                    if (a.GetNote(static_cast<i16>(v)) != b.GetNote(static_cast<i16>(v)))
                        return false;
                if (!SameSymbol(a, b) || ChordMarks(a) != ChordMarks(b))
                    return false;
            }
            return true;
        };
        if (std::any_of(result.solutions.begin(), result.solutions.end(), sameAs))
            continue;
        r.cost = CostOf(r.chords);
        result.solutions.push_back(std::move(r));
    }
    return result;
}

} // namespace

CRealizeResult Realize(const CRealizeRequest& request) {
    // Ways dearer by more than this than the cheapest into their position are not followed; a
    // line that then finds no realisation is searched again with every way, so that a failure is
    // always the search's own and its place exact.
    constexpr int kWindow = 28;
    constexpr int kBeam = 64;
    CRealizeResult result = RealizeWithin(request, kWindow, kBeam);
    if (result.solutions.empty() && (result.failure.kind == ERealizeFailure::kNoWayOn ||
                                     result.failure.kind == ERealizeFailure::kNotOpening)) {
        const long checks = result.checks;
        result = RealizeWithin(request, kInfinite, kInfinite);
        result.checks += checks;
    }
    return result;
}

// ---- Mending ---------------------------------------------------------------------------------

namespace {

// The faults at the positions from `lo` to `hi` of the `count` chords.
std::vector<CFault> FaultsAround(const CChord* chords, int count, int lo, int hi, int mode,
                                 int meter, bool strict) {
    std::vector<CFault> out;
    const CLeadingContext leading{chords, count, mode, meter};
    for (int i = std::max(0, lo); i <= std::min(count - 1, hi); ++i) {
        const CRuleMask rules = RulebookFaults(leading, i, strict);
        for (int r = 1; r < 32; ++r)
            if (rules & (CRuleMask{1} << r))
                out.push_back(CFault{static_cast<EVoiceRule>(r), EStrictRule::kNone, i});
        if (!strict)
            continue;
        const CStrictMask mask = FindStrictFaultMask(leading, i);
        for (int r = 1; r <= kStrictRuleCount; ++r)
            if (mask & StrictBit(static_cast<EStrictRule>(r)))
                out.push_back(CFault{EVoiceRule::kNone, static_cast<EStrictRule>(r), i});
    }
    return out;
}
std::vector<CFault> FaultsAround(const std::vector<CChord>& chords, int lo, int hi, int mode,
                                 int meter, bool strict) {
    return FaultsAround(chords.data(), static_cast<int>(chords.size()), lo, hi, mode, meter,
                        strict);
}

} // namespace

std::vector<CFault> FindFaults(const CChord* chords, int count, int mode, int meter, bool strict) {
    return FaultsAround(chords, count, 0, count - 1, mode, meter, strict);
}

namespace {

// How near a correction stays to what the student wrote, compared in this order: the fewest
// notes changed (a student who wrote one note wrong is shown that note), then the chord's own
// degree before another degree, then its own kind before another size or added tone on its
// degree (V as V7; an incomplete triad completed is the same kind), then the smallest moves,
// then its own inversion. Where two notes must change either way, a teacher mends the
// student's V as a V, and writes III there only when no V will do.
struct CNearness {
    int roots = 0, changed = 0, kinds = 0, moved = 0, harmonies = 0;
    CNearness operator+(const CNearness& o) const {
        return {roots + o.roots, changed + o.changed, kinds + o.kinds, moved + o.moved,
                harmonies + o.harmonies};
    }
    bool operator<(const CNearness& o) const {
        return std::tie(changed, roots, kinds, moved, harmonies) <
               std::tie(o.changed, o.roots, o.kinds, o.moved, o.harmonies);
    }
};

struct CCandidate {
    CNearness near;
    const CChord* chord = nullptr;
};

// The voicings a chord may be corrected to, nearest first (the notes of the fixed voices kept):
// its own harmony's and those of every other harmony the topic admits. Without `byDegree`
// (a vertical that is no chord of the course has no degree of its own to keep) the degree and
// the kind are not compared.
std::vector<CCandidate> Alternatives(CVoicingCache& cache, const CChord& c, bool last,
                                     std::uint8_t fixed, std::size_t nearest,
                                     bool byDegree = false) {
    std::vector<CCandidate> out;
    const std::vector<CHarmony>& harmonies = cache.Harmonies();
    for (std::size_t h = 0; h < harmonies.size(); ++h) {
        const CChord& proto = harmonies[h].proto;
        const bool same = SameSymbol(proto, c);
        const int bass = fixed & 1u ? c.GetNote(kBass) : -1;
        const int soprano = fixed & 8u ? c.GetNote(kSoprano) : -1;
        if (bass >= 0 && proto.m_scale[Mod7(proto.m_root + harmonies[h].bassOffset)] != Mod12(bass))
            continue;
        const CVoicings& v = cache.Get(static_cast<int>(h), bass, soprano);
        for (const CChord& x : last ? v.last : v.middle) {
            CCandidate cand;
            CNearness& n = cand.near;
            bool keeps = true;
            for (int voice = 0; voice < 4; ++voice) {
                const int d = std::abs(x.GetNote(static_cast<i16>(voice)) -
                                       c.GetNote(static_cast<i16>(voice)));
                if (d != 0) {
                    ++n.changed;
                    n.moved += d;
                    if (fixed & (1u << voice))
                        keeps = false;
                }
            }
            if (!keeps || (n.changed == 0 && same))
                continue;
            n.harmonies = same ? 0 : 1;
            if (byDegree) {
                const bool otherSize = std::max<int>(proto.m_size, 3) != std::max<int>(c.m_size, 3);
                n.roots = proto.m_root != c.m_root ? 1 : 0;
                n.kinds = n.roots == 0 && (otherSize || proto.m_extra != c.m_extra) ? 1 : 0;
            }
            cand.chord = &x;
            out.push_back(cand);
        }
    }
    // Only the `nearest` are wanted, in order.
    const auto nearer = [](const CCandidate& a, const CCandidate& b) { return a.near < b.near; };
    const std::size_t keep = std::min(nearest, out.size());
    std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end(),
                      nearer);
    out.resize(keep);
    return out;
}

bool IsTarget(const CFault& f, const CFault& target) {
    return f.rule == target.rule && f.strict == target.strict;
}

} // namespace

// A correction of one chord is looked for among its nearest voicings only.
constexpr std::size_t kNearestAlone = 400;

CMend MendFault(const CMendRequest& request, const CFault& fault) {
    CMend mend;
    const int n = static_cast<int>(request.chords.size());
    if (n == 0 || fault.index < 0 || fault.index >= n)
        return mend;
    const CChord& any = request.chords.front();
    CVoicingCache& cache = SharedCache(request.topic, any.m_tonic, any.m_minor != 0);
    // A fault is found where its last chord arrives; the chords it concerns are that one and
    // the one or two before it, and the rules that look back reach two positions further on.
    const int at = fault.index;
    const int lo = at - 2, hi = at + 2;
    const std::vector<CFault> before =
        FaultsAround(request.chords, lo, hi, request.mode, request.meter, request.strict);
    const auto acceptable = [&](const std::vector<CChord>& chords) {
        const std::vector<CFault> after =
            FaultsAround(chords, lo, hi, request.mode, request.meter, request.strict);
        for (const CFault& f : after) {
            if (IsTarget(f, fault) && f.index >= at - 1 && f.index <= at + 1)
                return false;
            // A further judge decides what is new by its own reading of the rules.
            if (!request.accepts && std::find(before.begin(), before.end(), f) == before.end())
                return false;
        }
        return !request.accepts || request.accepts(chords);
    };

    // The positions that may change: the chord at fault, the one before it, and both.
    std::vector<std::vector<int>> choices = {{at}};
    if (at > 0)
        choices.push_back({at - 1});
    if (at > 1 && fault.strict != EStrictRule::kNone)
        choices.push_back({at - 2});
    if (at + 1 < n && fault.strict != EStrictRule::kNone)
        choices.push_back({at + 1}); // a fault found at the chord before its arrival
    if (at > 0)
        choices.push_back({at - 1, at});

    struct CBest {
        CNearness near{1 << 20, 1 << 20, 1 << 20, 1 << 20, 1 << 20}; // farther than any
        std::vector<CChord> chords;
        std::vector<int> positions;
    } best;

    std::vector<CChord> work = request.chords;
    for (const std::vector<int>& positions : choices) {
        if (positions.size() == 1) {
            const int p = positions[0];
            const std::vector<CCandidate> alts =
                Alternatives(cache, request.chords[static_cast<std::size_t>(p)], p == n - 1,
                             request.fixedVoices, kNearestAlone, true);
            for (const CCandidate& a : alts) {
                if (!(a.near < best.near))
                    break; // sorted: nothing later is nearer
                work[static_cast<std::size_t>(p)] = *a.chord;
                if (acceptable(work)) {
                    best = CBest{a.near, work, positions};
                    break;
                }
            }
            work[static_cast<std::size_t>(p)] = request.chords[static_cast<std::size_t>(p)];
            continue;
        }
        // Two chords at once: each of the nearest few of one with each of the other.
        const int p = positions[0], q = positions[1];
        constexpr std::size_t kNearest = 48;
        const std::vector<CCandidate> altP =
            Alternatives(cache, request.chords[static_cast<std::size_t>(p)], false,
                         request.fixedVoices, kNearest, true);
        const std::vector<CCandidate> altQ =
            Alternatives(cache, request.chords[static_cast<std::size_t>(q)], q == n - 1,
                         request.fixedVoices, kNearest, true);
        for (const CCandidate& a : altP)
            for (const CCandidate& b : altQ) {
                const CNearness both = a.near + b.near;
                if (!(both < best.near))
                    continue;
                work[static_cast<std::size_t>(p)] = *a.chord;
                work[static_cast<std::size_t>(q)] = *b.chord;
                if (acceptable(work))
                    best = CBest{both, work, positions};
            }
        work[static_cast<std::size_t>(p)] = request.chords[static_cast<std::size_t>(p)];
        work[static_cast<std::size_t>(q)] = request.chords[static_cast<std::size_t>(q)];
    }
    if (best.chords.empty())
        return mend;
    mend.found = true;
    mend.chords = std::move(best.chords);
    mend.changed = best.positions;
    mend.notesChanged = best.near.changed;
    mend.semitonesMoved = best.near.moved;
    return mend;
}

std::vector<CChord> NearestVoicings(int key, int mode, int topic, const int (&notes)[4],
                                    std::uint8_t fixedVoices, bool last, std::size_t count,
                                    const CChord* intended) {
    CVoicingCache& cache = SharedCache(topic, key, mode != 0);
    CChord c;
    if (intended) {
        c.m_root = intended->m_root;
        c.m_size = intended->m_size == 2 ? 3 : intended->m_size;
        c.m_inversion = intended->m_inversion;
        c.m_extra = intended->m_extra;
    }
    c.m_tonic = static_cast<i16>(key);
    c.m_minor = mode != 0 ? 1 : 0;
    for (int v = 0; v < 4; ++v) {
        c.m_voices[v].m_pitch = static_cast<i16>(Mod12(notes[v]));
        c.m_voices[v].m_octave = static_cast<i16>((notes[v] - 36) / 12);
    }
    std::vector<CCandidate> alts =
        Alternatives(cache, c, last, fixedVoices, intended ? std::size_t{1} << 20 : count);
    if (intended)
        std::stable_partition(alts.begin(), alts.end(),
                              [](const CCandidate& a) { return a.near.harmonies == 0; });
    std::vector<CChord> out;
    for (std::size_t i = 0; i < alts.size() && out.size() < count; ++i)
        out.push_back(*alts[i].chord);
    return out;
}

} // namespace varto
