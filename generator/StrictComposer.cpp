#include "StrictComposer.h"

#include "StrictRules.h"
#include "TopicRules.h"
#include "VoiceLeading.h"
#include "generator/Motion.h"
#include "model/Degrees.h"
#include "model/Random.h"
#include "model/Vocabulary.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace varto {

namespace {

using i16 = std::int16_t;

constexpr int kBass = 0;
constexpr int kSoprano = 3;

// One harmony the topic admits: a chord's description with its scale, and the voicings of it
// that the strict chord rules accept, worked out when the harmony is first wanted.
struct CHarmony {
    CChord proto;           // description, key and scale; no voices
    std::vector<int> tones; // the offsets it sounds, in four voices, the bass tone among them
    bool marksTopic = false;
    bool closingOnly = false; // the tonic with its root tripled ends a progression only
    bool hasSixthDegree = false;
    bool voiced = false;
    std::vector<CChord> voicings;
};

bool IsLeadingToneDegree(const CChord& c, int offset) {
    const int degree = Mod7(c.m_root + offset);
    return degree == 6 && c.m_scale[6] == (c.m_tonic + 11) % 12;
}

// The raised sixth of minor or the lowered sixth of major: a tone that is never doubled.
bool IsAlteredSixthDegree(const CChord& c, int offset) {
    if (Mod7(c.m_root + offset) != 5)
        return false;
    return c.m_scale[5] != (c.m_minor ? (c.m_tonic + 8) % 12 : (c.m_tonic + 9) % 12);
}

// Fills a voicing's description fields from the offsets its voices sing.
void Describe(CChord& c, const int (&offsets)[4]) {
    int sorted[4] = {offsets[0], offsets[1], offsets[2], offsets[3]};
    std::sort(std::begin(sorted), std::end(sorted),
              [](int a, int b) { return ToneOrder(a) < ToneOrder(b); });
    for (int k = 0; k < 4; ++k)
        c.m_tones[k] = static_cast<i16>(Mod7(c.m_root + sorted[k]));
    c.m_doubled[0] = c.m_doubled[1] = -1;
    int d = 0;
    for (int k = 1; k < 4 && d < 2; ++k)
        if (sorted[k] == sorted[k - 1])
            c.m_doubled[d++] = static_cast<i16>(sorted[k]);
    const int soprano = offsets[kSoprano];
    c.m_melody = static_cast<i16>(soprano == 1 ? 8 : soprano);
}

// Every voicing of the harmony within the ranges and spacing, the voices in order without
// unisons, that the chord rules of the rulebook and the strict style accept.
void Voice(CHarmony& h) {
    h.voiced = true;
    const CChord& proto = h.proto;
    const int bassOffset = Mod7(2 * proto.m_inversion);

    // The sets of tones: a triad doubles one of its tones (a principal triad in root position
    // its root; never the leading tone); other chords sound their tones as listed.
    std::vector<std::array<int, 4>> sets;
    if (proto.m_size == 3) {
        const bool principal =
            proto.m_inversion == 0 && (proto.m_root == 0 || proto.m_root == 3 || proto.m_root == 4);
        for (int doubled : {0, 2, 4}) {
            if ((principal && doubled != 0) || IsLeadingToneDegree(proto, doubled) ||
                IsAlteredSixthDegree(proto, doubled))
                continue;
            if (IsSixFourChord(proto) && doubled != 4)
                continue; // a six-four chord doubles its bass
            if (proto.m_inversion == 0 && doubled == 4)
                continue; // a triad in root position doubles its root (or its third), not its fifth
            sets.push_back({0, 2, 4, doubled});
        }
    } else {
        sets.push_back({h.tones[0], h.tones[1], h.tones[2], h.tones[3]});
    }

    for (const auto& set : sets) {
        // The bass takes its tone; the other three go to tenor, alto and soprano in every order.
        std::array<int, 3> upper{};
        int u = 0;
        bool bassTaken = false;
        for (int o : set) {
            if (o == bassOffset && !bassTaken)
                bassTaken = true;
            else if (u < 3)
                upper[static_cast<std::size_t>(u++)] = o;
        }
        if (!bassTaken || u != 3)
            continue;
        std::sort(upper.begin(), upper.end());
        do {
            const int offsets[4] = {bassOffset, upper[0], upper[1], upper[2]};
            int pc[4], degree[4];
            for (int v = 0; v < 4; ++v) {
                degree[v] = Mod7(proto.m_root + offsets[v]);
                pc[v] = proto.m_scale[degree[v]];
            }
            const auto first = [&](int v, int low) { return low + Mod12(pc[v] - low); };
            for (int b = first(0, kStrictLowest[0]); b <= kStrictHighest[0]; b += 12)
                for (int t = first(1, std::max(kStrictLowest[1], b + 1));
                     t <= std::min(kStrictHighest[1], b + 19); t += 12)
                    for (int a = first(2, std::max(kStrictLowest[2], t + 1));
                         a <= std::min(kStrictHighest[2], t + 12); a += 12)
                        for (int s = first(3, std::max(kStrictLowest[3], a + 1));
                             s <= std::min(kStrictHighest[3], a + 12); s += 12) {
                            const int notes[4] = {b, t, a, s};
                            bool refused = false;
                            for (int v = 1; v < 4 && !refused; ++v) {
                                // a ninth sounds a ninth above the bass, not a second
                                if (proto.m_size == 5 && offsets[v] == 1 && notes[v] - b < 13)
                                    refused = true;
                                // no minor second or minor ninth in a seventh chord
                                for (int w = 0; w < v && proto.m_size == 4; ++w)
                                    if (Mod12(notes[v] - notes[w]) == 1)
                                        refused = true;
                            }
                            if (refused)
                                continue;
                            CChord c = proto;
                            for (int v = 0; v < 4; ++v) {
                                c.m_voiceDegree[v] = static_cast<i16>(degree[v]);
                                c.m_voices[v].m_pitch = static_cast<i16>(pc[v]);
                                c.m_voices[v].m_octave = static_cast<i16>((notes[v] - 36) / 12);
                            }
                            Describe(c, offsets);
                            h.voicings.push_back(c);
                        }
        } while (std::next_permutation(upper.begin(), upper.end()));
    }
}

// The chords that the strict style leaves out of the vocabulary, because no textbook writes
// them: six-four chords other than those of I, IV and V; the diminished triad on the raised
// sixth of melodic minor (VIм); added tones on VII (VII4/3н4, VII2г6 and the like).
bool LeftOut(const CChord& c) {
    if (IsSixFourChord(c) && !IsPrincipalSixFour(c))
        return true;
    if (c.m_root == 5 && c.m_size == 3 && c.m_minor && c.m_scale[5] == (c.m_tonic + 9) % 12)
        return true;
    return c.m_root == 6 && c.m_extra != -1;
}

// The harmonies of the chord vocabulary in the key that the topic admits.
std::vector<CHarmony> AdmittedHarmonies(int topic, int key, bool minor) {
    std::vector<CHarmony> out;
    for (const CChordForm& form : ChordForms(minor)) {
        const int root = form.root, size = form.size, inversion = form.inversion;
        const int extra = form.extra;
        // The incomplete triad closes a progression (a tripled root with the third), and only
        // the tonic closes one in the strict style: the draw's incomplete triad on V is left out.
        if (root == 4 && size == 2)
            continue;
        const bool mayLeaveFifth = root == 4 && size == 4 && inversion == 0 && extra == -1;
        for (int incomplete = 0; incomplete <= (mayLeaveFifth ? 1 : 0); ++incomplete) {
            std::vector<int> tones;
            CChord c;
            c.m_tonic = static_cast<i16>(key);
            c.m_minor = minor ? 1 : 0;
            c.m_root = static_cast<i16>(root);
            c.m_size = static_cast<i16>(size);
            c.m_inversion = static_cast<i16>(inversion);
            c.m_extra = static_cast<i16>(extra);
            switch (size) {
            case 2:
                tones = {0, 0, 0, 2};
                break;
            case 3:
                tones = {0, 2, 4, 0};
                break;
            case 4:
                if (extra == 3) {
                    tones = {0, 3, 4, 6};
                    c.m_omit[0] = 2;
                } else if (extra == 5) {
                    tones = {0, 2, 5, 6};
                    c.m_omit[1] = 4;
                } else if (incomplete) {
                    tones = {0, 0, 2, 6};
                    c.m_omit[1] = 4;
                } else {
                    tones = {0, 2, 4, 6};
                }
                break;
            default:
                c.m_omit[1] = 4;
                if (extra == -1) {
                    tones = {0, 2, 6, 1};
                } else {
                    tones = {0, 6, 1, extra};
                    c.m_omit[0] = 2;
                }
                break;
            }
            // The alterations of the draw, varied only where a tone shows them: the
            // lowered sixth in major (always with an added tone), the raised
            // seventh and sixth in minor (the seventh always when the fifth is out).
            bool sixth = false, seventh = false;
            for (int o : tones) {
                sixth = sixth || Mod7(root + o) == 5;
                seventh = seventh || Mod7(root + o) == 6;
            }
            const bool forceLowered = !minor && extra != -1;
            const bool forceRaised = minor && c.m_omit[1] == 4;
            std::vector<int> sixths = {0}, sevenths = {0};
            if (forceLowered)
                sixths = {1};
            else if (sixth)
                sixths = {0, 1};
            if (forceRaised)
                sevenths = {1};
            else if (minor && seventh)
                sevenths = {0, 1};
            for (int alteration = 0; alteration < 4; ++alteration) {
                const bool raiseOrLowerSixth = alteration & 1;
                const bool raiseSeventh = alteration & 2;
                if (std::find(sixths.begin(), sixths.end(), raiseOrLowerSixth) == sixths.end() ||
                    std::find(sevenths.begin(), sevenths.end(), raiseSeventh) == sevenths.end())
                    continue;
                CChord a = c;
                a.FillScale();
                a.AlterScale(raiseOrLowerSixth, raiseSeventh);
                const int fifth = Mod12(a.m_scale[(root + 4) % 7] - a.m_scale[root]);
                if (fifth == 8)
                    continue; // no augmented triad
                if (size == 3 && inversion == 0 && fifth == 6)
                    continue; // a diminished triad stands as a sixth chord
                if (LeftOut(a))
                    continue;
                int offsets[4] = {tones[0], tones[1], tones[2], tones[3]};
                Describe(a, offsets);
                if (!IsAllowedInTopic(a, static_cast<i16>(topic)))
                    continue;
                CHarmony h;
                h.proto = a;
                h.tones = tones;
                h.marksTopic = MarksTopic(a, topic);
                h.closingOnly = size == 2;
                h.hasSixthDegree = sixth;
                out.push_back(std::move(h));
            }
        }
    }
    return out;
}

// How readily a chord is written, by kind: the principal triads and II6 carry a progression,
// the dominant seventh and its inversions come often, III, the sevenths on other degrees, the
// ninths and the added-tone chords are colour; the chords of melodic minor (the raised sixth)
// are colour too.
int ChordWeight(const CHarmony& h) {
    const CChord& c = h.proto;
    int w = 1;
    if (c.m_extra != -1 || c.m_size == 5)
        w = 1;
    else if (c.m_size <= 3) {
        //                                         I  II III IV  V  VI VII
        static constexpr int kRootPosition[7] = {6, 3, 4, 6, 6, 3, 0};
        static constexpr int kSixth[7] = {4, 6, 2, 4, 4, 1, 2};
        if (c.m_inversion == 0)
            w = kRootPosition[c.m_root];
        else if (c.m_inversion == 1)
            w = kSixth[c.m_root];
        else
            w = 2; // a six-four chord: passing, auxiliary or cadential
    } else if (c.m_root == 4) {
        w = 4;
    } else if (c.m_root == 1 || c.m_root == 6) {
        w = 2;
    }
    if (c.m_minor && h.hasSixthDegree && c.m_scale[5] == (c.m_tonic + 9) % 12)
        w = std::max(1, w / 3);
    return std::max(1, w);
}

// The progression map of a textbook: how readily the harmony on one degree goes to the next,
// 0 where it does not. The tonic goes anywhere; the subdominant to the dominant or back to the
// tonic; the dominant to the tonic, or to VI in the deceptive cadence; III to VI or IV; VI to
// II, IV or V; VII to I. A change of position of one harmony (the diagonal) now and then.
// clang-format off
constexpr int kProgressionMap[7][7] = {
    //  to: I  II III IV  V  VI VII      from
          { 2,  5,  6,  8,  6,  4,  2}, // I
          { 1,  2,  0,  0,  8,  0,  3}, // II
          { 0,  0,  2,  5,  0,  6,  0}, // III
          { 4,  4,  0,  2,  7,  0,  3}, // IV
          {10,  0,  0,  0,  2,  3,  1}, // V
          { 0,  6,  0,  6,  3,  1,  1}, // VI
          {10,  0,  0,  0,  1,  0,  1}, // VII
};
// clang-format on

// The chord sounds the natural seventh degree of minor (its tones are its voices' degrees).
bool HasNaturalSeventh(const CChord& c) {
    for (i16 t : c.m_tones)
        if (t == 6 && c.m_scale[6] == (c.m_tonic + 10) % 12)
            return true;
    return false;
}

bool SameSymbol(const CChord& a, const CChord& b) {
    return a.m_root == b.m_root && a.m_size == b.m_size && a.m_inversion == b.m_inversion &&
           a.m_extra == b.m_extra;
}

// How rough the connection from p to c is: the semitones the upper voices move, leaps counted
// heavily, and a wide bass leap a little.
int ConnectionCost(const CChord& p, const CChord& c) {
    int cost = 0;
    for (i16 v = 1; v < 4; ++v) {
        const int m = std::abs(c.GetNote(v) - p.GetNote(v));
        cost += m + (m > 4 ? 3 * (m - 4) : 0);
    }
    const int bass = std::abs(c.GetNote(kBass) - p.GetNote(kBass));
    cost += bass > 7 ? bass - 7 : 0;
    // A little pull towards the middle of each voice's range, so that the texture does not
    // drift into a corner of the choir's compass.
    for (i16 v = 0; v < 4; ++v) {
        const int middle = (kStrictLowest[v] + kStrictHighest[v]) / 2;
        const int off = std::abs(c.GetNote(v) - middle);
        cost += off > 4 ? off - 4 : 0;
    }
    return cost;
}

// Picks an index by weight with one draw; weights sum to `total` > 0.
int DrawWeighted(std::span<const int> weights, int total) {
    int r = Rand() % total;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (r < weights[i])
            return static_cast<int>(i);
        r -= weights[i];
    }
    return static_cast<int>(weights.size()) - 1;
}

class CStrictSearch {
public:
    static constexpr int kAttemptsBeforeTopicChordGivenUp = 50;
    static constexpr int kStepsBeforeRedraw = 60;
    static constexpr int kFirstRedrawLength = 8;
    static constexpr std::size_t kMoreVoicings = 4;
    static constexpr int kOpeningSopranoHighest = 72; // C5
    // Some settings have no strict progression that opens low (the bass of the tonic lies
    // high in the key): after this many attempts the opening may lie anywhere.
    static constexpr int kAttemptsWithLowOpening = 6;

    explicit CStrictSearch(CHarmonyCore& core)
        : m_core(core), m_n(core.m_nLength), m_topic(core.m_nTopic), m_mode(core.m_nMode),
          m_meter(core.m_nMeter),
          m_harmonies(AdmittedHarmonies(core.m_nTopic, core.m_nKey, core.m_nMode != 0)) {
        m_required = m_topic != 0 && m_n >= StrictTopicChordLength(m_topic, m_mode, m_meter);
        if (!m_required)
            m_lastMarkPosition = -1;
        else if (m_n <= 2)
            m_lastMarkPosition = m_n - 1;
        else if (m_topic == 3 || m_topic == 9) // V7 and VII7 can stand in the cadence
            m_lastMarkPosition = m_n - 2;
        else
            m_lastMarkPosition = m_n - 3;
        PlanPhrases();
    }

    CComposeResult Run() {
        CComposeResult result;
        for (;;) {
            ++result.attempts;
            // A topic's chord that no search has found room for is given up rather than
            // searched for without end (the lengths of StrictTopicChordLength leave room).
            if (result.attempts > kAttemptsBeforeTopicChordGivenUp && m_required) {
                m_required = false;
                m_lastMarkPosition = -1;
            }
            m_lowOpening = result.attempts <= kAttemptsWithLowOpening;
            const int outcome = Attempt();
            if (outcome > 0)
                return result;
            if (outcome < 0) {
                result.aborted = true;
                return result;
            }
        }
    }

private:
    // What a position holds in the plan of the phrases.
    enum ERole : char {
        kFree,
        kBeforeHalfCadence,      // a subdominant or the cadential six-four before V
        kHalfCadence,            // V, ending a phrase inside the progression
        kBeforeDeceptive,        // V or V7 ...
        kDeceptive,              // ... to VI, ending a phrase inside the progression
        kBeforeCadentialSixFour, // a subdominant ...
        kCadentialSixFour,       // ... I6/4 on the strong beat, before the final V or V7
    };

    // A longer progression falls into phrases of four bars, each but the last ending with a
    // half cadence (or, once VI is known, now and then a deceptive one); the last phrase ends
    // with the authentic cadence. The soprano reaches its highest note once, at a place drawn
    // in the second half.
    void PlanPhrases() {
        const int n = m_n;
        m_role.assign(static_cast<std::size_t>(std::max(n, 0)), kFree);
        m_high.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
        const int beats = m_meter + 2;
        const int phrase = 4 * beats;
        bool haveVI = false, haveSixFour = false;
        for (const CHarmony& h : m_harmonies) {
            haveVI =
                haveVI || (h.proto.m_root == 5 && h.proto.m_size == 3 && h.proto.m_inversion == 0);
            haveSixFour = haveSixFour || (h.proto.m_root == 0 && IsSixFourChord(h.proto));
        }
        m_cadentialSixFour = haveSixFour;
        // The final cadence with the cadential six-four, three times in four where it falls
        // on a strong beat; the topic's chord then comes before the subdominant that leads to
        // it (V7 may still make the cadence, II or II7 be that subdominant, and I6/4 is the
        // six-four chord of its topic).
        if (haveSixFour && n >= 6 && IsStrongBeat(n - 3, m_meter) && Rand() % 4 != 0) {
            int lastMark = m_lastMarkPosition;
            if (m_required) {
                if (m_topic == 2)
                    lastMark = n - 3;
                else if (m_topic == 3)
                    lastMark = n - 2;
                else if (m_topic == 5 || m_topic == 8)
                    lastMark = n - 4;
                else
                    lastMark = n - (m_topic == 9 ? 6 : 5); // VII7 goes on to I
            }
            if (!m_required || lastMark >= 2) {
                m_lastMarkPosition = lastMark;
                m_role[static_cast<std::size_t>(n - 4)] = kBeforeCadentialSixFour;
                m_role[static_cast<std::size_t>(n - 3)] = kCadentialSixFour;
            }
        }
        for (int end = phrase - 1; end <= n - 6; end += phrase) {
            const bool deceptive = haveVI && Rand() % 3 == 0;
            m_role[static_cast<std::size_t>(end - 1)] =
                deceptive ? kBeforeDeceptive : kBeforeHalfCadence;
            m_role[static_cast<std::size_t>(end)] = deceptive ? kDeceptive : kHalfCadence;
        }
        m_climax =
            n >= 5
                ? n / 2 + static_cast<int>(Rand() % static_cast<unsigned>(std::max(1, n / 2 - 2)))
                : -1;
    }

    // The cadential six-four: I6/4 on a strong beat before the V of a cadence.
    bool IsCadentialPlace(int p) const {
        if (!m_cadentialSixFour || !IsStrongBeat(p, m_meter) || p < 0 || p >= m_n)
            return false;
        const ERole role = m_role[static_cast<std::size_t>(p)];
        return role == kCadentialSixFour || role == kBeforeHalfCadence;
    }

    struct CFrame {
        std::vector<int> harmonies; // still to try, by index
        std::vector<int> weights;
        int total = 0;
        int harmony = -1;             // the harmony in hand
        std::vector<CChord> accepted; // its voicings that fit, not yet tried
        std::size_t nextAccepted = 0;
        std::vector<std::pair<int, int>> ranked; // its voicings by connection cost
        std::size_t scanned = 0;                 // how far `ranked` has been tested
        bool widened = false;                    // the rougher voicings have been looked at too
    };

    // One search from the first chord. 1 done, 0 out of budget, -1 aborted.
    int Attempt() {
        const int n = m_n;
        m_core.m_progression.assign(static_cast<std::size_t>(std::max(n, 0)), CChord());
        m_frames.assign(static_cast<std::size_t>(std::max(n, 0)), CFrame());
        m_marked.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
        if (n <= 0)
            return 1;
        long budget = 200 + 40L * n;
        // Stepping back one position at a time explores the last few positions thoroughly; a
        // texture that has drifted into a corner needs a longer stretch drawn anew. After
        // kStepsBeforeRedraw steps back without getting further, the stretch before the furthest
        // position reached is drawn anew, a longer one each time it happens there again.
        int furthest = 0, sinceProgress = 0, redraw = kFirstRedrawLength;
        int p = 0;
        OpenFrame(p);
        while (p < n) {
            if (m_core.m_onDraw)
                m_core.m_onDraw();
            if (m_core.m_bAbort)
                return -1;
            if (Fill(p)) {
                m_high[static_cast<std::size_t>(p) + 1] =
                    std::max(m_high[static_cast<std::size_t>(p)],
                             m_core.m_progression[static_cast<std::size_t>(p)].GetNote(kSoprano));
                m_marked[static_cast<std::size_t>(p) + 1] =
                    m_marked[static_cast<std::size_t>(p)] ||
                    MarksTopic(m_core.m_progression[static_cast<std::size_t>(p)], m_topic);
                if (++p > furthest) {
                    furthest = p;
                    sinceProgress = 0;
                    redraw = kFirstRedrawLength;
                }
                if (p < n)
                    OpenFrame(p);
                continue;
            }
            if (p == 0 || --budget <= 0)
                return 0;
            if (++sinceProgress > kStepsBeforeRedraw) {
                p = std::max(1, std::min(p, furthest - redraw)); // never forward
                redraw = std::min(2 * redraw, n); // a longer stretch, at most all of it
                sinceProgress = 0;
                OpenFrame(p);
                continue;
            }
            --p; // nothing fits here: the position before tries its next choice
        }
        return 1;
    }

    // The harmonies that may stand at position p after the chords before it, as far as their
    // descriptions tell; each with its weight.
    void OpenFrame(int p) {
        CFrame& f = m_frames[static_cast<std::size_t>(p)];
        f = CFrame();
        const bool needMark = m_required && !m_marked[static_cast<std::size_t>(p)];
        for (std::size_t i = 0; i < m_harmonies.size(); ++i) {
            const CHarmony& h = m_harmonies[i];
            if (!MayStand(h, p))
                continue;
            if (needMark && p == m_lastMarkPosition && !h.marksTopic)
                continue;
            if (p > 0 && SameSymbol(h.proto, m_core.m_progression[static_cast<std::size_t>(p - 1)]))
                continue; // the same chord again is a stutter, not a progression
            const CChord* P =
                p > 0 ? &m_core.m_progression[static_cast<std::size_t>(p - 1)] : nullptr;
            int w = ChordWeight(h) * (P ? kProgressionMap[P->m_root][h.proto.m_root] : 4);
            if (w <= 0)
                continue;
            // The passing seventh: a triad becomes its own seventh chord.
            if (P && P->m_root == h.proto.m_root && P->m_size == 3 && NeedsPreparedSeventh(h.proto))
                w *= 4;
            if (h.marksTopic && needMark)
                w *= p >= m_lastMarkPosition - 2 ? 20 : 3;
            // Before a cadence the subdominant, and the cadential six-four where it can stand.
            const bool beforeCadence = (m_n >= 4 && p == m_n - 3) ||
                                       m_role[static_cast<std::size_t>(p)] == kBeforeHalfCadence ||
                                       IsCadentialPlace(p + 1);
            if (beforeCadence && (h.proto.m_root == 1 || h.proto.m_root == 3))
                w *= 3;
            if (IsCadentialPlace(p) && h.proto.m_root == 0 && IsSixFourChord(h.proto))
                w *= 30;
            // A chord heard two chords ago comes back less often, and a swing between two
            // harmonies (I - V - I - V) much less (a six-four chord and the harmony around it
            // excepted: that return is the point of it).
            const bool aroundSixFour =
                IsSixFourChord(h.proto) ||
                (p > 0 && IsSixFourChord(m_core.m_progression[static_cast<std::size_t>(p - 1)]));
            for (int back = 2; back <= 3 && p - back >= 0 && !aroundSixFour; ++back)
                if (SameSymbol(h.proto, m_core.m_progression[static_cast<std::size_t>(p - back)]))
                    w = std::max(1, w / 2);
            if (p >= 3 &&
                m_core.m_progression[static_cast<std::size_t>(p - 2)].m_root == h.proto.m_root &&
                m_core.m_progression[static_cast<std::size_t>(p - 3)].m_root == P->m_root)
                w = std::max(1, w / 12);
            f.harmonies.push_back(static_cast<int>(i));
            f.weights.push_back(w);
            f.total += w;
        }
    }

    bool MayStand(const CHarmony& h, int p) const {
        const CChord& c = h.proto;
        const int n = m_n;
        if (h.closingOnly && p != n - 1)
            return false;
        if (p == 0)
            return c.m_root == 0 && c.m_inversion == 0 && c.m_size == 3;
        if (n >= 3 && p == n - 1 && !(c.m_root == 0 && c.m_inversion == 0 && c.m_size <= 3))
            return false;
        if (n >= 3 && p == n - 2 && !IsAuthenticCadenceChord(c))
            return false;
        if (n == 2 && !(c.m_root == 0 && c.m_size <= 3 && c.m_inversion <= 1))
            return false;
        switch (m_role[static_cast<std::size_t>(p)]) {
        case kHalfCadence:
            if (!(c.m_root == 4 && c.m_size == 3 && c.m_inversion == 0))
                return false;
            break;
        case kDeceptive:
            if (!(c.m_root == 5 && c.m_size == 3 && c.m_inversion == 0))
                return false;
            break;
        case kBeforeDeceptive:
            if (!(c.m_root == 4 && IsAuthenticCadenceChord(c)))
                return false;
            break;
        case kBeforeCadentialSixFour:
            if (!((c.m_root == 1 || c.m_root == 3) && !IsSixFourChord(c)))
                return false;
            break;
        case kCadentialSixFour:
            if (!(c.m_root == 0 && IsSixFourChord(c)))
                return false;
            break;
        default:
            break;
        }
        const std::vector<CChord>& prog = m_core.m_progression;
        const CChord* PP = p >= 2 ? &prog[static_cast<std::size_t>(p - 2)] : nullptr;
        if (!MayFollow(PP, prog[static_cast<std::size_t>(p - 1)], h, p))
            return false;
        // Look one position ahead where the close leaves few choices: the cadence chord must be
        // able to follow, and the tonic must be able to follow the cadence chord.
        if (n >= 3 && (p == n - 3 || p == n - 2)) {
            const CChord* before = &prog[static_cast<std::size_t>(p - 1)];
            for (const CHarmony& next : m_harmonies)
                if (MayStandLast(next, p + 1) && MayFollow(before, c, next, p + 1))
                    return true;
            return false;
        }
        return true;
    }

    // The roles of the two last positions alone.
    bool MayStandLast(const CHarmony& h, int p) const {
        const CChord& c = h.proto;
        if (p == m_n - 1)
            return c.m_root == 0 && c.m_inversion == 0 && c.m_size <= 3;
        return !h.closingOnly && IsAuthenticCadenceChord(c);
    }

    // May harmony h stand at position p after P (and PP before P, when there is one), as far as
    // the descriptions tell?
    bool MayFollow(const CChord* PP, const CChord& P, const CHarmony& h, int p) const {
        const CChord& c = h.proto;
        const int n = m_n;
        const bool strong = IsStrongBeat(p, m_meter);
        if (SameSymbol(c, P))
            return false; // the same chord again is a stutter, not a progression
        if (kProgressionMap[P.m_root][c.m_root] == 0)
            return false;
        const bool cadential = IsSixFourChord(c) && c.m_root == 0 && IsCadentialPlace(p) &&
                               (P.m_root == 1 || P.m_root == 3);
        // The rulebook's harmonic refusals.
        if (P.m_root == 1 && c.m_root == 3)
            return false;
        if (strong && (c.m_root == P.m_root || (P.m_root == 4 && c.m_root == 6) ||
                       (P.m_root == 6 && c.m_root == 4)))
            return false;
        if (IsSixFourChord(c) && strong && !cadential)
            return false;
        if (m_mode == 0 && HasToneOfDegree(P, 5) && h.hasSixthDegree &&
            P.m_scale[5] == (P.m_tonic + 8) % 12 && c.m_scale[5] == (c.m_tonic + 9) % 12)
            return false;
        // The strict ones.
        if (IsDominantChord(P) && (c.m_root == 1 || c.m_root == 3))
            return false;
        if (m_mode != 0 && IsDominantChord(P) && (c.m_root == 0 || c.m_root == 5) &&
            HasNaturalSeventh(P))
            return false;
        if (IsSixFourChord(c)) {
            if (p >= n - 2)
                return false;
            // Its successor has P's harmony; before the cadence that is a dominant one.
            if (p == n - 3 && !IsDominantChord(P) && !cadential)
                return false;
        }
        if (PP && IsSixFourChord(P)) {
            const bool resolves = P.m_root == 0 && IsStrongBeat(p - 1, m_meter) && c.m_root == 4 &&
                                  c.m_inversion == 0 && (c.m_size == 3 || c.m_size == 4);
            if (!resolves && PP->m_root != c.m_root)
                return false;
        }
        return true;
    }

    // Puts the next choice of position p in place; false when there is none left.
    bool Fill(int p) {
        CFrame& f = m_frames[static_cast<std::size_t>(p)];
        std::vector<CChord>& prog = m_core.m_progression;
        for (;;) {
            if (f.nextAccepted < f.accepted.size()) {
                prog[static_cast<std::size_t>(p)] = f.accepted[f.nextAccepted++];
                return true;
            }
            // When what came after the smoothest voicings led nowhere, a few rougher ones of
            // the same harmony may lead on.
            if (f.harmony >= 0 && !f.widened && p > 0) {
                f.widened = true;
                Scan(p, f, kMoreVoicings, false);
                continue;
            }
            if (f.total <= 0)
                return false;
            const int k = DrawWeighted(f.weights, f.total);
            f.harmony = f.harmonies[static_cast<std::size_t>(k)];
            f.widened = false;
            f.total -= f.weights[static_cast<std::size_t>(k)];
            f.harmonies.erase(f.harmonies.begin() + k);
            f.weights.erase(f.weights.begin() + k);
            Accept(m_harmonies[static_cast<std::size_t>(f.harmony)], p, f);
        }
    }

    // The voicings of h at position p that no rule refuses, the smoothest first: up to three,
    // the first of them drawn with a preference for the smoothest.
    void Accept(CHarmony& h, int p, CFrame& f) {
        if (!h.voiced)
            Voice(h);
        f.accepted.clear();
        f.nextAccepted = 0;
        f.ranked.clear();
        f.scanned = 0;
        if (h.voicings.empty())
            return;
        if (p == 0) {
            // Three voicings drawn at random to begin with (a second and a third for when the
            // first leads nowhere).
            // The soprano begins in the lower part of its range, so that its line has room to
            // rise to a climax.
            std::vector<const CChord*> low;
            for (const CChord& v : h.voicings)
                if (m_lowOpening && v.GetNote(kSoprano) <= kOpeningSopranoHighest)
                    low.push_back(&v);
            for (int k = 0; k < 3; ++k)
                f.accepted.push_back(
                    low.empty() ? h.voicings[static_cast<std::size_t>(Rand()) % h.voicings.size()]
                                : *low[static_cast<std::size_t>(Rand()) % low.size()]);
            return;
        }
        const CChord& P = m_core.m_progression[static_cast<std::size_t>(p - 1)];
        for (std::size_t i = 0; i < h.voicings.size(); ++i)
            f.ranked.emplace_back(ConnectionCost(P, h.voicings[i]) + MelodyCost(p, h.voicings[i]),
                                  static_cast<int>(i));
        std::sort(f.ranked.begin(), f.ranked.end());
        Scan(p, f, 3, true);
        if (f.accepted.size() > 1) {
            // The smoothest twice as often as the next, and so on.
            static constexpr std::array<int, 3> kRankWeights = {4, 2, 1};
            const std::span<const int> weights(kRankWeights.data(), f.accepted.size());
            const int total = std::accumulate(weights.begin(), weights.end(), 0);
            const int first = DrawWeighted(weights, total);
            std::rotate(f.accepted.begin(), f.accepted.begin() + first,
                        f.accepted.begin() + first + 1);
        }
    }

    // Tests the frame's ranked voicings on from where the last scan stopped, and keeps up to
    // `wanted` that fit; with `nearBest`, only those little rougher than the smoothest that fits.
    void Scan(int p, CFrame& f, std::size_t wanted, bool nearBest) {
        const CHarmony& h = m_harmonies[static_cast<std::size_t>(f.harmony)];
        std::vector<CChord>& prog = m_core.m_progression;
        const auto at = static_cast<std::size_t>(p);
        const CLeadingContext leading{prog.data(), m_n, m_mode, m_meter};
        const CLeadingContext strict{prog.data(), m_n, m_mode, m_meter};
        f.accepted.clear();
        f.nextAccepted = 0;
        int best = -1;
        for (; f.scanned < f.ranked.size() && f.accepted.size() < wanted; ++f.scanned) {
            const auto [cost, i] = f.ranked[f.scanned];
            if (nearBest && best >= 0 && cost > best + 8)
                break;
            prog[at] = h.voicings[static_cast<std::size_t>(i)];
            if (!RulebookAccepts(leading, p) || FindStrictSuccessionFaults(strict, p) != 0)
                continue;
            if (m_n >= 3 && p == m_n - 2 && !CloseReachable(p))
                continue;
            if (best < 0)
                best = cost;
            f.accepted.push_back(prog[at]);
        }
    }

    // The rulebook's judgement of position p, as the strict style reads it for a model
    // exercise (the cadential six-four stands on the strong beat; MayFollow lets it stand only
    // at its places; no licence is taken).
    bool RulebookAccepts(const CLeadingContext& leading, int p) const {
        return RulebookAcceptsInStrictStyle(leading, p, EStrictReading::kModel);
    }

    // What the soprano's line makes of a voicing at position p: a repeated note costs a little,
    // the highest note sung before the climax costs (it would be shared), the climax wants a
    // new highest note, and after it the soprano stays below.
    int MelodyCost(int p, const CChord& c) const {
        const CChord& P = m_core.m_progression[static_cast<std::size_t>(p - 1)];
        const int s = c.GetNote(kSoprano);
        const int high = m_high[static_cast<std::size_t>(p)];
        int cost = s == P.GetNote(kSoprano) ? 4 : 0;
        if (m_climax < 0)
            return cost;
        if (p < m_climax)
            cost += s == high ? 3 : 0;
        else if (p == m_climax)
            cost += s > high ? 0 : 4;
        else
            cost += s >= high ? 8 : 0;
        return cost;
    }

    // Can some closing tonic follow the chord now at position p (the cadence chord)?
    bool CloseReachable(int p) {
        std::vector<CChord>& prog = m_core.m_progression;
        const auto next = static_cast<std::size_t>(p + 1);
        const CLeadingContext leading{prog.data(), m_n, m_mode, m_meter};
        const CLeadingContext strict{prog.data(), m_n, m_mode, m_meter};
        bool found = false;
        for (CHarmony& h : m_harmonies) {
            if (found || !MayStandLast(h, p + 1) ||
                !MayFollow(&prog[next - 2], prog[next - 1], h, p + 1))
                continue;
            if (!h.voiced)
                Voice(h);
            for (const CChord& v : h.voicings) {
                prog[next] = v;
                if (CheckVoiceLeading(leading, p + 1) &&
                    FindStrictSuccessionFaults(strict, p + 1) == 0) {
                    found = true;
                    break;
                }
            }
        }
        prog[next] = CChord();
        return found;
    }

    CHarmonyCore& m_core;
    int m_n, m_topic, m_mode, m_meter;
    std::vector<CHarmony> m_harmonies;
    bool m_required = false;
    int m_lastMarkPosition = -1;
    std::vector<CFrame> m_frames;
    std::vector<char> m_marked;      // m_marked[p]: a chord before position p marks the topic
    std::vector<ERole> m_role;       // by position
    std::vector<int> m_high;         // m_high[p]: the soprano's highest note before position p
    int m_climax = -1;               // where the soprano reaches its highest note; -1: anywhere
    bool m_cadentialSixFour = false; // the topic admits I6/4
    bool m_lowOpening = true;        // the soprano opens in the lower part of its range
};

} // namespace

int StrictTopicChordLength(int topic, int mode, int meter) {
    (void)mode;
    (void)meter;
    // Between the opening tonic and the cadence (V or V7 or VII7, then I) the topic's chord
    // needs room: a dominant seventh chord may itself make the cadence, and so may VII7 after a
    // chord that prepares its seventh; a six-four chord or an inverted V7 needs its neighbours
    // of one harmony.
    static constexpr int kLength[kTopicCount] = {1, 4, 5, 3, 5, 4, 4, 4, 4, 4, 5, 4};
    if (topic < 0 || topic >= kTopicCount)
        return 1;
    return kLength[topic];
}

constexpr int kDrawsLetPass = 3;

CComposeResult ComposeStrictProgression(CHarmonyCore& core) {
    // The draw source is a plain linear congruential generator (kept so for the rulebook's
    // exercises), whose first draws after neighbouring seeds lie close together: 42, 43 and 44
    // would open with the same weighted choices and give one exercise three times on a sheet.
    // Its later draws are spread apart, so the first few are let pass.
    for (int i = 0; i < kDrawsLetPass; ++i)
        Rand();
    CStrictSearch search(core);
    return search.Run();
}

} // namespace varto
